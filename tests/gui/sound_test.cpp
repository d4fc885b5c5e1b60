// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The real sound output without a sound server, against a server that hangs up on every
// connection, and the conversion of the decoded sounds to the stream's format. That sound
// really reaches a server, comes back after a restart and lets the server rest is proven by
// the end-to-end suite on a private PulseAudio and PipeWire.

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "pulsesound.h"

namespace {

using Clock = std::chrono::steady_clock;

// A Unix socket that accepts every connection and closes it at once, noting when: to the
// sound output, a server that is there but fails every connection.
class HangingUpServer {
 public:
  explicit HangingUpServer(const QString& path) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray p = path.toLocal8Bit();
    std::memcpy(address.sun_path, p.constData(),
                std::min(static_cast<std::size_t>(p.size()), sizeof address.sun_path - 1));
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 ||
        listen(fd_, 16) < 0) {
      return;
    }
    listening_ = true;
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd pfd{fd_, POLLIN, 0};
        if (poll(&pfd, 1, 20) <= 0) continue;
        const int client = accept(fd_, nullptr, nullptr);
        if (client < 0) continue;
        ::close(client);
        const std::lock_guard lock(mutex_);
        connections_.push_back(Clock::now());
      }
    });
  }
  ~HangingUpServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  HangingUpServer(const HangingUpServer&) = delete;
  HangingUpServer& operator=(const HangingUpServer&) = delete;

  bool listening() const { return listening_; }
  // Connections accepted from `from` on, before `to`.
  int connectionsBetween(Clock::time_point from, Clock::time_point to) {
    const std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(connections_.begin(), connections_.end(),
                                          [&](auto t) { return t >= from && t < to; }));
  }

 private:
  int fd_ = -1;
  bool listening_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Clock::time_point> connections_;
};

std::array<tastolix::panel::SoundData, 4> someSounds() {
  std::array<tastolix::panel::SoundData, 4> sounds;
  for (auto& d : sounds) d = {44100, 2, std::vector<std::int16_t>(2000, 5000)};
  return sounds;
}

}  // namespace

using tastolix::panel::PulseSoundSink;
using tastolix::panel::SoundData;
using tastolix::panel::toStereo44100;

class SoundTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // No server to be found: the sink must stay silent and quiet.
    qputenv("PULSE_SERVER", "unix:/nonexistent/tastolix-test");
  }

  void monoAt11025IsResampledToStereoAt44100() {
    SoundData mono{11025, 1, {1000, 2000, 3000, 4000}};
    const std::vector<std::int16_t> out = toStereo44100(mono);
    // Four times the frames, both channels alike, linear between the input samples; the
    // last input sample holds to the end.
    std::vector<std::int16_t> want;
    for (int v : {1000, 1250, 1500, 1750, 2000, 2250, 2500, 2750, 3000, 3250, 3500, 3750, 4000,
                  4000, 4000, 4000}) {
      want.insert(want.end(), {std::int16_t(v), std::int16_t(v)});
    }
    QCOMPARE(out, want);
  }

  void stereoAt44100IsKeptAsItIs() {
    SoundData stereo{44100, 2, {500, -500, 7, 9, -32768, 32767}};
    QCOMPARE(toStereo44100(stereo), stereo.samples);
  }

  void theInaudibleLeadInIsDropped() {
    SoundData click{44100, 2, {0, 0, 3, -5, 31, 0, 0, 40, 900, 800, 0, 0}};
    const std::vector<std::int16_t> want{0, 40, 900, 800, 0, 0};  // from the first audible frame
    QCOMPARE(toStereo44100(click), want);
    QVERIFY(toStereo44100(SoundData{44100, 2, {0, 0, 1, 1}}).empty());
    QVERIFY(toStereo44100(SoundData{}).empty());
  }

  void withoutAServerPlayingIsSilentAndCostsNothing() {
    int missing = 0;
    PulseSoundSink sink([&] { ++missing; });
    std::array<SoundData, 4> sounds;
    for (auto& d : sounds) d = SoundData{44100, 2, std::vector<std::int16_t>(2000, 5000)};
    sink.play(1);  // before the start: kept, nothing reported
    sink.start(sounds);
    QVERIFY(!sink.waitUntilReady(5000));
    for (int i = 0; i < 1'000'000; ++i) sink.play(2);  // a long paste's refusals
    sink.play(1);
    QCOMPARE(missing, 0);
  }

  void aSoundWithoutSamplesPlaysTheDefaultEventSound() {
    int missing = 0;
    PulseSoundSink sink([&] { ++missing; });
    std::array<SoundData, 4> sounds;
    sounds[0] = SoundData{44100, 2, std::vector<std::int16_t>(2000, 5000)};
    sink.start(sounds);
    sink.waitUntilReady(5000);
    sink.play(1);
    QCOMPARE(missing, 0);
    sink.play(3);
    sink.play(4);
    QCOMPARE(missing, 2);
  }

  // A server that fails every connection: the output tries again at growing intervals, on
  // its own, and a key while it waits tries at once; a long paste does not turn into a
  // stream of attempts.
  void aFailingServerIsRetriedWithGrowingIntervalsAndOnAKey() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("native");
    HangingUpServer server(path);
    QVERIFY(server.listening());
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:" + path.toLocal8Bit());
    {
      PulseSoundSink sink([] {});
      const Clock::time_point t0 = Clock::now();
      sink.start(someSounds());
      const auto at = [&](int ms) { return t0 + std::chrono::milliseconds(ms); };
      // Intervals of 0.1, 0.2, 0.4, 0.8, 1.6, 3.2 s after the first attempt: five attempts
      // by about 1.5 s, then one in the next 2.5 s.
      QTest::qWait(2000);
      const int early = server.connectionsBetween(at(0), at(2000));
      QTest::qWait(2500);
      const int later = server.connectionsBetween(at(2000), at(4500));
      QVERIFY2(early >= 4, qPrintable(QString("%1 attempts in the first 2 s").arg(early)));
      QVERIFY2(later <= 2, qPrintable(QString("%1 attempts from 2 s to 4.5 s").arg(later)));

      const Clock::time_point pressed = Clock::now();
      for (int i = 0; i < 1'000'000; ++i) sink.play(2);
      QTest::qWait(300);
      const Clock::time_point after = Clock::now();
      const int onKey = server.connectionsBetween(pressed, after);
      const auto span = std::chrono::duration_cast<std::chrono::milliseconds>(after - pressed);
      QVERIFY2(onKey >= 1, "a key while waiting did not try at once");
      QVERIFY2(onKey <= span / PulseSoundSink::kRetryFirst + 1,
               qPrintable(QString("%1 attempts in %2 ms of keys").arg(onKey).arg(span.count())));
      QVERIFY(!sink.waitUntilReady(100));
    }
    qputenv("PULSE_SERVER", saved);
  }

  void aSinkNeverStartedStaysSilent() {
    int missing = 0;
    PulseSoundSink sink([&] { ++missing; });
    sink.play(3);
    QVERIFY(!sink.waitUntilReady(100));
    QCOMPARE(missing, 0);
  }
};

QTEST_GUILESS_MAIN(SoundTest)
#include "sound_test.moc"
