#include "search/live_tolerance.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "search/pattern_variants.h"
#include "search/tolerance.h"

namespace paravis {

namespace {

constexpr size_t kProfileHeader = 7;

/// Appends the profile of pattern `b` against `a` (in orientation
/// `orientation`) when the pair passes at the loosest tolerance of `p`;
/// returns whether it does. A pair passes exactly when its summed difference
/// is within the trash threshold and at most the disturbance tolerance of its
/// pixels differ by more than the colour tolerance, whatever the order in
/// which a comparison meets them.
bool AppendProfile(std::vector<uint8_t>& out, const uint8_t* a, const uint8_t* b, const tSearchParams& p,
                   uint8_t orientation, bool wide) {
  const int32_t color = p.color_tolerance, disturbance = p.disturbance_tolerance;
  uint16_t within[kColorToleranceMax + 1] = {};  // pixels by difference, up to the colour tolerance
  int32_t total = 0;
  uint16_t beyond = 0;
  for (int i = 0; i < kPatternBytes; i += 3) {
    const int32_t d = std::abs(int32_t(a[i]) - int32_t(b[i])) + std::abs(int32_t(a[i + 1]) - int32_t(b[i + 1])) +
                      std::abs(int32_t(a[i + 2]) - int32_t(b[i + 2]));
    total += d;
    if (d > color)
      ++beyond;
    else
      ++within[d];
  }
  if (total > p.trash_threshold || beyond > disturbance) return false;
  const size_t at = out.size();
  const int32_t values = disturbance - beyond + 1;
  out.resize(at + kProfileHeader + size_t(values) * (wide ? 2 : 1));
  uint8_t* w = out.data() + at;
  w[0] = orientation;
  std::memcpy(w + 1, &total, 4);
  std::memcpy(w + 5, &beyond, 2);
  w += kProfileHeader;
  // The largest differences within the colour tolerance, in falling order:
  // 576 pixels are more than the disturbance tolerance, so they never run out.
  int32_t v = color;
  for (int32_t k = 0; k < values; ++k) {
    while (within[v] == 0) --v;
    --within[v];
    if (wide) {
      const uint16_t v16 = uint16_t(v);
      std::memcpy(w + 2 * k, &v16, 2);
    } else {
      w[k] = uint8_t(v);
    }
  }
  return true;
}

/// Group ids as the search hands them out, over record numbers: a disjoint-set
/// forest whose roots carry the id.
class tGroupForest {
 public:
  explicit tGroupForest(size_t n) : parent_(n, -1), size_(n, 0), id_(n, 0) {}
  bool Has(int32_t i) const { return parent_[size_t(i)] >= 0; }
  int32_t Find(int32_t i) {
    int32_t r = i;
    while (parent_[size_t(r)] != r) r = parent_[size_t(r)];
    while (parent_[size_t(i)] != r) i = std::exchange(parent_[size_t(i)], r);
    return r;
  }
  int32_t Id(int32_t i) { return Has(i) ? id_[size_t(Find(i))] : 0; }
  void Start(int32_t i, int32_t id) {
    parent_[size_t(i)] = i;
    size_[size_t(i)] = 1;
    id_[size_t(i)] = id;
  }
  /// `i` (in no group) joins the group of the root `root`; two groups join
  /// under the id `id`.
  void Join(int32_t root, int32_t i, int32_t id) {
    if (!Has(i)) {
      parent_[size_t(i)] = root;
      ++size_[size_t(root)];
      return;
    }
    int32_t other = Find(i);
    if (other == root) return;
    if (size_[size_t(root)] < size_[size_t(other)]) std::swap(root, other);
    parent_[size_t(other)] = root;
    size_[size_t(root)] += size_[size_t(other)];
    id_[size_t(root)] = id;
  }

 private:
  std::vector<int32_t> parent_, size_, id_;
};

/// The track-bar positions of the presets 1..8.
struct tPresetPositions {
  int32_t color[9] = {}, disturbance[9] = {};
  tPresetPositions() {
    tToleranceControls t;
    for (int tag = 1; tag <= 8; ++tag) {
      t.ApplyPreset(tag);
      color[tag] = t.Color();
      disturbance[tag] = t.Disturbance();
    }
  }
};

}  // namespace

/// Keeps the pairs the search hands over with their profiles, numbering
/// their records.
class tLiveSearch::tCollector : public tPairSink {
 public:
  tCollector(tLiveSearch& search, tPVI& db, const tSearchParams& params, int64_t max_pairs, int64_t max_bytes)
      : search_(search),
        db_(db),
        params_(params),
        number_(size_t(db.GetCount()), -1),
        max_pairs_(max_pairs),
        max_bytes_(max_bytes) {}
  bool Pair(int64_t outer, int64_t inner, int32_t difference, uint8_t orientation) override {
    if (int64_t(search_.pairs_.size()) >= max_pairs_ || search_.Bytes() > max_bytes_) {
      full_ = true;
      return false;
    }
    if (outer != outer_) ReadOuter(outer);
    tPatternBytes b;
    db_.Item(int32_t(inner)).Pattern().CopyRowsUnlocked(b.data());
    if (params_.ignore_colour) BrightnessPattern(b);
    tKeptPair pair{Number(outer), Number(inner), difference, orientation, 0, uint32_t(search_.profiles_.size())};
    for (size_t o = 0; o < outer_forms_.size(); ++o)
      if (AppendProfile(search_.profiles_, outer_forms_[o].data(), b.data(), params_, uint8_t(o), search_.wide_))
        ++pair.forms;
    search_.pairs_.push_back(pair);
    return true;
  }
  bool Full() const { return full_; }

 private:
  /// The outer record as the search compares it, in each orientation asked for.
  void ReadOuter(int64_t outer) {
    tPatternBytes own;
    db_.Item(int32_t(outer)).Pattern().CopyRowsUnlocked(own.data());
    if (params_.ignore_colour) BrightnessPattern(own);
    outer_forms_.resize(params_.orientations ? kOrientations : 1);
    for (size_t o = 0; o < outer_forms_.size(); ++o) outer_forms_[o] = OrientPattern(own, tOrientation(o));
    outer_ = outer;
  }

  int32_t Number(int64_t position) {
    int32_t& n = number_[size_t(position)];
    if (n < 0) {
      n = int32_t(search_.records_.size());
      search_.records_.push_back(&db_.Item(int32_t(position)));
    }
    return n;
  }
  tLiveSearch& search_;
  tPVI& db_;
  const tSearchParams& params_;
  std::vector<int32_t> number_;
  int64_t max_pairs_, max_bytes_;
  bool full_ = false;
  int64_t outer_ = -1;
  std::vector<tPatternBytes> outer_forms_;
};

std::unique_ptr<tLiveSearch> tLiveSearch::Run(tPVI& db, const tSearchParams& params, const TPVIProgressEvent& progress,
                                              int64_t max_pairs, int64_t max_bytes) {
  std::unique_ptr<tLiveSearch> search(new tLiveSearch);
  search->wide_ = params.color_tolerance > 254;
  tCollector collector(*search, db, params, max_pairs, max_bytes);
  tSearchParams p = params;
  p.pair_sink = &collector;
  bool stopped = false;
  const TPVIProgressEvent watch = [&](uint8_t kind, bool& abort, int64_t position, int64_t maximum) {
    if (progress) progress(kind, abort, position, maximum);
    stopped = stopped || abort;
  };
  TGroupedThumbList none;
  std::string message;
  DuplikateSuchen(db, none, p, message, watch);
  if (collector.Full())
    throw tTooManyPairs(
        StrFormat("The search up to this tolerance finds more pairs than it can keep (%lld pairs, "
                  "%lld MB). Search without \"up to\" or up to a smaller tolerance.",
                  static_cast<long long>(max_pairs), static_cast<long long>(max_bytes >> 20)));
  search->complete_ = !stopped;
  search->params_ = params;
  search->params_.not_duplicates = nullptr;  // already left out
  search->params_.hidden_pairs = nullptr;
  search->params_.pair_sink = nullptr;
  search->pairs_.shrink_to_fit();
  search->profiles_.shrink_to_fit();
  return search;
}

bool tLiveSearch::Decide(size_t i, int32_t color, int32_t disturbance, int32_t& difference,
                         uint8_t& orientation) const {
  const tKeptPair& pair = pairs_[i];
  const uint8_t* f = profiles_.data() + pair.profile;
  bool found = false;
  for (int form = 0; form < pair.forms; ++form) {
    int32_t total = 0;
    uint16_t first = 0;  // the disturbed pixels at the loosest tolerance
    std::memcpy(&total, f + 1, 4);
    std::memcpy(&first, f + 5, 2);
    const uint8_t* values = f + kProfileHeader;
    if (disturbance >= first && (!found || total < difference)) {
      const size_t k = size_t(disturbance - first);
      uint16_t v = values[k];
      if (wide_) std::memcpy(&v, values + 2 * k, 2);
      if (v <= color) {
        difference = total;
        orientation = f[0];
        found = true;
      }
    }
    f = values + size_t(MaxDisturbance() - first + 1) * (wide_ ? 2 : 1);
  }
  return found;
}

void tLiveSearch::Regroup(tPVI& db, int32_t color, int32_t disturbance, TGroupedThumbList& result,
                          std::string& message) {
  if (!InRange(color, disturbance)) throw std::out_of_range("the tolerance lies outside the searched range");
  tGroupForest groups(records_.size());
  int32_t next_group = 1;
  int64_t group_count = 0, files = 0;
  uint8_t side = 0;
  search_detail::tBlock block;
  // The pairs of one outer record follow each other, as its block does.
  for (size_t i = 0; i < pairs_.size();) {
    const int32_t outer = pairs_[i].outer;
    tPVItem& r = Record(outer);
    for (; i < pairs_.size() && pairs_[i].outer == outer; ++i) {
      int32_t d = 0;
      uint8_t orientation = 0;
      if (!Decide(i, color, disturbance, d, orientation)) continue;
      if (block.empty()) {
        if (!groups.Has(outer)) groups.Start(outer, next_group++);
        side = side ? 0 : 1;
        block.emplace_back(r.GetFN(), std::make_unique<tThumb>(&r, side, -1));
        ++group_count;
        ++files;
      }
      groups.Join(groups.Find(outer), pairs_[i].inner, groups.Id(outer));
      tPVItem& s = Record(pairs_[i].inner);
      block.emplace_back(s.GetFN(), std::make_unique<tThumb>(&s, side, d, orientation));
      ++files;
    }
    if (!block.empty()) search_detail::AppendBlock(result, block);
  }
  for (int32_t k = 0; k < db.GetCount(); ++k) db.Item(k).group_id = 0;
  for (size_t r = 0; r < records_.size(); ++r) records_[r]->group_id = groups.Id(int32_t(r));
  for (int32_t k = 0; k < db.GetCount(); ++k)
    if (db.Item(k).group_id == 0) db.Item(k).deletion_mark = false;
  db.next_group_number = next_group;
  message = GroupsMessage(group_count, files);
}

int tLiveSearch::TightestPreset(size_t i) const {
  static const tPresetPositions presets;
  for (int tag = 1; tag <= 8; ++tag) {
    int32_t d = 0;
    uint8_t o = 0;
    if (InRange(presets.color[tag], presets.disturbance[tag]) &&
        Decide(i, presets.color[tag], presets.disturbance[tag], d, o))
      return tag;
  }
  return 0;
}

}  // namespace paravis
