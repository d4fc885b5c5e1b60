// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The pointer of the main window: which entry of the face's stack a press or release reaches,
// the left button's capture, the pointer shape and the switch's tooltip.
//
// Contract: the main window owns one router and hands it every pointer event of its client
// area, in the order the window system delivers them, with points in design pixels; press()
// and release() for the left, right and middle buttons (others are dropped here), move() for
// motion, leave() when the pointer leaves the window. The router emits the entries' own
// signals (Entry::mouseDown, clicked, mouseUp), so the handlers bound to them run inside
// these calls. Everything runs on the UI thread.
//
// Rules the handlers rely on:
//  1. A press or release reaches the topmost shown entry whose rectangle holds the point;
//     nothing outside the client area is reached.
//  2. A left press captures the pointer for the entry pressed until the left release: every
//     pointer event in between, other buttons included, goes to it.
//  3. At the left release the captured entry gets clicked() (only when the release point
//     lies inside its rectangle as it is then) and then mouseUp().
//  4. Right and middle buttons capture nothing: their release goes to the topmost entry
//     under the pointer at that moment.
//  5. The second press of a double click is an ordinary press (the window passes it on).
//  6. After a right release has been delivered, menuRequested() is emitted. The menu takes
//     the pointer: a left press still held loses its capture without any release reaching
//     its entry (a key stays pressed, the switch stays down), and the later left release
//     goes where a right release would (rule 4).
//  7. cancelCapture(), called when a modal window opens while the left button is held (a
//     message box, the error box), gives the captured entry its left mouseUp() at once,
//     without a click.
//  8. The tooltip of an entry that has one ("OFF" on `Off`) shows after the pointer has
//     rested on it 500 ms while any window of the program has the focus, just below the
//     pointer, and goes after 2500 ms or when the pointer leaves the entry.
//  9. The pointing hand over entries that ask for it (the keys and `Off`), the arrow
//     elsewhere, by the topmost entry under the pointer.

#include <QObject>
#include <QPoint>
#include <QPointer>

#include "stack.h"

class QTimer;
class QWidget;

namespace tastolix::panel {

class PointerRouter : public QObject {
  Q_OBJECT
 public:
  // `window` shows the pointer shape and owns the tooltip; `stack` is hit-tested. Both must
  // outlive the router.
  PointerRouter(QWidget& window, FaceStack& stack);

  void press(Qt::MouseButton button, QPoint pos);
  void release(Qt::MouseButton button, QPoint pos, QPoint globalPos);
  void move(QPoint pos);
  void leave();
  // Rule 7: ends a left capture with a release, without a click.
  void cancelCapture();
  // The window is closing: no tooltip comes any more.
  void stop();

  // The entry the left button holds (rule 2), nullptr when none.
  const Entry* captured() const { return captured_.data(); }

 signals:
  // Open the context menu with its top-left corner at `globalPos` (rule 6).
  void menuRequested(QPoint globalPos);

 private:
  void showTip();
  void hideTipNow();

  QWidget& window_;
  FaceStack& stack_;
  QPointer<Entry> captured_;
  Entry* hovered_ = nullptr;
  bool handShown_ = false;
  QTimer* tipTimer_ = nullptr;
};

}  // namespace tastolix::panel
