#include "program.h"

#include <QCoreApplication>
#include <QFont>

#include "application.h"
#include "wiring.h"

namespace tastolix::app {

Program::Program(const assets::AssetSet& assets, panel::SoundSink& sound,
                 std::unique_ptr<panel::CountdownBackend> countdown)
    : window_(assets.pictures, sound, std::move(countdown)),
      calculator_(window_),
      clipboard_([this] { return window_.entry(u"Display").caption(); }) {
  window_.attachCalculator(calculator_);
  window_.setClipboard(&clipboard_);
  window_.setWindowIcon(assets.icon);

  // A free fixed-pitch bold italic face, embedded, at a character height of 21 pixels.
  QFont font(assets::displayFontFamily());
  font.setPixelSize(21);
  font.setBold(true);
  font.setItalic(true);
  font.setFixedPitch(true);
  font.setStyleStrategy(QFont::NoFontMerging);
  window_.setDisplayFont(font);

  // Errors inside the menu commands go to the same report as errors escaping a handler.
  views_ = std::make_unique<views::Views>(window_, window_.stack(), calculator_, clipboard_,
                                          [](const QString& what) {
                                            if (Application* application = Application::instance())
                                              application->reportError(what);
                                          });
  views::connectToPanel(*views_, window_);

  QObject::connect(&window_, &panel::FrontPanel::closed, QCoreApplication::instance(),
                   &QCoreApplication::quit, Qt::QueuedConnection);
}

void Program::show() {
  window_.move(kWindowPosition);
  window_.show();
}

std::array<panel::SoundData, 4> soundData(const assets::AssetSet& assets) {
  std::array<panel::SoundData, 4> out;
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = {assets.sounds[i].sampleRate, assets.sounds[i].channels, assets.sounds[i].samples};
  }
  return out;
}

}  // namespace tastolix::app
