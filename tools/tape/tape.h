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
