/*
 * Runs the duplicate searches over an open database and turns their outcome into grouped thumbnail
 * lists. DuplikateSuchen picks the reference loop or the fast search. The reference loop starts
 * from StartSearch, which sorts and resets the records, then compares each outer record with the
 * records after it, through tComparedPatterns when orientations or brightness are asked for. Each
 * outer record's matches become one block that AppendBlock adds to the result. markCRC and
 * GetRegroupedList also read and write the records' group ids and db.next_group_number, so a
 * regrouping shows the groups the last search left behind.
 */
#include "search/duplicate_search.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <unordered_set>

#include "database/crc_repository.h"
#include "database/pattern_compare.h"
#include "search/pattern_variants.h"
#include "support/einfmsg.h"

namespace paravis {

using search_detail::ReportProgress;

void DuplikateSuchen(tPVI& db, TGroupedThumbList& result, const tSearchParams& params, std::string& message,
                     const TPVIProgressEvent& progress, tSearchMethod method) {
  // Any method other than Reference runs the fast search.
  if (method == tSearchMethod::Reference)
    DuplicateSearchReference(db, result, params, message, progress);
  else
    DuplicateSearchFast(db, result, params, message, progress);
}

namespace search_detail {

namespace {
// Puts the records in the search's order (by dimensions, or by path with the
// inbound directories first) and returns the ids of the inbound directories.
std::unordered_set<int32_t> SortForSearch(tPVI& db, const tSearchParams& params) {
  std::unordered_set<int32_t> inbound_ids;
  if (params.same_dimensions) {
    db.Sortieren(SortOrderType::sotPicExtends);
    return inbound_ids;
  }
  std::vector<int32_t> ids;
  // The ids are passed to the sort and also kept as a set, so membership tests later are constant
  // time.
  for (const auto& path : params.inbound) ids.push_back(db.DirList().AddPath(path));
  inbound_ids.insert(ids.begin(), ids.end());
  db.Sortieren(SortOrderType::sotPathInbound, ids);
  return inbound_ids;
}
}  // namespace

tSearchStart StartSearch(tPVI& db, const tSearchParams& params) {
  tSearchStart start;
  const int64_t n = db.GetCount();
  // This equals n(n-1)/2 under integer division for odd and even n. For n = 5 it is 12 - 2 = 10;
  // for n = 4 it is 8 - 2 = 6.
  start.total = (n * n) / 2 - n / 2;
  start.inbound_mode = !params.same_dimensions && !params.inbound.empty();
  start.inbound_ids = SortForSearch(db, params);
  // This stays n when inbound mode is off or when every record lies in an inbound directory.
  start.first_outside = n;
  int64_t inbound_sum = 0;
  for (int64_t k = 0; k < n; ++k) {
    tPVItem& item = db.Item(int32_t(k));
    item.deletion_mark = false;
    item.group_id = 0;
    // The sort puts inbound records first, so the first record outside them ends the prefix. Each
    // inbound record k adds its n-1-k later partners. For n = 5 with inbound records 0 and 1, the
    // sum is 4 + 3 = 7 and first_outside is 2.
    if (start.inbound_mode && start.first_outside == n) {
      if (start.inbound_ids.count(item.DirId()))
        inbound_sum += n - 1 - k;
      else
        start.first_outside = k;
    }
  }
  if (start.inbound_mode) start.total = inbound_sum;
  // Numbering starts at 1 because group id 0 means "no group".
  db.next_group_number = 1;
  return start;
}

void ReportProgress(const TPVIProgressEvent& progress, int64_t position, int64_t maximum, bool* abort) {
  if (!progress) return;
  bool a = false;
  progress(uint8_t(tPVIProgressKind::Searching), a, position, maximum);
  // The abort flag is written only when the caller passed a place for it.
  if (abort) *abort = a;
}

void AppendBlock(TGroupedThumbList& result, tBlock& block) {
  result.BeginUpdate();
  // EndUpdate runs before rethrowing, so the list never stays in update mode. The block is cleared
  // only after every entry was added.
  try {
    for (auto& [name, entry] : block) result.Add(std::move(name), std::move(entry));
  } catch (...) {
    result.EndUpdate();
    throw;
  }
  result.EndUpdate();
  block.clear();
}

/// The patterns as the options compare them: each record's own pattern, or
/// its brightness form; the outer record in every orientation asked for.
class tComparedPatterns {
 public:
  tComparedPatterns(tPVI& db, const tSearchParams& params) : db_(db), params_(params) {
    // Brightness patterns are built once per record, in the order the database has at
    // construction. The search therefore builds this object only after StartSearch has sorted.
    if (params.ignore_colour) {
      for (int32_t i = 0; i < db.GetCount(); ++i) {
        tPatternBytes bytes = ReadPattern(db.Item(i).Pattern());
        BrightnessPattern(bytes);
        brightness_.push_back(std::make_unique<tMusterMem>());
        brightness_.back()->AssignFromThumbData(bytes.data());
      }
    }
    const int forms = params.orientations ? kOrientations : 1;
    // There is one outer slot per orientation compared: kOrientations slots, or 1 without the
    // orientation option.
    for (int o = 0; o < forms; ++o) outer_.push_back(std::make_unique<tMusterMem>());
  }

  /// Record k becomes the outer record.
  void SetOuter(int64_t k) {
    // The outer record is read in its compared form (brightness or its own pattern) and then
    // turned into every slot. This must be done before Compare is called for that record.
    const tPatternBytes own = ReadPattern(Compared(k));
    for (size_t o = 0; o < outer_.size(); ++o)
      outer_[o]->AssignFromThumbData(OrientPattern(own, tOrientation(o)).data());
  }

  /// Whether record j matches the outer record in one of the orientations;
  /// the smallest difference and its orientation (the first on a tie).
  bool Compare(int64_t j, int32_t& difference, uint8_t& orientation) {
    bool found = false;
    for (size_t o = 0; o < outer_.size(); ++o) {
      int32_t d = 0;
      if (!MusterVergleichen(*outer_[o], Compared(j), params_.color_tolerance, d, params_.trash_threshold,
                             params_.disturbance_tolerance))
        continue;
      // The strict < keeps the earlier orientation when two differences are equal.
      if (!found || d < difference) {
        difference = d;
        orientation = uint8_t(o);
        found = true;
      }
    }
    return found;
  }

 private:
  tMusterMem& Compared(int64_t i) {
    // An empty brightness_ means colour is compared, so the record's own pattern is used directly.
    return brightness_.empty() ? db_.Item(int32_t(i)).Pattern() : *brightness_[size_t(i)];
  }
  tPVI& db_;
  const tSearchParams& params_;
  std::vector<std::unique_ptr<tMusterMem>> brightness_;
  std::vector<std::unique_ptr<tMusterMem>> outer_;
};

}  // namespace search_detail

void DuplicateSearchReference(tPVI& db, TGroupedThumbList& result, const tSearchParams& params, std::string& message,
                              const TPVIProgressEvent& progress) {
  ReportProgress(progress, 0, 0);
  int64_t groups = 0, files = 0;
  // One block's entries; freed when the block could not be handed over.
  search_detail::tBlock block;

  const int64_t n = db.GetCount();
  const search_detail::tSearchStart start = search_detail::StartSearch(db, params);
  const std::unordered_set<int32_t>& inbound_ids = start.inbound_ids;
  const bool inbound_mode = start.inbound_mode;
  const int64_t first_outside = start.first_outside;
  const int64_t total = start.total;

  int64_t done = 0, hidden = 0;
  uint8_t side = 0;
  // Only with an option on are the patterns compared in other forms.
  std::unique_ptr<search_detail::tComparedPatterns> forms;
  // This is created after StartSearch, so its indices follow the sorted order.
  if (params.orientations || params.ignore_colour)
    forms = std::make_unique<search_detail::tComparedPatterns>(db, params);

  // The last record has no later partner. With n = 0 or 1 the loop does not run at all.
  for (int64_t k = 0; k + 1 < n; ++k) {
    tPVItem& r = db.Item(int32_t(k));
    // A record's pairs count as done before they are compared, and also when the record is
    // skipped. This keeps the progress figures in step with StartSearch's total.
    done += n - k - 1;
    bool abort = false;
    ReportProgress(progress, done, total, &abort);
    if (abort) break;
    // Inbound records come first, so the first outer record outside them ends the whole search.
    if (inbound_mode && !inbound_ids.count(r.DirId())) break;
    if (!r.exists) continue;
    bool started = false;
    int32_t g = 0;
    if (forms) forms->SetOuter(k);
    // In exclusive mode the inner loop starts past the inbound prefix, so inbound pictures are
    // never paired with each other.
    const int64_t inner_start = params.exclusive && inbound_mode ? first_outside : k + 1;
    bool sink_full = false;
    for (int64_t j = inner_start; j < n; ++j) {
      tPVItem& s = db.Item(int32_t(j));
      if (!s.exists) continue;
      // Records are sorted by dimensions, so the first inner record of other dimensions ends this
      // outer record's candidates.
      if (params.same_dimensions && (s.info.width != r.info.width || s.info.height != r.info.height)) break;
      int32_t d = 0;
      uint8_t orientation = 0;
      if (forms) {
        if (!forms->Compare(j, d, orientation)) continue;
      } else if (!MusterVergleichen(r.Pattern(), s.Pattern(), params.color_tolerance, d, params.trash_threshold,
                                    params.disturbance_tolerance)) {
        continue;
      }
      // Pairs are checked by content (CRC and size). A declared non-duplicate is counted and then
      // skipped.
      if (params.not_duplicates && params.not_duplicates->Contains({r.crc, r.file_size}, {s.crc, s.file_size})) {
        ++hidden;
        continue;
      }
      if (params.pair_sink) {
        // A false answer from the sink ends the inner loop here and the outer loop after the block
        // step.
        sink_full = !params.pair_sink->Pair(k, j, d, orientation);
        if (sink_full) break;
        continue;
      }
      if (!started) {
        // The outer record keeps a group id it got earlier as someone's match. The reference entry
        // has difference -1, and the side flips once per block.
        if (r.group_id == 0) r.group_id = db.next_group_number++;
        g = r.group_id;
        side = side ? 0 : 1;
        block.emplace_back(r.GetFN(), std::make_unique<tThumb>(&r, side, -1));
        started = true;
        ++files;
        ++groups;
      }
      if (s.group_id == 0) {
        s.group_id = g;
      } else {
        const int32_t h = s.group_id;
        for (int32_t i = 0; i < db.GetCount(); ++i)
          if (db.Item(i).group_id == h) db.Item(i).group_id = g;
      }
      block.emplace_back(s.GetFN(), std::make_unique<tThumb>(&s, side, d, orientation));
      ++files;
    }
    if (block.size() >= 2) search_detail::AppendBlock(result, block);
    block.clear();  // a lone record is no group
    if (sink_full) break;
  }
  ReportProgress(progress, 0, 0);
  message = GroupsMessage(groups, files);
  // The hidden count is written only when the caller asked for it.
  if (params.hidden_pairs) *params.hidden_pairs = hidden;
}

std::vector<std::string> InboundDirectories(tPVI& db, const std::string& text, bool include_subdirectories) {
  if (text.empty()) return {};
  if (!include_subdirectories) return {text};
  // When no directory contains the text, the function throws rather than returning an empty list.
  // An empty list would mean a search over every picture.
  std::vector<std::string> dirs = db.ExtractSubPathsTo(text);
  if (dirs.empty()) throw EInfMsg::Fmt("there are no pathnames in the database which contain \"%s\"", text.c_str());
  return dirs;
}

void markCRC(tPVI& db, TGroupedThumbList& result, std::string& message, const TPVIProgressEvent& progress) {
  const int32_t n = db.GetCount();
  if (n < 2) return;
  db.Sortieren(SortOrderType::sotCRC);
  ReportProgress(progress, 0, 0);
  int64_t groups = 0, files = 0;
  uint8_t side = 0;
  // Numbering is pre-incremented from 0, so the first group is 1. The final increment at the end
  // leaves the next free number, as StartSearch does.
  db.next_group_number = 0;
  const tCRCList* repository = CRCRepository();
  // Without a repository, no record counts as stored in it.
  auto in_repository = [repository](const tPVItem& item) {
    return repository && repository->CheckCRCExists(item.crc, item.file_size);
  };
  tPVItem* previous = nullptr;
  for (int32_t i = 0; i < n; ++i) {
    tPVItem& q = db.Item(i);
    q.deletion_mark = false;
    q.group_id = 0;
    if (q.exists) {
      if (previous && previous->crc == q.crc && previous->file_size == q.file_size) {
        // Every later copy is marked for deletion. The first copy is marked only when its content
        // is in the repository.
        q.deletion_mark = true;
        if (previous->group_id == 0) {
          previous->group_id = ++db.next_group_number;
          side = side ? 0 : 1;
          result.Add(std::string(), std::make_unique<tThumb>(previous, side, 0));
          ++groups;
          ++files;
          previous->deletion_mark = in_repository(*previous);
        }
        q.group_id = db.next_group_number;
        result.Add(std::string(), std::make_unique<tThumb>(&q, side, 0));
        ++files;
      } else if (in_repository(q)) {
        q.group_id = ++db.next_group_number;
        side = side ? 0 : 1;
        result.Add(std::string(), std::make_unique<tThumb>(&q, side, 0));
        q.deletion_mark = true;
        ++groups;
        ++files;
      }
      // Only existing records become previous, so a missing record between two copies does not
      // split their run.
      previous = &q;
      // Progress is reported every 128 indices and only for existing records.
      if (progress && i % 128 == 0) {
        bool abort = false;
        ReportProgress(progress, int64_t(i) + 1, n, &abort);
        if (abort) break;
      }
    }
  }
  ++db.next_group_number;
  ReportProgress(progress, 0, 0);
  message = GroupsMessage(groups, files);
}

namespace {
/// The full difference of two patterns as a search with `params` compares
/// them: the smallest over the orientations asked for (the first on a tie),
/// on brightness when asked.
int32_t ComparedDifference(tMusterMem& a, tMusterMem& b, const tSearchParams& params, uint8_t& orientation) {
  tPatternBytes pa = ReadPattern(a), pb = ReadPattern(b);
  if (params.ignore_colour) {
    BrightnessPattern(pa);
    BrightnessPattern(pb);
  }
  int32_t best = 0;
  orientation = 0;
  for (int o = 0; o < (params.orientations ? kOrientations : 1); ++o) {
    const tPatternBytes turned = OrientPattern(pa, tOrientation(o));
    int32_t d = 0;
    // The difference is the sum of absolute byte differences over the whole pattern. There are no
    // tolerances, so it is a full difference.
    for (size_t i = 0; i < turned.size(); ++i) d += std::abs(int32_t(turned[i]) - int32_t(pb[i]));
    // o == 0 always sets best, so the first orientation wins ties.
    if (o == 0 || d < best) {
      best = d;
      orientation = uint8_t(o);
    }
  }
  return best;
}
}  // namespace

void GetRegroupedList(tPVI& db, TGroupedThumbList& result, std::string& message, const TPVIProgressEvent& progress,
                      const tSearchParams* compared_as) {
  const bool forms = compared_as && (compared_as->orientations || compared_as->ignore_colour);
  ReportProgress(progress, 0, 0);
  // The list is cleared before sorting, so an exception later leaves it empty rather than stale.
  result.FreeEntriesAndClear();
  db.Sortieren(SortOrderType::sotIntGroup);
  int64_t groups = 0, files = 0;
  uint8_t side = 0;
  int32_t previous_group = 0;
  tPVItem* reference = nullptr;
  result.BeginUpdate();
  try {
    for (int32_t i = 0; i < db.GetCount(); ++i) {
      tPVItem& item = db.Item(i);
      // The loop stops at the first record with group id 0 or below, and no later record is
      // listed.
      if (item.group_id <= 0) break;
      // A change of group id starts a new block. Its first record becomes the reference, with
      // difference -1, and the side flips.
      if (item.group_id != previous_group) {
        previous_group = item.group_id;
        side = side ? 0 : 1;
        reference = &item;
        ++groups;
      }
      int32_t d = -1;
      uint8_t orientation = 0;
      if (reference != &item)
        d = forms ? ComparedDifference(reference->Pattern(), item.Pattern(), *compared_as, orientation)
                  : PatternDifference(reference->Pattern(), item.Pattern());
      result.Add(item.GetFN(), std::make_unique<tThumb>(&item, side, d, orientation));
      ++files;
      if (progress && i % 128 == 0) {
        bool abort = false;
        // Position is the current group id out of next_group_number - 1, the last number handed
        // out.
        ReportProgress(progress, item.group_id, int64_t(db.next_group_number) - 1, &abort);
        if (abort) break;
      }
    }
  } catch (...) {
    result.EndUpdate();
    throw;
  }
  result.EndUpdate();
  ReportProgress(progress, 0, 0);
  message = GroupsMessage(groups, files);
}

}  // namespace paravis
