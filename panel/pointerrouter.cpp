// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pointerrouter.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

namespace tastolix::panel {
namespace {

constexpr int kTipDelayMs = 500;
constexpr int kTipShowMs = 2500;

bool routed(Qt::MouseButton button) {
  return button == Qt::LeftButton || button == Qt::RightButton || button == Qt::MiddleButton;
}

}  // namespace

PointerRouter::PointerRouter(QWidget& window, FaceStack& stack)
    : window_(window), stack_(stack), tipTimer_(new QTimer(this)) {
  tipTimer_->setSingleShot(true);
  tipTimer_->setInterval(kTipDelayMs);
  connect(tipTimer_, &QTimer::timeout, this, [this] { showTip(); });
}

void PointerRouter::press(Qt::MouseButton button, QPoint pos) {
  if (!routed(button)) return;
  Entry* target = captured_ ? captured_.data() : stack_.entryAt(pos);
  if (target == nullptr) return;
  if (button == Qt::LeftButton) captured_ = target;
  emit target->mouseDown(button);
}

void PointerRouter::release(Qt::MouseButton button, QPoint pos, QPoint globalPos) {
  if (!routed(button)) return;
  QPointer<Entry> target;
  if (button == Qt::LeftButton && captured_) {
    target = captured_;
    captured_ = nullptr;
    if (target->rect().contains(pos)) emit target->clicked();
    if (target) emit target->mouseUp(button);
  } else {
    target = captured_ ? captured_.data() : stack_.entryAt(pos);
    if (target) emit target->mouseUp(button);
  }
  if (button == Qt::RightButton && !target.isNull()) {
    // The menu takes the pointer away from a held left press without releasing it: the
    // switch must not end the program because a menu opened.
    captured_ = nullptr;
    emit menuRequested(globalPos);
  }
}

void PointerRouter::cancelCapture() {
  if (!captured_) return;
  Entry* target = captured_;
  captured_ = nullptr;
  emit target->mouseUp(Qt::LeftButton);
}

void PointerRouter::move(QPoint pos) {
  Entry* over = stack_.entryAt(pos);
  const bool hand = over != nullptr && over->handCursor();
  if (hand != handShown_) {
    handShown_ = hand;
    if (hand) {
      window_.setCursor(Qt::PointingHandCursor);
    } else {
      window_.unsetCursor();
    }
  }
  if (over != hovered_) {
    hovered_ = over;
    tipTimer_->stop();
    hideTipNow();
    if (over != nullptr && !over->toolTip().isEmpty()) tipTimer_->start();
  }
}

void PointerRouter::leave() {
  move({-1, -1});
}

void PointerRouter::stop() {
  tipTimer_->stop();
}

void PointerRouter::hideTipNow() {
  if (!QToolTip::isVisible()) return;
  // QToolTip::hideText() lets the tip linger for 300 ms; the switch's tip goes the moment
  // the pointer leaves it. Qt's tip is a top-level QTipLabel, hidden here directly after
  // hideText() has stopped its timers and its pointer watch.
  QToolTip::hideText();
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->inherits("QTipLabel")) widget->hide();
  }
}

void PointerRouter::showTip() {
  // The program is in the foreground when any of its windows has the focus: the back-side
  // window counts as much as the main window.
  if (hovered_ == nullptr || hovered_->toolTip().isEmpty() ||
      QGuiApplication::focusWindow() == nullptr) {
    return;
  }
  // QToolTip places the tip just below the pointer and hides it when the pointer leaves the
  // given rectangle or after the given time.
  QToolTip::showText(QCursor::pos(), hovered_->toolTip(), &window_, hovered_->rect(), kTipShowMs);
}

}  // namespace tastolix::panel
