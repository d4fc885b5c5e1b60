// Tastolix: start-up and shutdown. The application object, the sound output with the
// decoded sounds, the wired program, then the event loop until the main window closes.

#include <exception>

#include "application.h"
#include "program.h"
#include "sdlsound.h"

int main(int argc, char** argv) {
  tastolix::app::Application app(argc, argv);
  try {
    tastolix::panel::SdlSoundSink sound(tastolix::app::decodeSounds(),
                                        [] { QApplication::beep(); });
    tastolix::app::Program program(sound);
    program.show();
    return QApplication::exec();
  } catch (const std::exception& e) {
    // Only a damaged embedded asset can end up here: the program cannot start.
    app.reportError(QString::fromUtf8(e.what()));
    return 1;
  }
}
