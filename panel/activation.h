// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// When the main window's activation handler (FormActivate) runs.
//
// It runs when the main window first gets the focus after being shown, and each time the
// focus comes back to it from the back-side window: whether the user clicks the main window
// while the back-side window stays open, or closes the back-side window and the window
// manager hands the focus back. It does not run when the focus comes back from a message box
// of the program, from another program, or after the window was minimised.
//
// Contract: the main window owns one watch, made with the handler to run, and tells it the
// back-side window's test (setBacksidePredicate) before the back-side window can first be
// shown. The watch follows the program's focus window itself. The main window calls
// pressedWhileInactive() for a pointer press that arrives while it is not the active window,
// before the press is handled: on X11 the activation is reported only after the press, and
// the handler must record the rest tops while every key is still up. The later report of the
// same activation then runs nothing. UI thread only.

#include <QObject>
#include <functional>

class QWidget;
class QWindow;

namespace tastolix::panel {

class ActivationWatch : public QObject {
  Q_OBJECT
 public:
  // `window` is the main window and must outlive the watch; `activate` is FormActivate.
  ActivationWatch(QWidget& window, std::function<void()> activate);

  // True for the back-side window.
  void setBacksidePredicate(std::function<bool(const QWidget*)> isBackside) {
    isBackside_ = std::move(isBackside);
  }
  void pressedWhileInactive();

 private:
  void focusWindowChanged(QWindow* window);
  void leftFor(QWindow* window);
  void cameToFront();

  QWidget& window_;
  std::function<void()> activate_;
  std::function<bool(const QWidget*)> isBackside_;
  bool everActivated_ = false;
  // Whether the program's window that last had the focus, other than the main window, was
  // the back-side window. Decided while that window exists: closing it destroys it before
  // the focus comes back.
  bool fromBackside_ = false;
};

}  // namespace tastolix::panel
