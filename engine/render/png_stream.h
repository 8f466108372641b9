#pragma once
// The one part of writing a PNG that differs between builds: turning the
// filtered rows into the zlib stream of the image's data chunk. The desktop
// compresses with zlib (png_deflate.cpp); the page, which has no zlib, stores
// the bytes as they are (web/platform/png_stored.cpp).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace eng {

// Writes rows [first, first + count) to `dst`, each its filter byte then its
// bytes, `stride` bytes a row. Called from several threads at once, for rows
// that do not overlap.
using FilterRows = std::function<void(std::size_t first, std::size_t count, std::uint8_t* dst)>;

// The stream of `height` rows of `stride` bytes (filter byte included), as
// `filter` makes them. False when the stream could not be made.
bool ZlibStream(std::size_t height, std::size_t stride, const FilterRows& filter, std::vector<std::uint8_t>& out);

}  // namespace eng
