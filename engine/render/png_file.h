#pragma once
// Writing a frame as a PNG file, quickly: screenshots are taken often by
// scripted runs and tests, and zlib's default effort costs several times more
// than the frame. Fast compression with one fixed row filter still shrinks a
// frame of flat colours well, and bands of rows are compressed side by side.
#include <cstdint>
#include <string>

namespace eng {

// Writes `height` rows of `width` XRGB8888 pixels (0x00RRGGBB, the top byte
// ignored), `pitchPixels` pixels apart, as an RGB image. False, with the
// reason in `error`, when the file cannot be written.
bool WriteXrgbPng(const std::string& path, int width, int height, const std::uint32_t* xrgb, int pitchPixels,
                  std::string& error);

}  // namespace eng
