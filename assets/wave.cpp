// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// RIFF/WAVE parsing and decoding of the two sound encodings the program embeds: unsigned
// 8-bit PCM and MPEG-1 Layer III (format tag 85, decoded from memory with libmpg123).

#include <mpg123.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "assets.h"

namespace tastolix::assets {
namespace {

constexpr int kFormatPcm = 1;
constexpr int kFormatMpegLayer3 = 85;
constexpr int kSamplesPerFrame = 1152;  // MPEG-1 Layer III, per channel

std::uint32_t le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t le16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

struct Chunk {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
};

struct Format {
  int tag = 0;
  int channels = 0;
  int sampleRate = 0;
  int bitsPerSample = 0;
};

// Length in bytes of the MPEG-1 Layer III frame whose header starts at p, or 0 if p holds
// no such header (wrong sync, other layer or version, free or bad bitrate, bad rate).
std::size_t mpegFrameLength(const unsigned char* p) {
  static constexpr int kBitrates[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                        112, 128, 160, 192, 224, 256, 320, 0};
  static constexpr int kRates[4] = {44100, 48000, 32000, 0};
  if (p[0] != 0xFF || (p[1] & 0xFE) != 0xFA) return 0;  // sync, MPEG-1, Layer III
  const int bitrate = kBitrates[p[2] >> 4];
  const int rate = kRates[(p[2] >> 2) & 3];
  if (bitrate == 0 || rate == 0) return 0;
  return static_cast<std::size_t>(144 * bitrate * 1000 / rate + ((p[2] >> 1) & 1));
}

struct MpegHandleDeleter {
  void operator()(mpg123_handle* h) const { mpg123_delete(h); }
};

Pcm decodeMpeg(std::string_view name, const Format& fmt, Chunk data) {
  // Walk the frame headers first: the run must be whole frames from start to end.
  std::size_t frames = 0;
  for (std::size_t at = 0; at < data.size;) {
    const std::size_t len = data.size - at >= 4 ? mpegFrameLength(data.data + at) : 0;
    if (len == 0 || at + len > data.size) {
      throw AssetError(name, "MPEG data broken at byte " + std::to_string(at) + " of " +
                                 std::to_string(data.size));
    }
    at += len;
    ++frames;
  }
  if (frames == 0) throw AssetError(name, "no MPEG frames");

  int err = MPG123_OK;
  std::unique_ptr<mpg123_handle, MpegHandleDeleter> mh(mpg123_new(nullptr, &err));
  if (!mh) throw AssetError(name, std::string("libmpg123: ") + mpg123_plain_strerror(err));
  mpg123_handle* h = mh.get();
  mpg123_param(h, MPG123_FLAGS, MPG123_QUIET | MPG123_NO_RESYNC, 0.0);
  mpg123_param(h, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);  // keep every sample of every frame
  mpg123_format_none(h);
  mpg123_format(h, fmt.sampleRate, fmt.channels == 1 ? MPG123_MONO : MPG123_STEREO,
                MPG123_ENC_SIGNED_16);
  if (mpg123_open_feed(h) != MPG123_OK || mpg123_feed(h, data.data, data.size) != MPG123_OK) {
    throw AssetError(name, std::string("libmpg123: ") + mpg123_strerror(h));
  }

  Pcm pcm;
  pcm.sampleRate = fmt.sampleRate;
  pcm.channels = fmt.channels;
  pcm.samples.reserve(frames * kSamplesPerFrame * fmt.channels);
  for (;;) {
    off_t num = 0;
    unsigned char* audio = nullptr;
    std::size_t bytes = 0;
    const int rc = mpg123_decode_frame(h, &num, &audio, &bytes);
    if (rc == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0, encoding = 0;
      mpg123_getformat(h, &rate, &channels, &encoding);
      if (rate != fmt.sampleRate || channels != fmt.channels) {
        throw AssetError(name, "MPEG frames disagree with the wave format block");
      }
    }
    if (rc == MPG123_OK || rc == MPG123_NEW_FORMAT) {
      const std::size_t n = bytes / sizeof(std::int16_t);
      const std::size_t old = pcm.samples.size();
      pcm.samples.resize(old + n);
      if (n > 0) std::memcpy(pcm.samples.data() + old, audio, n * sizeof(std::int16_t));
      continue;
    }
    if (rc == MPG123_NEED_MORE || rc == MPG123_DONE) break;
    throw AssetError(name, std::string("libmpg123: ") + mpg123_strerror(h));
  }
  const std::size_t expected = frames * kSamplesPerFrame;
  if (pcm.frames() != expected) {
    throw AssetError(name, "decoded " + std::to_string(pcm.frames()) + " samples per channel, " +
                               "expected " + std::to_string(expected));
  }
  return pcm;
}

Pcm decodePcm8(std::string_view name, const Format& fmt, Chunk data) {
  if (fmt.bitsPerSample != 8) {
    throw AssetError(name, "PCM with " + std::to_string(fmt.bitsPerSample) +
                               " bits per sample (only 8 supported)");
  }
  if (data.size % fmt.channels != 0) throw AssetError(name, "PCM data ends inside a frame");
  Pcm pcm;
  pcm.sampleRate = fmt.sampleRate;
  pcm.channels = fmt.channels;
  pcm.samples.resize(data.size);
  for (std::size_t i = 0; i < data.size; ++i) {
    pcm.samples[i] = static_cast<std::int16_t>((data.data[i] - 128) * 256);
  }
  return pcm;
}

}  // namespace

Pcm decodeWave(std::string_view assetName, const QByteArray& bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
  const std::size_t size = static_cast<std::size_t>(bytes.size());
  if (size < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) {
    throw AssetError(assetName, "not a RIFF/WAVE file");
  }
  const std::size_t riffEnd = std::size_t{le32(p + 4)} + 8;
  if (riffEnd > size) throw AssetError(assetName, "RIFF file is truncated");

  std::optional<Format> fmt;
  std::optional<Chunk> data;
  for (std::size_t at = 12; at + 8 <= riffEnd;) {
    const std::size_t len = le32(p + at + 4);
    if (len > riffEnd - at - 8) throw AssetError(assetName, "chunk runs past the end of the file");
    const unsigned char* body = p + at + 8;
    if (std::memcmp(p + at, "fmt ", 4) == 0) {
      if (len < 16) throw AssetError(assetName, "format block too short");
      fmt = Format{le16(body), le16(body + 2), static_cast<int>(le32(body + 4)), le16(body + 14)};
    } else if (std::memcmp(p + at, "data", 4) == 0) {
      data = Chunk{body, len};
    }
    at += 8 + len + (len & 1);
  }
  if (!fmt) throw AssetError(assetName, "no format block");
  if (!data) throw AssetError(assetName, "no data block");
  if (fmt->channels < 1 || fmt->channels > 2 || fmt->sampleRate <= 0) {
    throw AssetError(assetName, "unsupported channel count or sample rate");
  }
  if (fmt->tag == kFormatPcm) return decodePcm8(assetName, *fmt, *data);
  if (fmt->tag == kFormatMpegLayer3) return decodeMpeg(assetName, *fmt, *data);
  throw AssetError(assetName, "unsupported wave format " + std::to_string(fmt->tag));
}

}  // namespace tastolix::assets
