// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "popupmenu.h"

#include <array>

namespace tastolix::views {
namespace {

// The menu as data, in order. "&" marks the access letter: the first character of the
// caption that is a digit or a letter A to Z and still free on its level (so "Über" takes
// B, and "Ende" takes N because "Edit" took E).
struct ItemDesign {
  const char* name;
  const char* text;  // nullptr: separator
  bool inEditMenu;
};

constexpr std::array<ItemDesign, 9> kItems{{
    {"About1", "Ü&ber", false},
    {"Help1", "&Wie?", false},
    {"Wiedenn1", "&Hä??", false},
    {"N1", nullptr, false},
    {"Edit1", "&Edit", false},
    {"Copy1", "&Copy", true},
    {"Paste1", "&Paste", true},
    {"N2", nullptr, false},
    {"Ende1", "E&nde", false},
}};

}  // namespace

PopupMenu1::PopupMenu1(QWidget* parent) : QMenu(parent) {
  setObjectName(QStringLiteral("PopupMenu1"));
  for (const ItemDesign& design : kItems) {
    QMenu* level = design.inEditMenu ? edit_ : this;
    QAction* action = nullptr;
    if (!design.text) {
      action = level->addSeparator();
    } else if (QLatin1StringView(design.name) == QLatin1StringView("Edit1")) {
      edit_ = level->addMenu(QString::fromUtf8(design.text));
      edit_->setObjectName(QStringLiteral("Edit1Menu"));
      action = edit_->menuAction();
    } else {
      action = level->addAction(QString::fromUtf8(design.text));
    }
    action->setObjectName(QString::fromLatin1(design.name));
  }
}

QAction* PopupMenu1::item(QStringView name) const {
  for (const QMenu* level : {static_cast<const QMenu*>(this), static_cast<const QMenu*>(edit_)}) {
    for (QAction* action : level->actions()) {
      if (action->objectName() == name) return action;
    }
  }
  return nullptr;
}

void PopupMenu1::setPasteEnabled(bool enabled) {
  item(u"Paste1")->setEnabled(enabled);
}

}  // namespace tastolix::views
