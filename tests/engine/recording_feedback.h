// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Shared helpers for the engine tests: a calculator wired to the recording fake, and
// key tapes written the way the tape tool reads them ("1+2*3+", "{1.234,5}", "@").

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "calculator.h"
#include "tape.h"

namespace tastolix::testing {

struct Rig {
  tape::RecordingFeedback rec;
  Calculator calc{rec};

  // Runs one tape step; returns the display caption afterwards.
  std::string step(const tape::Step& s) {
    switch (s.kind) {
      case tape::Step::Kind::Key:
        calc.pressKey(s.key);
        break;
      case tape::Step::Kind::Paste:
        rec.clipboardHasText = true;
        rec.clipboard = s.text;
        calc.paste(rec);
        break;
      case tape::Step::Kind::PasteNoText:
        rec.clipboardHasText = false;
        calc.paste(rec);
        break;
      case tape::Step::Kind::Copy:
        calc.copy(rec);
        break;
    }
    return rec.display;
  }
  // Runs a tape; returns the display after each step.
  std::vector<std::string> run(std::string_view tapeText) {
    std::vector<std::string> shown;
    for (const auto& s : tape::parseCase(tapeText)) shown.push_back(step(s));
    return shown;
  }
  // Runs a tape and returns only the trace it produced.
  std::vector<std::string> traceOf(std::string_view tapeText) {
    rec.trace.clear();
    run(tapeText);
    return rec.trace;
  }
};

// Names parameterised cases after their `name` field.
struct ByName {
  template <class Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& p) const {
    return p.param.name;
  }
};

}  // namespace tastolix::testing
