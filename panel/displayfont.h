// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The display's lettering: an embedded TrueType face rasterised with FreeType itself.
//
// Why not QFont: Qt's font system initialises fontconfig and the system font database on
// first use, which costs more start-up time than everything else the window adds to a bare
// Qt program, and renders differently with each machine's fontconfig settings. The display
// needs 14 characters of one face at one size; rasterising them directly from the embedded
// file is fast and gives the same pixels on every machine.
//
// Contract: construct with the font file's bytes, the character height in pixels (the em
// size: the height of the characters without internal leading) and the text colour. Glyphs are
// rendered on first use per device scale and kept. UI thread only. A font that FreeType cannot read
// gives an invalid object that draws nothing.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QString>
#include <array>
#include <map>
#include <memory>

class QPainter;

namespace tastolix::panel {

class DisplayFont {
 public:
  DisplayFont(const QByteArray& fontData, int pixelHeight, QColor colour);
  ~DisplayFont();
  DisplayFont(const DisplayFont&) = delete;
  DisplayFont& operator=(const DisplayFont&) = delete;

  bool isValid() const { return face_ != nullptr; }
  // Metrics in design pixels, rounded to whole pixels as the display places its text.
  int ascent() const { return ascent_; }
  int height() const { return ascent_ + descent_; }
  // The advance of `text` (Latin-1 characters), trailing blanks included.
  int advance(QStringView text);

  // Draws `text` with its baseline starting at `origin` (design pixels), rendered for the
  // painter's device pixel ratio.
  void draw(QPainter& painter, QPoint origin, QStringView text);

 private:
  struct Glyph {
    QImage image;   // the colour with the coverage as alpha, device pixels; null for a blank
    QPoint offset;  // from the pen position on the baseline to the top-left, device pixels
  };
  struct Scaled {
    std::array<std::unique_ptr<Glyph>, 256> glyphs;
  };
  const Glyph& glyph(Scaled& scaled, double scale, char16_t ch);
  int advanceOf(char16_t ch);

  QByteArray data_;
  void* library_ = nullptr;  // FT_Library
  void* face_ = nullptr;     // FT_Face
  int pixelHeight_;
  QColor colour_;
  int ascent_ = 0;
  int descent_ = 0;
  std::array<int, 256> advances_{};  // design pixels; -1 = not yet measured
  std::map<int, Scaled> byScale_;    // key: scale in 1/100
};

}  // namespace tastolix::panel
