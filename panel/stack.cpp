// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "stack.h"

#include <algorithm>

namespace tastolix::panel {

Entry::Entry(FaceStack& stack, const QString& name, EntryKind kind, QRect rect)
    : stack_(stack), kind_(kind), rect_(rect) {
  setObjectName(name);
}

void Entry::damage(QRect area) const {
  if (shown_) stack_.damage(area);
}

void Entry::setLeft(int left) {
  if (left == rect_.left()) return;
  const QRect old = rect_;
  rect_.moveLeft(left);
  damage(old);
  damage(rect_);
}

void Entry::setTop(int top) {
  if (top == rect_.top()) return;
  const QRect old = rect_;
  rect_.moveTop(top);
  damage(old);
  damage(rect_);
}

void Entry::setCaption(std::string_view caption) {
  if (caption == caption_) return;
  caption_.assign(caption);
  damage(rect_);
}

void Entry::setShown(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  stack_.damage(rect_);
}

FaceStack::~FaceStack() {
  for (Entry* entry : entries_) delete entry;
}

Entry& FaceStack::add(const QString& name, EntryKind kind, QRect rect) {
  entries_.push_back(new Entry(*this, name, kind, rect));
  entries_.back()->setParent(owner_);
  return *entries_.back();
}

Entry* FaceStack::find(QStringView name) const {
  for (Entry* entry : entries_) {
    if (entry->objectName() == name) return entry;
  }
  return nullptr;
}

int FaceStack::indexOf(const Entry& entry) const {
  const auto it = std::find(entries_.begin(), entries_.end(), &entry);
  return it == entries_.end() ? -1 : static_cast<int>(it - entries_.begin());
}

Entry* FaceStack::entryAt(QPoint point) const {
  if (!kClientRect.contains(point)) return nullptr;
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if ((*it)->isShown() && (*it)->rect().contains(point)) return *it;
  }
  return nullptr;
}

void FaceStack::bringToFront(Entry& entry) {
  const auto it = std::find(entries_.begin(), entries_.end(), &entry);
  if (it == entries_.end() || it + 1 == entries_.end()) return;
  std::rotate(it, it + 1, entries_.end());
  if (entry.isShown()) damage(entry.rect());
}

void FaceStack::sendToBack(Entry& entry) {
  const auto it = std::find(entries_.begin(), entries_.end(), &entry);
  if (it == entries_.end() || it == entries_.begin()) return;
  std::rotate(entries_.begin(), it, it + 1);
  if (entry.isShown()) damage(entry.rect());
}

std::vector<const Entry*> FaceStack::paintList(QRect area) const {
  area &= kClientRect;
  std::vector<const Entry*> list;
  if (area.isEmpty()) return list;
  std::size_t first = 0;
  for (std::size_t i = entries_.size(); i-- > 0;) {
    const Entry& e = *entries_[i];
    if (e.isShown() && e.rect().contains(area)) {
      first = i;
      break;
    }
  }
  for (std::size_t i = first; i < entries_.size(); ++i) {
    const Entry& e = *entries_[i];
    if (e.isShown() && e.rect().intersects(area)) list.push_back(&e);
  }
  return list;
}

}  // namespace tastolix::panel
