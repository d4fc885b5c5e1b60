// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Small signal measures for checking the character of the embedded sounds.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "assets.h"

namespace testsignal {

// Channels averaged, scaled to -1..1.
inline std::vector<double> toMono(const tastolix::assets::Pcm& pcm) {
  std::vector<double> out(pcm.frames());
  for (std::size_t i = 0; i < out.size(); ++i) {
    double sum = 0;
    for (int c = 0; c < pcm.channels; ++c) sum += pcm.samples[i * pcm.channels + c];
    out[i] = sum / pcm.channels / 32768.0;
  }
  return out;
}

inline double energy(const std::vector<double>& x, std::size_t from, std::size_t to) {
  double e = 0;
  for (std::size_t i = from; i < to; ++i) e += x[i] * x[i];
  return e;
}

inline std::size_t loudestSample(const std::vector<double>& x) {
  return static_cast<std::size_t>(
      std::max_element(x.begin(), x.end(),
                       [](double a, double b) { return std::abs(a) < std::abs(b); }) -
      x.begin());
}

// Peak over RMS.
inline double crestFactor(const std::vector<double>& x) {
  const double rms = std::sqrt(energy(x, 0, x.size()) / double(x.size()));
  return std::abs(x[loudestSample(x)]) / rms;
}

// Share of the energy of x[from, to) that lies between loHz and hiHz: Hann-windowed
// 256-sample blocks, half overlapping, each transformed by a plain DFT.
inline double bandShare(const std::vector<double>& x, int rate, std::size_t from, std::size_t to,
                        double loHz, double hiHz) {
  constexpr std::size_t n = 256;
  double band = 0, all = 0;
  for (std::size_t at = from; at + n <= to; at += n / 2) {
    for (std::size_t k = 1; k <= n / 2; ++k) {
      double re = 0, im = 0;
      for (std::size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / n);
        const double phase = 2 * std::numbers::pi * double(k * i) / n;
        re += w * x[at + i] * std::cos(phase);
        im -= w * x[at + i] * std::sin(phase);
      }
      const double p = re * re + im * im;
      const double hz = double(k) * rate / n;
      all += p;
      if (hz >= loHz && hz <= hiHz) band += p;
    }
  }
  return all > 0 ? band / all : 0;
}

// Coefficient of variation of the RMS loudness in windows of `window` samples.
inline double loudnessVariation(const std::vector<double>& x, std::size_t from, std::size_t to,
                                std::size_t window) {
  std::vector<double> rms;
  for (std::size_t at = from; at + window <= to; at += window) {
    rms.push_back(std::sqrt(energy(x, at, at + window) / double(window)));
  }
  double mean = 0;
  for (double r : rms) mean += r;
  mean /= double(rms.size());
  double var = 0;
  for (double r : rms) var += (r - mean) * (r - mean);
  return std::sqrt(var / double(rms.size())) / mean;
}

}  // namespace testsignal
