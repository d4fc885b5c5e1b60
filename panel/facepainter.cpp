// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "facepainter.h"

#include <QPainter>
#include <algorithm>

#include "displayfont.h"

namespace tastolix::panel {
namespace {

constexpr QColor kLabelGround{128, 0, 0};
constexpr int kLabelCharacterHeight = 21;

std::size_t slotOf(int density) {
  const auto it = std::find(kPictureDensities.begin(), kPictureDensities.end(), density);
  return static_cast<std::size_t>(it - kPictureDensities.begin());
}

// Device pixels per design pixel where this painter draws: the window's device pixel ratio
// in its own paint event, the target's when the window is rendered elsewhere.
double ratioOf(const QPainter& painter) {
  return painter.deviceTransform().m11();
}

}  // namespace

int densityFor(double ratio) {
  for (int density : kPictureDensities) {
    if (ratio <= density) return density;
  }
  return kPictureDensities.back();
}

FacePainter::FacePainter(const FaceStack& stack, PictureSource pictures)
    : stack_(stack), pictures_(std::move(pictures)) {}

FacePainter::~FacePainter() = default;

void FacePainter::setDisplayFont(const QByteArray& fontFile, QColor colour) {
  displayFont_ = std::make_unique<DisplayFont>(fontFile, kLabelCharacterHeight, colour);
}

QImage FacePainter::picture(const Entry& entry, int density) const {
  const auto it = decoded_.find(&entry);
  if (it == decoded_.end() || slotOf(density) >= kPictureDensities.size()) return {};
  return it->second[slotOf(density)];
}

const QImage& FacePainter::pictureOf(const Entry& entry, int density) {
  QImage& slot = decoded_[&entry][slotOf(density)];
  if (slot.isNull()) {
    QImage image = pictures_(entry.objectName().toStdString(), density);
    // Drawing is a plain copy only from the window's own format; convert once here.
    if (image.format() != QImage::Format_RGB32) image.convertTo(QImage::Format_RGB32);
    image.setDevicePixelRatio(density);
    slot = std::move(image);
  }
  return slot;
}

void FacePainter::prepare(double ratio) {
  const int density = densityFor(ratio);
  for (const Entry* e : stack_.paintList(kClientRect)) {
    if (e->kind() == EntryKind::Picture) pictureOf(*e, density);
  }
}

void FacePainter::paint(QPainter& painter, QRect area) {
  const double ratio = ratioOf(painter);
  const int density = densityFor(ratio);
  // A set drawn at its own density is a plain copy; any other ratio resamples it smoothly.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, ratio != density);
  for (const Entry* e : stack_.paintList(area)) {
    painter.setClipRect(e->rect() & area & kClientRect);
    if (e->kind() == EntryKind::Picture) {
      painter.drawImage(e->rect().topLeft(), pictureOf(*e, density));
    } else {
      paintLabel(painter, *e);
    }
  }
}

void FacePainter::paintLabel(QPainter& painter, const Entry& e) {
  const QRect r = e.rect();
  painter.fillRect(r, kLabelGround);
  if (e.caption().empty() || !displayFont_) return;
  const QString text =
      QString::fromLatin1(e.caption().data(), static_cast<qsizetype>(e.caption().size()));
  // Trailing blanks count: the display's "0, " keeps its comma one blank clear of the edge.
  const int advance = displayFont_->advance(text);
  const int x = e.objectName() == u"Display" ? r.left() + r.width() - advance
                                             : r.left() + (r.width() - advance) / 2;
  const int y = r.top() + (r.height() - displayFont_->height()) / 2 + displayFont_->ascent();
  displayFont_->draw(painter, QPoint(x, y), text);
}

}  // namespace tastolix::panel
