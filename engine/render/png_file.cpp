#include "engine/render/png_file.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace eng {

namespace {

// libpng reports errors by longjmp: nothing with a destructor may live
// between the setjmp and the calls that can fail, so the state is plain.
struct Writer {
  std::FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  char message[256] = "";
};

void OnError(png_structp png, png_const_charp msg) {
  auto* w = static_cast<Writer*>(png_get_error_ptr(png));
  std::snprintf(w->message, sizeof w->message, "%s", msg ? msg : "libpng error");
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Writes through stdio and keeps the system's reason when a write fails (a full disk).
void OnWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* w = static_cast<Writer*>(png_get_io_ptr(png));
  if (std::fwrite(data, 1, length, w->file) != length) {
    std::snprintf(w->message, sizeof w->message, "%s", std::strerror(errno));
    png_longjmp(png, 1);
  }
}

void OnFlush(png_structp png) {
  auto* w = static_cast<Writer*>(png_get_io_ptr(png));
  if (std::fflush(w->file) != 0) {
    std::snprintf(w->message, sizeof w->message, "%s", std::strerror(errno));
    png_longjmp(png, 1);
  }
}

bool Encode(Writer& w, int width, int height, const std::uint8_t* rgb, int pitch) {
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w, OnError, OnWarning);
  if (!w.png) {
    std::snprintf(w.message, sizeof w.message, "out of memory");
    return false;
  }
  w.info = png_create_info_struct(w.png);
  if (!w.info) {
    std::snprintf(w.message, sizeof w.message, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(w.png))) return false;
  png_set_write_fn(w.png, &w, OnWrite, OnFlush);
  png_set_compression_level(w.png, 1);
  png_set_filter(w.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(w.png, w.info);
  for (int y = 0; y < height; ++y)
    png_write_row(w.png, const_cast<png_bytep>(rgb + static_cast<std::ptrdiff_t>(y) * pitch));
  png_write_end(w.png, nullptr);
  return true;
}

}  // namespace

bool WriteRgbPng(const std::string& path, int width, int height, const std::uint8_t* rgb, int pitch,
                 std::string& error) {
  if (width <= 0 || height <= 0 || !rgb || pitch < width * 3) {
    error = "no pixels to write";
    return false;
  }
  Writer w;
  w.file = std::fopen(path.c_str(), "wb");
  if (!w.file) {
    error = std::strerror(errno);
    return false;
  }
  bool ok = Encode(w, width, height, rgb, pitch);
  png_destroy_write_struct(&w.png, &w.info);
  if (std::fclose(w.file) != 0 && ok) {
    std::snprintf(w.message, sizeof w.message, "%s", std::strerror(errno));
    ok = false;
  }
  if (!ok) {
    error = w.message;
    // A cut-off image left behind would pass for a screenshot; a device (or a link to one) stays.
    std::error_code ec;
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec))) std::filesystem::remove(path, ec);
  }
  return ok;
}

}  // namespace eng
