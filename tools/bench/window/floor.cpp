// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// floor: the least a Qt 6 program does to show the calculator's face and answer a key, the
// yardstick for the window benchmark. One fixed-size window showing one picture (given as a
// file, 233x338); a key press shows the picture inverted or back again and plays a 30 ms tone
// through a PulseAudio stream that is open from the start.
//
// Usage: floor PICTURE
// Build: c++ -O2 -fPIC floor.cpp $(pkg-config --cflags --libs Qt6Widgets libpulse-simple)

#include <pulse/simple.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Plays the tone on a thread of its own, so that a press never waits for the server.
class Tone {
 public:
  Tone() {
    constexpr int kRate = 44100;
    for (int i = 0; i < kRate * 30 / 1000; ++i)
      samples_.push_back(static_cast<short>(16000 * std::sin(2 * M_PI * 2000.0 * i / kRate)));
    // The stream is opened on the thread, so that connecting to the server never holds up the
    // window's start.
    worker_ = std::thread([this] { run(); });
  }
  ~Tone() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_one();
    worker_.join();
    if (stream_) pa_simple_free(stream_);
  }
  void play() {
    {
      std::lock_guard lock(mutex_);
      ++pending_;
    }
    wake_.notify_one();
  }

 private:
  void run() {
    constexpr int kRate = 44100;
    const pa_sample_spec format{PA_SAMPLE_S16LE, kRate, 1};
    // A short target buffer, and playback that starts again as soon as 10 ms are buffered
    // after the stream ran dry, as a program that wants a prompt click asks for.
    constexpr uint32_t k10ms = kRate / 100 * sizeof(short);
    const pa_buffer_attr attr{static_cast<uint32_t>(-1), k10ms, k10ms, static_cast<uint32_t>(-1),
                              static_cast<uint32_t>(-1)};
    stream_ = pa_simple_new(nullptr, "floor", PA_STREAM_PLAYBACK, nullptr, "tone", &format, nullptr,
                            &attr, nullptr);
    if (!stream_) std::fputs("floor: no sound server\n", stderr);
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return quit_ || pending_ > 0; });
      if (quit_) return;
      pending_ = 0;
      lock.unlock();
      // The drain starts playback at once, however much the server wants buffered first.
      if (stream_ &&
          pa_simple_write(stream_, samples_.data(), samples_.size() * sizeof(short), nullptr) == 0)
        pa_simple_drain(stream_, nullptr);
      lock.lock();
    }
  }

  std::vector<short> samples_;
  pa_simple* stream_ = nullptr;
  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable wake_;
  int pending_ = 0;
  bool quit_ = false;
};

class Face : public QLabel {
 public:
  Face(const QImage& image, Tone& tone) : tone_(tone) {
    normal_ = QPixmap::fromImage(image);
    QImage inverted = image;
    inverted.invertPixels();
    inverted_ = QPixmap::fromImage(inverted);
    setPixmap(normal_);
    setFixedSize(image.size());
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->isAutoRepeat()) return;
    shown_ = !shown_;
    setPixmap(shown_ ? inverted_ : normal_);
    tone_.play();
  }

 private:
  Tone& tone_;
  QPixmap normal_, inverted_;
  bool shown_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fputs("usage: floor PICTURE\n", stderr);
    return 2;
  }
  const QImage image(QString::fromLocal8Bit(argv[1]));
  if (image.isNull()) {
    std::fputs("floor: cannot read the picture\n", stderr);
    return 2;
  }
  Tone tone;
  Face face(image, tone);
  face.setWindowTitle(QStringLiteral("floor"));
  face.show();
  return QApplication::exec();
}
