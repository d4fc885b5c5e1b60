#include "application.h"

#include <QMessageBox>
#include <exception>

namespace tastolix::app {

QString errorBoxText(const QString& what) {
  if (!what.isEmpty() && what.back() > QChar(u'.')) return what + u'.';
  return what;
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Tastolix"));
  setApplicationDisplayName(QStringLiteral("Tastolix"));
  errorBox_ = [](const QString& text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Tastolix"), text, QMessageBox::Ok);
    box.exec();
  };
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    showError(errorBoxText(QString::fromUtf8(e.what())));
  } catch (...) {
    showError(QStringLiteral("Unbekannter Fehler."));
  }
  return true;
}

void Application::showError(const QString& text) {
  if (errorBox_) errorBox_(text);
}

}  // namespace tastolix::app
