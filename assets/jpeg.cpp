// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// JPEG decoding with libjpeg-turbo, called directly. libjpeg reports errors by calling
// error_exit(), which by default ends the process, and reports damaged data by warnings
// while padding the picture with grey. Both are turned into a longjmp back to decode(),
// which has no objects with destructors in its frame, and from there into AssetError.

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first

#include <jpeglib.h>

#include "assets.h"

namespace tastolix::assets {
namespace {

struct ErrorManager {
  jpeg_error_mgr pub;  // first member: libjpeg hands back a pointer to it
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void errorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  err->pub.format_message(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

void emitMessage(j_common_ptr cinfo, int level) {
  if (level < 0) errorExit(cinfo);  // a warning means damaged data: refuse the picture
}

// Where the scanlines go; prepared after the header is read so the size is known.
struct Target {
  int width = 0;
  int height = 0;
  int components = 0;
  QImage* image = nullptr;
};

// Runs libjpeg over `data`. Returns false with err.message set on any error or warning.
// Keep this frame free of objects with destructors: longjmp lands here.
bool decode(const unsigned char* data, unsigned long size, ErrorManager& err, Target& target) {
  jpeg_decompress_struct cinfo;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = errorExit;
  err.pub.emit_message = emitMessage;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, size);
  jpeg_read_header(&cinfo, TRUE);
  if (cinfo.num_components == 1) {
    cinfo.out_color_space = JCS_GRAYSCALE;
  } else if (cinfo.num_components == 3 && cinfo.jpeg_color_space == JCS_YCbCr) {
    // QImage::Format_RGB32 is 0xffRRGGBB in native byte order.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    cinfo.out_color_space = JCS_EXT_BGRA;
#else
    cinfo.out_color_space = JCS_EXT_ARGB;
#endif
  } else {
    std::snprintf(err.message, sizeof err.message, "unsupported colour layout (%d components)",
                  cinfo.num_components);
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_start_decompress(&cinfo);
  target.width = static_cast<int>(cinfo.output_width);
  target.height = static_cast<int>(cinfo.output_height);
  target.components = cinfo.out_color_components;
  *target.image = QImage(target.width, target.height,
                         target.components == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
  if (target.image->isNull()) {
    std::snprintf(err.message, sizeof err.message, "out of memory for %dx%d pixels", target.width,
                  target.height);
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = target.image->scanLine(static_cast<int>(cinfo.output_scanline));
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

}  // namespace

QImage decodeJpeg(std::string_view assetName, const QByteArray& data) {
  if (data.isEmpty()) throw AssetError(assetName, "no JPEG data");
  ErrorManager err{};
  QImage image;
  Target target;
  target.image = &image;
  if (!decode(reinterpret_cast<const unsigned char*>(data.constData()),
              static_cast<unsigned long>(data.size()), err, target)) {
    throw AssetError(assetName, std::string("JPEG decoding failed: ") + err.message);
  }
  return image;
}

}  // namespace tastolix::assets
