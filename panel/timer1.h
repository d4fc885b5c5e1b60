// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// `Timer1`, the main window's one timer, shared by the blink (111 ms) and the error pictures
// (888 and 999 ms).
//
// Arming rule: setInterval() with the value the interval already has changes nothing (a
// running countdown goes on from its own start); any other value stops the countdown and,
// when non-zero, starts a fresh one of the new length from now. While the interval is
// non-zero the timer fires every interval milliseconds; its handler sets it to 0 at the
// first firing, so in practice every arming ends in one firing.
//
// The clock is a CountdownBackend so that tests can drive time by hand. The real one is a
// precise Qt timer: Qt's default coarse timers may fire up to 5 % early (111 ms as 108 ms).
// The firing is delivered through the event loop, never from inside setInterval().

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

namespace tastolix::panel {

// A periodic countdown source. start() (re)starts a countdown of `ms` from now that fires
// every `ms` until stop(); the callback set by onFire() runs on the UI thread from the event
// loop (or from a test's clock).
class CountdownBackend {
 public:
  virtual ~CountdownBackend() = default;
  virtual void start(std::uint32_t ms) = 0;
  virtual void stop() = 0;
  void onFire(std::function<void()> fire) { fire_ = std::move(fire); }

 protected:
  void fire() {
    if (fire_) fire_();
  }

 private:
  std::function<void()> fire_;
};

// The real clock: a QTimer with Qt::PreciseTimer.
class QtCountdown final : public CountdownBackend {
 public:
  QtCountdown();
  void start(std::uint32_t ms) override;
  void stop() override;

 private:
  QTimer timer_;
};

class Timer1 : public QObject {
  Q_OBJECT
 public:
  // nullptr: the real QtCountdown.
  explicit Timer1(std::unique_ptr<CountdownBackend> backend = nullptr, QObject* parent = nullptr);

  std::uint32_t interval() const { return interval_; }
  // The arming rule (see above).
  void setInterval(std::uint32_t ms);

 signals:
  // The OnTimer event: bound to `Timer1Timer`.
  void timeout();

 private:
  std::unique_ptr<CountdownBackend> backend_;
  std::uint32_t interval_ = 0;
};

}  // namespace tastolix::panel
