// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The menu and information views around the front panel: the context menu `PopupMenu1`, the
// about message, the help overlay `Help` and the back-side window `Form2`.
//
// Contract:
// - app/ creates one Views after the front panel, the calculator and the clipboard port, and
//   keeps it until the event loop has ended; everything runs on the UI thread.
// - Views needs only what it acts on: the main window (parent of the menu and the about
//   box, closed by "Ende"), the main window's stack with its `Help` picture, the engine and
//   the clipboard port for "Copy" and "Paste". connectToPanel() (views/wiring.h) binds it to
//   the real front panel's signals.
// - The handlers report an exception of the clipboard or the assets through `errorBox` (the
//   program's error report) and never let it escape into the toolkit.
// - The back-side window belongs to Views, not to the main window: at most one exists;
//   destroying Views deletes it without running its close handler.

#include <QObject>
#include <QPointer>
#include <functional>

#include "backside.h"
#include "calculator.h"
#include "feedback.h"
#include "popupmenu.h"

namespace tastolix::panel {
class Entry;
class FaceStack;
}  // namespace tastolix::panel

namespace tastolix::views {

class Views : public QObject {
  Q_OBJECT
 public:
  // Shows the text of an error that escaped a handler; the default is a modal error box
  // titled "Tastolix" over `mainWindow` (errorBoxText() adds the full stop).
  using ErrorBox = std::function<void(const QString& text)>;

  // `stack` must hold the picture `Help`; `mainWindow`, `stack`, `calculator` and
  // `clipboard` must outlive Views.
  Views(QWidget& mainWindow, panel::FaceStack& stack, Calculator& calculator,
        ClipboardPort& clipboard, ErrorBox errorBox = {});
  ~Views() override;

  PopupMenu1& menu() const { return *menu_; }
  // The back-side window while it exists (between its request and its close), else null.
  TForm2* form2() const { return form2_; }
  // True for the back-side window: the front panel's FormActivate runs when the focus comes
  // back from it.
  static bool isBackside(const QWidget* window);

  // Opens `PopupMenu1` with its top-left corner at `globalPos`; returns at once.
  void popup(QPoint globalPos);
  // The engine's setPasteEnabled, carried out on `Paste1`.
  void setPasteEnabled(bool enabled);

  // The handlers of the menu items and of the help overlay.
  void About1Click();  // blocks in the about box's modal loop until it is closed
  void Help1Click();
  void HelpClick();
  void Wiedenn1Click();
  void Ende1Click();
  void Copy1Click();
  void Paste1Click();

 private:
  void guarded(const std::function<void()>& command);

  QWidget& mainWindow_;
  panel::FaceStack& stack_;
  panel::Entry& help_;
  Calculator& calculator_;
  ClipboardPort& clipboard_;
  ErrorBox errorBox_;
  QPointer<PopupMenu1> menu_;  // child of mainWindow_, deleted with Views
  QPointer<TForm2> form2_;
};

// The text of the error report: `what` with a full stop added when it ends in a character
// above "." in character order.
QString errorBoxText(const QString& what);

}  // namespace tastolix::views
