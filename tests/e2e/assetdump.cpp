// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Writes one of the program's embedded assets, decoded by the program's own asset library, to
// standard output, so the end-to-end suite compares what the screen shows and the sound server
// plays with exactly what the program holds (not with the source files, which may be newer
// than the build).
//
// Usage:
//   tastolix-e2e-assets sound N       N = 1 click, 2 reject, 3 division by zero, 4 overflow:
//                                     a line "<rate> <channels> <frames>", then the
//                                     interleaved signed 16-bit little-endian samples
//   tastolix-e2e-assets picture NAME  a component's picture ("Faceplate", "T7", "Image1" ...)
//                                     as a binary PPM (P6), 8 bits per colour

#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "assets.h"

namespace {

bool writeAll(const std::string& bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
}

int dumpSound(int n) {
  const tastolix::assets::Pcm pcm = tastolix::assets::decodeSound(n);
  std::string out = std::to_string(pcm.sampleRate) + " " + std::to_string(pcm.channels) + " " +
                    std::to_string(pcm.frames()) + "\n";
  out.reserve(out.size() + pcm.samples.size() * 2);
  // Little-endian bytes whatever the host's order.
  for (const std::int16_t s : pcm.samples) {
    const auto u = static_cast<std::uint16_t>(s);
    out.push_back(static_cast<char>(u & 0xFFu));
    out.push_back(static_cast<char>(u >> 8));
  }
  return writeAll(out) ? 0 : 1;
}

int dumpPicture(std::string_view name) {
  const QImage rgb = tastolix::assets::decodePicture(name).convertToFormat(QImage::Format_RGB888);
  std::string out =
      "P6\n" + std::to_string(rgb.width()) + " " + std::to_string(rgb.height()) + "\n255\n";
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* line = reinterpret_cast<const char*>(rgb.constScanLine(y));
    out.append(line, static_cast<std::size_t>(rgb.width()) * 3);
  }
  return writeAll(out) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string kind = argc == 3 ? argv[1] : "";
  if (kind != "sound" && kind != "picture") {
    std::fprintf(stderr, "usage: %s sound N | picture NAME\n", argv[0]);
    return 2;
  }
  try {
    return kind == "sound" ? dumpSound(std::atoi(argv[2])) : dumpPicture(argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
