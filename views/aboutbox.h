// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The about message of "Über": its text, its box and where the box goes.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <memory>

class QMessageBox;
class QWidget;

namespace tastolix::views {

// The title of every message box of the program.
inline constexpr char kApplicationTitle[] = "Tastolix";

// The ten lines of the message, joined by line breaks (290 characters).
QString aboutText();

// Where the box's outer top-left corner goes, for a main window whose outer frame is
// `mainFrame`, a box of client size `boxSize` in a window frame `boxFrame` and the main
// window's screen area `screen`:
// - (left + 19, top + 29) of the main window's frame;
// - a coordinate that comes out negative is replaced by the one that centres the box, frame
//   included, on the screen in that direction;
// - where the platform does not let programs place windows (`canPlaceWindows` false,
//   Wayland) the box is centred on the main window instead, which is where the compositor
//   puts a transient dialog.
QPoint aboutBoxPosition(QRect mainFrame, QSize boxSize, QMargins boxFrame, QRect screen,
                        bool canPlaceWindows);

// The box, built and placed for `mainWindow` but not shown: titled "Tastolix", no icon, one
// "OK" button that is both the default and the escape button, application modal and
// transient for `mainWindow`.
std::unique_ptr<QMessageBox> makeAboutBox(QWidget& mainWindow);

}  // namespace tastolix::views
