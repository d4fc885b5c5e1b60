// Tastolix: start-up and shutdown. The application object, the sound output, the wired
// program, then the event loop until the main window closes; then the program and the sound
// output are destroyed before the process ends.

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "application.h"
#include "program.h"
#include "pulsesound.h"

namespace {

// Ends the process once the event loop has returned and everything of the program is
// destroyed. On Wayland the application object is not torn down: Qt 6.4's Wayland client can
// deadlock while it closes its connection (its event thread waits in wl_display_read_events
// for a reader that has already gone), and the process would stay, windowless, for good.
// Nothing of ours is left to clean up there; the compositor sees the connection close.
int finish(int status) {
  if (QGuiApplication::platformName() == QLatin1String("wayland")) {
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  tastolix::app::Application app(argc, argv);
  int status = 0;
  try {
    tastolix::panel::PulseSoundSink sound([] { QApplication::beep(); });
    tastolix::app::Program program(sound);
    // The sound output is set up once the face is on screen; it is ready long before a
    // hand can reach a key. A damaged sound is reported like any error of a handler.
    QObject::connect(&program.window(), &tastolix::panel::FrontPanel::firstPainted, &app,
                     [&sound] { sound.start(tastolix::app::decodeSounds()); });
    program.show();
    status = QApplication::exec();
  } catch (const std::exception& e) {
    // Only a damaged embedded asset can end up here: the program cannot start.
    app.reportError(QString::fromUtf8(e.what()));
    return 1;
  }
  return finish(status);
}
