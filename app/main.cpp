// Tastolix: start-up and shutdown. The application object, the sound output, the wired
// program, then the event loop until the main window closes.

#include <exception>

#include "application.h"
#include "program.h"
#include "pulsesound.h"

int main(int argc, char** argv) {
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
