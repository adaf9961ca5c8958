#pragma once
/// A duplicate search kept "up to" a loose tolerance. The search runs once at
/// the loosest colour and disturbance tolerance of a range and keeps every
/// pair it finds (within the trash threshold, at most that many pixels
/// beyond that colour tolerance). Any tolerance within the range matches a
/// subset of these pairs, so moving the tolerance re-decides the kept pairs
/// and walks them as the search walks its matches: the blocks, the group ids
/// and the message are those of a new search at that tolerance.
///
/// One difference cannot decide a new colour tolerance, so each kept pair
/// carries its profile, read from the pattern memory when it is found: for
/// each disturbance tolerance d of the range, the (d + 1)-th largest pixel
/// difference. A pixel difference beyond the colour tolerance c counts as a
/// disturbance, so the pair passes at (c, d) exactly when that value is at
/// most c (its summed difference is within the trash threshold, which does
/// not move). With turned thumbs each orientation that passes has its own
/// profile and the smallest difference of those passing counts.
///
/// The pairs are bounded (kMaxKeptPairs pairs, kMaxKeptBytes in all); a
/// search that would keep more stops and throws tTooManyPairs: the plain
/// search is the way then.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "database/pvi.h"
#include "search/duplicate_search.h"
#include "search/grouped_thumb_list.h"
#include "support/einfmsg.h"

namespace paravis {

/// The most pairs a kept search holds, and the most memory they take with
/// their profiles (20 bytes a pair, 7 bytes and one byte a disturbance step
/// a profile; two with a colour tolerance above 254).
inline constexpr int64_t kMaxKeptPairs = 10'000'000;
inline constexpr int64_t kMaxKeptBytes = int64_t(1) << 30;

/// A kept search found more pairs than it may hold.
class tTooManyPairs : public EInfMsg {
 public:
  using EInfMsg::EInfMsg;
};

struct tKeptPair {
  int32_t outer = 0, inner = 0;  ///< record numbers (tLiveSearch::Record)
  int32_t difference = 0;        ///< at the loosest tolerance
  uint8_t orientation = 0;       ///< at the loosest tolerance
  uint8_t forms = 0;             ///< profiles (orientations that pass at the loosest tolerance)
  uint32_t profile = 0;          ///< where the first profile starts
};

class tLiveSearch {
 public:
  /// Searches with `params` (the loosest colour and disturbance tolerance of
  /// the range; the trash threshold and the options stay for every
  /// tolerance) and keeps the pairs. The records stay in the search's order
  /// with their group ids cleared. A stop through `progress` keeps the pairs
  /// found until then (Complete() is false). Throws tTooManyPairs past
  /// `max_pairs` pairs or `max_bytes`.
  static std::unique_ptr<tLiveSearch> Run(tPVI& db, const tSearchParams& params, const TPVIProgressEvent& progress = {},
                                          int64_t max_pairs = kMaxKeptPairs, int64_t max_bytes = kMaxKeptBytes);

  int32_t MaxColor() const { return params_.color_tolerance; }
  int32_t MaxDisturbance() const { return params_.disturbance_tolerance; }
  int32_t Trash() const { return params_.trash_threshold; }
  const tSearchParams& Params() const { return params_; }
  /// Whether the search ran to its end (it was not stopped).
  bool Complete() const { return complete_; }
  /// Whether a tolerance lies within the searched range.
  bool InRange(int32_t color, int32_t disturbance) const {
    return color >= 0 && disturbance >= 0 && color <= MaxColor() && disturbance <= MaxDisturbance();
  }

  const std::vector<tKeptPair>& Pairs() const { return pairs_; }
  tPVItem& Record(int32_t r) const { return *records_[size_t(r)]; }

  /// Whether kept pair `i` matches at the tolerance (within the range), and
  /// its difference and orientation there.
  bool Decide(size_t i, int32_t color, int32_t disturbance, int32_t& difference, uint8_t& orientation) const;
  /// The memory the pairs and their profiles take.
  int64_t Bytes() const { return int64_t(pairs_.size() * sizeof(tKeptPair) + profiles_.size()); }

  /// What a new search at the tolerance (within the range) gives: its blocks
  /// appended to `result` (which must own its entries), the group ids on the
  /// records (0 on every other record of the database), the next group
  /// number and the message. Deletion marks stay on records in a group and
  /// go from the others. Throws std::out_of_range outside the range.
  void Regroup(tPVI& db, int32_t color, int32_t disturbance, TGroupedThumbList& result, std::string& message);

  /// The tag of the first preset in menu order within the range at which a
  /// new search finds kept pair `i`; 0 when none does.
  int TightestPreset(size_t i) const;

 private:
  class tCollector;
  tLiveSearch() = default;

  tSearchParams params_;
  bool complete_ = true;
  bool wide_ = false;  ///< profile values take two bytes
  std::vector<tPVItem*> records_;
  std::vector<tKeptPair> pairs_;
  /// Per profile: the orientation (1 byte), the summed difference (4), the
  /// disturbed pixels at the loosest tolerance d0 (2), then for d = d0 ..
  /// MaxDisturbance() the (d + 1)-th largest pixel difference.
  std::vector<uint8_t> profiles_;
};

}  // namespace paravis
