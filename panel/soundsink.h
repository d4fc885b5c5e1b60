// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Where the panel's sounds go.
//
// Contract: play(n) is called on the UI thread with n from 1 to 4 (1 key click, 2 reject,
// 3 division by zero, 4 overflow). It starts sound n at once and returns without waiting;
// a sound still playing is cut off. It may be called a million times in a row (every
// refused character of a long paste restarts the reject sound), so an implementation must
// make a restart cost next to nothing. Failures are never reported: with no sound device the
// program is simply silent.

#include <cstdint>
#include <vector>

namespace tastolix::panel {

// One decoded sound for an output: interleaved signed 16-bit samples, any rate and channels.
struct SoundData {
  int sampleRate = 0;
  int channels = 0;
  std::vector<std::int16_t> samples;
};

class SoundSink {
 public:
  virtual ~SoundSink() = default;
  virtual void play(int n) = 0;
};

}  // namespace tastolix::panel
