// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A SoundSink that talks to the desktop's sound server directly through libpulse (PulseAudio,
// or PipeWire's PulseAudio service).
//
// Why libpulse itself: SDL2's audio subsystem over the same server, with a 256-frame buffer
// and a callback that swaps the current sound, put the click's onset 15 to 25 ms after the
// press on this machine (a new sound can only start at the next buffer, behind a full one);
// flushing the stream here lets the server rewind, and the onset came at 7 to 14 ms.
//
// How: one playback stream named "Tastolix" (signed 16-bit, 44100 Hz, stereo) is opened at
// start-up and kept running, fed from a small buffer with the current sound and silence
// after it. Starting a sound flushes what is queued, so the server rewinds and plays the new
// sound's first samples within its own latency of a few milliseconds: a new sound cuts the
// old one off and is heard at once.
//
// play() costs one atomic store; only the first request after a write takes the loop's lock
// to schedule the write, so a million restarts in one paste end in one flush and one write
// of the last sound requested. All stream work runs on libpulse's own thread.
//
// Start-up does not wait: start() hands over the decoded sounds, which are converted and
// the server connected on a thread of the sink's own (the program calls it once its window
// has painted, so the work does not compete with the first paint); a request made before
// the stream is ready plays once it is. Without a server (or when loading fails) the sink stays
// silent and reports nothing. A sound without samples plays `missingSound` instead.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "soundsink.h"

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

namespace tastolix::panel {

class PulseSoundSink final : public SoundSink {
 public:
  // `missingSound` runs on the caller's (UI) thread in place of a sound without samples.
  explicit PulseSoundSink(std::function<void()> missingSound);
  // Takes the sounds (sound n at [n - 1]) and starts converting and connecting; later calls
  // do nothing. Requests made before it are kept.
  void start(std::array<SoundData, 4> sounds);
  ~PulseSoundSink() override;
  PulseSoundSink(const PulseSoundSink&) = delete;
  PulseSoundSink& operator=(const PulseSoundSink&) = delete;

  void play(int n) override;

  // Blocks until the stream is ready or the connection has failed (at most `timeoutMs`);
  // true when ready. For benchmarks and diagnostics; the program never waits.
  bool waitUntilReady(int timeoutMs);

  static constexpr int kRate = 44100;
  static constexpr int kChannels = 2;

 private:
  static void contextState(pa_context* context, void* self);
  static void streamState(pa_stream* stream, void* self);
  static void streamWrite(pa_stream* stream, std::size_t bytes, void* self);
  static void startRequested(void* self);     // runs on libpulse's thread
  void run(std::array<SoundData, 4> sounds);  // the sink's thread
  void openStream();
  void feed(std::size_t bytes);

  // Written by the sink's thread before `loaded_` is set, read-only afterwards.
  std::array<std::vector<std::int16_t>, 4> sounds_;  // stream format, lead-in trimmed
  std::array<bool, 4> missing_{};
  std::atomic<bool> loaded_{false};
  std::function<void()> missingSound_;
  std::thread starter_;

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  std::atomic<int> state_{0};  // 0 connecting, 1 ready, -1 failed

  // Request word: (request number << 3) | sound number; written by play() only.
  std::atomic<std::uint64_t> request_{0};
  std::uint64_t requests_ = 0;             // UI thread only
  std::atomic<bool> startPending_{false};  // a start is scheduled on libpulse's thread
  // libpulse's thread only:
  std::uint64_t started_ = 0;
  const std::vector<std::int16_t>* current_ = nullptr;
  std::size_t position_ = 0;  // in samples
};

// Converts a decoded sound to 44100 Hz stereo (linear interpolation) and drops its
// inaudible lead-in (the decoded MPEG sounds begin with about 20 ms of codec delay).
std::vector<std::int16_t> toStereo44100(const SoundData& sound);

}  // namespace tastolix::panel
