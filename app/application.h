// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The application object: a QApplication whose event loop catches every error that escapes
// an event handler and shows it, then goes on.
//
// Contract: constructed first in main() (and by the GUI tests in place of QApplication);
// sets the application's title "Tastolix", which names the task-bar button and titles every
// message box of the program.

#include <QApplication>
#include <QString>
#include <functional>
#include <string_view>

namespace tastolix::app {

class Application : public QApplication {
  Q_OBJECT
 public:
  Application(int& argc, char** argv);

  // Delivers the event; an exception escaping the receiver's handler is reported through
  // reportError() and the event counts as handled.
  bool notify(QObject* receiver, QEvent* event) override;

  // Shows an error's text in the error box, with a full stop added when the text ends in a
  // character above "." (views::errorBoxText). By default a modal box titled "Tastolix" with
  // the error icon; the opening modal window ends a pointer capture first.
  void reportError(const QString& what);
  // Replaces how the finished text is shown (tests record it instead of opening a box).
  void setErrorBox(std::function<void(const QString&)> box) { errorBox_ = std::move(box); }
  // The program's own error box: modal, titled "Tastolix", the error icon, the text, "OK".
  static void showErrorBox(const QString& text);

  // The running Application, or nullptr when the QApplication is of another class.
  static Application* instance() { return qobject_cast<Application*>(qApp); }

 private:
  std::function<void(const QString&)> errorBox_;
};

}  // namespace tastolix::app
