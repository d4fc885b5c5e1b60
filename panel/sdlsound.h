#pragma once
// The real SoundSink: SDL2's audio subsystem on the desktop's sound server (PipeWire or
// PulseAudio through SDL's backends, ALSA as SDL's own fallback).
//
// Why SDL2: measured on this machine it plays the first samples of a new sound within a few
// milliseconds of play() (one stream open all the time, 256-frame buffer, 5.8 ms), where Qt
// Multimedia's QAudioSink took about 20 ms and far more for the first sound of a process.
//
// How: one output stream (signed 16-bit, 44100 Hz, stereo; named "Tastolix" so desktop mixers
// can mute it) is opened once and runs for the life of the sink. Its callback plays the
// current sound and silence after it. play() only publishes "sound n, request number k" in
// one atomic word; the callback picks the new request up at its next buffer and starts
// from the beginning, which is what cuts the old sound off. So a restart costs one atomic
// store, and a million restarts in one paste cost nothing audible.
//
// The sounds are converted to the stream's format once, and the device opened, on a worker
// thread started by the constructor, so start-up does not wait for the sound server. A
// request made before the stream is open plays when it opens. Without a device or server the
// sink stays silent and reports nothing. A sound with no samples plays `missingSound` (the
// desktop's default event sound) instead.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "soundsink.h"

namespace tastolix::panel {

class SdlSoundSink final : public SoundSink {
 public:
  // `sounds[n - 1]` is sound n in any rate and channel count; `missingSound` runs on the UI
  // thread in place of a sound that has no samples.
  SdlSoundSink(std::array<SoundData, 4> sounds, std::function<void()> missingSound);
  ~SdlSoundSink() override;
  SdlSoundSink(const SdlSoundSink&) = delete;
  SdlSoundSink& operator=(const SdlSoundSink&) = delete;

  void play(int n) override;

  // Blocks until the worker has finished opening (or failing to open) the stream; true when
  // a stream is open. For benchmarks and diagnostics; the program never waits.
  bool waitUntilOpen();

  static constexpr int kRate = 44100;
  static constexpr int kChannels = 2;
  static constexpr int kBufferFrames = 256;

 private:
  static void callback(void* self, std::uint8_t* stream, int len);
  void open(std::array<SoundData, 4> sounds);
  void fill(std::int16_t* out, std::size_t values);

  std::array<std::vector<std::int16_t>, 4> converted_;  // written by the worker before opening
  std::array<bool, 4> missing_{};
  std::function<void()> missingSound_;
  std::uint32_t device_ = 0;
  std::thread worker_;
  std::atomic<bool> opened_{false};

  // Request word: (request number << 3) | sound number; 0 means none yet.
  std::atomic<std::uint64_t> request_{0};
  std::uint64_t requests_ = 0;  // UI thread only
  // Callback thread only:
  std::uint64_t seen_ = 0;
  const std::vector<std::int16_t>* current_ = nullptr;
  std::size_t position_ = 0;
};

}  // namespace tastolix::panel
