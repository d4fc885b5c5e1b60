// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A metal relief lit by a low soft light: the back plate and the cast plaque. The relief is a
// height field made from relief.png (16-bit grey, white = high); paint.png marks paint over
// the metal (white = paint) and sticker.png, if used, is a paper sticker lying on top.
// relief.inc (written by relief.py) sets the size, the materials and the light.
// One scene unit is one design pixel; design y runs down (scene y = -design y).
#version 3.7;

#include "relief.inc"

global_settings {
  assumed_gamma 1.0
  max_trace_level 6
  radiosity {
    pretrace_start 0.08 pretrace_end 0.02
    count 50 nearest_count 5 error_bound 1.4 recursion_limit 1
    low_error_factor 0.6 gray_threshold 0.0 brightness RadiosityBrightness
  }
}

camera {
  orthographic
  location <W / 2, -H / 2, -400>
  direction z
  right x * W
  up y * H
}

light_source {
  LightPos, rgb <1.0, 0.97, 0.93> * LightPower
  area_light x * 120, y * 120, AreaSamples, AreaSamples
  adaptive 1 jitter circular orient
}
light_source {
  <W * 1.6, -H * 1.4, -500>, rgb <0.85, 0.9, 1.0> * FillPower
  shadowless
}
sky_sphere {
  pigment { gradient y color_map { [0 rgb 0.04] [0.55 rgb 0.10] [0.62 rgb 0.7] [0.7 rgb 0.12] [1 rgb 0.05] }
            scale 2 translate -y }
}

// The surface the object lies on, seen where outside.png is white.
#declare GroundTex = texture {
  pigment { granite colour_map { [0 Ground * 0.85] [1 Ground * 1.1] } scale 3 }
  normal { granite 0.25 scale 2 }
  finish { ambient 0 diffuse 0.8 specular 0.04 roughness 0.1 }
}

#declare Metal = texture {
  pigment {
    granite colour_map { [0 MetalColour * 0.82] [0.5 MetalColour] [1 MetalColour * 1.08] }
    scale <30, 12, 12>
  }
  normal { average normal_map {
    [1 bumps MetalGrain scale <MetalBrush, 0.25, 0.25>]
    [1 granite MetalGrain * 0.8 scale 1.2]
  } }
  finish {
    ambient 0 diffuse MetalDiffuse brilliance 1.5
    specular MetalSpecular roughness MetalRoughness metallic 0.75
    reflection { MetalReflection * 0.4, MetalReflection metallic }
  }
}
// The raised faces, rubbed smooth and bright.
#declare Polished = texture {
  pigment { MetalColour * PolishGain }
  normal { bumps MetalGrain * 0.3 scale <MetalBrush, 0.25, 0.25> }
  finish {
    ambient 0 diffuse MetalDiffuse * 1.05 brilliance 1.2
    specular 0.9 roughness 0.008 metallic 0.6
    reflection { MetalReflection * 0.6, MetalReflection * 1.4 metallic }
  }
}
#declare Paint = texture {
  pigment { PaintColour }
  normal { granite 0.1 scale 0.7 }
  finish { ambient 0 diffuse 0.7 specular 0.25 roughness 0.03 }
}

#declare MetalU = texture {
  image_pattern { png "polish.png" interpolate 2 }
  texture_map { [0 Metal scale <1 / W, 1 / H, 1>] [1 Polished scale <1 / W, 1 / H, 1>] }
}
#declare PaintU = texture { Paint scale <1 / W, 1 / H, 1> }
#declare GroundU = texture { GroundTex scale <1 / W, 1 / H, 1> }

height_field {
  png "relief.png" smooth
  rotate -x * 90
  scale <W, H, Depth>
  translate <0, -H, 0>
  // The masks are unit squares scaled to the picture; the materials inside them are scaled
  // back first so that their grain keeps its size.
  texture {
    image_pattern { png "outside.png" interpolate 2 }
    texture_map {
      [0.5 image_pattern { png "paint.png" interpolate 2 }
           texture_map { [0.5 MetalU] [0.5 PaintU] }]
      [0.5 GroundU]
    }
    scale <W, H, 1> translate <0, -H, 0>
  }
}

#if (HasSticker)
  // Paper sticker: printed image on a thin card, lying on the relief's top.
  box {
    <0, 0, 0>, <1, 1, 0.02>
    texture {
      pigment { image_map { png "sticker.png" interpolate 2 } }
      normal { granite 0.08 scale 0.01 }
      finish { ambient 0 diffuse 0.85 specular 0.12 roughness 0.05 }
    }
    scale <StickerW, StickerH, 8>
    translate <0, -StickerH, -0.16>
    rotate z * StickerAngle
    translate <StickerX, -StickerY, -Depth * 1.02>
  }
#end
