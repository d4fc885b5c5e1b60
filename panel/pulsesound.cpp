// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pulsesound.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace tastolix::panel {
namespace {

constexpr pa_sample_spec kSpec{PA_SAMPLE_S16NE, PulseSoundSink::kRate, PulseSoundSink::kChannels};
// The stream's own buffer. Starting a sound flushes it, so its length costs no latency; it
// only has to ride out a busy moment of the machine without running dry.
constexpr pa_usec_t kBufferUs = 20'000;
constexpr int kInaudible = 32;  // -60 dBFS

}  // namespace

std::vector<std::int16_t> toStereo44100(const SoundData& sound) {
  std::vector<std::int16_t> out;
  if (sound.samples.empty() || sound.channels <= 0 || sound.sampleRate <= 0) return out;
  const std::size_t inChannels = static_cast<std::size_t>(sound.channels);
  const std::size_t inFrames = sound.samples.size() / inChannels;
  const double step = static_cast<double>(sound.sampleRate) / PulseSoundSink::kRate;
  const auto outFrames = static_cast<std::size_t>(static_cast<double>(inFrames) / step);
  out.resize(outFrames * PulseSoundSink::kChannels);
  for (std::size_t j = 0; j < outFrames; ++j) {
    const double t = static_cast<double>(j) * step;
    const auto i0 = static_cast<std::size_t>(t);
    const std::size_t i1 = std::min(i0 + 1, inFrames - 1);
    const double f = t - static_cast<double>(i0);
    for (std::size_t c = 0; c < PulseSoundSink::kChannels; ++c) {
      const std::size_t ic = std::min(c, inChannels - 1);
      const double v =
          sound.samples[i0 * inChannels + ic] * (1.0 - f) + sound.samples[i1 * inChannels + ic] * f;
      out[j * PulseSoundSink::kChannels + c] = static_cast<std::int16_t>(std::lround(v));
    }
  }
  // Drop the inaudible lead-in: the click is heard as soon as the stream can play it.
  std::size_t lead = 0;
  while (lead < out.size() && std::abs(out[lead]) < kInaudible) ++lead;
  lead -= lead % PulseSoundSink::kChannels;
  out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(lead));
  return out;
}

PulseSoundSink::PulseSoundSink(std::function<void()> missingSound)
    : missingSound_(std::move(missingSound)) {}

void PulseSoundSink::start(std::array<SoundData, 4> sounds) {
  if (starter_.joinable()) return;
  starter_ = std::thread([this, s = std::move(sounds)]() mutable { run(std::move(s)); });
}

void PulseSoundSink::run(std::array<SoundData, 4> sounds) {
  for (std::size_t i = 0; i < sounds.size(); ++i) {
    missing_[i] = sounds[i].samples.empty();
    sounds_[i] = toStereo44100(sounds[i]);
  }
  loaded_ = true;
  loop_ = pa_threaded_mainloop_new();
  if (loop_ == nullptr) {
    state_ = -1;
    return;
  }
  pa_proplist* props = pa_proplist_new();
  pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Tastolix");
  pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "tastolix");
  pa_threaded_mainloop_lock(loop_);
  context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), "Tastolix", props);
  pa_proplist_free(props);
  if (context_ != nullptr) {
    pa_context_set_state_callback(context_, &PulseSoundSink::contextState, this);
  }
  const bool connected =
      context_ != nullptr &&
      pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
  pa_threaded_mainloop_unlock(loop_);
  if (!connected || pa_threaded_mainloop_start(loop_) < 0) state_ = -1;
}

PulseSoundSink::~PulseSoundSink() {
  if (starter_.joinable()) starter_.join();
  if (loop_ == nullptr) return;
  pa_threaded_mainloop_lock(loop_);
  if (stream_ != nullptr) {
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
  }
  if (context_ != nullptr) {
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
  }
  pa_threaded_mainloop_unlock(loop_);
  pa_threaded_mainloop_stop(loop_);
  pa_threaded_mainloop_free(loop_);
}

bool PulseSoundSink::waitUntilReady(int timeoutMs) {
  if (!starter_.joinable()) return false;
  for (int waited = 0; state_ == 0 && waited < timeoutMs; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return state_ == 1;
}

void PulseSoundSink::play(int n) {
  if (n < 1 || n > 4) return;
  if (loaded_ && missing_[static_cast<std::size_t>(n - 1)]) {
    if (missingSound_) missingSound_();
    return;
  }
  ++requests_;
  request_.store((requests_ << 3) | static_cast<std::uint64_t>(n), std::memory_order_release);
  if (state_ != 1 || startPending_.exchange(true)) return;
  pa_threaded_mainloop_lock(loop_);
  pa_mainloop_api_once(
      pa_threaded_mainloop_get_api(loop_),
      [](pa_mainloop_api*, void* self) { startRequested(self); }, this);
  pa_threaded_mainloop_unlock(loop_);
}

void PulseSoundSink::contextState(pa_context* context, void* self) {
  auto* sink = static_cast<PulseSoundSink*>(self);
  switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
      sink->openStream();
      break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
      sink->state_ = -1;
      break;
    default:
      break;
  }
}

void PulseSoundSink::openStream() {
  pa_proplist* props = pa_proplist_new();
  pa_proplist_sets(props, PA_PROP_MEDIA_NAME, "Tastolix");
  pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "event");
  stream_ = pa_stream_new_with_proplist(context_, "Tastolix", &kSpec, nullptr, props);
  pa_proplist_free(props);
  if (stream_ == nullptr) {
    state_ = -1;
    return;
  }
  pa_stream_set_state_callback(stream_, &PulseSoundSink::streamState, this);
  pa_stream_set_write_callback(stream_, &PulseSoundSink::streamWrite, this);
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<std::uint32_t>(-1);
  attr.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(kBufferUs, &kSpec));
  attr.prebuf = 0;  // play at once, and never stop to refill after running dry
  attr.minreq = static_cast<std::uint32_t>(-1);
  attr.fragsize = static_cast<std::uint32_t>(-1);
  if (pa_stream_connect_playback(stream_, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr,
                                 nullptr) < 0) {
    state_ = -1;
  }
}

void PulseSoundSink::streamState(pa_stream* stream, void* self) {
  auto* sink = static_cast<PulseSoundSink*>(self);
  switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
      sink->state_ = 1;
      if (sink->request_.load() != 0) startRequested(sink);  // asked for before we were ready
      break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
      sink->state_ = -1;
      break;
    default:
      break;
  }
}

void PulseSoundSink::streamWrite(pa_stream*, std::size_t bytes, void* self) {
  static_cast<PulseSoundSink*>(self)->feed(bytes);
}

void PulseSoundSink::startRequested(void* self) {
  auto* sink = static_cast<PulseSoundSink*>(self);
  sink->startPending_ = false;  // later requests schedule a start of their own
  const std::uint64_t request = sink->request_.load(std::memory_order_acquire);
  if (request == sink->started_ || sink->stream_ == nullptr || sink->state_ != 1) return;
  sink->started_ = request;
  sink->current_ = &sink->sounds_[static_cast<std::size_t>((request & 7u) - 1)];
  sink->position_ = 0;
  // Drop what is queued (the server rewinds its own buffer too) and queue the new sound's
  // start in its place.
  if (pa_operation* op = pa_stream_flush(sink->stream_, nullptr, nullptr)) pa_operation_unref(op);
  sink->feed(pa_usec_to_bytes(kBufferUs, &kSpec));
}

void PulseSoundSink::feed(std::size_t bytes) {
  if (stream_ == nullptr || bytes == 0) return;
  void* data = nullptr;
  std::size_t size = bytes;
  if (pa_stream_begin_write(stream_, &data, &size) < 0 || data == nullptr) return;
  size -= size % (sizeof(std::int16_t) * kChannels);
  auto* out = static_cast<std::int16_t*>(data);
  const std::size_t values = size / sizeof(std::int16_t);
  std::size_t done = 0;
  if (current_ != nullptr && position_ < current_->size()) {
    done = std::min(values, current_->size() - position_);
    std::memcpy(out, current_->data() + position_, done * sizeof(std::int16_t));
    position_ += done;
  }
  std::memset(out + done, 0, (values - done) * sizeof(std::int16_t));
  pa_stream_write(stream_, data, size, nullptr, 0, PA_SEEK_RELATIVE);
}

}  // namespace tastolix::panel
