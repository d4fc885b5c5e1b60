// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The main window's stack of pictures and labels: our own small window layer.
//
// The face is not made of child widgets. One widget (FrontPanel) owns a FaceStack, an ordered
// list of Entry objects, bottom first, and paints them bottom-up, each clipped to its own
// rectangle and to the 233 x 338 client area; the pointer goes to the topmost entry whose
// rectangle holds the point (labels count). Keeping the stack in our hands is what lets the
// pointer rules (left-button capture only, click before release, releases of the other
// buttons going to whatever lies on top) hold exactly, which child widgets would not give.
//
// Contract:
// - Entries are created once, in design order, by FrontPanel; they live as long as the stack.
// - Every setter that changes what is seen reports the affected areas through the damage
//   callback; setting an unchanged value does nothing and reports nothing.
// - Everything runs on the UI thread. Setters never call back into handlers.
// - Entry signals mouseDown/clicked/mouseUp are emitted by FrontPanel's pointer routing
//   (and clicked() also by Entry::click()); connect to them to bind a handler.

#include <QImage>
#include <QObject>
#include <QRect>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tastolix::panel {

inline constexpr int kClientWidth = 233;
inline constexpr int kClientHeight = 338;
inline constexpr QRect kClientRect{0, 0, kClientWidth, kClientHeight};

class FaceStack;

enum class EntryKind { Picture, Label };

class Entry : public QObject {
  Q_OBJECT
 public:
  Entry(FaceStack& stack, const QString& name, EntryKind kind, QRect rect);

  EntryKind kind() const { return kind_; }
  QRect rect() const { return rect_; }
  int left() const { return rect_.left(); }
  int top() const { return rect_.top(); }
  // Moves the entry; its old and new areas are repainted. Unchanged values do nothing.
  void setLeft(int left);
  void setTop(int top);

  // The component's integer slot: a key picture's rest top, the help flag on `Help`.
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  // Pictures are drawn at their design size from the top-left corner, cut off at the
  // rectangle, by the window's painter (facepainter.h), which holds them by entry.

  // Labels: the caption as 8-bit (Latin-1) text, kept as given; cheap to set repeatedly.
  const std::string& caption() const { return caption_; }
  void setCaption(std::string_view caption);
  // Hidden entries are neither painted nor hit. Only the label `Display` is ever hidden.
  bool isShown() const { return shown_; }
  void setShown(bool shown);

  // Pointer shape over the entry (rule 9) and its tooltip text (rule 8), fixed by the design.
  bool handCursor() const { return hand_; }
  void setHandCursor(bool hand) { hand_ = hand; }
  const QString& toolTip() const { return toolTip_; }
  void setToolTip(const QString& text) { toolTip_ = text; }

  // Runs the click handlers, as a left click inside the entry does (the Escape key uses it
  // for `HelpClick`).
  void click() { emit clicked(); }

 signals:
  // Pointer events as the routing delivers them; `button` is Qt::LeftButton, RightButton or
  // MiddleButton. For a left click, clicked() comes before mouseUp().
  void mouseDown(Qt::MouseButton button);
  void clicked();
  void mouseUp(Qt::MouseButton button);

 private:
  void damage(QRect area) const;

  FaceStack& stack_;
  EntryKind kind_;
  QRect rect_;
  int tag_ = 0;
  std::string caption_;
  bool shown_ = true;
  bool hand_ = false;
  QString toolTip_;
};

class FaceStack {
 public:
  using DamageFn = std::function<void(QRect)>;
  // `owner` becomes the QObject parent of every entry (so findChild() finds them by name);
  // the stack still deletes them itself.
  FaceStack(QObject* owner, DamageFn damage) : owner_(owner), damage_(std::move(damage)) {}
  FaceStack(const FaceStack&) = delete;
  FaceStack& operator=(const FaceStack&) = delete;
  ~FaceStack();

  // Appends a new entry on top (used while building the design order).
  Entry& add(const QString& name, EntryKind kind, QRect rect);

  // Bottom first.
  const std::vector<Entry*>& entries() const { return entries_; }
  // nullptr when no entry has that name.
  Entry* find(QStringView name) const;
  int indexOf(const Entry& entry) const;

  // The topmost shown entry whose rectangle holds `point`; nullptr outside the client area.
  Entry* entryAt(QPoint point) const;

  // Moves `entry` to the top / the bottom; the others keep their order. Repaints its area.
  void bringToFront(Entry& entry);
  void sendToBack(Entry& entry);

  // Paint order for `area`: the entries to draw, bottom first, leaving out everything below
  // the topmost shown entry that covers the whole area (every entry is opaque).
  std::vector<const Entry*> paintList(QRect area) const;

  void damage(QRect area) const {
    const QRect visible = area & kClientRect;
    if (!visible.isEmpty()) damage_(visible);
  }

 private:
  QObject* owner_;
  DamageFn damage_;
  std::vector<Entry*> entries_;
};

}  // namespace tastolix::panel
