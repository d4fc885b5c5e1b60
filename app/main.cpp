// Tastolix: start-up and shutdown. The application object, the embedded assets, the sound
// output and the wired program, then the event loop until the main window closes.

#include "application.h"
#include "assets.h"
#include "program.h"
#include "sdlsound.h"

int main(int argc, char** argv) {
  tastolix::app::Application app(argc, argv);
  const tastolix::assets::AssetSet assets = tastolix::assets::loadAll();
  tastolix::panel::SdlSoundSink sound(tastolix::app::soundData(assets),
                                      [] { QApplication::beep(); });
  tastolix::app::Program program(assets, sound);
  QApplication::setWindowIcon(assets.icon);
  program.show();
  return QApplication::exec();
}
