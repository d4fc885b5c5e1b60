// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Prints how long start-up decoding takes: everything loadAll() does, and its parts.
// The first round is the one the program pays at start; later rounds show the steady cost.
// Usage: asset_decode_bench [rounds] [--split]
//   --split: instead of a first loadAll(), time its first-time parts one by one (pictures,
//            sounds, icon), to see where the start-up cost goes.

#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "assets.h"

namespace assets = tastolix::assets;
using Clock = std::chrono::steady_clock;

namespace {

double millis(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void report(const char* what, std::vector<double> times) {
  const double first = times.front();
  std::sort(times.begin() + 1, times.end());
  const double median = times.size() > 1 ? times[1 + (times.size() - 1) / 2] : first;
  const double best = times.size() > 1 ? times[1] : first;
  std::printf("%-26s first %7.2f ms   median %7.2f ms   best %7.2f ms\n", what, first, median,
              best);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 30;
  if (argc > 2 && std::string(argv[2]) == "--split") {
    std::vector<QImage> keep;
    const double p = millis([&] {
      for (const auto& name : assets::pictureNames()) keep.push_back(assets::decodePicture(name));
    });
    const double s = millis([] {
      for (int n = 1; n <= 4; ++n) assets::decodeSound(n);
    });
    const double i = millis([] { assets::windowIcon(); });
    std::printf("first pictures %.2f ms, first sounds %.2f ms, first icon %.2f ms\n", p, s, i);
    return 0;
  }

  std::vector<double> all, pictures, pictures2, pictures3, sounds, mpeg, icon;
  for (int i = 0; i < rounds; ++i) {
    all.push_back(millis([] { assets::loadAll(); }));
  }
  for (int i = 0; i < rounds; ++i) {
    pictures.push_back(millis([] {
      for (const auto& name : assets::pictureNames()) assets::decodePicture(name);
    }));
    // The denser sets, decoded only by a window shown at that density.
    pictures2.push_back(millis([] {
      for (const auto& name : assets::pictureNames()) assets::decodePicture(name, 2);
    }));
    pictures3.push_back(millis([] {
      for (const auto& name : assets::pictureNames()) assets::decodePicture(name, 3);
    }));
    sounds.push_back(millis([] {
      for (int n = 1; n <= 4; ++n) assets::decodeSound(n);
    }));
    mpeg.push_back(millis([] {
      assets::decodeSound(1);
      assets::decodeSound(2);
    }));
    icon.push_back(millis([] { assets::windowIcon(); }));
  }
  std::printf("%d rounds; the first loadAll() is the cost at start-up\n", rounds);
  report("loadAll (everything)", all);
  report("23 pictures (libjpeg)", pictures);
  report("23 pictures at 2x", pictures2);
  report("23 pictures at 3x", pictures3);
  report("4 sounds", sounds);
  report("sounds 1+2 (libmpg123)", mpeg);
  report("window icon", icon);
  return 0;
}
