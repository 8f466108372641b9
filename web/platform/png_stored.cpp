// The page's PNG data stream: the page has no zlib of its own, and
// screenshots there are only for tests and players who ask, so the rows go
// in stored (uncompressed) deflate blocks. Any PNG reader takes the file; it
// is only larger than the desktop's.
#include <algorithm>

#include "engine/render/png_stream.h"

namespace eng {

bool ZlibStream(std::size_t height, std::size_t stride, const FilterRows& filter, std::vector<std::uint8_t>& out) {
  const std::size_t size = height * stride;
  std::vector<std::uint8_t> buffer(size);
  if (size > 0) filter(0, height, buffer.data());
  const std::uint8_t* rows = buffer.data();
  out = {0x78, 0x01};
  // Blocks of at most 65535 bytes, the last one marked.
  for (std::size_t at = 0; at < size || at == 0; at += 65535) {
    const std::size_t n = std::min<std::size_t>(65535, size - at);
    out.push_back(at + n >= size ? 1 : 0);
    out.push_back(static_cast<std::uint8_t>(n));
    out.push_back(static_cast<std::uint8_t>(n >> 8));
    out.push_back(static_cast<std::uint8_t>(~n));
    out.push_back(static_cast<std::uint8_t>(~n >> 8));
    out.insert(out.end(), rows + at, rows + at + n);
    if (size == 0) break;
  }
  // Adler-32 of the rows, high byte first.
  std::uint32_t a = 1, b = 0;
  for (std::size_t i = 0; i < size; ++i) {
    a = (a + rows[i]) % 65521;
    b = (b + a) % 65521;
  }
  const std::uint32_t adler = (b << 16) | a;
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(adler >> shift));
  return true;
}

}  // namespace eng
