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

// The error box's text: the error's own text, with a full stop added when it ends in a
// character above "." in character order.
QString errorBoxText(const QString& what);

class Application : public QApplication {
  Q_OBJECT
 public:
  Application(int& argc, char** argv);

  // Delivers the event; an exception escaping the receiver's handler is shown in the error
  // box (by default a modal "Tastolix" box with the error icon) and the event counts as
  // handled.
  bool notify(QObject* receiver, QEvent* event) override;

  // Replaces how the error box is shown (tests record the text instead of opening a box).
  void setErrorBox(std::function<void(const QString&)> box) { errorBox_ = std::move(box); }

 private:
  void showError(const QString& text);

  std::function<void(const QString&)> errorBox_;
};

}  // namespace tastolix::app
