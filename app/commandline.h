// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The command line: read before any application object exists, so that --help, --version and
// a wrong argument are answered without touching the window system.
//
// Contract: main() calls parseCommandLine() with the raw arguments first thing. For Help and
// Version it prints `text` on standard output and ends with status 0; for Error it prints
// `text` (one line) on standard error and ends with status 2; only for Run does it go on,
// after applyZoom(), to create the application. Needs Qt Core only, and no QCoreApplication.

#include <QString>
#include <QStringList>
#include <optional>

namespace tastolix::app {

struct CommandLine {
  enum class Action { Run, Help, Version, Error };
  Action action = Action::Run;
  // Help or version text (ends in a newline), or the error line (without one).
  QString text;
  // --zoom FACTOR: the screen scale to show the windows at; empty when not given.
  std::optional<double> zoom;
};

// The zoom factors accepted: decimal numbers with a full stop, 1 to 4 inclusive.
inline constexpr double kMinZoom = 1.0;
inline constexpr double kMaxZoom = 4.0;

// `arguments` as main() received them, the program's name first. `version` is the text that
// --version shows.
CommandLine parseCommandLine(const QStringList& arguments, const QString& version);

// The value for QT_SCALE_FACTOR that shows the windows `zoom` times larger: a factor already
// set in the environment (`current`, empty when unset) is multiplied, an unusable one ignored.
QByteArray scaleFactorFor(double zoom, const QByteArray& current);

// Sets QT_SCALE_FACTOR for `line.zoom`, if given. Must run before the QApplication exists.
void applyZoom(const CommandLine& line);

}  // namespace tastolix::app
