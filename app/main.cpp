// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Tastolix: start-up and shutdown. The command line, the application object, the sound
// output, the wired program, then the event loop until the main window closes.

#include <cstdio>
#include <exception>

#include "application.h"
#include "commandline.h"
#include "program.h"
#include "pulsesound.h"

int main(int argc, char** argv) {
  // Answered before the application object exists: it would connect to the display.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const tastolix::app::CommandLine line =
      tastolix::app::parseCommandLine(arguments, QStringLiteral(TASTOLIX_VERSION));
  switch (line.action) {
    case tastolix::app::CommandLine::Action::Help:
    case tastolix::app::CommandLine::Action::Version:
      std::fputs(line.text.toLocal8Bit().constData(), stdout);
      return 0;
    case tastolix::app::CommandLine::Action::Error:
      std::fprintf(stderr, "%s\n", line.text.toLocal8Bit().constData());
      return 2;
    case tastolix::app::CommandLine::Action::Run:
      break;
  }
  tastolix::app::applyZoom(line);

  tastolix::app::Application app(argc, argv);
  try {
    tastolix::panel::PulseSoundSink sound([] { QApplication::beep(); });
    tastolix::app::Program program(sound);
    // The sound output is set up once the face is on screen; it is ready long before a
    // hand can reach a key. A damaged sound is reported like any error of a handler.
    QObject::connect(&program.window(), &tastolix::panel::FrontPanel::firstPainted, &app,
                     [&sound] { sound.start(tastolix::app::decodeSounds()); });
    program.show();
    return QApplication::exec();
  } catch (const std::exception& e) {
    // Only a damaged embedded asset can end up here: the program cannot start.
    app.reportError(QString::fromUtf8(e.what()));
    return 1;
  }
}
