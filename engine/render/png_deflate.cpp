#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <memory>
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
// is the last, which closes the stream. Its rows are filtered by the thread
// that compresses them, into a buffer of the band's own: the whole filtered
// image is never held at once.
struct Band {
  std::size_t first = 0, rows = 0;
  bool last = false;
  std::unique_ptr<std::uint8_t[]> out;  // not zeroed: only what deflate writes is read
  std::size_t outSize = 0;
  uLong adler = 1;
  bool ok = false;
};

void Compress(Band& b, std::size_t stride, const FilterRows& filter, std::vector<std::uint8_t>& in) {
  const std::size_t size = b.rows * stride;
  in.resize(size);
  filter(b.first, b.rows, in.data());
  z_stream z{};
  if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
  const std::size_t bound = deflateBound(&z, static_cast<uLong>(size)) + 16;
  b.out = std::make_unique_for_overwrite<std::uint8_t[]>(bound);
  z.next_in = in.data();
  z.avail_in = static_cast<uInt>(size);
  z.next_out = b.out.get();
  z.avail_out = static_cast<uInt>(bound);
  const int rc = deflate(&z, b.last ? Z_FINISH : Z_SYNC_FLUSH);
  b.ok = b.last ? rc == Z_STREAM_END : (rc == Z_OK && z.avail_in == 0);
  b.outSize = bound - z.avail_out;
  deflateEnd(&z);
  b.adler = adler32(1L, in.data(), static_cast<uInt>(size));
}

}  // namespace

bool ZlibStream(std::size_t height, std::size_t stride, const FilterRows& filter, std::vector<std::uint8_t>& out) {
  std::vector<Band> bands(std::max<std::size_t>(1, (height + kBandRows - 1) / kBandRows));
  for (std::size_t i = 0; i < bands.size(); ++i) {
    bands[i].first = std::min(i * kBandRows, height);
    bands[i].rows = std::min(kBandRows, height - bands[i].first);
    bands[i].last = i + 1 == bands.size();
  }
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    std::vector<std::uint8_t> in;
    for (std::size_t i; (i = next.fetch_add(1)) < bands.size();) Compress(bands[i], stride, filter, in);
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
    out.insert(out.end(), b.out.get(), b.out.get() + b.outSize);
    adler = adler32_combine(adler, b.adler, static_cast<z_off_t>(b.rows * stride));
  }
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(adler >> shift));
  return true;
}

}  // namespace eng
