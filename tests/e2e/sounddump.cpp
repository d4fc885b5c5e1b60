// Writes one of the program's embedded sounds, decoded by the program's own asset library, to
// standard output, so the end-to-end suite can compare what the sound server played with what
// the program holds. Output: a line "<rate> <channels> <frames>", then the interleaved signed
// 16-bit little-endian samples.
//
// Usage: tastolix-e2e-sounds N   (N = 1 click, 2 reject, 3 division by zero, 4 overflow)

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "assets.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s N (1..4)\n", argv[0]);
    return 2;
  }
  try {
    const int n = std::atoi(argv[1]);
    const tastolix::assets::Pcm pcm = tastolix::assets::decodeSound(n);
    std::printf("%d %d %zu\n", pcm.sampleRate, pcm.channels, pcm.frames());
    std::fflush(stdout);
    // The samples go out as little-endian bytes whatever the host's order.
    std::string bytes;
    bytes.reserve(pcm.samples.size() * 2);
    for (const std::int16_t s : pcm.samples) {
      const auto u = static_cast<std::uint16_t>(s);
      bytes.push_back(static_cast<char>(u & 0xFFu));
      bytes.push_back(static_cast<char>(u >> 8));
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) return 1;
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
