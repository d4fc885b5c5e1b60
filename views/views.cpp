// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "views.h"

#include <QMessageBox>
#include <QWidget>
#include <exception>
#include <stdexcept>

#include "aboutbox.h"
#include "backside.h"
#include "popupmenu.h"
#include "stack.h"

namespace tastolix::views {
namespace {

panel::Entry& helpEntry(panel::FaceStack& stack) {
  panel::Entry* help = stack.find(u"Help");
  if (!help) throw std::invalid_argument("the main window's stack has no picture Help");
  return *help;
}

}  // namespace

QString errorBoxText(const QString& what) {
  if (!what.isEmpty() && what.back() > QLatin1Char('.')) return what + QLatin1Char('.');
  return what;
}

Views::Views(QWidget& mainWindow, panel::FaceStack& stack, Calculator& calculator,
             ClipboardPort& clipboard, ErrorBox errorBox)
    : mainWindow_(mainWindow),
      stack_(stack),
      help_(helpEntry(stack)),
      calculator_(calculator),
      clipboard_(clipboard),
      errorBox_(std::move(errorBox)),
      menu_(new PopupMenu1(&mainWindow)) {
  if (!errorBox_) {
    errorBox_ = [this](const QString& text) {
      QMessageBox::critical(&mainWindow_, QString::fromLatin1(kApplicationTitle),
                            errorBoxText(text));
    };
  }
  const auto bind = [this](QStringView item, void (Views::*handler)()) {
    connect(menu_->item(item), &QAction::triggered, this, handler);
  };
  bind(u"About1", &Views::About1Click);
  bind(u"Help1", &Views::Help1Click);
  bind(u"Wiedenn1", &Views::Wiedenn1Click);
  bind(u"Copy1", &Views::Copy1Click);
  bind(u"Paste1", &Views::Paste1Click);
  bind(u"Ende1", &Views::Ende1Click);
  connect(&help_, &panel::Entry::clicked, this, &Views::HelpClick);
}

Views::~Views() {
  delete form2_.data();  // the program's end: no close handler runs
  delete menu_.data();
}

bool Views::isBackside(const QWidget* window) {
  return qobject_cast<const TForm2*>(window) != nullptr;
}

void Views::popup(QPoint globalPos) {
  menu_->popup(globalPos);
}

void Views::setPasteEnabled(bool enabled) {
  menu_->setPasteEnabled(enabled);
}

void Views::About1Click() {
  guarded([this] { makeAboutBox(mainWindow_)->exec(); });
}

void Views::Help1Click() {
  help_.setLeft(0);
  stack_.bringToFront(help_);
  help_.setTag(1);
}

void Views::HelpClick() {
  help_.setLeft(panel::kClientWidth);
  help_.setTag(0);
}

void Views::Wiedenn1Click() {
  guarded([this] {
    if (!form2_) {
      auto* form = new TForm2();
      connect(form, &TForm2::formClosed, this, [this] { form2_ = nullptr; });
      form2_ = form;
    }
    // A minimised window is shown again as it was before (maximised stays maximised).
    form2_->setWindowState(form2_->windowState() & ~Qt::WindowMinimized);
    form2_->show();
    form2_->raise();
    form2_->activateWindow();
  });
}

void Views::Ende1Click() {
  mainWindow_.close();
}

void Views::Copy1Click() {
  guarded([this] { calculator_.copy(clipboard_); });
}

void Views::Paste1Click() {
  guarded([this] { calculator_.paste(clipboard_); });
}

void Views::guarded(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& e) {
    errorBox_(QString::fromUtf8(e.what()));
  }
}

}  // namespace tastolix::views
