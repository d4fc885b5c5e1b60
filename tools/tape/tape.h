// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The tape protocol: one case per line, keys and clipboard commands, answered by one
// JSON object per case. This is a public interface: other tools check the engine
// through it, so its output format must stay exactly as it is.
//
// Case characters: 0-9 , + - * / C press keys; {text} pastes text (escapes \n \r \t
// \\ \} \{ \xHH); # pastes with no text on the clipboard; @ copies; blanks are ignored.
// Lines that are empty, blank or start with % are skipped.

#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "calculator.h"

namespace tastolix::tape {

// A malformed case line; column() is 1-based, counted in bytes.
class TapeError : public std::runtime_error {
 public:
  TapeError(std::size_t column, const std::string& what)
      : std::runtime_error(what), column_(column) {}
  std::size_t column() const { return column_; }

 private:
  std::size_t column_;
};

// Records every feedback and clipboard call as a trace line ("caption:7 ", "blink",
// "picture:Image1:888", "sound:3", "paste-enabled:false", "beep", "copy:7,", ...) and
// keeps the captions the window would show. The clipboard is a plain text slot.
class RecordingFeedback final : public Feedback, public ClipboardPort {
 public:
  ~RecordingFeedback() override;
  std::string display = "0, ";  // the window's initial caption
  std::string indicator;
  std::vector<std::string> trace;
  bool clipboardHasText = false;
  std::string clipboard;

  void setDisplayCaption(std::string_view text) override;
  void setIndicator(std::string_view text) override;
  void blink() override;
  void showErrorPicture(ErrorPicture picture, int intervalMs) override;
  void playSound(int n) override;
  void setPasteEnabled(bool enabled) override;
  void showProgramError(std::string_view text) override;
  bool hasText() override;
  std::string readText() override;
  void writeText(std::string_view text) override;
  void defaultBeep() override;
  std::string displayCaption() override;
};

struct Step {
  enum class Kind { Key, Paste, PasteNoText, Copy } kind;
  KeyId key = KeyId::T0;
  std::string text = {};  // clipboard content for Paste
};

// True for lines that carry no case (empty, blanks only, or a % comment).
bool isSkipped(std::string_view line);
// Parses one case line (without its line end). Throws TapeError.
std::vector<Step> parseCase(std::string_view line);
// Runs the steps on a fresh calculator and returns the case's JSON object.
std::string runCase(const std::vector<Step>& steps);
// JSON string literal of Latin-1 bytes (each byte one Unicode character), UTF-8 encoded.
std::string jsonString(std::string_view latin1);

// Reads tapes from `in` and writes results to `out`. Returns the exit status:
// 0, or 2 after writing a message naming line and column to `err`.
int runStream(std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace tastolix::tape
