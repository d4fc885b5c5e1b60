// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The program's pictures, sounds, window icon and fonts, compiled into the binary with the
// Qt resource system, and their decoders. Nothing is read from disk at run time.
//
// Who calls what, and when:
//   - The panel calls loadAll() once at start-up, after the QApplication exists and before the
//     main window is shown, and keeps the AssetSet for the life of the window. Everything in it
//     is decoded and ready to draw or play; nothing is decoded later.
//   - The views call decodePicture("Backside") (or take "Help" from the panel's AssetSet: the
//     same picture) and the font functions below.
//   - decodeJpeg() and decodeWave() are the decoders behind the two catalogue functions; they
//     take any bytes, so tests can feed them corrupted copies.
// Every function either returns a complete result or throws AssetError naming the asset; a
// corrupted or truncated asset never yields a half-decoded picture or sound and never ends
// the process. All functions are safe to call on the UI thread only (QImage/QIcon/fonts).

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tastolix::assets {

// Decoded sound, ready for the audio output: interleaved signed 16-bit samples.
struct Pcm {
  int sampleRate = 0;
  int channels = 0;
  std::vector<std::int16_t> samples;  // frames() * channels values
  std::size_t frames() const { return channels > 0 ? samples.size() / channels : 0; }
};

// A missing, malformed or truncated asset. what() reads "asset <name>: <reason>".
class AssetError : public std::runtime_error {
 public:
  AssetError(std::string_view asset, std::string_view reason);
  const std::string& asset() const { return asset_; }

 private:
  std::string asset_;
};

// The picture component names of the catalogue, in the main window's design order:
// "Faceplate", "T0".."T9", "Tdot", "Tclear", "Tadd", "Tsub", "Tmult", "Tdiv", "Off", "Splash",
// "Image1", "Image2", "Image3", "Help". "Backside" is accepted everywhere as another name of
// the "Help" picture but is not listed here (it is no separate picture).
const std::vector<std::string>& pictureNames();

// Every picture is embedded at three densities: 1, 2 and 3 pixels per design pixel, the same
// photograph each time. The 2x and 3x sets stay undecoded in the program image until a
// window asks for them, so a window at scale 1 never pays for them.
inline constexpr int kDensities[] = {1, 2, 3};

// Decodes one embedded picture by component name with libjpeg-turbo, at `density` (one of
// kDensities). Colour pictures come back as QImage::Format_RGB32, grey ones
// ("Help"/"Backside") as Format_Grayscale8, always exactly `density` times the catalogue's
// pixel size, with devicePixelRatio() = density so that QPainter draws it at its design size.
// Throws AssetError for an unknown name or density, a decoding failure or a picture of the
// wrong size.
QImage decodePicture(std::string_view name, int density = 1);

// Decodes a baseline or progressive JPEG with one (grey) or three (YCbCr) components from
// memory. libjpeg's warnings count as errors, so truncated or damaged data throws AssetError
// naming `assetName` instead of returning a grey-padded picture.
QImage decodeJpeg(std::string_view assetName, const QByteArray& data);

// Decodes embedded sound n (1..4): 1 and 2 are MPEG-1 Layer III frames in RIFF/WAVE (format
// tag 85), decoded from memory with libmpg123 to 44100 Hz stereo; 3 and 4 are unsigned 8-bit
// mono PCM at 11025 Hz, widened to 16 bits. Throws AssetError for n outside 1..4.
Pcm decodeSound(int n);

// Decodes a RIFF/WAVE file held in memory: format 1 (8-bit unsigned PCM) or format 85 (MPEG
// Layer III). The MPEG data must be a gapless run of valid frame headers, and every frame
// must decode to 1152 samples per channel, so a damaged file throws rather than plays short.
Pcm decodeWave(std::string_view assetName, const QByteArray& data);

// The embedded bytes of one resource file: "<component>.jpg" (e.g. "Faceplate.jpg"),
// "<component>@2x.jpg" and "@3x.jpg" for the denser sets,
// "sound1.wav".."sound4.wav", "tastolix.ico" or a font file. The bytes stay valid for the life
// of the process. Throws AssetError if there is no such resource.
QByteArray rawAsset(std::string_view fileName);

// The window icon, from the embedded 16x16 24-bit .ico (parsed here, no image plugin needed).
// The 32, 48 and 64 pixel versions are the same picture scaled by whole pixels. Needs a
// QGuiApplication. Throws AssetError if the icon file is damaged.
QIcon windowIcon();
// The icon's 16x16 picture itself (Format_RGB32), for tests and the about box.
QImage iconImage();

// Everything the main window shows or plays, decoded once before the window shows.
struct AssetSet {
  std::map<std::string, QImage, std::less<>> pictures;  // every name of pictureNames()
  std::array<Pcm, 4> sounds;                            // sounds[n - 1] is sound n
  QIcon icon;
};
// Decodes every picture and sound and builds the icon. Needs a QGuiApplication. Throws
// AssetError for the first asset that fails.
AssetSet loadAll();

// Registers the embedded fonts with the application's font database; needs a QGuiApplication.
// Idempotent; the family functions below call it themselves, so calling it first is optional.
void registerFonts();
// Fixed-pitch bold italic face for the red display labels `Display` and `EMG`; use it with
// setBold(true), setItalic(true) and setFixedPitch(true).
QString displayFontFamily();
// Proportional sans-serif face (regular and bold) for the back-side window's labels and
// window font.
QString noteFontFamily();

}  // namespace tastolix::assets
