// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "program.h"

#include <QApplication>

#include "application.h"
#include "wiring.h"

namespace tastolix::app {

Program::Program(panel::SoundSink& sound, std::unique_ptr<panel::CountdownBackend> countdown,
                 std::function<void()> beep)
    : window_(
          [](std::string_view name, int density) { return assets::decodePicture(name, density); },
          sound, std::move(countdown)),
      calculator_(window_),
      clipboard_([this] { return window_.entry(u"Display").caption(); }, std::move(beep)) {
  window_.attachCalculator(calculator_);
  window_.setClipboard(&clipboard_);
  const QIcon icon = assets::windowIcon();
  QApplication::setWindowIcon(icon);
  window_.setWindowIcon(icon);
  // A free fixed-pitch bold italic face, embedded.
  window_.setDisplayFont(assets::rawAsset("DejaVuSansMono-BoldOblique.ttf"));

  // Errors of the menu commands and of the window's handlers go to the event loop's report.
  const auto report = [](const QString& what) {
    if (Application* application = Application::instance()) application->reportError(what);
  };
  views_ =
      std::make_unique<views::Views>(window_, window_.stack(), calculator_, clipboard_, report);
  views::connectToPanel(*views_, window_);
  window_.setErrorReport(report);

  QObject::connect(&window_, &panel::FrontPanel::closed, QCoreApplication::instance(),
                   &QCoreApplication::quit, Qt::QueuedConnection);
}

void Program::show() {
  window_.move(kWindowPosition);
  window_.show();
}

std::array<panel::SoundData, 4> decodeSounds() {
  std::array<panel::SoundData, 4> out;
  for (std::size_t i = 0; i < out.size(); ++i) {
    assets::Pcm pcm = assets::decodeSound(static_cast<int>(i) + 1);
    out[i] = {pcm.sampleRate, pcm.channels, std::move(pcm.samples)};
  }
  return out;
}

}  // namespace tastolix::app
