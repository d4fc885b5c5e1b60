#include "sdlsound.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace tastolix::panel {
namespace {

// Converts one decoded sound to the stream's format with SDL's resampler. An empty result
// means the conversion failed; the sound then plays as silence.
std::vector<std::int16_t> toStreamFormat(const SoundData& pcm) {
  std::vector<std::int16_t> out;
  if (pcm.samples.empty() || pcm.channels <= 0 || pcm.sampleRate <= 0) return out;
  if (pcm.sampleRate == SdlSoundSink::kRate && pcm.channels == SdlSoundSink::kChannels) {
    return pcm.samples;
  }
  SDL_AudioStream* stream =
      SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(pcm.channels), pcm.sampleRate,
                         AUDIO_S16SYS, SdlSoundSink::kChannels, SdlSoundSink::kRate);
  if (stream == nullptr) return out;
  const auto bytes = static_cast<int>(pcm.samples.size() * sizeof(std::int16_t));
  if (SDL_AudioStreamPut(stream, pcm.samples.data(), bytes) == 0 &&
      SDL_AudioStreamFlush(stream) == 0) {
    out.resize(static_cast<std::size_t>(SDL_AudioStreamAvailable(stream)) / sizeof(std::int16_t));
    const int got =
        SDL_AudioStreamGet(stream, out.data(), static_cast<int>(out.size() * sizeof(std::int16_t)));
    out.resize(got > 0 ? static_cast<std::size_t>(got) / sizeof(std::int16_t) : 0);
  }
  SDL_FreeAudioStream(stream);
  return out;
}

}  // namespace

SdlSoundSink::SdlSoundSink(std::array<SoundData, 4> sounds, std::function<void()> missingSound)
    : missingSound_(std::move(missingSound)) {
  for (std::size_t i = 0; i < sounds.size(); ++i) missing_[i] = sounds[i].samples.empty();
  worker_ = std::thread([this, s = std::move(sounds)]() mutable { open(std::move(s)); });
}

SdlSoundSink::~SdlSoundSink() {
  if (worker_.joinable()) worker_.join();
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

bool SdlSoundSink::waitUntilOpen() {
  if (worker_.joinable()) worker_.join();
  return opened_.load();
}

void SdlSoundSink::open(std::array<SoundData, 4> sounds) {
  for (std::size_t i = 0; i < sounds.size(); ++i) {
    converted_[i] = toStreamFormat(sounds[i]);
    sounds[i] = {};
  }
  // SDL must not take SIGINT/SIGTERM away from the program, and the stream carries the
  // program's name for the desktop's mixer.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_APP_NAME, "Tastolix");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Tastolix");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Tastolix");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE, "event");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  SDL_AudioSpec want{};
  want.freq = kRate;
  want.format = AUDIO_S16SYS;
  want.channels = kChannels;
  want.samples = kBufferFrames;
  want.callback = &SdlSoundSink::callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  SDL_PauseAudioDevice(device_, 0);
  opened_.store(true);
}

void SdlSoundSink::play(int n) {
  if (n < 1 || n > 4) return;
  const auto index = static_cast<std::size_t>(n - 1);
  if (missing_[index]) {
    if (missingSound_) missingSound_();
    return;
  }
  ++requests_;
  request_.store((requests_ << 3) | static_cast<std::uint64_t>(n), std::memory_order_release);
}

void SdlSoundSink::callback(void* self, std::uint8_t* stream, int len) {
  static_cast<SdlSoundSink*>(self)->fill(reinterpret_cast<std::int16_t*>(stream),
                                         static_cast<std::size_t>(len) / sizeof(std::int16_t));
}

void SdlSoundSink::fill(std::int16_t* out, std::size_t values) {
  const std::uint64_t request = request_.load(std::memory_order_acquire);
  if (request != seen_) {
    seen_ = request;
    current_ = &converted_[static_cast<std::size_t>((request & 7u) - 1)];
    position_ = 0;
  }
  std::size_t done = 0;
  if (current_ != nullptr && position_ < current_->size()) {
    done = std::min(values, current_->size() - position_);
    std::memcpy(out, current_->data() + position_, done * sizeof(std::int16_t));
    position_ += done;
  }
  std::memset(out + done, 0, (values - done) * sizeof(std::int16_t));
}

}  // namespace tastolix::panel
