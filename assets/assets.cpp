// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The catalogue of embedded assets and the functions that reach them by name.

#include "assets.h"

#include <QFontDatabase>
#include <QPixmap>
#include <QResource>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <iterator>

namespace tastolix::assets {
namespace {

// Every picture with its catalogue size; the decoded picture must match it exactly.
struct PictureEntry {
  const char* name;
  int width;
  int height;
};
constexpr PictureEntry kPictures[] = {
    {"Faceplate", 233, 338}, {"T0", 40, 39},       {"T1", 39, 41},       {"T2", 40, 41},
    {"T3", 40, 40},          {"T4", 40, 40},       {"T5", 39, 40},       {"T6", 40, 40},
    {"T7", 39, 40},          {"T8", 39, 40},       {"T9", 39, 40},       {"Tdot", 40, 40},
    {"Tclear", 41, 40},      {"Tadd", 40, 40},     {"Tsub", 40, 40},     {"Tmult", 39, 39},
    {"Tdiv", 39, 41},        {"Off", 33, 16},      {"Splash", 217, 231}, {"Image1", 234, 339},
    {"Image2", 233, 338},    {"Image3", 233, 338}, {"Help", 233, 338},
};

const PictureEntry* findPicture(std::string_view name) {
  if (name == "Backside") name = "Help";  // the back plate photo serves both windows
  for (const auto& entry : kPictures) {
    if (name == entry.name) return &entry;
  }
  return nullptr;
}

constexpr const char* kDisplayFontFile = "DejaVuSansMono-BoldOblique.ttf";
constexpr const char* kNoteFontFiles[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};

struct Fonts {
  QString display;
  QString note;
};

QString addFont(const char* file) {
  const int id = QFontDatabase::addApplicationFontFromData(rawAsset(file));
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  if (id < 0 || families.isEmpty()) throw AssetError(file, "the font database refused the font");
  return families.front();
}

const Fonts& fonts() {
  static const Fonts registered = [] {
    Fonts f;
    f.display = addFont(kDisplayFontFile);
    for (const char* file : kNoteFontFiles) f.note = addFont(file);
    return f;
  }();
  return registered;
}

}  // namespace

AssetError::AssetError(std::string_view asset, std::string_view reason)
    : std::runtime_error("asset " + std::string(asset) + ": " + std::string(reason)),
      asset_(asset) {}

const std::vector<std::string>& pictureNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& entry : kPictures) out.emplace_back(entry.name);
    return out;
  }();
  return names;
}

QByteArray rawAsset(std::string_view fileName) {
  const QResource res(QStringLiteral(":/tastolix/") +
                      QString::fromUtf8(fileName.data(), static_cast<qsizetype>(fileName.size())));
  if (!res.isValid() || res.size() == 0) throw AssetError(fileName, "not embedded in the program");
  if (res.compressionAlgorithm() == QResource::NoCompression) {
    // Points straight into the program image, which outlives every caller.
    return QByteArray::fromRawData(reinterpret_cast<const char*>(res.data()),
                                   static_cast<qsizetype>(res.size()));
  }
  return res.uncompressedData();
}

QImage decodePicture(std::string_view name, int density) {
  const PictureEntry* entry = findPicture(name);
  if (!entry) throw AssetError(name, "no such picture");
  if (std::find(std::begin(kDensities), std::end(kDensities), density) == std::end(kDensities)) {
    throw AssetError(name, "no set at density " + std::to_string(density));
  }
  const std::string file =
      std::string(entry->name) + (density == 1 ? "" : "@" + std::to_string(density) + "x") + ".jpg";
  QImage image = decodeJpeg(file, rawAsset(file));
  const int width = entry->width * density, height = entry->height * density;
  if (image.width() != width || image.height() != height) {
    throw AssetError(file, "picture is " + std::to_string(image.width()) + "x" +
                               std::to_string(image.height()) + ", expected " +
                               std::to_string(width) + "x" + std::to_string(height));
  }
  image.setDevicePixelRatio(density);
  return image;
}

Pcm decodeSound(int n) {
  if (n < 1 || n > 4) throw AssetError("sound" + std::to_string(n), "no such sound");
  const std::string file = "sound" + std::to_string(n) + ".wav";
  return decodeWave(file, rawAsset(file));
}

QImage iconImage() {
  // One-image .ico: 6-byte header, a 16-byte entry, then a BITMAPINFOHEADER (height doubled
  // for the AND mask), the 24-bit XOR rows bottom-up, and the 1-bit AND mask (all opaque).
  constexpr const char* kFile = "tastolix.ico";
  const QByteArray ico = rawAsset(kFile);
  const auto* p = reinterpret_cast<const unsigned char*>(ico.constData());
  const auto le16 = [p](std::size_t at) { return p[at] | (p[at + 1] << 8); };
  const auto le32 = [p](std::size_t at) {
    return static_cast<std::uint32_t>(p[at] | (p[at + 1] << 8) | (p[at + 2] << 16)) |
           (static_cast<std::uint32_t>(p[at + 3]) << 24);
  };
  constexpr int kSize = 16;
  constexpr std::size_t kRow = kSize * 3;  // 48 bytes, already a multiple of 4
  if (ico.size() < 22 || le16(0) != 0 || le16(2) != 1 || le16(4) != 1) {
    throw AssetError(kFile, "not a one-image icon file");
  }
  const std::uint32_t length = le32(14);
  const std::uint32_t offset = le32(18);
  if (p[6] != kSize || p[7] != kSize || offset > static_cast<std::uint32_t>(ico.size()) ||
      length > static_cast<std::uint32_t>(ico.size()) - offset ||
      length < 40 + kRow * kSize + 4 * kSize) {
    throw AssetError(kFile, "icon entry is not a whole 16x16 image");
  }
  const std::size_t bmp = offset;
  if (le32(bmp) != 40 || le32(bmp + 4) != kSize || le32(bmp + 8) != 2 * kSize ||
      le16(bmp + 14) != 24 || le32(bmp + 16) != 0) {
    throw AssetError(kFile, "icon image is not an uncompressed 16x16 24-bit bitmap");
  }
  QImage image(kSize, kSize, QImage::Format_RGB32);
  for (int y = 0; y < kSize; ++y) {
    const unsigned char* row = p + bmp + 40 + kRow * static_cast<std::size_t>(kSize - 1 - y);
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < kSize; ++x) out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
  }
  return image;
}

QIcon windowIcon() {
  const QImage image = iconImage();
  QIcon icon;
  for (int scale : {1, 2, 3, 4}) {
    icon.addPixmap(QPixmap::fromImage(image.scaled(16 * scale, 16 * scale)));
  }
  return icon;
}

AssetSet loadAll() {
  AssetSet set;
  for (const auto& entry : kPictures) set.pictures.emplace(entry.name, decodePicture(entry.name));
  for (int n = 1; n <= 4; ++n) set.sounds[static_cast<std::size_t>(n - 1)] = decodeSound(n);
  set.icon = windowIcon();
  return set;
}

void registerFonts() {
  fonts();
}
QString displayFontFamily() {
  return fonts().display;
}
QString noteFontFamily() {
  return fonts().note;
}

}  // namespace tastolix::assets
