#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "engine/render/png_stream.h"

namespace eng {

namespace {

// Rows are compressed in bands of this many, each on its own and in parallel,
// then joined into one stream. The bands are fixed, not the threads, so the
// file is the same bytes whatever the machine.
constexpr std::size_t kBandRows = 64;
constexpr unsigned kMaxThreads = 4;

// One band as raw deflate, ending on a byte boundary (a sync flush) unless it
// is the last, which closes the stream.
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

}  // namespace

bool ZlibStream(const std::uint8_t* rows, std::size_t size, std::size_t rowBytes, std::vector<std::uint8_t>& out) {
  const std::size_t stride = rowBytes + 1;
  const std::size_t height = size / stride;
  std::vector<Band> bands((height + kBandRows - 1) / kBandRows);
  for (std::size_t i = 0; i < bands.size(); ++i) {
    const std::size_t first = i * kBandRows;
    bands[i].data = rows + first * stride;
    bands[i].size = std::min(kBandRows, height - first) * stride;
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

  out = {0x78, 0x01};  // deflate, 32 KiB window, fastest
  uLong adler = 1;
  for (const Band& b : bands) {
    if (!b.ok) return false;
    out.insert(out.end(), b.out.begin(), b.out.end());
    adler = adler32_combine(adler, b.adler, static_cast<z_off_t>(b.size));
  }
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(adler >> shift));
  return true;
}

}  // namespace eng
