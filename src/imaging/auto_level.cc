#include "imaging/auto_level.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "support/einfmsg.h"

namespace paravis {

void tAutoLevel::ClearData() {
  for (auto& h : histograms_) h.fill(0);
  low_.fill(0);
  high_.fill(255);
  scale_.fill(1.0);
  calculated_ = false;
}

void tAutoLevel::FeedData(const uint8_t* data, size_t pixel_count) {
  if (tPairCounter::Pays(pixel_count)) {
    tPairCounter pairs;
    pairs.Feed(data, pixel_count);
    pairs.AddTo(*this);
    return;
  }
  // Neighbouring pixels often have equal values; with one set of counters
  // each increment would wait for the one before. Four sets, taken in turn,
  // with 32-bit counters per chunk, are added up afterwards.
  constexpr size_t kChunk = size_t{1} << 30;
  while (pixel_count > 0) {
    const size_t n = std::min(pixel_count, kChunk);
    uint32_t sets[4][3][256] = {};
    size_t i = 0;
    for (; i + 4 <= n; i += 4, data += 12) {
      ++sets[0][0][data[0]], ++sets[0][1][data[1]], ++sets[0][2][data[2]];
      ++sets[1][0][data[3]], ++sets[1][1][data[4]], ++sets[1][2][data[5]];
      ++sets[2][0][data[6]], ++sets[2][1][data[7]], ++sets[2][2][data[8]];
      ++sets[3][0][data[9]], ++sets[3][1][data[10]], ++sets[3][2][data[11]];
    }
    for (; i < n; ++i, data += 3) ++sets[0][0][data[0]], ++sets[0][1][data[1]], ++sets[0][2][data[2]];
    for (int c = 0; c < 3; ++c)
      for (int v = 0; v < 256; ++v)
        histograms_[c][v] += uint64_t{sets[0][c][v]} + sets[1][c][v] + sets[2][c][v] + sets[3][c][v];
    pixel_count -= n;
  }
  calculated_ = false;
}

tPairCounter::tPairCounter() : pairs_(new uint32_t[3 * 65536]()) {}

void tPairCounter::Feed(const uint8_t* data, size_t pixel_count) {
  // A counter takes one of every two pixels at most: flushed well before it
  // could wrap.
  constexpr uint64_t kFlushAt = uint64_t{1} << 32;
  uint32_t* const bg = pairs_.get();
  uint32_t* const rb = bg + 65536;
  uint32_t* const gr = rb + 65536;
  while (pixel_count >= 2) {
    if (in_tables_ >= kFlushAt) Flush();
    if (!tables_clear_) {
      std::fill_n(pairs_.get(), 3 * 65536, 0u);
      tables_clear_ = true;
    }
    const size_t n = static_cast<size_t>(std::min<uint64_t>(pixel_count & ~size_t{1}, kFlushAt - in_tables_));
    size_t i = 0;
    // The 16-bit values are taken from registers: read through an array in
    // memory, each would wait for the increments before it.
    for (; i + 4 <= n; i += 4, data += 12) {
      uint64_t a;
      uint32_t b;
      std::memcpy(&a, data, 8);
      std::memcpy(&b, data + 8, 4);
      ++bg[a & 0xffff], ++rb[(a >> 16) & 0xffff], ++gr[(a >> 32) & 0xffff];
      ++bg[a >> 48], ++rb[b & 0xffff], ++gr[b >> 16];
    }
    if (i < n) {
      uint32_t a;
      uint16_t b;
      std::memcpy(&a, data, 4);
      std::memcpy(&b, data + 4, 2);
      ++bg[a & 0xffff], ++rb[a >> 16], ++gr[b];
      data += 6;
    }
    in_tables_ += n;
    pixel_count -= n;
  }
  if (pixel_count == 1) {
    ++bytes_[0][data[0]], ++bytes_[1][data[1]], ++bytes_[2][data[2]];
  }
}

void tPairCounter::Flush() {
  // A 16-bit value w of the tables was read from memory: its first byte is
  // w's low byte. A table's row (one second byte) adds up to that byte's
  // count, its columns to the first byte's; both run along contiguous
  // counters, so the compiler takes them a vector at a time. No sum exceeds
  // the pairs counted since the last flush, which fit 32 bits.
  static_assert(std::endian::native == std::endian::little);
  const uint32_t* const bg = pairs_.get();
  const uint32_t* const rb = bg + 65536;
  const uint32_t* const gr = rb + 65536;
  uint32_t first_bg[256] = {}, first_rb[256] = {}, first_gr[256] = {};
  for (int second = 0; second < 256; ++second) {
    const uint32_t* const row_bg = bg + 256 * second;
    const uint32_t* const row_rb = rb + 256 * second;
    const uint32_t* const row_gr = gr + 256 * second;
    uint32_t second_bg = 0, second_rb = 0, second_gr = 0;
    for (int first = 0; first < 256; ++first) first_bg[first] += row_bg[first], second_bg += row_bg[first];
    for (int first = 0; first < 256; ++first) first_rb[first] += row_rb[first], second_rb += row_rb[first];
    for (int first = 0; first < 256; ++first) first_gr[first] += row_gr[first], second_gr += row_gr[first];
    bytes_[1][second] += second_bg, bytes_[0][second] += second_rb, bytes_[2][second] += second_gr;
  }
  for (int v = 0; v < 256; ++v) bytes_[0][v] += first_bg[v], bytes_[2][v] += first_rb[v], bytes_[1][v] += first_gr[v];
  in_tables_ = 0;
  tables_clear_ = false;
}

void tPairCounter::AddTo(tAutoLevel& levels) {
  if (in_tables_ != 0) Flush();
  for (int c = 0; c < 3; ++c)
    for (int v = 0; v < 256; ++v) levels.histograms_[c][v] += bytes_[c][v];
  for (auto& b : bytes_) b.fill(0);
  levels.calculated_ = false;
}

void tAutoLevel::Calculate(double percent) {
  if (!(percent >= 0.0 && percent <= 50.0))
    throw std::invalid_argument(StrFormat("tAutoLevel::Calculate: percent %g outside 0..50", percent));
  const double t = percent / 100.0;
  for (int c = 0; c < 3; ++c) {
    const auto& h = histograms_[c];
    int low = 0;
    int high = 255;
    uint64_t s = 0;
    for (uint64_t n : h) s += n;
    if (s != 0) {
      const double total = static_cast<double>(s);
      uint64_t below = 0;
      uint64_t above = 0;
      bool low_set = false;
      bool high_set = false;
      for (int k = 0; k <= 255 && !(low_set && high_set); ++k) {
        below += h[k];
        above += h[255 - k];
        if (!low_set && static_cast<double>(below) / total >= t) {
          low = k;
          low_set = true;
        }
        if (!high_set && static_cast<double>(above) / total >= t) {
          high = 255 - k;
          high_set = true;
        }
      }
    }
    // With t <= 0.5 the lower bound never passes the upper one.
    low_[c] = static_cast<uint8_t>(low);
    high_[c] = static_cast<uint8_t>(high);
    scale_[c] = 256.0 / (high - low + 1);
    for (int v = 0; v < 256; ++v) {
      const double mapped = std::nearbyint(static_cast<double>(v - low) * scale_[c]);
      map_[c][v] = static_cast<uint8_t>(std::clamp(mapped, 0.0, 255.0));
    }
  }
  calculated_ = true;
}

void tAutoLevel::ModifyData(uint8_t* data, size_t pixel_count) {
  if (!calculated_) Calculate(1);
  const auto& b = map_[0];
  const auto& g = map_[1];
  const auto& r = map_[2];
  for (size_t i = 0; i < pixel_count; ++i, data += 3) {
    data[0] = b[data[0]];
    data[1] = g[data[1]];
    data[2] = r[data[2]];
  }
}

tHisID tAutoLevel::GetHisID() const {
  tHisID target{};
  for (int c = 0; c < 3; ++c) {
    const auto& h = histograms_[c];
    const uint64_t m = *std::max_element(h.begin(), h.end());
    if (m == 0) throw EInfMsg("The histogram is empty: a picture without pixels has no fingerprint!");

    // b[0] and b[257] are the borders b[-1] and b[256]; they follow b[0] and
    // b[255] as those change.
    std::array<int, 258> b;
    for (int k = 0; k < 256; ++k)
      b[k + 1] = static_cast<int>(std::nearbyint(static_cast<double>(h[k]) / static_cast<double>(m) * 100.0));
    auto close_gap = [&b](int k) {  // k in 0..255
      b[0] = b[1];
      b[257] = b[256];
      if (b[k + 1] == 0) b[k + 1] = (b[k] + b[k + 2]) / 2;
    };
    // Both directions in one loop, each using what the other already changed.
    for (int k = 0; k < 256; ++k) {
      close_gap(k);
      close_gap(255 - k);
    }

    const int m2 = *std::max_element(b.begin() + 1, b.begin() + 257);
    for (int k = 0; k < 256; ++k)
      target[c * 256 + k] =
          static_cast<uint8_t>(std::nearbyint(static_cast<double>(b[k + 1]) / static_cast<double>(m2) * 100.0));
  }
  return target;
}

}  // namespace paravis
