// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The calculator's face, seen straight from the front by an orthographic camera.
// One scene unit is one design pixel: x runs right, design y runs down (scene y = -design y),
// and z runs away from the camera (the face plate's top is at z = 0, raised things have z < 0).
// layout.inc (written by face.py from layout.py) declares the key table and the switch state.
#version 3.7;

#include "shapes.inc"
#include "layout.inc"

global_settings {
  assumed_gamma 1.0
  max_trace_level 8
  #if (Radiosity)
  radiosity {
    pretrace_start 0.08 pretrace_end 0.01
    count 60 nearest_count 6 error_bound 1.2 recursion_limit 1
    low_error_factor 0.6 gray_threshold 0.0 brightness 0.55
  }
  #end
}

#declare W = 233;
#declare H = 338;

// The view: CamW x CamH design pixels centred on design point (CamCX, CamCY).
camera {
  orthographic
  location <CamCX, -CamCY, -400>
  direction z
  right x * CamW
  up y * CamH
}

// ---- Light: a big soft box up and left of the camera, a weaker fill from the right, and a
// studio dome for the metal to reflect.
light_source {
  <-230, 170, -430>, rgb <1.0, 0.97, 0.92> * 0.95
  area_light x * 190, y * 190, AreaSamples, AreaSamples
  adaptive 1 jitter circular orient
}
// The soft box itself, out of the picture, for glossy surfaces to mirror.
box { <-330, 70, -500>, <-130, 270, -498> rotate y * -35
  texture { pigment { rgb 1 } finish { ambient 0 diffuse 0 emission 2.2 } } no_shadow }
// A white card behind the camera, brightest at the top left: what the display glass and the
// glossy plastic mirror back towards the lens. It lights nothing itself.
box { <-120, -220, -470>, <260, 140, -465>
  texture {
    pigment { gradient <1, -1, 0> color_map { [0 rgb 0] [0.45 rgb 0.25] [0.75 rgb 1.1] [1 rgb 1.2] }
              scale 520 translate <-120, 140, 0> }
    finish { ambient 0 diffuse 0 emission 1 }
  }
  no_shadow no_radiosity
}
light_source {
  <520, -120, -600>, rgb <0.82, 0.88, 1.0> * 0.33
  area_light x * 160, y * 160, 3, 3 adaptive 0 jitter circular orient
}
sky_sphere {
  pigment {
    gradient y
    color_map {
      [0.00 rgb <0.05, 0.05, 0.045>]
      [0.45 rgb <0.12, 0.12, 0.125>]
      [0.58 rgb <0.85, 0.84, 0.80>]
      [0.64 rgb <0.85, 0.84, 0.80>]
      [0.75 rgb <0.16, 0.16, 0.17>]
      [1.00 rgb <0.06, 0.06, 0.07>]
    }
    scale 2 translate -y
  }
}

#macro P(X, Y, Z) <X, -(Y), Z> #end

// ---- The yellow ground the calculator lies on (a sheet of card).
plane {
  z, 14
  pigment {
    granite color_map { [0 rgb <0.95, 0.66, 0.05>] [1 rgb <1.0, 0.74, 0.08>] }
    scale 6
  }
  normal { granite 0.12 scale 3 }
  finish { diffuse 0.85 ambient 0 specular 0.05 roughness 0.1 }
}

// ---- The case: a rounded slab whose light metal rim wraps round a dark slate face.
#declare CaseR = 17;      // corner radius
#declare RimW = 5.2;      // width of the metal rim seen from the front
#macro RoundRect(X0, Y0, X1, Y1, R, Z0, Z1)
  // A rounded rectangle extruded from Z0 to Z1 (design coordinates).
  union {
    box { P(X0 + R, Y0, Z0), P(X1 - R, Y1, Z1) }
    box { P(X0, Y0 + R, Z0), P(X1, Y1 - R, Z1) }
    cylinder { P(X0 + R, Y0 + R, Z0), P(X0 + R, Y0 + R, Z1), R }
    cylinder { P(X1 - R, Y0 + R, Z0), P(X1 - R, Y0 + R, Z1), R }
    cylinder { P(X0 + R, Y1 - R, Z0), P(X0 + R, Y1 - R, Z1), R }
    cylinder { P(X1 - R, Y1 - R, Z0), P(X1 - R, Y1 - R, Z1), R }
  }
#end

#declare Aluminium = texture {
  pigment { rgb <0.72, 0.73, 0.74> }
  normal { bumps 0.05 scale <8, 0.15, 0.15> }
  finish {
    ambient 0 diffuse 0.8 brilliance 1.4
    specular 0.8 roughness 0.01 metallic 0.6
    reflection { 0.08, 0.3 metallic }
  }
}
#declare Slate = texture {
  pigment {
    granite color_map {
      [0.0 rgb <0.024, 0.029, 0.032>]
      [0.6 rgb <0.026, 0.031, 0.035>]
      [1.0 rgb <0.029, 0.034, 0.038>]
    }
    scale 1.5
  }
  normal { granite 0.035 scale 0.5 }
  finish { ambient 0 diffuse 0.8 specular 0.22 roughness 0.03 reflection 0.03 }
}

// The metal rim: a rounded slab whose outer edge is bevelled by a torus-like round-over.
#declare Rim = merge {
  RoundRect(0.6 + 2.2, 0.6, 232.4 - 2.2, 337.4, CaseR - 2.2, -1.2, 13)
  RoundRect(0.6, 0.6 + 2.2, 232.4, 337.4 - 2.2, CaseR - 2.2, -1.2, 13)
  #local Rr = 2.2;
  #local C0 = P(0.6 + CaseR, 0.6 + CaseR, 0);
  // rounded outer edge along the four sides and corners
  union {
    cylinder { P(0.6 + CaseR, 0.6 + Rr, 1.0), P(232.4 - CaseR, 0.6 + Rr, 1.0), Rr }
    cylinder { P(0.6 + CaseR, 337.4 - Rr, 1.0), P(232.4 - CaseR, 337.4 - Rr, 1.0), Rr }
    cylinder { P(0.6 + Rr, 0.6 + CaseR, 1.0), P(0.6 + Rr, 337.4 - CaseR, 1.0), Rr }
    cylinder { P(232.4 - Rr, 0.6 + CaseR, 1.0), P(232.4 - Rr, 337.4 - CaseR, 1.0), Rr }
    torus { CaseR - Rr, Rr rotate x * 90 translate P(0.6 + CaseR, 0.6 + CaseR, 1.0) }
    torus { CaseR - Rr, Rr rotate x * 90 translate P(232.4 - CaseR, 0.6 + CaseR, 1.0) }
    torus { CaseR - Rr, Rr rotate x * 90 translate P(0.6 + CaseR, 337.4 - CaseR, 1.0) }
    torus { CaseR - Rr, Rr rotate x * 90 translate P(232.4 - CaseR, 337.4 - CaseR, 1.0) }
  }
  RoundRect(0.6, 0.6, 232.4, 337.4, CaseR, 1.0, 13)
}
#declare Rim = difference {
  object { Rim }
  RoundRect(RimW, RimW, W - RimW, H - RimW, CaseR - RimW, -3, 7)
  texture { Aluminium }
}

// The slate face plate sits inside the rim, a little lower, with holes for the keys, the
// display window and the switch.
#declare Hole = 0.8;  // gap around each key cap
#declare FacePlate = difference {
  RoundRect(RimW, RimW, W - RimW, H - RimW, CaseR - RimW, 0, 6)
  #for (I, 0, NKeys - 1)
    #local K = Keys[I];
    RoundRect(K.x + CapInset - Hole, K.y + CapInset - Hole, K.x + K.z - CapInset + Hole,
              K.y + K.t - CapInset + Hole, 4.5, -1, 7)
  #end
  box { P(DispX0, DispY0, -1), P(DispX1, DispY1, 8) }
  box { P(SwX0, SwY0, -1), P(SwX1, SwY1, 7) }
  texture { Slate }
}
object { Rim }
object { FacePlate translate z * 0.9 }

// Floor of the key wells: dark, so the gaps read as depth.
box { P(RimW, RimW, 7.2), P(W - RimW, H - RimW, 8) pigment { rgb 0.012 } finish { diffuse 0.5 ambient 0 } }

// ---- The display: a black glossy bezel with a red filter glass and LED digits behind it.
#declare Bezel = difference {
  box { P(DispX0, DispY0, 0.5), P(DispX1, DispY1, 4) }
  box { P(WinX0, WinY0, -1), P(WinX1, WinY1, 5) }
  texture {
    pigment { rgb 0.018 }
    finish { ambient 0 diffuse 0.6 specular 0.5 roughness 0.008 reflection 0.06 }
  }
}
object { Bezel }
// Filter glass: tinted red, slightly glossy; the digits glow through it.
box {
  P(WinX0, WinY0, 2.2), P(WinX1, WinY1, 2.4)
  texture {
    pigment { rgbf <0.62, 0.05, 0.06, 0.78> }
    finish { ambient 0 diffuse 0.15 specular 0.55 roughness 0.004 reflection 0.035 }
  }
  interior { ior 1.0 }
}
// Behind the glass: a matt dark red floor with the segments.
box { P(WinX0, WinY0, 5.4), P(WinX1, WinY1, 5.9)
  pigment { rgb <0.26, 0.010, 0.010> } finish { ambient 0 diffuse 0.9 } }

// Seven-segment digits, slanted like the device's LEDs. Segment order a..g, then the point.
#declare SegLit = texture { pigment { rgb <1.0, 0.10, 0.06> } finish { ambient 0 diffuse 0 emission 3.2 } }
#declare SegDim = texture { pigment { rgb <0.35, 0.03, 0.02> } finish { ambient 0 diffuse 0.3 emission 0.10 } }
#declare DigW = 9.0;
#declare DigH = 15.0;
#declare SegT = 2.1;
#macro Segment(X0, Y0, X1, Y1, Lit)
  // A segment from (X0,Y0) to (X1,Y1) with pointed ends, in design coordinates.
  #local A = P(X0, Y0, 0);
  #local B = P(X1, Y1, 0);
  #local Dir = vnormalize(B - A);
  #local Nrm = <-Dir.y, Dir.x, 0> * SegT / 2;
  #local Tip = Dir * SegT / 2;
  prism {
    linear_sweep linear_spline 0, 0.6, 7,
    <(A + Tip).x, (A + Tip).y>, <(A + Tip * 2 + Nrm).x, (A + Tip * 2 + Nrm).y>,
    <(B - Tip * 2 + Nrm).x, (B - Tip * 2 + Nrm).y>, <(B - Tip).x, (B - Tip).y>,
    <(B - Tip * 2 - Nrm).x, (B - Tip * 2 - Nrm).y>, <(A + Tip * 2 - Nrm).x, (A + Tip * 2 - Nrm).y>,
    <(A + Tip).x, (A + Tip).y>
    rotate -x * 90 translate z * 5.2
    texture { #if (Lit) SegLit #else SegDim #end }
  }
#end
#declare SegMap = array[10] {  // which of a b c d e f g are lit
  "1111110", "0110000", "1101101", "1111001", "0110011",
  "1011011", "1011111", "1110000", "1111111", "1111011"
}
#macro Glyph(X, Y, Segs, Point)
  // Upper-left corner of the glyph box at design (X, Y); slant moves the top right.
  #local S = 0.12 * DigH;
  #local L = X + S; #local R = X + DigW + S;      // top row x
  #local Lm = X + S / 2; #local Rm = X + DigW + S / 2;  // middle row x
  #local Lb = X; #local Rb = X + DigW;             // bottom row x
  #local T = Y; #local M = Y + DigH / 2; #local B = Y + DigH;
  Segment(L, T, R, T, (strcmp(substr(Segs, 1, 1), "1") = 0))    // a
  Segment(R, T, Rm, M, (strcmp(substr(Segs, 2, 1), "1") = 0))   // b
  Segment(Rm, M, Rb, B, (strcmp(substr(Segs, 3, 1), "1") = 0))  // c
  Segment(Lb, B, Rb, B, (strcmp(substr(Segs, 4, 1), "1") = 0))  // d
  Segment(Lm, M, Lb, B, (strcmp(substr(Segs, 5, 1), "1") = 0))  // e
  Segment(L, T, Lm, M, (strcmp(substr(Segs, 6, 1), "1") = 0))   // f
  Segment(Lm, M, Rm, M, (strcmp(substr(Segs, 7, 1), "1") = 0))  // g
  #if (Point >= 0)
    cylinder { P(Rb + 2.6, B - 0.2, 4.6), P(Rb + 2.6, B - 0.2, 5.2), 1.25
      texture { #if (Point) SegLit #else SegDim #end } }
  #end
#end
#for (I, 0, 8)
  #local X = DigitX0 + I * DigitPitch;
  #if (I = 0)
    Glyph(X, DigitY, PartialGlyph, 0)
  #else
    Glyph(X, DigitY, SegMap[I], (I = 8 ? 1 : 0))
  #end
#end

// ---- The power switch: a slot with a brown track and a white slider.
box { P(SwX0, SwY0, 1.0), P(SwX1, SwY1, 3.5)
  texture { pigment { rgb <0.24, 0.12, 0.06> }
            normal { bumps 0.2 scale <0.3, 3, 1> }
            finish { ambient 0 diffuse 0.8 specular 0.1 roughness 0.05 } } }
#declare SliderW = (SwX1 - SwX0) / 2;
#declare SliderX = (SliderRight ? SwX0 + SliderW : SwX0);
object {
  Round_Box(P(SliderX + 0.5, SwY0 + 0.6, -1.6), P(SliderX + SliderW - 0.4, SwY1 - 0.6, 3), 0.9, yes)
  texture {
    pigment {
      gradient x
      color_map { [0 rgb <0.86, 0.86, 0.83>] [0.5 rgb <0.93, 0.93, 0.90>] [1 rgb <0.86, 0.86, 0.83>] }
      scale 2.2
    }
    finish { ambient 0 diffuse 0.8 specular 0.4 roughness 0.02 }
  }
}

// ---- White print on the face: the switch marks and the maker's name and model.
#declare FontSans = "DejaVuSans.ttf";
#declare FontBold = "DejaVuSans-Bold.ttf";
#declare Print = texture {
  pigment { rgb <0.93, 0.93, 0.90> }
  finish { ambient 0 diffuse 0.85 specular 0.1 roughness 0.06 }
}
#macro PrintText(Font, Str, X, Y, Size, Spacing)
  // Text with its baseline's left end at design (X, Y), Size design pixels per em.
  text { ttf Font Str 0.3, Spacing * x
    scale <Size, Size, 1> translate P(X, Y, 0.75) texture { Print } }
#end
PrintText(FontBold, "ON", SwX0 + 1.0, SwY0 - 3.0, 6.2, 0.04)
PrintText(FontBold, "OFF", SwX1 - 12.6, SwY0 - 3.0, 6.2, 0.04)
PrintText(FontBold, "KALVOR", BrandX, BrandY, 12.5, 0.14)
PrintText(FontBold, "Q 40", ModelX, BrandY, 12.5, 0.06)

// ---- Key caps: rounded, slightly dished tops, printed legends.
#declare CapWhite = rgb <0.66, 0.65, 0.61>;
#declare CapYellow = rgb <0.78, 0.50, 0.035>;
#declare CapRed = rgb <0.58, 0.045, 0.035>;
#declare Ink = rgb <0.012, 0.012, 0.014>;
#declare CapH = 7.5;  // height of the cap above the plate
#macro Legend(Kind, CX, CY)
  // The legend's shape as a solid that pierces the cap top, centred on design (CX, CY).
  #local Z0 = -CapH - 3; #local Z1 = 0;
  #switch (0)
  #case (strcmp(Kind, "dot"))
    cylinder { P(CX, CY + 0.5, Z0), P(CX, CY + 0.5, Z1), 2.0 }
  #break
  #case (strcmp(Kind, "sub"))
    box { P(CX - 6.5, CY - 1.1, Z0), P(CX + 6.5, CY + 1.1, Z1) }
  #break
  #case (strcmp(Kind, "mult"))
    union {
      box { P(-6.5, -1.05, Z0), P(6.5, 1.05, Z1) rotate z * 45 }
      box { P(-6.5, -1.05, Z0), P(6.5, 1.05, Z1) rotate -z * 45 }
      translate P(CX, CY, 0)
    }
  #break
  #case (strcmp(Kind, "div"))
    union {
      box { P(CX - 6.5, CY - 1.05, Z0), P(CX + 6.5, CY + 1.05, Z1) }
      cylinder { P(CX, CY - 5.0, Z0), P(CX, CY - 5.0, Z1), 1.7 }
      cylinder { P(CX, CY + 5.0, Z0), P(CX, CY + 5.0, Z1), 1.7 }
    }
  #break
  #case (strcmp(Kind, "add"))
    union {
      box { P(CX - 4.4, CY - 6.9, Z0), P(CX + 4.4, CY - 5.3, Z1) }
      box { P(CX - 0.8, CY - 10.9, Z0), P(CX + 0.8, CY - 1.3, Z1) }
      box { P(CX - 5.6, CY + 3.4, Z0), P(CX + 5.6, CY + 5.0, Z1) }
      box { P(CX - 5.6, CY + 7.4, Z0), P(CX + 5.6, CY + 9.0, Z1) }
    }
  #break
  #else
    #local T = text { ttf FontBold Kind 1, 0 };
    #local Mn = min_extent(T); #local Mx = max_extent(T);
    object { T
      scale <1, 1, 20> translate <-(Mn.x + Mx.x) / 2, -(Mn.y + Mx.y) / 2, -10>
      scale <17.0, 17.0, 1> translate P(CX, CY, 0) }
  #end
#end

#macro KeyCap(K, Kind, Colour)
  #local X0 = K.x + CapInset; #local X1 = K.x + K.z - CapInset;
  #local Y0 = K.y + CapInset; #local Y1 = K.y + K.t - CapInset;
  #local CX = (X0 + X1) / 2; #local CY = (Y0 + Y1) / 2 + 0.2;
  #local Wear = seed(floor(CX * 7 + CY * 13));
  difference {
    Round_Box(P(X0, Y0, -CapH), P(X1, Y1, 6), 3.0, yes)
    // the dished top
    sphere { P(CX, CY, -CapH - 120 + 1.1), 120 }
    texture {
      pigment {
        object {
          Legend(Kind, CX, CY)
          pigment { Colour }
          // printed ink, rubbed thin in places by fingers
          pigment { granite color_map { [0 Ink] [0.55 Ink] [1 Ink * 9] } scale 2.5
                    translate <rand(Wear) * 50, rand(Wear) * 50, 0> }
        }
      }
      normal { bumps 0.02 scale 0.5 }
      finish { ambient 0 diffuse 0.78 specular 0.55 roughness 0.012 reflection 0.035 }
    }
  }
#end

#for (I, 0, NKeys - 1)
  KeyCap(Keys[I], KeyKinds[I], (KeyColours[I] = 0 ? CapWhite : (KeyColours[I] = 1 ? CapYellow : CapRed)))
#end
