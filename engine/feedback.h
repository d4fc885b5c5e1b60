// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The engine's two ports to the outside world. The engine never reads anything back
// from the window: it only requests effects (Feedback) and, for the two clipboard
// commands, talks to the system clipboard (ClipboardPort).

#include <string>
#include <string_view>

namespace tastolix {

// The three distorted pictures of the face that an error shows.
enum class ErrorPicture { Image1, Image2, Image3 };

// What the engine asks of the front panel. Every call is made synchronously on the
// UI thread from inside pressKey(), paste() or copy(), and must be carried out at
// once without calling back into the engine. The engine relies on the exact order
// of calls that each operation documents (see calculator.h).
class Feedback {
 public:
  virtual ~Feedback() = default;

  // The display (label `Display`) shows exactly `text`; does not change its visibility.
  // Called by dispa() only, i.e. after every accepted or refused character, after an
  // evaluation and after Clear. Called very often during a long paste: keep it cheap.
  virtual void setDisplayCaption(std::string_view text) = 0;
  // The indicator left of the display (label `EMG`) shows "E" or nothing.
  virtual void setIndicator(std::string_view text) = 0;
  // A refusal: the reject sound starts and the display vanishes briefly.
  // May be called a million times in one paste: keep it cheap.
  virtual void blink() = 0;
  // `picture` covers the face and goes away after `intervalMs` (888 or 999).
  virtual void showErrorPicture(ErrorPicture picture, int intervalMs) = 0;
  // Starts sound `n` (3: division by zero, 4: overflow) without waiting for it.
  virtual void playSound(int n) = 0;
  // The paste command is offered only while no error is latched.
  virtual void setPasteEnabled(bool enabled) = 0;
  // A plain modal message box; returns when it is closed. Reports a value outside
  // its set, which no key press or paste can produce.
  virtual void showProgramError(std::string_view text) = 0;
};

// The system clipboard and the beep, as the copy and paste commands need them.
// Texts are 8-bit (Latin-1) byte strings. Implementations that cannot open the
// clipboard throw (any std::exception); the engine lets that escape before it has
// changed anything, so the caller's error report is the only effect.
class ClipboardPort {
 public:
  virtual ~ClipboardPort() = default;

  // True when the clipboard holds text in any form the platform can convert.
  virtual bool hasText() = 0;
  // The clipboard's text as Latin-1 bytes. The engine itself stops at the first
  // zero byte, as the 8-bit clipboard format ends there.
  virtual std::string readText() = 0;
  // Replaces the whole clipboard content with `text`.
  virtual void writeText(std::string_view text) = 0;
  // The system's default beep (a refused paste).
  virtual void defaultBeep() = 0;
  // The current caption of the `Display` label, also while it is hidden by a blink.
  virtual std::string displayCaption() = 0;
};

}  // namespace tastolix
