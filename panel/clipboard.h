// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The engine's clipboard port on the system clipboard (QClipboard), for X11, Wayland and
// the offscreen platform alike.
//
// Contract: created once by the program after the QApplication exists, handed to
// Calculator::paste() and Calculator::copy(), used on the UI thread only.
// - Texts cross as Latin-1 bytes. Reading converts the clipboard's Unicode text code point
//   by code point: Latin-1 characters keep their code, so every character the paste accepts
//   arrives unchanged; any other becomes "?", which the paste skips.
// - A copy replaces the clipboard's content with plain text, and also the PRIMARY selection
//   where the platform has one, so a middle click pastes the number into other programs.
// - Every plain-text format counts as text: Qt's "text/plain" (X11's UTF8_STRING, STRING,
//   TEXT), "text/plain;charset=utf-8" and the X target names as Wayland programs offer them.
// - hasText() reads the text and keeps it for the readText() that follows in the same
//   paste, so the clipboard is asked once. When another X11 program owns the clipboard and
//   does not answer within Qt's time-out, hasText() throws ClipboardError after that one
//   wait. When a copy does not stay on the clipboard (the platform refused it, or another
//   program took the clipboard at once with other content), writeText() throws
//   ClipboardError. Its what() is the UTF-8 text "Zwischenablage kann nicht geöffnet
//   werden", which the event loop's error box shows with a full stop.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <QString>

#include "feedback.h"

class QClipboard;

namespace tastolix::panel {

class ClipboardError : public std::runtime_error {
 public:
  ClipboardError();
};

class QtClipboardPort : public ClipboardPort {
 public:
  // `displayCaption` returns the current caption of the `Display` label (also while a
  // blink hides it). `beep` sounds the refusal of a paste; by default the platform's
  // bell, QApplication::beep().
  explicit QtClipboardPort(std::function<std::string()> displayCaption,
                           std::function<void()> beep = {});

  bool hasText() override;
  std::string readText() override;
  void writeText(std::string_view text) override;
  void defaultBeep() override;
  std::string displayCaption() override;

 private:
  std::function<std::string()> displayCaption_;
  std::function<void()> beep_;
  std::optional<QString> pending_;  // the text hasText() read, for the readText() after it
};

// Unicode to the 8-bit text the paste expects: one byte per code point, the code point
// itself up to U+00FF, "?" above (a surrogate pair counts as one code point).
std::string toLatin1Text(const QString& text);

}  // namespace tastolix::panel
