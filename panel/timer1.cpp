// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "timer1.h"

#include <limits>

namespace tastolix::panel {

QtCountdown::QtCountdown() {
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] { fire(); });
}

void QtCountdown::start(std::uint32_t ms) {
  // QTimer takes an int; intervals beyond its range are clamped (never used by the program).
  const auto max = static_cast<std::uint32_t>(std::numeric_limits<int>::max());
  timer_.start(static_cast<int>(ms < max ? ms : max));
}

void QtCountdown::stop() {
  timer_.stop();
}

Timer1::Timer1(std::unique_ptr<CountdownBackend> backend, QObject* parent)
    : QObject(parent), backend_(backend ? std::move(backend) : std::make_unique<QtCountdown>()) {
  setObjectName(QStringLiteral("Timer1"));
  backend_->onFire([this] { emit timeout(); });
}

void Timer1::setInterval(std::uint32_t ms) {
  if (ms == interval_) return;
  interval_ = ms;
  backend_->stop();
  if (ms != 0) backend_->start(ms);
}

}  // namespace tastolix::panel
