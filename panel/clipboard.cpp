// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <utility>

namespace tastolix::panel {
namespace {

QClipboard& systemClipboard() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) throw ClipboardError();
  return *clipboard;
}

// The clipboard's current content; Qt gives none for an empty clipboard.
const QMimeData* clipboardContent() {
  return systemClipboard().mimeData(QClipboard::Clipboard);
}

}  // namespace

ClipboardError::ClipboardError()
    : std::runtime_error("Zwischenablage kann nicht geöffnet werden") {}

QtClipboardPort::QtClipboardPort(std::function<std::string()> displayCaption,
                                 std::function<void()> beep)
    : displayCaption_(std::move(displayCaption)), beep_(std::move(beep)) {
  if (!beep_) beep_ = [] { QApplication::beep(); };
}

bool QtClipboardPort::hasText() {
  const QMimeData* data = clipboardContent();
  return data && data->hasText();
}

std::string QtClipboardPort::readText() {
  const QMimeData* data = clipboardContent();
  return data ? toLatin1Text(data->text()) : std::string();
}

void QtClipboardPort::writeText(std::string_view text) {
  QClipboard& clipboard = systemClipboard();
  const QString unicode = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
  clipboard.setText(unicode, QClipboard::Clipboard);
  // X11 reports a selection it could not take only through ownership; read back where the
  // platform does not track ownership (offscreen) or another program still owns it.
  if (!clipboard.ownsClipboard()) {
    const QMimeData* now = clipboard.mimeData(QClipboard::Clipboard);
    if (!now || now->text() != unicode) throw ClipboardError();
  }
  if (clipboard.supportsSelection()) clipboard.setText(unicode, QClipboard::Selection);
}

void QtClipboardPort::defaultBeep() {
  beep_();
}

std::string QtClipboardPort::displayCaption() {
  return displayCaption_();
}

std::string toLatin1Text(const QString& text) {
  std::string out;
  out.reserve(static_cast<std::size_t>(text.size()));
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar ch = text.at(i);
    if (ch.unicode() <= 0xFF) {
      out += static_cast<char>(ch.unicode());
      continue;
    }
    if (ch.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) ++i;
    out += '?';
  }
  return out;
}

}  // namespace tastolix::panel
