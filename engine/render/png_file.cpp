#include "engine/render/png_file.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/render/png_stream.h"

namespace eng {

namespace {

// The chunks' checksum, by table (the page has no zlib to ask).
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void PutChunk(std::vector<std::uint8_t>& out, const char type[4], const std::vector<std::uint8_t>& body) {
  PutU32(out, static_cast<std::uint32_t>(body.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  PutU32(out, Crc32(out.data() + start, out.size() - start));
}

// The whole file in memory: signature, header, one data chunk, end.
bool Encode(int width, int height, const std::uint32_t* xrgb, int pitchPixels, std::vector<std::uint8_t>& file) {
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t stride = w * 3 + 1;
  // Each row with the Sub filter: a byte less the same colour of the pixel before.
  auto filter = [&](std::size_t first, std::size_t count, std::uint8_t* dst) {
    for (std::size_t y = first; y < first + count; ++y, dst += stride) {
      const std::uint32_t* src = xrgb + static_cast<std::ptrdiff_t>(y) * pitchPixels;
      dst[0] = 1;
      std::uint32_t before = 0;
      for (std::size_t x = 0; x < w; ++x) {
        const std::uint32_t p = src[x];
        dst[1 + 3 * x] = static_cast<std::uint8_t>((p >> 16) - (before >> 16));
        dst[2 + 3 * x] = static_cast<std::uint8_t>((p >> 8) - (before >> 8));
        dst[3 + 3 * x] = static_cast<std::uint8_t>(p - before);
        before = p;
      }
    }
  };
  std::vector<std::uint8_t> idat;
  if (!ZlibStream(static_cast<std::size_t>(height), stride, filter, idat)) return false;

  file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<std::uint8_t> header;
  PutU32(header, static_cast<std::uint32_t>(width));
  PutU32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, adaptive filters, no interlace
  PutChunk(file, "IHDR", header);
  PutChunk(file, "IDAT", idat);
  PutChunk(file, "IEND", {});
  return true;
}

}  // namespace

bool WriteXrgbPng(const std::string& path, int width, int height, const std::uint32_t* xrgb, int pitchPixels,
                  std::string& error) {
  if (width <= 0 || height <= 0 || !xrgb || pitchPixels < width) {
    error = "no pixels to write";
    return false;
  }
  // A data chunk is limited to 2^31 bytes; a screen is far below that.
  if (static_cast<std::uint64_t>(width) * 3 * static_cast<std::uint64_t>(height) > (1u << 30)) {
    error = "the image is too large";
    return false;
  }
  std::vector<std::uint8_t> bytes;
  if (!Encode(width, height, xrgb, pitchPixels, bytes)) {
    error = "the pixels could not be compressed";
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (!ok) error = std::strerror(errno);
  if (std::fclose(file) != 0 && ok) {
    error = std::strerror(errno);
    ok = false;
  }
  if (!ok) {
    // A cut-off image left behind would pass for a screenshot; a device (or a link to one) stays.
    std::error_code ec;
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec))) std::filesystem::remove(path, ec);
  }
  return ok;
}

}  // namespace eng
