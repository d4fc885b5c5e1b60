// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The system's beep for a refused paste: the desktop's own bell sound, the event
// "bell-window-system" of the user's XDG sound theme, played through the sound server by
// libcanberra, the freedesktop event-sound library. QApplication::beep() rings the X
// server's bell, which many X desktops mute and which Wayland does not have at all.
//
// Why that event: it is the sound the desktops play for a program's bell (the themes
// fall back from it to "bell", which every theme has); "dialog-warning" belongs to a message
// box that tells the user something, and a refused paste shows nothing.
//
// Contract: constructed and used on the UI thread after the QApplication exists. ring()
// returns at once; the first ring connects to the sound server (a few milliseconds), later
// ones reuse the connection and the sound the server keeps in its cache.
// - Where the desktop's setting for event sounds is off (GNOME's org.gnome.desktop.sound
//   event-sounds, read each time), nothing sounds. Its theme-name chooses the theme; without
//   the setting, the freedesktop theme is used.
// - Where no theme has the sound, or libcanberra cannot reach a sound server, `fallback`
//   runs instead (by default QApplication::beep()).

#include <functional>

struct ca_context;

namespace tastolix::panel {

class DesktopBell {
 public:
  explicit DesktopBell(std::function<void()> fallback = {});
  ~DesktopBell();
  DesktopBell(const DesktopBell&) = delete;
  DesktopBell& operator=(const DesktopBell&) = delete;

  void ring();

  static constexpr char kEventId[] = "bell-window-system";

 private:
  std::function<void()> fallback_;
  ca_context* context_ = nullptr;
};

}  // namespace tastolix::panel
