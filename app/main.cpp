// Tastolix: start-up and shutdown. The application object, the sound output, the wired
// program, then the event loop until the main window closes.
//
// Start-up runs on both cores: the pictures of the first paint are decoded, and the sounds
// decoded and the sound server connected, while Qt initialises itself on the main thread.

#include <exception>
#include <future>

#include "application.h"
#include "assets.h"
#include "program.h"
#include "pulsesound.h"

int main(int argc, char** argv) {
  auto startPictures = std::async(std::launch::async, &tastolix::app::decodeStartPictures);
  tastolix::panel::PulseSoundSink sound(&tastolix::app::decodeSounds, [] { QApplication::beep(); });
  tastolix::app::Application app(argc, argv);
  try {
    auto ready = startPictures.get();
    tastolix::app::Program program(sound, nullptr, [&ready](std::string_view name) {
      const auto it = ready.find(name);
      return it != ready.end() ? it->second : tastolix::assets::decodePicture(name);
    });
    ready.clear();  // the window holds its own copies
    program.show();
    return QApplication::exec();
  } catch (const std::exception& e) {
    // Only a damaged embedded asset can end up here: the program cannot start.
    app.reportError(QString::fromUtf8(e.what()));
    return 1;
  }
}
