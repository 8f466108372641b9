#include "engine/render/png_file.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

namespace eng {

namespace {

// Rows are compressed in bands of this many, each on its own and in parallel,
// then joined into one stream. The bands are fixed, not the threads, so the
// file is the same bytes whatever the machine.
constexpr int kBandRows = 64;
constexpr unsigned kMaxThreads = 4;

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void PutChunk(std::vector<std::uint8_t>& out, const char type[4], const std::uint8_t* data, std::size_t size) {
  PutU32(out, static_cast<std::uint32_t>(size));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  if (size > 0) out.insert(out.end(), data, data + size);
  const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
  PutU32(out, static_cast<std::uint32_t>(crc));
}

// One band: the filtered rows as raw deflate, ending on a byte boundary (a
// sync flush) unless it is the last, which closes the stream.
struct Band {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  bool last = false;
  std::vector<std::uint8_t> out;
  uLong adler = 1;
  bool ok = false;
};

void Compress(Band& b) {
  z_stream z{};
  if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
  b.out.resize(deflateBound(&z, static_cast<uLong>(b.size)) + 16);
  z.next_in = const_cast<Bytef*>(b.data);
  z.avail_in = static_cast<uInt>(b.size);
  z.next_out = b.out.data();
  z.avail_out = static_cast<uInt>(b.out.size());
  const int rc = deflate(&z, b.last ? Z_FINISH : Z_SYNC_FLUSH);
  b.ok = b.last ? rc == Z_STREAM_END : (rc == Z_OK && z.avail_in == 0);
  b.out.resize(b.out.size() - z.avail_out);
  deflateEnd(&z);
  b.adler = adler32(1L, b.data, static_cast<uInt>(b.size));
}

// The whole file in memory: signature, header, one data chunk, end.
bool Encode(int width, int height, const std::uint8_t* rgb, int pitch, std::vector<std::uint8_t>& file) {
  // Each row with the Sub filter: a byte less the same colour of the pixel before.
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  const std::size_t stride = rowBytes + 1;
  std::vector<std::uint8_t> filtered(stride * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* src = rgb + static_cast<std::ptrdiff_t>(y) * pitch;
    std::uint8_t* dst = filtered.data() + stride * static_cast<std::size_t>(y);
    dst[0] = 1;
    for (std::size_t i = 0; i < rowBytes; ++i)
      dst[1 + i] = static_cast<std::uint8_t>(src[i] - (i >= 3 ? src[i - 3] : 0));
  }

  std::vector<Band> bands(static_cast<std::size_t>((height + kBandRows - 1) / kBandRows));
  for (std::size_t i = 0; i < bands.size(); ++i) {
    const std::size_t first = i * kBandRows;
    const std::size_t rows = std::min<std::size_t>(kBandRows, static_cast<std::size_t>(height) - first);
    bands[i].data = filtered.data() + first * stride;
    bands[i].size = rows * stride;
    bands[i].last = i + 1 == bands.size();
  }
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < bands.size();) Compress(bands[i]);
  };
  const unsigned helpers = std::min<unsigned>({kMaxThreads, std::max(1u, std::thread::hardware_concurrency()),
                                               static_cast<unsigned>(bands.size())}) - 1;
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < helpers; ++t) threads.emplace_back(work);
  work();
  for (auto& t : threads) t.join();

  std::vector<std::uint8_t> idat = {0x78, 0x01};  // deflate, 32 KiB window, fastest
  uLong adler = 1;
  for (const Band& b : bands) {
    if (!b.ok) return false;
    idat.insert(idat.end(), b.out.begin(), b.out.end());
    adler = adler32_combine(adler, b.adler, static_cast<z_off_t>(b.size));
  }
  PutU32(idat, static_cast<std::uint32_t>(adler));

  static const std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  file.assign(std::begin(kSignature), std::end(kSignature));
  std::vector<std::uint8_t> header;
  PutU32(header, static_cast<std::uint32_t>(width));
  PutU32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, adaptive filters, no interlace
  PutChunk(file, "IHDR", header.data(), header.size());
  PutChunk(file, "IDAT", idat.data(), idat.size());
  PutChunk(file, "IEND", nullptr, 0);
  return true;
}

}  // namespace

bool WriteRgbPng(const std::string& path, int width, int height, const std::uint8_t* rgb, int pitch,
                 std::string& error) {
  if (width <= 0 || height <= 0 || !rgb || pitch < width * 3) {
    error = "no pixels to write";
    return false;
  }
  // A data chunk is limited to 2^31 bytes; a screen is far below that.
  if (static_cast<std::uint64_t>(width) * 3 * static_cast<std::uint64_t>(height) > (1u << 30)) {
    error = "the image is too large";
    return false;
  }
  std::vector<std::uint8_t> bytes;
  if (!Encode(width, height, rgb, pitch, bytes)) {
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
