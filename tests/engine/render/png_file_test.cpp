/*
 * Checks the PNG writer by a round trip: a computed picture is written twice, the two files are
 * compared byte for byte, and one is loaded through SDL_image and compared with the expected RGB
 * rows. A second test covers the failures, a missing folder and null pixels, which must return
 * false and fill in the error text.
 */
#include "engine/render/png_file.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, so two missing files would compare equal;
// the caller asserts both writes first.
std::vector<char> Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sizes across the band boundary (one band, one band and a row, many bands)
// and odd widths: every pixel reads back, and the same picture writes the
// same bytes.
TEST(PngFile, PixelsReadBackAndTheBytesAreTheSameEveryTime) {
  const fs::path dir = fs::temp_directory_path() / ("ringfall-png-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  struct Size {
    int w, h;
  };
  for (Size size : {Size{1, 1}, Size{7, 64}, Size{33, 65}, Size{720, 1280}}) {
    SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
    // Counted in pixels, not bytes: a writer that took rows as tightly packed would pull padding
    // into the picture from the second row on.
    const int pitch = size.w + 3;  // rows with padding, as surfaces have
    // Each pixel's unused top byte holds junk, which must not show.
    std::vector<std::uint32_t> xrgb(static_cast<std::size_t>(pitch * size.h), 0xEEEEEEEEu);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(size.w * 3 * size.h));
    for (int y = 0; y < size.h; ++y)
      for (int x = 0; x < size.w; ++x) {
        std::uint32_t p = 0xA5000000u;
        for (int c = 0; c < 3; ++c) {
          const int i = x * 3 + c;
          // Varies with column, row and channel, so swapped channels or shifted rows show up. At
          // x=1, y=2, c=1: i=4 and v = 28 + 26 + 3 = 57, stored in bits 8 to 15.
          const auto v = static_cast<std::uint8_t>((i * 7 + y * 13 + (i * y) % 5) & 0xFF);
          rgb[static_cast<std::size_t>(y * size.w * 3 + i)] = v;
          p |= static_cast<std::uint32_t>(v) << (16 - 8 * c);
        }
        xrgb[static_cast<std::size_t>(y * pitch + x)] = p;
      }
    const fs::path a = dir / "a.png", b = dir / "b.png";
    std::string error;
    ASSERT_TRUE(eng::WriteXrgbPng(a.string(), size.w, size.h, xrgb.data(), pitch, error)) << error;
    ASSERT_TRUE(eng::WriteXrgbPng(b.string(), size.w, size.h, xrgb.data(), pitch, error)) << error;
    EXPECT_EQ(Bytes(a), Bytes(b));
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> raw(IMG_Load(a.string().c_str()), SDL_FreeSurface);
    ASSERT_TRUE(raw) << IMG_GetError();
    // The loader picks the surface format; RGB24 puts the bytes in the order of rgb, so rows can
    // be compared directly.
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> img(
        SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGB24, 0), SDL_FreeSurface);
    ASSERT_TRUE(img);
    ASSERT_EQ(img->w, size.w);
    ASSERT_EQ(img->h, size.h);
    // Counts bad rows, so a broken picture gives one failure, not one per row.
    int wrong = 0;
    for (int y = 0; y < size.h; ++y)
      wrong += std::memcmp(static_cast<const std::uint8_t*>(img->pixels) + y * img->pitch,
                           rgb.data() + y * size.w * 3, static_cast<std::size_t>(size.w * 3)) != 0;
    EXPECT_EQ(wrong, 0) << "rows that read back differently";
  }
  fs::remove_all(dir);
}

TEST(PngFile, AFileThatCannotBeWrittenSaysWhyAndLeavesNothing) {
  std::vector<std::uint32_t> xrgb(4, 0);
  std::string error;
  EXPECT_FALSE(eng::WriteXrgbPng("/nonexistent-folder/x.png", 2, 2, xrgb.data(), 2, error));
  EXPECT_FALSE(error.empty());
  // Emptied so that the text compared below can only come from the second call.
  error.clear();
  EXPECT_FALSE(eng::WriteXrgbPng("x.png", 2, 2, nullptr, 2, error));
  EXPECT_EQ(error, "no pixels to write");
  EXPECT_FALSE(fs::exists("x.png"));
}

}  // namespace
