// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// `PopupMenu1`, the main window's context menu: everything that is not a calculator key.
//
// Contract: built once by Views with the main window as parent (so it is transient for it on
// every platform). Items are QActions named after their components (`About1` ... `Ende1`);
// Views connects their triggered() signals to the handlers. Only `Paste1` ever changes its
// enabled state, through setPasteEnabled(). Items are chosen with either mouse button.

#include <QMenu>

namespace tastolix::views {

class PopupMenu1 : public QMenu {
  Q_OBJECT
 public:
  explicit PopupMenu1(QWidget* parent);

  // The item (or separator, or the `Edit1` submenu's action) with that component name;
  // nullptr for an unknown name.
  QAction* item(QStringView name) const;
  // The submenu under `Edit1`.
  QMenu* editMenu() const { return edit_; }

  // Greys `Paste1` out (false) or offers it again (true); the engine calls it through the
  // panel when an error is latched and when Clear releases it.
  void setPasteEnabled(bool enabled);

 private:
  QMenu* edit_ = nullptr;
};

}  // namespace tastolix::views
