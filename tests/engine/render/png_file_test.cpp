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
    const int pitch = size.w * 3 + 5;  // rows with padding, as surfaces have
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(pitch * size.h), 0xEE);
    for (int y = 0; y < size.h; ++y)
      for (int x = 0; x < size.w * 3; ++x)
        rgb[static_cast<std::size_t>(y * pitch + x)] = static_cast<std::uint8_t>((x * 7 + y * 13 + (x * y) % 5) & 0xFF);
    const fs::path a = dir / "a.png", b = dir / "b.png";
    std::string error;
    ASSERT_TRUE(eng::WriteRgbPng(a.string(), size.w, size.h, rgb.data(), pitch, error)) << error;
    ASSERT_TRUE(eng::WriteRgbPng(b.string(), size.w, size.h, rgb.data(), pitch, error)) << error;
    EXPECT_EQ(Bytes(a), Bytes(b));
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> raw(IMG_Load(a.string().c_str()), SDL_FreeSurface);
    ASSERT_TRUE(raw) << IMG_GetError();
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> img(
        SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGB24, 0), SDL_FreeSurface);
    ASSERT_TRUE(img);
    ASSERT_EQ(img->w, size.w);
    ASSERT_EQ(img->h, size.h);
    int wrong = 0;
    for (int y = 0; y < size.h; ++y)
      wrong += std::memcmp(static_cast<const std::uint8_t*>(img->pixels) + y * img->pitch,
                           rgb.data() + y * pitch, static_cast<std::size_t>(size.w * 3)) != 0;
    EXPECT_EQ(wrong, 0) << "rows that read back differently";
  }
  fs::remove_all(dir);
}

TEST(PngFile, AFileThatCannotBeWrittenSaysWhyAndLeavesNothing) {
  std::vector<std::uint8_t> rgb(12, 0);
  std::string error;
  EXPECT_FALSE(eng::WriteRgbPng("/nonexistent-folder/x.png", 2, 2, rgb.data(), 6, error));
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_FALSE(eng::WriteRgbPng("x.png", 2, 2, nullptr, 6, error));
  EXPECT_EQ(error, "no pixels to write");
  EXPECT_FALSE(fs::exists("x.png"));
}

}  // namespace
