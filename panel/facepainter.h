// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Draws the main window's face: the stack's pictures at the screen's density and the two red
// labels in the display font.
//
// Every picture exists at 1, 2 and 3 pixels per design pixel, the same photograph each time.
// At a device pixel ratio r the face is drawn from the smallest set whose density is at least
// r (densityFor), so a screen scaled by 2 shows the 2x photograph pixel for pixel and one
// scaled by 1.5 shows the 2x photograph smoothly reduced, never the 1x one enlarged. At 1 the
// pictures are plain copies, exactly as designed. All geometry stays in design pixels:
// the stack's rectangles, a pressed key's 2-pixel drop, the cut-off bottom row of an error
// picture; the painter's device pixel ratio turns them into device pixels.
//
// Contract:
// - FrontPanel owns one FacePainter and calls paint() from its paintEvent with that event's
//   painter and area; nothing else draws the face. The stack outlives the painter.
// - Pictures are decoded through the PictureSource on first use: prepare() decodes, at the
//   given ratio, those the window shows at start (call it before the window is shown);
//   paint() decodes the others, and a whole density, only when it first paints them. Decoded
//   pictures are kept for the life of the window, so a window moved between screens of two
//   densities decodes each set once, and a window at 1 never decodes a denser set.
// - The density is chosen anew at every paint from the painter's scale to device pixels, so
//   a change of the window's device pixel ratio takes effect with the repaint Qt makes for it,
//   and rendering the window onto a denser picture draws from the denser set.
// - The label `Display` is right-aligned, every other label centred (the indicator `EMG`).
// - An exception from the PictureSource escapes from prepare() or paint().
// - UI thread only.

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "stack.h"

class QPainter;

namespace tastolix::panel {

class DisplayFont;

// Decodes the picture of a component by its design name ("Faceplate", "T7" ...) at a density
// of kPictureDensities: exactly density times the design size, with that devicePixelRatio.
using PictureSource = std::function<QImage(std::string_view name, int density)>;

inline constexpr std::array<int, 3> kPictureDensities{1, 2, 3};
// The smallest density at least `ratio`; the largest for ratios above it (enlarged then).
int densityFor(double ratio);

class FacePainter {
 public:
  FacePainter(const FaceStack& stack, PictureSource pictures);
  ~FacePainter();
  FacePainter(const FacePainter&) = delete;
  FacePainter& operator=(const FacePainter&) = delete;

  // Decodes the pictures visible in the whole client area at `ratio`.
  void prepare(double ratio);
  // Draws `area` (design pixels) of the stack, bottom-up, each entry clipped to its rectangle.
  void paint(QPainter& painter, QRect area);

  // The labels' font: a TrueType file's bytes, drawn at a character height of 21 pixels in
  // `colour`. Until it is set the labels show no text.
  void setDisplayFont(const QByteArray& fontFile, QColor colour);

  // The picture of `entry` at `density` as decoded so far; null when not decoded yet. For tests.
  QImage picture(const Entry& entry, int density) const;

 private:
  const QImage& pictureOf(const Entry& entry, int density);
  void paintLabel(QPainter& painter, const Entry& entry);

  const FaceStack& stack_;
  PictureSource pictures_;
  std::map<const Entry*, std::array<QImage, kPictureDensities.size()>> decoded_;
  std::unique_ptr<DisplayFont> displayFont_;
};

}  // namespace tastolix::panel
