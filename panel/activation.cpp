// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "activation.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace tastolix::panel {
namespace {

QWidget* widgetOf(const QWindow* window) {
  if (window == nullptr) return nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowHandle() == window) return w;
  }
  return nullptr;
}

}  // namespace

ActivationWatch::ActivationWatch(QWidget& window, std::function<void()> activate)
    : window_(window), activate_(std::move(activate)) {
  connect(qApp, &QGuiApplication::focusWindowChanged, this,
          [this](QWindow* w) { focusWindowChanged(w); });
}

void ActivationWatch::pressedWhileInactive() {
  QWindow* focus = QGuiApplication::focusWindow();
  if (focus != nullptr && focus != window_.windowHandle()) leftFor(focus);
  cameToFront();
}

void ActivationWatch::focusWindowChanged(QWindow* window) {
  // nullptr: the program lost the focus (another program, a minimised window, a closed
  // window); where the focus last was in the program still counts when it comes back.
  if (window == nullptr) return;
  if (window != window_.windowHandle()) {
    leftFor(window);
    return;
  }
  cameToFront();
}

void ActivationWatch::leftFor(QWindow* window) {
  fromBackside_ = isBackside_ && isBackside_(widgetOf(window));
}

void ActivationWatch::cameToFront() {
  const bool run = !everActivated_ || fromBackside_;
  everActivated_ = true;
  fromBackside_ = false;
  if (run) activate_();
}

}  // namespace tastolix::panel
