// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The wired program: the engine, the front panel, the clipboard and the views, connected as
// main() runs them. The GUI tests build exactly this, with a recording sound sink and a hand-driven
// clock.
//
// Contract: construct after the Application; `sound` must outlive the Program. Pictures,
// icon and font come from the embedded assets; a damaged asset throws assets::AssetError. show()
// puts the window on screen at its designed place. Closing the main window (Off, Q, the title bar)
// quits the application's event loop, also while other windows of the program are open.

#include <functional>
#include <memory>

#include "assets.h"
#include "calculator.h"
#include "clipboard.h"
#include "frontpanel.h"
#include "soundsink.h"
#include "timer1.h"
#include "views.h"

namespace tastolix::app {

// The designed place of the window's outer top-left corner on the screen.
inline constexpr QPoint kWindowPosition{209, 96};

class Program {
 public:
  // `beep` sounds a refused paste (the clipboard port's default where empty).
  explicit Program(panel::SoundSink& sound,
                   std::unique_ptr<panel::CountdownBackend> countdown = nullptr,
                   std::function<void()> beep = {});
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  panel::FrontPanel& window() { return window_; }
  Calculator& calculator() { return calculator_; }
  panel::QtClipboardPort& clipboard() { return clipboard_; }
  views::Views& views() { return *views_; }

  // Shows the main window at its designed place, where the platform lets a program place
  // its windows.
  void show();

 private:
  panel::FrontPanel window_;
  Calculator calculator_;
  panel::QtClipboardPort clipboard_;
  std::unique_ptr<views::Views> views_;
};

// The four embedded sounds, decoded, in the form the sound output takes them.
std::array<panel::SoundData, 4> decodeSounds();

}  // namespace tastolix::app
