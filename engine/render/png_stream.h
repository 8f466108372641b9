#pragma once
// The one part of writing a PNG that differs between builds: turning the
// filtered rows into the zlib stream of the image's data chunk. The desktop
// compresses with zlib (png_deflate.cpp); the page, which has no zlib, stores
// the bytes as they are (web/platform/png_stored.cpp).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng {

// `rows` holds `size` bytes: each row's filter byte, then its bytes. False
// when the stream could not be made.
bool ZlibStream(const std::uint8_t* rows, std::size_t size, std::size_t rowBytes, std::vector<std::uint8_t>& out);

}  // namespace eng
