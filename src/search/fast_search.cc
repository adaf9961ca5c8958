// The fast duplicate search. It gives the result of the plain loop in
// DuplicateSearchReference bit for bit:
//  - whether a pair matches, and its difference, depend only on the two
//    patterns and the limits, so the matching pairs of every outer record
//    are found ahead of time by worker threads (bounds first, then the
//    exact SIMD comparison, fast_kernels.cc);
//  - the caller's thread walks the outer records in the loop's order, makes
//    the same progress reports (and stops at the same one), and forms the
//    blocks and the group ids from the matches. Group ids are joined through
//    a disjoint-set forest whose roots carry the id: relabelling every
//    record of group H with G is a union whose root takes G.
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "search/duplicate_search.h"
#include "search/fast_kernels.h"
#include "search/pattern_variants.h"
#include "search/search_priority.h"

namespace paravis {

namespace search_detail {

namespace {
std::atomic<int> g_forced_isa{-1};
std::atomic<int> g_threads{2};
std::atomic<int> g_index_use{int(tIndexUse::Auto)};
std::atomic<int> g_phase{int(tPhase::Idle)};
std::atomic<int64_t> g_heartbeat_ms{50};
std::mutex g_counters_mutex;
tCounters g_counters;
}  // namespace

tPhase CurrentPhase() { return tPhase(g_phase.load()); }

void SetHeartbeatInterval(std::chrono::milliseconds interval) { g_heartbeat_ms = interval.count(); }

tCounters LastCounters() {
  std::lock_guard<std::mutex> lock(g_counters_mutex);
  return g_counters;
}

tIsa BestIsa() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx2"))
    return tIsa::AVX512;
  if (__builtin_cpu_supports("avx2")) return tIsa::AVX2;
  if (__builtin_cpu_supports("sse4.1")) return tIsa::SSE41;
  return tIsa::Scalar;
}

tIsa ForceIsa(tIsa isa) {
  const tIsa best = BestIsa();
  const tIsa use = int(isa) > int(best) ? best : isa;
  g_forced_isa = int(use);
  return use;
}

void SetWorkerThreads(int threads) { g_threads = std::clamp(threads, 0, 64); }

void SetIndexUse(tIndexUse use) { g_index_use = int(use); }

namespace {

/// How many records the preparing parts handle between two looks at the
/// heartbeat.
constexpr int64_t kAliveEvery = 4096;

/// Keeps progress and "stop process" answered where the search works for a
/// long time between its reports: repeats the last report (position and
/// maximum), at most once per heartbeat interval, and remembers a stop.
class tHeartbeat {
 public:
  explicit tHeartbeat(const TPVIProgressEvent& progress) : progress_(progress) {}
  ~tHeartbeat() { g_phase = int(tPhase::Idle); }
  void Phase(tPhase phase) { g_phase = int(phase); }
  /// The report that the next repeats repeat.
  void Last(int64_t position, int64_t maximum) {
    position_ = position;
    maximum_ = maximum;
    last_ = std::chrono::steady_clock::now();
  }
  /// Repeats the last report when the interval has passed; false once a
  /// report asked to stop.
  bool operator()() {
    if (stopped_) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < std::chrono::milliseconds(g_heartbeat_ms.load())) return true;
    last_ = now;
    bool abort = false;
    ReportProgress(progress_, position_, maximum_, &abort);
    stopped_ = abort;
    return !stopped_;
  }
  bool Stopped() const { return stopped_; }

 private:
  const TPVIProgressEvent& progress_;
  int64_t position_ = 0, maximum_ = 0;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
  bool stopped_ = false;
};

tIsa CurrentIsa() {
  const int forced = g_forced_isa.load();
  return forced >= 0 ? tIsa(forced) : BestIsa();
}

/// The fine sums and coarse feature bytes (every 64th byte from `coarse`) of
/// a pattern (rows in order, blue, green, red interleaved).
void Summarise(const uint8_t* pattern, const tLimits& limits, uint16_t* fine, uint8_t* coarse) {
  uint32_t sums[kFine] = {};  // channel by channel, 16 blocks each
  for (int row = 0; row < kPatternRows; ++row)
    for (int bx = 0; bx < 4; ++bx) {
      uint32_t sum[3] = {};  // six pixels of one block
      for (int x = bx * 6; x < bx * 6 + 6; ++x)
        for (int c = 0; c < 3; ++c) sum[c] += pattern[row * kPatternBytesPerRow + x * 3 + c];
      for (int c = 0; c < 3; ++c) sums[c * kBlocks + (row / 6) * 4 + bx] += sum[c];
    }
  for (int f = 0; f < kFine; ++f) fine[f] = uint16_t(sums[f]);
  for (int b = 0; b < kBlocks; ++b)
    coarse[b * 64] = uint8_t((sums[b] + sums[kBlocks + b] + sums[2 * kBlocks + b]) / uint32_t(limits.quant));
}

/// Reads the patterns for the search: their fine sums and coarse features,
/// and where their rows lie. The exact comparisons read the rows in the
/// pattern memory itself; with `brightness` the patterns' brightness form is
/// kept in a copy of the same form. Calls `alive` now and then from the
/// caller's thread; when it returns false the preparation ends early.
void Prepare(tPVI& db, const tLimits& limits, bool brightness, tPrepared& p, tHeartbeat& alive) {
  const int64_t n = db.GetCount();
  p.n = n;
  const size_t records = size_t(std::max<int64_t>(n, 1));
  p.rows.assign(size_t(n), nullptr);
  if (brightness) {
    p.own_rows = AllocateAligned<uint8_t>(records * kPatternBytes);
    p.row_stride = kPatternBytesPerRow;
  } else {
    p.row_stride = kPatternRowStride;
  }
  p.fine = AllocateAligned<uint16_t>(records * kFine);
  p.coarse = AllocateAligned<uint8_t>(tPrepared::CoarseBytes(n));
  std::memset(p.coarse.get(), 0, tPrepared::CoarseBytes(n));
  p.exists.assign(size_t(n), 0);
  std::atomic<bool> stop{false};
  // Two threads, each on its own groups of 64 records. A pattern's rows
  // lie in separate arrays: the rows of the records ahead are fetched while
  // one is read.
  auto prepare = [&](int64_t from, int64_t to, bool caller) {
    constexpr int64_t kAhead = 8;
    for (int64_t i = from; i < std::min(to, from + kAhead); ++i) db.Item(int32_t(i)).Pattern().Prefetch();
    tPatternBytes pattern;
    for (int64_t i = from; i < to; ++i) {
      if ((i - from) % kAliveEvery == 0) {
        if (caller && !alive()) stop = true;
        if (stop.load(std::memory_order_relaxed)) return;
      }
      if (i + kAhead < to) db.Item(int32_t(i + kAhead)).Pattern().Prefetch();
      const tPVItem& item = db.Item(int32_t(i));
      p.exists[size_t(i)] = item.exists;
      item.Pattern().CopyRowsUnlocked(pattern.data());
      if (brightness) {
        BrightnessPattern(pattern);
        uint8_t* own = p.own_rows.get() + i * kPatternBytes;
        std::memcpy(own, pattern.data(), kPatternBytes);
        p.rows[size_t(i)] = own;
      } else {
        p.rows[size_t(i)] = item.Pattern().RowsUnlocked();
      }
      Summarise(pattern.data(), limits, p.fine.get() + i * kFine,
                p.coarse.get() + (i >> 6) * (64 * kCoarse) + (i & 63));
    }
  };
  const int64_t half = n >= 4096 ? (n / 2) & ~int64_t(63) : n;
  std::atomic<bool> second_done{false};
  std::thread second;
  if (half < n)
    second = std::thread([&] {
      prepare(half, n, false);
      second_done = true;
    });
  prepare(0, half, true);
  // The caller goes on answering while the second thread finishes.
  while (second.joinable() && !second_done.load() && !stop.load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!alive()) stop = true;
  }
  if (second.joinable()) second.join();
}

/// The coarse features sorted within their orbits and record by record, for
/// the turned kernels of the search without the grid.
void PrepareTurned(tPrepared& p, tHeartbeat& alive) {
  const int64_t n = p.n;
  p.coarse_sorted = AllocateAligned<uint8_t>(tPrepared::CoarseBytes(n));
  std::memset(p.coarse_sorted.get(), 0, tPrepared::CoarseBytes(n));
  p.coarse_rows = AllocateAligned<uint8_t>(size_t(std::max<int64_t>(n, 1)) * kCoarse);
  for (int64_t i = 0; i < n; ++i) {
    if (i % kAliveEvery == 0 && !alive()) return;
    const uint8_t* coarse = p.Coarse(i);
    uint8_t sorted[kCoarse];
    SortWithinOrbits(coarse, 64, sorted);
    for (int f = 0; f < kCoarse; ++f) p.coarse_sorted.get()[(i >> 6) * (64 * kCoarse) + (i & 63) + f * 64] = sorted[f];
    for (int f = 0; f < kCoarse; ++f) p.coarse_rows.get()[i * kCoarse + f] = coarse[f * 64];
  }
}

/// For each orientation, the block of the unturned pattern that each block
/// of the turned one shows (a turn or mirroring moves whole blocks), and
/// the quarter (of 12 x 12 pixels: top left, top right, bottom left, bottom
/// right) that each quarter of the turned one shows.
struct tBlockMaps {
  static constexpr int kQuarters = 4;
  int source[kOrientations][kBlocks];
  int quarter[kOrientations][kQuarters];
  tBlockMaps() {
    for (int o = 0; o < kOrientations; ++o) {
      const auto& map = OrientationSourceMap(tOrientation(o));
      for (int b = 0; b < kBlocks; ++b) {
        const int pixel = map[size_t((b / 4) * 6 * kPatternRows + (b % 4) * 6)];  // the block's first pixel
        source[o][b] = (pixel / kPatternRows / 6) * 4 + (pixel % kPatternRows) / 6;
      }
      for (int q = 0; q < kQuarters; ++q) {
        const int block = source[o][(q / 2) * 8 + (q % 2) * 2];
        quarter[o][q] = (block / 8) * 2 + (block % 4) / 2;
      }
    }
  }
};
const tBlockMaps& BlockMaps() {
  static const tBlockMaps maps;
  return maps;
}

/// The differences of a batch of records to the cells of a walk over the
/// grid (tGrid::VisitBatch), summed over the quarters so far: their excess
/// beyond the colour tolerance's share and their sum.
struct tWalkLevel {
  int32_t over[kBatchOuters], sum[kBatchOuters];
};
/// One quarter more: adds the differences `x` to `in`, gives `out` and the
/// records that are still possible.
using tWalkFn = uint32_t (*)(const int32_t* x, const tWalkLevel& in, tWalkLevel& out, int32_t base, int32_t excess,
                             int32_t trash);
uint32_t WalkScalar(const int32_t* x, const tWalkLevel& in, tWalkLevel& out, int32_t base, int32_t excess,
                    int32_t trash) {
  uint32_t mask = 0;
  for (int b = 0; b < kBatchOuters; ++b) {
    out.over[b] = in.over[b] + std::max(x[b] - base, 0);
    out.sum[b] = in.sum[b] + x[b];
    mask |= uint32_t(out.over[b] <= excess && out.sum[b] <= trash) << b;
  }
  return mask;
}
static_assert(kBatchOuters == 16, "one AVX-512 register of 32-bit lanes");
[[gnu::target("avx512f")]] uint32_t WalkAVX512(const int32_t* x, const tWalkLevel& in, tWalkLevel& out, int32_t base,
                                               int32_t excess, int32_t trash) {
  const __m512i xv = _mm512_load_si512(x), bv = _mm512_set1_epi32(base);
  // max(x - base, 0)
  const __m512i beyond = _mm512_maskz_sub_epi32(_mm512_cmpgt_epi32_mask(xv, bv), xv, bv);
  const __m512i over = _mm512_add_epi32(_mm512_load_si512(in.over), beyond);
  const __m512i sum = _mm512_add_epi32(_mm512_load_si512(in.sum), xv);
  _mm512_store_si512(out.over, over);
  _mm512_store_si512(out.sum, sum);
  return _mm512_cmple_epi32_mask(over, _mm512_set1_epi32(excess)) &
         _mm512_cmple_epi32_mask(sum, _mm512_set1_epi32(trash));
}

/// The existing records on a grid over the brightness of the four quarters
/// of their patterns (the sum of all bytes of 12 x 12 pixels), cell by cell
/// and within a cell in the search's order.
///
/// Two patterns that match differ in a quarter's brightness by at most the
/// summed pixel difference of that quarter, which is at most 144 c for its
/// pixels within the colour tolerance (c = C within 0 and 765) plus
/// 765 - c for each disturbed one. So with B = 144 c and at most
/// E = D (765 - c) over all four quarters, the differences x_q of the
/// quarters' brightness meet
///     sum over q of max(|x_q| - B, 0) <= E  and  sum over q of |x_q| <= T.
/// The cells of an outer record's inner records are those whose nearest
/// point meets both; in each, the records after the outer one (or in the
/// range it compares with) form one run of positions.
class tGrid {
 public:
  static constexpr int kDims = 4;
  std::vector<int32_t> order;     ///< position -> record (records that do not exist last)
  std::vector<int32_t> position;  ///< record -> position, -1 for a record that does not exist

  /// The grid for the records of `p` (in the search's order), or null when
  /// `use` is Auto and it promises too little.
  /// Null too when `alive` asks to stop.
  static std::unique_ptr<tGrid> Make(const tPrepared& p, const tSearchParams& params, tIndexUse use,
                                     tHeartbeat& alive) {
    const int64_t n = p.n;
    if (use == tIndexUse::Never || params.trash_threshold < 0) return nullptr;
    if (use == tIndexUse::Auto && n < kAutoMinRecords) return nullptr;
    auto grid = std::make_unique<tGrid>();
    tGrid& g = *grid;
    const int64_t c = std::clamp<int64_t>(params.color_tolerance, 0, 765);
    g.trash_ = params.trash_threshold;
    g.base_ = 144 * c;
    g.excess_ = std::clamp<int64_t>(params.disturbance_tolerance, 0, kPixels) * (765 - c);
    g.reach_ = std::min<int64_t>(g.trash_, g.base_ + std::min<int64_t>(g.excess_, 144 * (765 - c)));
    std::vector<int32_t> existing;
    for (int64_t i = 0; i < n; ++i)
      if (p.exists[size_t(i)]) existing.push_back(int32_t(i));
    for (auto& v : g.values_) v.assign(size_t(n), 0);
    for (int32_t i : existing) {
      if (i % kAliveEvery == 0 && !alive()) return nullptr;
      const uint16_t* f = p.Fine(i);
      for (int q = 0; q < kDims; ++q) {
        int32_t sum = 0;
        for (int ch = 0; ch < 3; ++ch)
          for (int b : {0, 1, 4, 5}) sum += f[ch * kBlocks + (q / 2) * 8 + (q % 2) * 2 + b];
        g.values_[q][size_t(i)] = sum;
      }
    }
    if (use == tIndexUse::Auto) {
      // A sample of the records tells how many pairs the grid leaves.
      const size_t sample = std::min<size_t>(existing.size(), 768);
      int64_t left = 0, pairs = 0;
      for (size_t a = 0; a < sample; ++a) {
        if (!alive()) return nullptr;
        for (size_t b = a + 1; b < sample; ++b) {
          const int32_t i = existing[a * existing.size() / sample], j = existing[b * existing.size() / sample];
          int64_t x[kDims];
          for (int q = 0; q < kDims; ++q) x[q] = std::abs(int64_t(g.values_[q][size_t(i)]) - g.values_[q][size_t(j)]);
          left += g.Possible(x);
          ++pairs;
        }
      }
      if (left * 3 > pairs) return nullptr;
    }
    // Cells as wide as the reach, or a fraction of it: smaller cells leave
    // fewer pairs but cost more visits and shorter runs; a sample of outer
    // records tells which costs least.
    int best_split = 1;
    double best_cost = 0;
    for (int split = 1; split <= kMaxSplit; ++split) {
      if (!g.Layout(existing, split, alive)) return nullptr;
      double cost = 0;
      const size_t sample = std::min<size_t>(existing.size(), 1000);
      auto add = [&](int64_t cell) {
        const int64_t begin = g.start_[size_t(cell)], end = g.start_[size_t(cell) + 1];
        cost += end > begin ? double(end - begin) / 2 + kRunCost : kVisitCost;
      };
      // With turned thumbs every orientation visits its own cells.
      for (size_t s = 0; s < sample; ++s) {
        if (!alive()) return nullptr;
        for (int o = 0; o < (params.orientations ? kOrientations : 1); ++o)
          g.VisitCellsTurned(existing[s * existing.size() / sample], BlockMaps().quarter[o], add);
      }
      if (split == 1 || cost < best_cost) best_cost = cost, best_split = split;
    }
    if (!g.Layout(existing, best_split, alive)) return nullptr;
    // Cell by cell, each in the search's order (a counting sort).
    g.order.assign(size_t(n), 0);
    g.position.assign(size_t(n), -1);
    std::vector<int64_t> next(g.start_.begin(), g.start_.end() - 1);
    for (int32_t i : existing) {
      if (i % kAliveEvery == 0 && !alive()) return nullptr;
      const int64_t at = next[size_t(g.Cell(i))]++;
      g.order[size_t(at)] = i;
      g.position[size_t(i)] = int32_t(at);
    }
    int64_t at = int64_t(existing.size());
    for (int64_t i = 0; i < n; ++i)
      if (!p.exists[size_t(i)]) g.order[size_t(at++)] = int32_t(i);
    return grid;
  }

  /// Cells of a `split`th of the reach (at most kMaxCells a quarter), and
  /// the number of records in each.
  /// False when `alive` asks to stop.
  bool Layout(const std::vector<int32_t>& existing, int split, tHeartbeat& alive) {
    for (int q = 0; q < kDims; ++q) {
      if (!alive()) return false;
      int32_t low = INT32_MAX, high = INT32_MIN;
      for (int32_t i : existing) {
        low = std::min(low, values_[q][size_t(i)]);
        high = std::max(high, values_[q][size_t(i)]);
      }
      if (existing.empty()) low = high = 0;
      low_[q] = low;
      width_[q] = std::max<int64_t>({reach_ / split, (int64_t(high) - low) / kMaxCells + 1, 1});
      cells_[q] = (int64_t(high) - low) / width_[q] + 1;
      reciprocal_[q] = 1.0 / double(width_[q]);
    }
    int64_t cells = 1;
    for (int q = 0; q < kDims; ++q) cells *= cells_[q];
    start_.assign(size_t(cells) + 1, 0);
    for (int32_t i : existing) {
      if (i % kAliveEvery == 0 && !alive()) return false;
      ++start_[size_t(Cell(i)) + 1];
    }
    for (int64_t cell = 0; cell < cells; ++cell) start_[size_t(cell) + 1] += start_[size_t(cell)];
    return true;
  }

  /// Calls `f(begin, end)` for the positions of each cell around record k
  /// (which exists) that may hold its matches (also for empty ones).
  template <typename F>
  void ForCells(int64_t k, F&& f) const {
    auto range = [&](int64_t cell) { f(start_[size_t(cell)], start_[size_t(cell) + 1]); };
    const int64_t v[kDims] = {values_[0][size_t(k)], values_[1][size_t(k)], values_[2][size_t(k)],
                              values_[3][size_t(k)]};
    Visit(v, 0, 0, 0, 0, range);
  }

  /// Per cell the positions [from, to) of its records in [lo, hi).
  struct tCellRuns {
    std::vector<int32_t> from, to;
  };
  void CellRuns(int64_t lo, int64_t hi, tCellRuns& out) const {
    const size_t cells = start_.size() - 1;
    out.from.resize(cells);
    out.to.resize(cells);
    for (size_t cell = 0; cell < cells; ++cell) {
      const int32_t* first = order.data() + start_[cell];
      const int32_t* last = order.data() + start_[cell + 1];
      const int32_t* from = first < last ? std::lower_bound(first, last, lo) : first;
      const int32_t* to = from < last ? std::lower_bound(from, last, hi) : from;
      out.from[cell] = int32_t(from - order.data());
      out.to[cell] = int32_t(to - order.data());
    }
  }
  /// Calls `f(cell)` for each cell around record k (which exists) that may
  /// hold its matches.
  template <typename F>
  void VisitCells(int64_t k, F&& f) const {
    const int64_t v[kDims] = {values_[0][size_t(k)], values_[1][size_t(k)], values_[2][size_t(k)],
                              values_[3][size_t(k)]};
    Visit(v, 0, 0, 0, 0, f);
  }
  /// The same for record k turned so that its quarter q shows its quarter
  /// `from[q]`.
  template <typename F>
  void VisitCellsTurned(int64_t k, const int* from, F&& f) const {
    int64_t v[kDims];
    for (int q = 0; q < kDims; ++q) v[q] = values_[from[q]][size_t(k)];
    Visit(v, 0, 0, 0, 0, f);
  }
  size_t CellCount() const { return start_.size() - 1; }
  int32_t Value(int q, int64_t record) const { return values_[q][size_t(record)]; }

  /// The cells around up to kBatchOuters records at once: `values[q][b]` is
  /// quarter q of record b, for the records whose bits `records` sets.
  /// Calls `f(cell, mask)` in ascending
  /// order of the cells for each cell that `nonempty(cell)` accepts and
  /// that may hold matches of some of the records: bit b of `mask` is set
  /// when VisitCells would visit the cell for record b. False (and no call)
  /// when the records lie too far apart for one walk; then each is visited
  /// alone.
  template <typename N, typename F>
  bool VisitBatch(const int32_t (*values)[kBatchOuters], uint32_t records, tWalkFn walk, N&& nonempty, F&& f) const {
    constexpr int kSpan = 8;                    // at most cells per quarter in one walk
    constexpr int kLeaves = 512;                // and in all
    constexpr int32_t kFar = int32_t(1) << 28;  // a cell out of reach (four of them still fit 32 bits)
    int64_t first[kDims], last[kDims];
    for (int q = 0; q < kDims; ++q) {
      first[q] = INT64_MAX, last[q] = INT64_MIN;
      for (uint32_t r = records; r; r &= r - 1) {
        const int64_t v = values[q][__builtin_ctz(r)];
        first[q] = std::min(first[q], v - reach_ < low_[q] ? 0 : Coordinate(q, v - reach_));
        last[q] = std::max(last[q], Coordinate(q, v + reach_));
      }
      if (last[q] - first[q] >= kSpan) return false;
    }
    if ((last[0] - first[0] + 1) * (last[1] - first[1] + 1) * (last[2] - first[2] + 1) * (last[3] - first[3] + 1) >
        kLeaves)
      return false;
    // Per quarter and cell the least difference of each record's quarter
    // to the cell, kFar beyond the reach.
    alignas(64) int32_t x[kDims][kSpan][kBatchOuters];
    for (int q = 0; q < kDims; ++q)
      for (int64_t a = first[q]; a <= last[q]; ++a) {
        const int64_t from = a == 0 ? INT64_MIN / 4 : low_[q] + a * width_[q];
        const int64_t to = a == cells_[q] - 1 ? INT64_MAX / 4 : low_[q] + (a + 1) * width_[q] - 1;
        for (int b = 0; b < kBatchOuters; ++b) {
          const int64_t v = values[q][b];
          const int64_t d = v < from ? from - v : v > to ? v - to : 0;
          x[q][a - first[q]][b] = (records >> b & 1) && d <= reach_ ? int32_t(d) : kFar;
        }
      }
    const int32_t base = int32_t(std::min<int64_t>(base_, kFar)), excess = int32_t(std::min<int64_t>(excess_, kFar));
    const int32_t trash = int32_t(std::min<int64_t>(trash_, kFar - 1));
    // The excess and the sum of the differences of the quarters so far.
    alignas(64) tWalkLevel level[kDims + 1] = {};
    auto step = [&](int q, int64_t a) { return walk(x[q][a - first[q]], level[q], level[q + 1], base, excess, trash); };
    for (int64_t a0 = first[0]; a0 <= last[0]; ++a0) {
      if (!step(0, a0)) continue;
      for (int64_t a1 = first[1]; a1 <= last[1]; ++a1) {
        if (!step(1, a1)) continue;
        for (int64_t a2 = first[2]; a2 <= last[2]; ++a2) {
          if (!step(2, a2)) continue;
          const int64_t row = ((a0 * cells_[1] + a1) * cells_[2] + a2) * cells_[3];
          for (int64_t a3 = first[3]; a3 <= last[3]; ++a3) {
            if (!nonempty(row + a3)) continue;
            if (const uint32_t mask = step(3, a3)) f(row + a3, mask);
          }
        }
      }
    }
    return true;
  }

  /// Appends the runs of `cells` (CellRuns) around record k.
  void Runs(int64_t k, const tCellRuns& cells, std::vector<std::pair<int64_t, int64_t>>& out) const {
    auto add = [&](int64_t cell) {
      const int64_t from = cells.from[size_t(cell)], to = cells.to[size_t(cell)];
      if (from < to) out.emplace_back(from, to);
    };
    const int64_t v[kDims] = {values_[0][size_t(k)], values_[1][size_t(k)], values_[2][size_t(k)],
                              values_[3][size_t(k)]};
    Visit(v, 0, 0, 0, 0, add);
  }

  /// Appends the runs of positions [from, to) that hold the records in
  /// [lo, hi) of the cells around record k.
  void Runs(int64_t k, int64_t lo, int64_t hi, std::vector<std::pair<int64_t, int64_t>>& out) const {
    ForCells(k, [&](int64_t begin, int64_t end) {
      const int32_t* first = order.data() + begin;
      const int32_t* last = order.data() + end;
      const int32_t* from = std::lower_bound(first, last, lo);
      const int32_t* to = std::lower_bound(from, last, hi);
      if (from < to) out.emplace_back(from - order.data(), to - order.data());
    });
  }

 private:
  static constexpr int64_t kAutoMinRecords = 50000;
  static constexpr int64_t kMaxCells = 48;  ///< per quarter
  static constexpr int kMaxSplit = 3;
  /// What visiting an empty cell and scanning a run cost beyond its pairs,
  /// in pairs the kernels decide.
  static constexpr double kVisitCost = 4, kRunCost = 24;

  /// Whether quarters differing by x (absolute values, or their least over
  /// a cell) allow a match.
  bool Possible(const int64_t* x) const {
    int64_t over = 0, sum = 0;
    for (int q = 0; q < kDims; ++q) {
      over += std::max<int64_t>(x[q] - base_, 0);
      sum += x[q];
    }
    return over <= excess_ && sum <= trash_;
  }
  int64_t Coordinate(int q, int64_t v) const {
    const int64_t d = v - low_[q];
    if (d <= 0) return 0;
    // d / width without a division (visiting the cells divides twice per
    // quarter and cell): the product with the reciprocal is off by at
    // most one.
    int64_t c = int64_t(double(d) * reciprocal_[q]);
    if (c * width_[q] > d)
      --c;
    else if ((c + 1) * width_[q] <= d)
      ++c;
    return std::min(c, cells_[q] - 1);
  }
  int64_t Cell(int64_t i) const {
    int64_t cell = 0;
    for (int q = 0; q < kDims; ++q) cell = cell * cells_[q] + Coordinate(q, values_[q][size_t(i)]);
    return cell;
  }
  /// Cells in quarters q and on; `over` and `sum` are the excess and the
  /// sum of the least differences of the quarters before q. The cells of
  /// the last quarter that remain are those within one distance of its
  /// value, so they are one interval.
  template <typename F>
  void Visit(const int64_t* values, int q, int64_t cell, int64_t over, int64_t sum, F& f) const {
    const int64_t v = values[q];
    if (q == kDims - 1) {
      // A cell at least x away is possible while over + max(x - B, 0) <= E
      // and sum + x <= T.
      const int64_t limit = std::min({reach_, base_ + excess_ - over, trash_ - sum});
      if (limit < 0) return;
      const int64_t first = v - limit < low_[q] ? 0 : Coordinate(q, v - limit);
      const int64_t last = Coordinate(q, v + limit);
      for (int64_t a = first; a <= last; ++a) f(cell * cells_[q] + a);
      return;
    }
    const int64_t first = v - reach_ < low_[q] ? 0 : Coordinate(q, v - reach_);
    const int64_t last = Coordinate(q, v + reach_);
    for (int64_t a = first; a <= last; ++a) {
      // The nearest value of the cell (the outer coordinate cells reach
      // beyond their edges: they hold everything below or above).
      const int64_t from = a == 0 ? INT64_MIN / 4 : low_[q] + a * width_[q];
      const int64_t to = a == cells_[q] - 1 ? INT64_MAX / 4 : low_[q] + (a + 1) * width_[q] - 1;
      const int64_t x = v < from ? from - v : v > to ? v - to : 0;
      const int64_t more = over + std::max<int64_t>(x - base_, 0);
      if (more > excess_ || sum + x > trash_) continue;
      Visit(values, q + 1, cell * cells_[q] + a, more, sum + x, f);
    }
  }

  std::vector<int32_t> values_[kDims];
  int64_t trash_ = 0, base_ = 0, excess_ = 0, reach_ = 0;
  int64_t low_[kDims] = {}, width_[kDims] = {1, 1, 1, 1}, cells_[kDims] = {1, 1, 1, 1};
  double reciprocal_[kDims] = {1, 1, 1, 1};
  std::vector<int64_t> start_;  ///< per cell its first position, then the end
};

/// Puts the records of `p` into the grid's order: position i holds record
/// order[i] (a permutation, applied in place cycle by cycle; the patterns
/// stay where they are, only their rows' addresses move).
void Reorder(tPrepared& p, const tLimits& limits, const std::vector<int32_t>& order, tHeartbeat& alive) {
  const int64_t n = p.n;
  std::vector<bool> placed(size_t(n), false);
  uint16_t fine[kFine];
  for (int64_t i = 0; i < n; ++i) {
    if (i % kAliveEvery == 0 && !alive()) return;
    if (placed[size_t(i)] || order[size_t(i)] == i) continue;
    const uint8_t* rows = p.rows[size_t(i)];
    std::memcpy(fine, p.Fine(i), sizeof fine);
    const uint8_t exists = p.exists[size_t(i)];
    int64_t j = i;
    for (;;) {
      placed[size_t(j)] = true;
      const int64_t from = order[size_t(j)];
      if (from == i) {
        p.rows[size_t(j)] = rows;
        std::memcpy(p.fine.get() + j * kFine, fine, sizeof fine);
        p.exists[size_t(j)] = exists;
        break;
      }
      p.rows[size_t(j)] = p.rows[size_t(from)];
      std::memcpy(p.fine.get() + j * kFine, p.Fine(from), sizeof fine);
      p.exists[size_t(j)] = p.exists[size_t(from)];
      j = from;
    }
  }
  for (int64_t i = 0; i < n; ++i) {
    const uint16_t* f = p.Fine(i);
    uint8_t* coarse = p.coarse.get() + (i >> 6) * (64 * kCoarse) + (i & 63);
    for (int b = 0; b < kBlocks; ++b)
      coarse[b * 64] = uint8_t((uint32_t(f[b]) + f[kBlocks + b] + f[2 * kBlocks + b]) / uint32_t(limits.quant));
  }
}

static_assert(kTurnedOrientations == kOrientations);

/// How each orientation's rows are made from the unturned ones with few
/// gathers: a turn or mirroring reverses the rows, the columns or both, of
/// the pattern or of the pattern with rows and columns exchanged. The first
/// orientation that exchanges them is gathered pixel by pixel; the others
/// copy rows, forwards or pixel by pixel backwards.
struct tRowTurns {
  int transposed = -1;  ///< the orientation that is gathered
  struct tTurn {
    bool from_transposed = false, rows_reversed = false, columns_reversed = false;
  } turn[kOrientations];
  tRowTurns() {
    constexpr int n = kPatternRows;
    // Pixel (0, 1) shows a pixel of the first or last row unless rows and
    // columns are exchanged.
    for (int o = 0; o < kOrientations && transposed < 0; ++o)
      if (const int row = OrientationSourceMap(tOrientation(o))[1] / n; row != 0 && row != n - 1) transposed = o;
    if (transposed < 0) throw std::logic_error("no orientation exchanges rows and columns");
    for (int o = 0; o < kOrientations; ++o) {
      const auto& map = OrientationSourceMap(tOrientation(o));
      bool found = false;
      for (int variant = 0; variant < 8 && !found; ++variant) {
        const tTurn t{(variant & 4) != 0, (variant & 2) != 0, (variant & 1) != 0};
        bool same = true;
        for (int y = 0; y < n && same; ++y)
          for (int x = 0; x < n && same; ++x) {
            const int from = (t.rows_reversed ? n - 1 - y : y) * n + (t.columns_reversed ? n - 1 - x : x);
            same = map[size_t(y * n + x)] ==
                   (t.from_transposed ? OrientationSourceMap(tOrientation(transposed))[size_t(from)] : from);
          }
        if (same) turn[o] = t, found = true;
      }
      if (!found) throw std::logic_error("an orientation that is no reversal of rows or columns");
    }
  }
};
const tRowTurns& RowTurns() {
  static const tRowTurns turns;
  return turns;
}

/// An outer record in all eight orientations.
struct tTurnedOuter {
  uint8_t rows[kOrientations][kPatternBytes];  ///< rows in order
  uint16_t fine[kOrientations][kFine];
  tOuter outer[kOrientations];

  /// Record k of `p` turned: its fine sums and coarse features, and its
  /// rows; with `lazy` the rows of each turned orientation are made only
  /// when a pair first needs them (most orientations meet no pair that
  /// passes the bounds).
  void Set(const tPrepared& p, int64_t k, bool lazy) {
    const tBlockMaps& blocks = BlockMaps();
    own_rows_ = p.Rows(k);
    own_stride_ = p.row_stride;
    transposed_made_ = false;
    const uint16_t* own_fine = p.Fine(k);
    const uint8_t* own_coarse = p.Coarse(k);
    for (int o = 0; o < kOrientations; ++o) {
      for (int b = 0; b < kBlocks; ++b) {
        const int from = blocks.source[o][b];
        for (int c = 0; c < 3; ++c) fine[o][c * kBlocks + b] = own_fine[c * kBlocks + from];
        outer[o].coarse[b] = own_coarse[from * 64];
      }
      outer[o].fine = fine[o];
      lazy_[o] = {this, o};
      outer[o].rows = nullptr;
      outer[o].make_rows = &MakeRowsOf;
      outer[o].rows_context = &lazy_[o];
      if (!lazy) MakeRows(o);
    }
  }

 private:
  struct tLazy {
    tTurnedOuter* self;
    int orientation;
  };
  const uint8_t* own_rows_ = nullptr;
  std::ptrdiff_t own_stride_ = 0;
  bool transposed_made_ = false;
  tLazy lazy_[kOrientations];

  static const uint8_t* MakeRowsOf(void* context, std::ptrdiff_t& stride) {
    const tLazy& lazy = *static_cast<tLazy*>(context);
    const tOuter& made = lazy.self->MakeRows(lazy.orientation);
    stride = made.row_stride;
    return made.rows;
  }

  /// The orientation that exchanges rows and columns, gathered pixel by
  /// pixel; the others are made from it or from the record's rows.
  const uint8_t* Transposed() {
    constexpr int n = kPatternRows;
    const tRowTurns& turns = RowTurns();
    uint8_t* transposed = rows[turns.transposed];
    if (transposed_made_) return transposed;
    const auto& map = OrientationSourceMap(tOrientation(turns.transposed));
    for (int i = 0; i < kPixels; ++i) {
      const int from = map[size_t(i)];
      const uint8_t* pixel = own_rows_ + (from / n) * own_stride_ + (from % n) * 3;
      transposed[i * 3] = pixel[0];
      transposed[i * 3 + 1] = pixel[1];
      transposed[i * 3 + 2] = pixel[2];
    }
    transposed_made_ = true;
    return transposed;
  }

  /// Makes the rows of orientation o (the unturned one: the record's own).
  const tOuter& MakeRows(int o) {
    constexpr int n = kPatternRows;
    constexpr int w = kPatternBytesPerRow;
    const tRowTurns& turns = RowTurns();
    const tRowTurns::tTurn& t = turns.turn[o];
    if (o == turns.transposed) {
      outer[o].rows = Transposed();
      outer[o].row_stride = w;
    } else if (!t.from_transposed && !t.rows_reversed && !t.columns_reversed) {
      outer[o].rows = own_rows_;
      outer[o].row_stride = own_stride_;
    } else {
      const uint8_t* base = t.from_transposed ? Transposed() : own_rows_;
      const std::ptrdiff_t stride = t.from_transposed ? w : own_stride_;
      for (int y = 0; y < n; ++y) {
        const uint8_t* row = base + (t.rows_reversed ? n - 1 - y : y) * stride;
        uint8_t* out = rows[o] + y * w;
        if (t.columns_reversed) {
          for (int x = 0; x < n; ++x) std::memcpy(out + x * 3, row + (n - 1 - x) * 3, 3);
        } else {
          std::memcpy(out, row, w);
        }
      }
      outer[o].rows = rows[o];
      outer[o].row_stride = w;
    }
    return outer[o];
  }
};

/// A run of outer records whose matches one worker finds.
struct tChunk {
  int64_t first = 0, last = 0;    ///< outer records [first, last)
  std::vector<uint32_t> offsets;  ///< per outer record: start in `matches`, plus the end
  std::vector<tMatch> matches;
  bool ready = false;
};

/// Finds the matches of the outer records, chunk by chunk, in worker threads
/// (or in the caller's thread when there are none), at most a window of
/// chunks ahead of the consumer.
class tMatchFinder {
 public:
  /// `orientations`: every outer record is compared in its eight
  /// orientations.
  /// `grid`: the records of `p` are in the grid's order, and the inner
  /// records are looked up in it.
  tMatchFinder(const tPrepared& p, const tLimits& l, tScanFn scan, tRunsScanFn runs_scan, tBatchScanFn batch_scan,
               tTurnedScanFn turned_scan, std::vector<int64_t> lo, std::vector<int64_t> hi, int threads,
               bool orientations, const tGrid* grid)
      : p_(p),
        l_(l),
        scan_(scan),
        runs_scan_(runs_scan),
        batch_scan_(batch_scan),
        turned_scan_(turned_scan),
        lo_(std::move(lo)),
        hi_(std::move(hi)),
        orientations_(orientations),
        grid_(grid) {
    // Chunks of about the same number of pairs. With the grid, chunks are
    // long runs of outer records (a 64th of the pairs or more): their
    // neighbourhoods overlap, so that visiting the outer records of a chunk
    // in the grid's order keeps the inner records they meet in the cache.
    const int64_t outer = int64_t(lo_.size());
    int64_t chunk_work = kChunkWork, chunk_outer = kChunkOuter;
    if (grid_) {
      int64_t total = 0;
      for (int64_t k = 0; k < outer; ++k) total += std::max<int64_t>(hi_[size_t(k)] - lo_[size_t(k)], 0) + 64;
      chunk_work = std::max<int64_t>(total / kIndexedChunks, kChunkWork);
      chunk_outer = kIndexedChunkOuter;
    }
    int64_t start = 0, work = 0;
    for (int64_t k = 0; k < outer; ++k) {
      work += std::max<int64_t>(hi_[size_t(k)] - lo_[size_t(k)], 0) + 64;
      if (work >= chunk_work || k - start + 1 >= chunk_outer || k + 1 == outer) {
        chunks_.emplace_back();
        chunks_.back().first = start;
        chunks_.back().last = k + 1;
        start = k + 1;
        work = 0;
      }
    }
    for (int t = 0; t < threads && !chunks_.empty(); ++t) workers_.emplace_back([this] { Work(); });
  }

  ~tMatchFinder() {
    stopping_ = true;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    more_.notify_all();
    for (auto& w : workers_) w.join();
    std::lock_guard<std::mutex> lock(g_counters_mutex);
    g_counters = counters_;
    g_counters.indexed = grid_ != nullptr;
  }

  /// The matches of outer record k, in ascending order of the inner record;
  /// while they are being found `alive` is asked now and then, and when it
  /// asks to stop, `stopped` becomes true (and there are none).
  std::pair<const tMatch*, const tMatch*> Matches(int64_t k, tHeartbeat& alive, bool& stopped) {
    stopped = false;
    while (current_ < chunks_.size() && chunks_[current_].last <= k) {
      tChunk& done = chunks_[current_];
      std::vector<tMatch>().swap(done.matches);
      std::vector<uint32_t>().swap(done.offsets);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        ++current_;
      }
      more_.notify_all();
    }
    // Each chunk is a pause between reports that may be long: answer once.
    if (current_ != answered_) {
      answered_ = current_;
      if (!alive()) {
        stopped = true;
        return {nullptr, nullptr};
      }
    }
    tChunk& c = chunks_[current_];
    if (workers_.empty()) {
      if (!c.ready) Fill(c);
    } else {
      std::unique_lock<std::mutex> lock(mutex_);
      while (!ready_.wait_for(lock, std::chrono::milliseconds(10), [&] { return c.ready || error_; })) {
        lock.unlock();
        const bool go_on = alive();
        lock.lock();
        if (!go_on) {
          stopped = true;
          return {nullptr, nullptr};
        }
      }
      if (error_) std::rethrow_exception(error_);
    }
    const size_t i = size_t(k - c.first);
    return {c.matches.data() + c.offsets[i], c.matches.data() + c.offsets[i + 1]};
  }

 private:
  static constexpr int64_t kChunkWork = int64_t(1) << 22;
  static constexpr int64_t kTile = 2048;
  static constexpr int64_t kChunkOuter = 4096;
  static constexpr int64_t kIndexedChunkOuter = 1 << 15;
  static constexpr int64_t kIndexedChunks = 64;
  static constexpr int64_t kRunGap = 32;
  static constexpr size_t kWindow = 64;

  /// The inner records are taken in tiles that stay in the cache while
  /// every outer record of the chunk meets them.
  void Fill(tChunk& c) {
    const int64_t count = c.last - c.first;
    std::vector<std::vector<tMatch>> found(static_cast<size_t>(count));
    tCounters counters;
    if (orientations_ && grid_)
      FillTurnedIndexed(c, found, counters);
    else if (orientations_)
      FillTurned(c, found, counters);
    else if (grid_)
      FillIndexed(c, found, counters);
    else
      FillTiles(c, found, counters);
    std::vector<tMatch> matches;
    std::vector<uint32_t> offsets;
    offsets.reserve(size_t(count) + 1);
    for (auto& f : found) {
      offsets.push_back(uint32_t(matches.size()));
      matches.insert(matches.end(), f.begin(), f.end());
    }
    offsets.push_back(uint32_t(matches.size()));
    c.matches = std::move(matches);
    c.offsets = std::move(offsets);
    c.ready = true;
    std::lock_guard<std::mutex> lock(counters_mutex_);
    counters_.Add(counters);
  }

  void FillTiles(const tChunk& c, std::vector<std::vector<tMatch>>& found, tCounters& counters) {
    int64_t from = INT64_MAX, to = 0;
    for (int64_t k = c.first; k < c.last; ++k) {
      from = std::min(from, lo_[size_t(k)]);
      to = std::max(to, hi_[size_t(k)]);
    }
    for (int64_t tile = from; tile < to; tile += kTile) {
      for (int64_t k = c.first; k < c.last; ++k) {
        if (!p_.exists[size_t(k)]) continue;
        const int64_t lo = std::max(lo_[size_t(k)], tile), hi = std::min(hi_[size_t(k)], tile + kTile);
        if (lo < hi) scan_(p_, l_, OuterOf(p_, k), lo, hi, found[size_t(k - c.first)], counters);
      }
    }
  }

  /// The runs of inner records that the grid leaves, outer record by outer
  /// record (the coarse features of a million records stay in the cache).
  void FillIndexed(const tChunk& c, std::vector<std::vector<tMatch>>& found, tCounters& counters) {
    std::vector<tRun> runs;
    // With one end of the inner records for the whole chunk, each cell's
    // run is looked up once for all outer records: from the chunk's lowest
    // start on, the few records before an outer record's own start are
    // dropped from its matches.
    int64_t lo_min, hi_min, hi_max;
    const std::vector<int64_t> outers = IndexedOuters(c, lo_min, hi_min, hi_max);
    const bool shared = !outers.empty() && hi_min == hi_max;
    tGrid::tCellRuns cells;
    if (shared) grid_->CellRuns(lo_min, hi_max, cells);
    if (shared && batch_scan_) {
      FillBatches(c, outers, cells, found, counters);
      return;
    }
    for (int64_t k : outers) {
      if (stopping_.load(std::memory_order_relaxed)) return;
      const int64_t at = grid_->position[size_t(k)];
      const tOuter outer = OuterOf(p_, at);
      runs.clear();
      if (shared)
        grid_->Runs(k, cells, runs);
      else
        grid_->Runs(k, lo_[size_t(k)], hi_[size_t(k)], runs);
      std::vector<tMatch>& f = found[size_t(k - c.first)];
      if (runs_scan_)
        runs_scan_(p_, l_, outer, runs.data(), runs.size(), f, counters);
      else
        for (auto [lo, hi] : runs) scan_(p_, l_, outer, lo, hi, f, counters);
      ToRecords(k, f);
      std::sort(f.begin(), f.end(), [](const tMatch& a, const tMatch& b) { return a.index < b.index; });
    }
  }

  /// The outer records of chunk c on the grid with inner records to meet,
  /// in the grid's order (neighbours follow each other), and the ends of
  /// their inner ranges.
  std::vector<int64_t> IndexedOuters(const tChunk& c, int64_t& lo_min, int64_t& hi_min, int64_t& hi_max) const {
    std::vector<int64_t> outers;
    lo_min = hi_min = INT64_MAX;
    hi_max = 0;
    for (int64_t k = c.first; k < c.last; ++k)
      if (grid_->position[size_t(k)] >= 0 && lo_[size_t(k)] < hi_[size_t(k)]) {
        outers.push_back(k);
        lo_min = std::min(lo_min, lo_[size_t(k)]);
        hi_min = std::min(hi_min, hi_[size_t(k)]);
        hi_max = std::max(hi_max, hi_[size_t(k)]);
      }
    std::sort(outers.begin(), outers.end(),
              [&](int64_t a, int64_t b) { return grid_->position[size_t(a)] < grid_->position[size_t(b)]; });
    return outers;
  }

  /// Turns the grid positions of outer record k's matches back into
  /// records and drops those outside its inner range (runs shared by a
  /// chunk reach beyond it).
  void ToRecords(int64_t k, std::vector<tMatch>& f) const {
    const int64_t lo = lo_[size_t(k)], hi = hi_[size_t(k)];
    for (tMatch& m : f) m.index = grid_->order[size_t(m.index)];
    f.erase(std::remove_if(f.begin(), f.end(), [&](const tMatch& m) { return m.index < lo || m.index >= hi; }),
            f.end());
  }

  /// The runs of the `touched` cells with their masks (`cell_mask`, which is
  /// cleared); the runs of neighbouring cells close behind each other are
  /// scanned as one (the kernels work 64 records at a time): the records
  /// between them lie outside the chunk's inner range and go with ToRecords.
  static void UnionRuns(const std::vector<int64_t>& touched, const tGrid::tCellRuns& cells,
                        std::vector<uint32_t>& cell_mask, std::vector<tRun>& runs, std::vector<uint32_t>& masks) {
    runs.clear();
    masks.clear();
    int64_t last_cell = -2;
    for (int64_t cell : touched) {
      const int64_t from = cells.from[size_t(cell)], to = cells.to[size_t(cell)];
      const uint32_t mask = cell_mask[size_t(cell)];
      cell_mask[size_t(cell)] = 0;
      const bool next = cell == last_cell + 1;
      last_cell = cell;
      if (next && masks.back() == mask && from - runs.back().second <= kRunGap) {
        runs.back().second = to;
        continue;
      }
      runs.emplace_back(from, to);
      masks.push_back(mask);
    }
  }

  /// Batches of outer records that follow each other in the grid's order
  /// (their neighbourhoods overlap) scan the union of their runs together.
  void FillBatches(const tChunk& c, const std::vector<int64_t>& outers, const tGrid::tCellRuns& cells,
                   std::vector<std::vector<tMatch>>& found, tCounters& counters) {
    std::vector<uint32_t> cell_mask(grid_->CellCount(), 0);
    std::vector<int64_t> touched;
    std::vector<tRun> runs;
    std::vector<uint32_t> masks;
    tOuter batch[kBatchOuters];
    std::vector<tMatch> batch_found[kBatchOuters];
    for (size_t first = 0; first < outers.size(); first += kBatchOuters) {
      if (stopping_.load(std::memory_order_relaxed)) return;
      const int count = int(std::min<size_t>(kBatchOuters, outers.size() - first));
      touched.clear();
      for (int b = 0; b < count; ++b) {
        const int64_t k = outers[first + size_t(b)];
        batch[b] = OuterOf(p_, grid_->position[size_t(k)]);
        batch_found[b].clear();
        grid_->VisitCells(k, [&](int64_t cell) {
          if (cells.from[size_t(cell)] >= cells.to[size_t(cell)]) return;
          if (!cell_mask[size_t(cell)]) touched.push_back(cell);
          cell_mask[size_t(cell)] |= uint32_t(1) << b;
        });
      }
      UnionRuns(touched, cells, cell_mask, runs, masks);
      batch_scan_(p_, l_, batch, count, runs.data(), masks.data(), runs.size(), batch_found, counters);
      for (int b = 0; b < count; ++b) {
        const int64_t k = outers[first + size_t(b)];
        std::vector<tMatch>& f = found[size_t(k - c.first)];
        f = batch_found[b];
        ToRecords(k, f);
        std::sort(f.begin(), f.end(), [](const tMatch& a, const tMatch& b) { return a.index < b.index; });
      }
    }
  }

  /// Every outer record in its eight orientations, each orientation against
  /// the cells around it with the plain bounds: a turn or mirroring only
  /// exchanges the quarters of a pattern, so the cells of orientation o are
  /// found from the outer record's quarters exchanged. Outer records that
  /// follow each other in the grid's order are taken in batches orientation
  /// by orientation (their turned neighbourhoods overlap as the plain ones
  /// do).
  void FillTurnedIndexed(const tChunk& c, std::vector<std::vector<tMatch>>& found, tCounters& counters) {
    const auto& from = BlockMaps().quarter;
    int64_t lo_min, hi_min, hi_max;
    const std::vector<int64_t> outers = IndexedOuters(c, lo_min, hi_min, hi_max);
    if (outers.empty()) return;
    // Runs for the chunk's whole inner range; matches outside an outer
    // record's own range are dropped.
    tGrid::tCellRuns cells;
    grid_->CellRuns(lo_min, hi_max, cells);
    std::vector<uint32_t> cell_mask(grid_->CellCount(), 0);
    std::vector<int64_t> touched;
    std::vector<tRun> runs;
    std::vector<uint32_t> masks;
    std::vector<std::unique_ptr<tTurnedOuter>> turned(kBatchOuters);
    for (auto& t : turned) t = std::make_unique<tTurnedOuter>();
    tOuter batch[kBatchOuters];
    std::vector<tMatch> batch_found[kBatchOuters];
    std::vector<tMatch> all[kBatchOuters];
    for (size_t first = 0; first < outers.size(); first += kBatchOuters) {
      if (stopping_.load(std::memory_order_relaxed)) return;
      const int count = int(std::min<size_t>(kBatchOuters, outers.size() - first));
      for (int b = 0; b < count; ++b) {
        // The batch kernel makes the turned rows a pair needs; the others
        // take them made.
        turned[size_t(b)]->Set(p_, grid_->position[size_t(outers[first + size_t(b)])], batch_scan_ != nullptr);
        all[b].clear();
      }
      for (int o = 0; o < kOrientations; ++o) {
        touched.clear();
        int32_t values[tGrid::kDims][kBatchOuters];
        for (int b = 0; b < count; ++b) {
          const int64_t k = outers[first + size_t(b)];
          batch[b] = turned[size_t(b)]->outer[o];
          batch_found[b].clear();
          for (int q = 0; q < tGrid::kDims; ++q) values[q][b] = grid_->Value(from[o][q], k);
        }
        for (int b = count; b < kBatchOuters; ++b)
          for (int q = 0; q < tGrid::kDims; ++q) values[q][b] = 0;
        // The batch's neighbours on the grid mostly lie close together:
        // their cells are walked once for all of them, else for each half,
        // else for each alone.
        auto nonempty = [&](int64_t cell) { return cells.from[size_t(cell)] < cells.to[size_t(cell)]; };
        auto add = [&](int64_t cell, uint32_t mask) {
          if (!cell_mask[size_t(cell)]) touched.push_back(cell);
          cell_mask[size_t(cell)] |= mask;
        };
        const uint32_t whole = (uint32_t(1) << count) - 1, low_half = (uint32_t(1) << (count / 2)) - 1;
        const tWalkFn walk = batch_scan_ ? WalkAVX512 : WalkScalar;
        if (!grid_->VisitBatch(values, whole, walk, nonempty, add)) {
          for (const uint32_t half : {low_half, whole & ~low_half})
            if (half && !grid_->VisitBatch(values, half, walk, nonempty, add))
              for (uint32_t r = half; r; r &= r - 1) {
                const int b = __builtin_ctz(r);
                grid_->VisitCellsTurned(outers[first + size_t(b)], from[o], [&](int64_t cell) {
                  if (nonempty(cell)) add(cell, uint32_t(1) << b);
                });
              }
          std::sort(touched.begin(), touched.end());
        }
        UnionRuns(touched, cells, cell_mask, runs, masks);
        ScanMasked(batch, count, runs, masks, batch_found, counters);
        for (int b = 0; b < count; ++b) {
          for (tMatch& m : batch_found[b]) m.orientation = uint8_t(o);
          all[b].insert(all[b].end(), batch_found[b].begin(), batch_found[b].end());
        }
      }
      for (int b = 0; b < count; ++b) {
        const int64_t k = outers[first + size_t(b)];
        ToRecords(k, all[b]);
        KeepBestOrientation(all[b], found[size_t(k - c.first)]);
      }
    }
  }

  /// The outer records of a batch against the runs their bits in `masks`
  /// name; without a batch kernel outer record by outer record.
  void ScanMasked(const tOuter* batch, int count, const std::vector<tRun>& runs, const std::vector<uint32_t>& masks,
                  std::vector<tMatch>* outs, tCounters& counters) const {
    if (batch_scan_) {
      batch_scan_(p_, l_, batch, count, runs.data(), masks.data(), runs.size(), outs, counters);
      return;
    }
    std::vector<tRun> own;
    for (int b = 0; b < count; ++b) {
      own.clear();
      for (size_t r = 0; r < runs.size(); ++r)
        if (masks[r] >> b & 1) own.push_back(runs[r]);
      if (runs_scan_)
        runs_scan_(p_, l_, batch[b], own.data(), own.size(), outs[b], counters);
      else
        for (auto [lo, hi] : own) scan_(p_, l_, batch[b], lo, hi, outs[b], counters);
    }
  }

  /// The outer record in its eight orientations against inner records
  /// [lo, hi); every match with its orientation.
  void ScanTurned(const tTurnedOuter& turned, const uint8_t* sorted, int64_t lo, int64_t hi, std::vector<tMatch>& all,
                  tCounters& counters) const {
    if (turned_scan_) {
      turned_scan_(p_, l_, turned.outer, sorted, lo, hi, all, counters);
      return;
    }
    for (int o = 0; o < kOrientations; ++o) {
      const size_t first = all.size();
      scan_(p_, l_, turned.outer[o], lo, hi, all, counters);
      for (size_t i = first; i < all.size(); ++i) all[i].orientation = uint8_t(o);
    }
  }

  /// Appends to `out` per inner record of `matches` the orientation of the
  /// smallest difference, the first on a tie.
  static void KeepBestOrientation(std::vector<tMatch>& matches, std::vector<tMatch>& out) {
    std::sort(matches.begin(), matches.end(), [](const tMatch& a, const tMatch& b) {
      return a.index != b.index ? a.index < b.index : a.orientation < b.orientation;
    });
    for (const tMatch& m : matches) {
      if (!out.empty() && out.back().index == m.index) {
        if (m.difference < out.back().difference) out.back() = m;
      } else {
        out.push_back(m);
      }
    }
  }

  /// Every outer record in its eight orientations; per inner record the
  /// orientation of the smallest difference (the first on a tie).
  void FillTurned(const tChunk& c, std::vector<std::vector<tMatch>>& found, tCounters& counters) {
    // Groups of outer records in all orientations meet tiles of inner
    // records that stay in the cache, as in FillTiles.
    constexpr int64_t kGroup = 32;
    std::vector<std::unique_ptr<tTurnedOuter>> turned(kGroup);
    std::vector<std::array<uint8_t, 2 * kCoarse>> sorted(kGroup);
    std::vector<std::vector<tMatch>> all(kGroup);
    for (int64_t first = c.first; first < c.last; first += kGroup) {
      const int64_t last = std::min(first + kGroup, c.last);
      int64_t from = INT64_MAX, to = 0;
      for (int64_t k = first; k < last; ++k) {
        const size_t g = size_t(k - first);
        all[g].clear();
        if (!p_.exists[size_t(k)] || lo_[size_t(k)] >= hi_[size_t(k)]) continue;
        if (!turned[g]) turned[g] = std::make_unique<tTurnedOuter>();
        turned[g]->Set(p_, k, false);
        SortWithinOrbits(turned[g]->outer[0].coarse, 1, sorted[g].data());
        SortWithinOrbits(turned[g]->outer[4].coarse, 1, sorted[g].data() + kCoarse);
        from = std::min(from, lo_[size_t(k)]);
        to = std::max(to, hi_[size_t(k)]);
      }
      for (int64_t tile = from; tile < to; tile += kTile) {
        for (int64_t k = first; k < last; ++k) {
          const size_t g = size_t(k - first);
          if (!p_.exists[size_t(k)]) continue;
          const int64_t lo = std::max(lo_[size_t(k)], tile), hi = std::min(hi_[size_t(k)], tile + kTile);
          if (lo < hi) ScanTurned(*turned[g], sorted[g].data(), lo, hi, all[g], counters);
        }
      }
      for (int64_t k = first; k < last; ++k) KeepBestOrientation(all[size_t(k - first)], found[size_t(k - c.first)]);
    }
  }

  void Work() {
    const tPriorityMember priority;
    for (;;) {
      size_t mine;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        more_.wait(lock, [&] { return stop_ || (next_ < chunks_.size() && next_ < current_ + kWindow); });
        if (stop_ || next_ >= chunks_.size()) return;
        mine = next_++;
      }
      tChunk& c = chunks_[mine];
      tChunk filled;
      filled.first = c.first;
      filled.last = c.last;
      try {
        Fill(filled);
      } catch (...) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!error_) error_ = std::current_exception();
        stop_ = true;
        ready_.notify_all();
        more_.notify_all();
        return;
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        c.matches = std::move(filled.matches);
        c.offsets = std::move(filled.offsets);
        c.ready = true;
      }
      ready_.notify_all();
    }
  }

  const tPrepared& p_;
  const tLimits& l_;
  tScanFn scan_;
  tRunsScanFn runs_scan_;
  tBatchScanFn batch_scan_;
  tTurnedScanFn turned_scan_;
  std::vector<int64_t> lo_, hi_;
  bool orientations_;
  const tGrid* grid_;
  std::vector<tChunk> chunks_;
  size_t current_ = 0;          ///< the chunk the consumer reads (guarded by mutex_ for the workers)
  size_t answered_ = SIZE_MAX;  ///< the chunk for which the heartbeat was last asked
  size_t next_ = 0;             ///< the next chunk a worker takes
  bool stop_ = false;
  std::atomic<bool> stopping_{false};  ///< the consumer is gone: long fills end early
  std::exception_ptr error_;
  std::mutex mutex_;
  std::condition_variable more_, ready_;
  std::vector<std::thread> workers_;
  tCounters counters_;
  std::mutex counters_mutex_;
};

/// Group ids as a disjoint-set forest; the root of a set carries its id.
class tGroups {
 public:
  explicit tGroups(int64_t n) : parent_(size_t(n), -1), id_(size_t(n), 0) {}
  bool Has(int64_t i) const { return parent_[size_t(i)] >= 0; }
  int64_t Find(int64_t i) {
    int64_t r = i;
    while (parent_[size_t(r)] != r) r = parent_[size_t(r)];
    while (parent_[size_t(i)] != r) {
      const int64_t next = parent_[size_t(i)];
      parent_[size_t(i)] = r;
      i = next;
    }
    return r;
  }
  int32_t Id(int64_t i) { return Has(i) ? id_[size_t(Find(i))] : 0; }
  void Start(int64_t i, int32_t id) {
    parent_[size_t(i)] = i;
    id_[size_t(i)] = id;
    size_[i] = 1;
  }
  /// i joins the set of `root`.
  void Attach(int64_t i, int64_t root) {
    parent_[size_t(i)] = root;
    ++size_[root];
  }
  /// Joins the sets of the roots a and b; the joined set gets `id`.
  int64_t Join(int64_t a, int64_t b, int32_t id) {
    if (a == b) return a;
    if (size_[a] < size_[b]) std::swap(a, b);
    parent_[size_t(b)] = a;
    size_[a] += size_[b];
    size_.erase(b);
    id_[size_t(a)] = id;
    return a;
  }

 private:
  std::vector<int64_t> parent_;
  std::vector<int32_t> id_;
  std::unordered_map<int64_t, int64_t> size_;
};

/// The inner range [lo, hi) of every outer record the search can reach:
/// the later records (the records outside the inbound directories for an
/// exclusive search), up to the first one of other dimensions when only
/// equal dimensions are compared.
struct tInnerRanges {
  std::vector<int64_t> lo, hi;
};

tInnerRanges InnerRanges(tPVI& db, const tSearchParams& params, const tSearchStart& start) {
  const int64_t n = db.GetCount();
  const int64_t outer = std::max<int64_t>(start.inbound_mode ? start.first_outside : n - 1, 0);
  tInnerRanges r{std::vector<int64_t>(size_t(outer)), std::vector<int64_t>(size_t(outer), n)};
  for (int64_t k = 0; k < outer; ++k)
    r.lo[size_t(k)] = params.exclusive && start.inbound_mode ? start.first_outside : k + 1;
  if (params.same_dimensions) {
    // Sorted by dimensions: the inner loop ends at the first record of other
    // dimensions; records after it all differ from the outer one.
    int64_t end = n;
    for (int64_t k = n - 1; k >= 0; --k) {
      if (k + 1 < n) {
        const tPVItem &a = db.Item(int32_t(k)), &b = db.Item(int32_t(k + 1));
        if (a.info.width != b.info.width || a.info.height != b.info.height) end = k + 1;
      }
      if (k < outer) r.hi[size_t(k)] = end;
    }
  }
  return r;
}

/// The matches of `r` without the pairs declared no duplicates (counted in
/// `hidden`); `kept` holds them.
std::pair<const tMatch*, const tMatch*> UndeclaredMatches(tPVI& db, const tNotDuplicates& declared, const tPVItem& r,
                                                          const tMatch* m, const tMatch* end, std::vector<tMatch>& kept,
                                                          int64_t& hidden) {
  kept.clear();
  for (; m != end; ++m) {
    const tPVItem& s = db.Item(m->index);
    if (declared.Contains({r.crc, r.file_size}, {s.crc, s.file_size}))
      ++hidden;
    else
      kept.push_back(*m);
  }
  return {kept.data(), kept.data() + kept.size()};
}

/// What the walk over the outer records found.
struct tFound {
  int64_t groups = 0, files = 0, hidden = 0;
};

/// Walks the outer records in order: each one with matches becomes a block
/// of `result` (the record, then its matches) and joins its matches' group.
/// Leaves the group ids on the records, also when it is stopped or fails.
tFound CollectBlocks(tPVI& db, const tSearchParams& params, const tSearchStart& start, tMatchFinder& finder,
                     TGroupedThumbList& result, const TPVIProgressEvent& progress, tHeartbeat& beat) {
  const int64_t n = db.GetCount();
  tFound found;
  tGroups group_sets(n);
  int32_t next_group = 1;
  uint8_t side = 0;
  int64_t done = 0;
  std::vector<tMatch> kept;
  tBlock block;
  // The group ids go onto the records also after a stop (the walk is over
  // then; the reports only keep the caller answered).
  auto write_groups = [&] {
    beat.Phase(tPhase::Grouping);
    for (int64_t i = 0; i < n; ++i) {
      if (i % kAliveEvery == 0) beat();
      db.Item(int32_t(i)).group_id = group_sets.Id(i);
    }
    db.next_group_number = next_group;
  };
  try {
    for (int64_t k = 0; k + 1 < n; ++k) {
      done += n - k - 1;
      bool abort = false;
      ReportProgress(progress, done, start.total, &abort);
      if (abort) break;
      beat.Last(done, start.total);
      tPVItem& r = db.Item(int32_t(k));
      if (start.inbound_mode && !start.inbound_ids.count(r.DirId())) break;
      if (!r.exists) continue;
      bool stopped = false;
      auto [m, end] = finder.Matches(k, beat, stopped);
      if (stopped) break;
      // Declared pairs go before the block and the groups are formed.
      if (params.not_duplicates && m != end)
        std::tie(m, end) = UndeclaredMatches(db, *params.not_duplicates, r, m, end, kept, found.hidden);
      if (m == end) continue;
      if (params.pair_sink) {  // the pairs go to the sink: no blocks, no groups
        while (m != end && params.pair_sink->Pair(k, m->index, m->difference, m->orientation)) ++m;
        if (m != end) break;
        continue;
      }
      if (!group_sets.Has(k)) group_sets.Start(k, next_group++);
      const int32_t g = group_sets.Id(k);
      side = side ? 0 : 1;
      block.emplace_back(r.GetFN(), std::make_unique<tThumb>(&r, side, -1));
      ++found.files;
      ++found.groups;
      for (; m != end; ++m) {
        const int64_t root = group_sets.Find(k);
        if (!group_sets.Has(m->index))
          group_sets.Attach(m->index, root);
        else
          group_sets.Join(root, group_sets.Find(m->index), g);
        tPVItem& s = db.Item(m->index);
        block.emplace_back(s.GetFN(), std::make_unique<tThumb>(&s, side, m->difference, m->orientation));
        ++found.files;
      }
      AppendBlock(result, block);
    }
  } catch (...) {
    write_groups();
    throw;
  }
  write_groups();
  return found;
}

}  // namespace
}  // namespace search_detail

// In three phases: where each record's inner records lie; the patterns
// prepared for the kernels (and the grid that rules out most pairs); the walk
// that turns the matches into blocks and groups.
void DuplicateSearchFast(tPVI& db, TGroupedThumbList& result, const tSearchParams& params, std::string& message,
                         const TPVIProgressEvent& progress) {
  using namespace search_detail;
  ReportProgress(progress, 0, 0);
  const int64_t n = db.GetCount();
  const tSearchStart start = StartSearch(db, params);
  tInnerRanges ranges = InnerRanges(db, params, start);
  const bool any_outer = !ranges.lo.empty();

  const tLimits limits = MakeLimits(params.color_tolerance, params.trash_threshold, params.disturbance_tolerance);
  tHeartbeat beat(progress);
  beat.Phase(tPhase::Preparing);
  tPrepared prepared;
  Prepare(db, limits, params.ignore_colour, prepared, beat);
  std::unique_ptr<tGrid> grid;
  if (any_outer && !beat.Stopped()) {
    beat.Phase(tPhase::Grid);
    grid = tGrid::Make(prepared, params, tIndexUse(g_index_use.load()), beat);
  }
  if (grid) Reorder(prepared, limits, grid->order, beat);
  // With the grid every orientation is scanned with the plain kernels.
  if (params.orientations && !grid && !beat.Stopped()) PrepareTurned(prepared, beat);
  tFound found;
  if (!beat.Stopped()) {
    beat.Phase(tPhase::Pairs);
    const int isa = int(CurrentIsa());
    tMatchFinder finder(prepared, limits, ScanFor(isa), RunsScanFor(isa), BatchScanFor(isa), TurnedScanFor(isa),
                        std::move(ranges.lo), std::move(ranges.hi), n > 1 ? g_threads.load() : 0, params.orientations,
                        grid.get());
    found = CollectBlocks(db, params, start, finder, result, progress, beat);
  }
  ReportProgress(progress, 0, 0);
  message = GroupsMessage(found.groups, found.files);
  if (params.hidden_pairs) *params.hidden_pairs = found.hidden;
}

}  // namespace paravis
