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
#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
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
std::mutex g_counters_mutex;
tCounters g_counters;
}  // namespace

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

namespace {

tIsa CurrentIsa() {
  const int forced = g_forced_isa.load();
  return forced >= 0 ? tIsa(forced) : BestIsa();
}

/// The fine sums and coarse feature bytes (every 64th byte from `coarse`) of
/// a pattern in planes.
void Summarise(const uint8_t* planes, const tLimits& limits, uint16_t* fine, uint8_t* coarse) {
  uint32_t sums[kFine] = {};  // channel by channel, 16 blocks each
  for (int c = 0; c < 3; ++c) {
    const uint8_t* plane = planes + c * kPixels;
    for (int row = 0; row < kPatternRows; ++row)
      for (int bx = 0; bx < 4; ++bx) {
        uint32_t sum = 0;  // six pixels of one block
        for (int x = bx * 6; x < bx * 6 + 6; ++x) sum += plane[row * 24 + x];
        sums[c * kBlocks + (row / 6) * 4 + bx] += sum;
      }
  }
  for (int f = 0; f < kFine; ++f) fine[f] = uint16_t(sums[f]);
  for (int b = 0; b < kBlocks; ++b)
    coarse[b * 64] = uint8_t((sums[b] + sums[kBlocks + b] + sums[2 * kBlocks + b]) / uint32_t(limits.quant));
}

/// Copies the patterns (under their row locks) into planes, block sums and
/// coarse features; with `brightness` in their brightness form.
void Prepare(tPVI& db, const tLimits& limits, bool brightness, bool orientations, tPrepared& p) {
  const int64_t n = db.GetCount();
  p.n = n;
  const size_t records = size_t(std::max<int64_t>(n, 1));
  p.planes = AllocateAligned<uint8_t>(records * kPlaneBytes);
  p.fine = AllocateAligned<uint16_t>(records * kFine);
  p.coarse = AllocateAligned<uint8_t>(tPrepared::CoarseBytes(n));
  std::memset(p.coarse.get(), 0, tPrepared::CoarseBytes(n));
  p.exists.assign(size_t(n), 0);
  for (int64_t i = 0; i < n; ++i) {
    tPVItem& item = db.Item(int32_t(i));
    p.exists[size_t(i)] = item.exists;
    tPatternBytes pattern = ReadPattern(item.Pattern());
    if (brightness) BrightnessPattern(pattern);
    uint8_t* out = p.planes.get() + i * kPlaneBytes;
    for (int pixel = 0; pixel < kPixels; ++pixel)
      for (int c = 0; c < 3; ++c) out[c * kPixels + pixel] = pattern[size_t(pixel * 3 + c)];
    Summarise(out, limits, p.fine.get() + i * kFine, p.coarse.get() + (i >> 6) * (64 * kCoarse) + (i & 63));
  }
  if (orientations) {
    p.coarse_sorted = AllocateAligned<uint8_t>(tPrepared::CoarseBytes(n));
    std::memset(p.coarse_sorted.get(), 0, tPrepared::CoarseBytes(n));
    p.coarse_rows = AllocateAligned<uint8_t>(size_t(std::max<int64_t>(n, 1)) * kCoarse);
    for (int64_t i = 0; i < n; ++i) {
      const uint8_t* coarse = p.coarse.get() + (i >> 6) * (64 * kCoarse) + (i & 63);
      uint8_t sorted[kCoarse];
      SortWithinOrbits(coarse, 64, sorted);
      for (int f = 0; f < kCoarse; ++f)
        p.coarse_sorted.get()[(i >> 6) * (64 * kCoarse) + (i & 63) + f * 64] = sorted[f];
      for (int f = 0; f < kCoarse; ++f) p.coarse_rows.get()[i * kCoarse + f] = coarse[f * 64];
    }
  }
}

static_assert(kTurnedOrientations == kOrientations);

/// An outer record in all eight orientations.
/// For each orientation, the block of the unturned pattern that each block
/// of the turned one shows (a turn or mirroring moves whole blocks).
struct tBlockMaps {
  int source[kOrientations][kBlocks];
  tBlockMaps() {
    for (int o = 0; o < kOrientations; ++o) {
      const auto& map = OrientationSourceMap(tOrientation(o));
      for (int b = 0; b < kBlocks; ++b) {
        const int pixel = map[size_t((b / 4) * 6 * kPatternRows + (b % 4) * 6)];  // the block's first pixel
        source[o][b] = (pixel / kPatternRows / 6) * 4 + (pixel % kPatternRows) / 6;
      }
    }
  }
};

/// An outer record in all eight orientations.
struct tTurnedOuter {
  alignas(64) uint8_t planes[kOrientations][kPlaneBytes];
  uint16_t fine[kOrientations][kFine];
  tOuter outer[kOrientations];

  void Set(const tPrepared& p, int64_t k) {
    static const tBlockMaps blocks;
    const uint8_t* own = p.Planes(k);
    const uint16_t* own_fine = p.Fine(k);
    const uint8_t* own_coarse = p.Coarse(k);
    for (int o = 0; o < kOrientations; ++o) {
      const auto& map = OrientationSourceMap(tOrientation(o));
      for (int c = 0; c < 3; ++c)
        for (int i = 0; i < kPixels; ++i) planes[o][c * kPixels + i] = own[c * kPixels + map[size_t(i)]];
      for (int b = 0; b < kBlocks; ++b) {
        const int from = blocks.source[o][b];
        for (int c = 0; c < 3; ++c) fine[o][c * kBlocks + b] = own_fine[c * kBlocks + from];
        outer[o].coarse[b] = own_coarse[from * 64];
      }
      outer[o].planes = planes[o];
      outer[o].fine = fine[o];
    }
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
  tMatchFinder(const tPrepared& p, const tLimits& l, tScanFn scan, tTurnedScanFn turned_scan, std::vector<int64_t> lo,
               std::vector<int64_t> hi, int threads, bool orientations)
      : p_(p),
        l_(l),
        scan_(scan),
        turned_scan_(turned_scan),
        lo_(std::move(lo)),
        hi_(std::move(hi)),
        orientations_(orientations) {
    // Chunks of about the same number of pairs.
    const int64_t outer = int64_t(lo_.size());
    int64_t start = 0, work = 0;
    for (int64_t k = 0; k < outer; ++k) {
      work += std::max<int64_t>(hi_[size_t(k)] - lo_[size_t(k)], 0) + 64;
      if (work >= kChunkWork || k - start + 1 >= kChunkOuter || k + 1 == outer) {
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
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    more_.notify_all();
    for (auto& w : workers_) w.join();
    std::lock_guard<std::mutex> lock(g_counters_mutex);
    g_counters = counters_;
  }

  /// The matches of outer record k, in ascending order of the inner record.
  std::pair<const tMatch*, const tMatch*> Matches(int64_t k) {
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
    tChunk& c = chunks_[current_];
    if (workers_.empty()) {
      if (!c.ready) Fill(c);
    } else {
      std::unique_lock<std::mutex> lock(mutex_);
      ready_.wait(lock, [&] { return c.ready || error_; });
      if (error_) std::rethrow_exception(error_);
    }
    const size_t i = size_t(k - c.first);
    return {c.matches.data() + c.offsets[i], c.matches.data() + c.offsets[i + 1]};
  }

 private:
  static constexpr int64_t kChunkWork = int64_t(1) << 22;
  static constexpr int64_t kTile = 2048;
  static constexpr int64_t kChunkOuter = 4096;
  static constexpr size_t kWindow = 64;

  /// The inner records are taken in tiles that stay in the cache while
  /// every outer record of the chunk meets them.
  void Fill(tChunk& c) {
    const int64_t count = c.last - c.first;
    std::vector<std::vector<tMatch>> found(static_cast<size_t>(count));
    tCounters counters;
    if (orientations_)
      FillTurned(c, found, counters);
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
        turned[g]->Set(p_, k);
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
          if (lo >= hi) continue;
          if (turned_scan_) {
            turned_scan_(p_, l_, turned[g]->outer, sorted[g].data(), lo, hi, all[g], counters);
          } else {
            for (int o = 0; o < kOrientations; ++o) {
              const size_t at = all[g].size();
              scan_(p_, l_, turned[g]->outer[o], lo, hi, all[g], counters);
              for (size_t i = at; i < all[g].size(); ++i) all[g][i].orientation = uint8_t(o);
            }
          }
        }
      }
      // Per inner record the orientation of the smallest difference, the
      // first on a tie.
      for (int64_t k = first; k < last; ++k) {
        std::vector<tMatch>& matches = all[size_t(k - first)];
        std::sort(matches.begin(), matches.end(), [](const tMatch& a, const tMatch& b) {
          return a.index != b.index ? a.index < b.index : a.orientation < b.orientation;
        });
        std::vector<tMatch>& out = found[size_t(k - c.first)];
        for (const tMatch& m : matches) {
          if (!out.empty() && out.back().index == m.index) {
            if (m.difference < out.back().difference) out.back() = m;
          } else {
            out.push_back(m);
          }
        }
      }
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
  tTurnedScanFn turned_scan_;
  std::vector<int64_t> lo_, hi_;
  bool orientations_;
  std::vector<tChunk> chunks_;
  size_t current_ = 0;  ///< the chunk the consumer reads (guarded by mutex_ for the workers)
  size_t next_ = 0;     ///< the next chunk a worker takes
  bool stop_ = false;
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

void Report(const TPVIProgressEvent& progress, int64_t position, int64_t maximum, bool* abort = nullptr) {
  if (!progress) return;
  bool a = false;
  progress(uint8_t(tPVIProgressKind::Searching), a, position, maximum);
  if (abort) *abort = a;
}

}  // namespace
}  // namespace search_detail

void DuplicateSearchFast(tPVI& db, TGroupedThumbList& result, const tSearchParams& params, std::string& message,
                         const TPVIProgressEvent& progress) {
  using namespace search_detail;
  Report(progress, 0, 0);
  int64_t groups = 0, files = 0;
  const int64_t n = db.GetCount();
  const tSearchStart start = StartSearch(db, params);
  const std::unordered_set<int32_t>& inbound_ids = start.inbound_ids;
  const bool inbound_mode = start.inbound_mode;
  const int64_t first_outside = start.first_outside;
  const int64_t total = start.total;

  // The outer records that can be reached, and each one's inner range.
  const int64_t outer = std::max<int64_t>(inbound_mode ? first_outside : n - 1, 0);
  std::vector<int64_t> lo(static_cast<size_t>(outer)), hi(static_cast<size_t>(outer));
  for (int64_t k = 0; k < outer; ++k) {
    lo[size_t(k)] = params.exclusive && inbound_mode ? first_outside : k + 1;
    hi[size_t(k)] = n;
  }
  if (params.same_dimensions) {
    // Sorted by dimensions: the inner loop ends at the first record of other
    // dimensions; records after it all differ from the outer one.
    int64_t end = n;
    for (int64_t k = n - 1; k >= 0; --k) {
      if (k + 1 < n) {
        const tPVItem &a = db.Item(int32_t(k)), &b = db.Item(int32_t(k + 1));
        if (a.info.width != b.info.width || a.info.height != b.info.height) end = k + 1;
      }
      if (k < outer) hi[size_t(k)] = end;
    }
  }

  const tLimits limits = MakeLimits(params.color_tolerance, params.trash_threshold, params.disturbance_tolerance);
  tPrepared prepared;
  Prepare(db, limits, params.ignore_colour, params.orientations, prepared);
  tMatchFinder finder(prepared, limits, ScanFor(int(CurrentIsa())), TurnedScanFor(int(CurrentIsa())), std::move(lo),
                      std::move(hi), n > 1 ? g_threads.load() : 0, params.orientations);

  tGroups group_sets(n);
  int32_t next_group = 1;
  uint8_t side = 0;
  int64_t done = 0, hidden = 0;
  std::vector<tMatch> kept;
  search_detail::tBlock block;
  auto write_groups = [&] {
    for (int64_t i = 0; i < n; ++i) db.Item(int32_t(i)).group_id = group_sets.Id(i);
    db.next_group_number = next_group;
  };
  try {
    for (int64_t k = 0; k + 1 < n; ++k) {
      done += n - k - 1;
      bool abort = false;
      Report(progress, done, total, &abort);
      if (abort) break;
      tPVItem& r = db.Item(int32_t(k));
      if (inbound_mode && !inbound_ids.count(r.DirId())) break;
      if (!r.exists) continue;
      auto [m, end] = finder.Matches(k);
      if (params.not_duplicates && m != end) {
        // Declared pairs go before the block and the groups are formed.
        kept.clear();
        for (; m != end; ++m) {
          const tPVItem& s = db.Item(m->index);
          if (params.not_duplicates->Contains({r.crc, r.file_size}, {s.crc, s.file_size}))
            ++hidden;
          else
            kept.push_back(*m);
        }
        m = kept.data();
        end = kept.data() + kept.size();
      }
      if (m == end) continue;
      if (!group_sets.Has(k)) group_sets.Start(k, next_group++);
      const int32_t g = group_sets.Id(k);
      side = side ? 0 : 1;
      block.emplace_back(r.GetFN(), std::make_unique<tThumb>(&r, side, -1));
      ++files;
      ++groups;
      for (; m != end; ++m) {
        const int64_t root = group_sets.Find(k);
        if (!group_sets.Has(m->index))
          group_sets.Attach(m->index, root);
        else
          group_sets.Join(root, group_sets.Find(m->index), g);
        tPVItem& s = db.Item(m->index);
        block.emplace_back(s.GetFN(), std::make_unique<tThumb>(&s, side, m->difference, m->orientation));
        ++files;
      }
      search_detail::AppendBlock(result, block);
    }
  } catch (...) {
    write_groups();
    throw;
  }
  write_groups();
  Report(progress, 0, 0);
  message = GroupsMessage(groups, files);
  if (params.hidden_pairs) *params.hidden_pairs = hidden;
}

}  // namespace paravis
