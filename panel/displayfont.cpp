// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "displayfont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <QPaintDevice>
#include <QPainter>
#include <cmath>

namespace tastolix::panel {
namespace {

FT_Face asFace(void* face) {
  return static_cast<FT_Face>(face);
}

int rounded26_6(FT_Pos v) {
  return static_cast<int>((v + 32) >> 6);
}

char16_t latin1(QChar c) {
  return c.unicode() < 256 ? c.unicode() : u'?';
}

// Light hinting: vertical only, as most desktops render by default; fixed here so the
// display looks the same everywhere.
constexpr FT_Int32 kLoadFlags = FT_LOAD_TARGET_LIGHT;

}  // namespace

DisplayFont::DisplayFont(const QByteArray& fontData, int pixelHeight, QColor colour)
    : data_(fontData), pixelHeight_(pixelHeight), colour_(colour) {
  advances_.fill(-1);
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return;
  library_ = library;
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(data_.constData()),
                         static_cast<FT_Long>(data_.size()), 0, &face) != 0) {
    return;
  }
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelHeight)) != 0) {
    FT_Done_Face(face);
    return;
  }
  face_ = face;
  ascent_ = rounded26_6(face->size->metrics.ascender);
  descent_ = rounded26_6(-face->size->metrics.descender);
}

DisplayFont::~DisplayFont() {
  if (face_ != nullptr) FT_Done_Face(asFace(face_));
  if (library_ != nullptr) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

int DisplayFont::advanceOf(char16_t ch) {
  int& a = advances_[ch];
  if (a < 0) {
    FT_Face face = asFace(face_);
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelHeight_));
    a = FT_Load_Char(face, ch, kLoadFlags) == 0 ? rounded26_6(face->glyph->advance.x) : 0;
  }
  return a;
}

int DisplayFont::advance(QStringView text) {
  if (!isValid()) return 0;
  int sum = 0;
  for (QChar c : text) sum += advanceOf(latin1(c));
  return sum;
}

const DisplayFont::Glyph& DisplayFont::glyph(Scaled& scaled, double scale, char16_t ch) {
  std::unique_ptr<Glyph>& slot = scaled.glyphs[ch];
  if (slot) return *slot;
  slot = std::make_unique<Glyph>();
  FT_Face face = asFace(face_);
  const auto size = static_cast<FT_UInt>(std::lround(pixelHeight_ * scale));
  if (FT_Set_Pixel_Sizes(face, 0, size) != 0 || FT_Load_Char(face, ch, kLoadFlags) != 0 ||
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
    return *slot;
  }
  const FT_Bitmap& bm = face->glyph->bitmap;
  if (bm.width == 0 || bm.rows == 0 || bm.pixel_mode != FT_PIXEL_MODE_GRAY) return *slot;
  // Pre-multiplied colour with the coverage as alpha: drawn with plain source-over.
  QImage image(static_cast<int>(bm.width), static_cast<int>(bm.rows),
               QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < image.height(); ++y) {
    const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
    auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int a = src[x];
      dst[x] =
          qRgba(colour_.red() * a / 255, colour_.green() * a / 255, colour_.blue() * a / 255, a);
    }
  }
  slot->image = std::move(image);
  slot->offset = QPoint(face->glyph->bitmap_left, -face->glyph->bitmap_top);
  return *slot;
}

void DisplayFont::draw(QPainter& painter, QPoint origin, QStringView text) {
  if (!isValid()) return;
  const double scale = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
  Scaled& scaled = byScale_[static_cast<int>(std::lround(scale * 100))];
  int pen = origin.x();
  for (QChar c : text) {
    const char16_t ch = latin1(c);
    const Glyph& g = glyph(scaled, scale, ch);
    if (!g.image.isNull()) {
      // Placed on whole device pixels: the glyph's own pixels, never resampled.
      const auto x = static_cast<double>(std::lround(pen * scale) + g.offset.x());
      const auto y = static_cast<double>(std::lround(origin.y() * scale) + g.offset.y());
      painter.drawImage(
          QRectF(x / scale, y / scale, g.image.width() / scale, g.image.height() / scale), g.image);
    }
    pen += advanceOf(ch);
  }
}

}  // namespace tastolix::panel
