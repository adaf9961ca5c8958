/*
 * Turns an ordered list of keep rules into marks on a grouped result. PlanKeep first splits the
 * list into runs of equal side and notes which runs hold a reference picture. When a quality rule
 * is present, it then measures quality for the runs the rules will decide. Next it walks each run,
 * comparing every row against the current keeper criterion by criterion, and records rows to keep
 * and rows to mark. ApplyKeepPlan is the separate second step that writes those marks.
 * ParseKeepRules and KeepRulesText convert between the text form and rule lists through the single
 * kCriteria table.
 */
#include "search/keep_rules.h"

#include <fnmatch.h>

#include <algorithm>
#include <unordered_map>

#include "support/einfmsg.h"

namespace paravis {
namespace {

// The one table of tokens, used both to parse and to name criteria; tokens are compared exactly,
// so "Quality" is not found.
constexpr std::pair<std::string_view, tKeepCriterion> kCriteria[] = {
    {"quality", tKeepCriterion::Quality}, {"resolution", tKeepCriterion::Resolution},
    {"size", tKeepCriterion::Size},       {"date", tKeepCriterion::Date},
    {"type", tKeepCriterion::Type},       {"path", tKeepCriterion::Path},
    {"folders", tKeepCriterion::Folders}, {"name", tKeepCriterion::Name}};

template <typename T>
int Better(T a, T b) {
  // Three-way result where the larger value wins, e.g. Better(3, 2) is 1; callers swap the
  // arguments where the smaller value should win.
  return a > b ? 1 : a < b ? -1 : 0;
}

/// What the comparisons need besides the records.
struct tRuleContext {
  // Held by reference, so a context must not outlive the options it was built from.
  const tKeepOptions& options;
  // The trailing '/' keeps the prefix match at folder boundaries: "/x/Phone/" does not match
  // "/x/Phones/a.jpg".
  std::vector<std::string> prefer;  // ending with '/'
  // Filled by MeasureQualities; rows absent from it compare as a default quality.
  const std::unordered_map<const tPVItem*, tPictureQuality>& quality;
};

const std::string& FolderOf(const tPVItem& item) { return item.DirList()->GetPath(item.DirId()); }

// Rank is the index of the first preferred folder that is a prefix of the item's folder. With
// prefer {"A/", "P/"}, "A/2019/" ranks 0, "P/" ranks 1 and any other folder ranks 2, i.e. after
// all preferred ones.
int FolderRank(const tPVItem& item, const std::vector<std::string>& prefer) {
  const std::string& dir = FolderOf(item);
  for (size_t i = 0; i < prefer.size(); ++i)
    if (dir.starts_with(prefer[i])) return int(i);
  return int(prefer.size());
}

bool LosesByName(const tPVItem& item, const std::vector<std::string>& patterns) {
  const std::string name(item.FileName());
  // Only the file name is matched, never its folder; fnmatch returns 0 on a match, and
  // FNM_CASEFOLD ignores letter case.
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& p) { return ::fnmatch(p.c_str(), name.c_str(), FNM_CASEFOLD) == 0; });
}

const tPictureQuality& QualityOf(const tPVItem& item, const tRuleContext& c) {
  // A static default so the returned reference stays valid after the lookup fails.
  static const tPictureQuality kUnknown;
  const auto it = c.quality.find(&item);
  return it == c.quality.end() ? kUnknown : it->second;
}

/// Positive when `a` is the better picture to keep by criterion `k` in its
/// default direction.
int Compare(tKeepCriterion k, const tPVItem& a, const tPVItem& b, const tRuleContext& c) {
  switch (k) {
    case tKeepCriterion::Quality:
      return ComparePictureQuality(QualityOf(a, c), QualityOf(b, c));
    case tKeepCriterion::Resolution:
      // Widened to 64 bits before multiplying, so that large dimensions do not overflow 32 bits.
      return Better(uint64_t(a.info.width) * a.info.height, uint64_t(b.info.width) * b.info.height);
    case tKeepCriterion::Size:
      return Better(a.file_size, b.file_size);
    case tKeepCriterion::Date:
      // Arguments swapped so the smaller (older) date wins; Type, Path and Folders below swap the
      // same way.
      return Better(b.file_date, a.file_date);
    case tKeepCriterion::Type:
      return Better(GraphicTypeInfo(b.info.type).sort_letter, GraphicTypeInfo(a.info.type).sort_letter);
    case tKeepCriterion::Path:
      return Better(FolderOf(b).size() + b.FileName().size(), FolderOf(a).size() + a.FileName().size());
    case tKeepCriterion::Folders:
      return Better(FolderRank(b, c.prefer), FolderRank(a, c.prefer));
    case tKeepCriterion::Name:
      // A name matching no pattern gives true, which beats false.
      return Better(!LosesByName(a, c.options.lose_names), !LosesByName(b, c.options.lose_names));
  }
  // Reached only for a value outside the enumerators; it counts as a tie.
  return 0;
}

// The first criterion that is not a tie decides, flipped by a leading '-'. A full tie returns
// false, so the current keeper, always the earlier row, stays. Example: with "size,resolution" and
// equal sizes, a wider b makes resolution return 1, so b becomes the keeper.
bool IsBetter(const tPVItem& a, const tPVItem& b, const tRuleContext& c) {
  for (const tKeepRule& rule : c.options.rules)
    if (const int r = Compare(rule.criterion, a, b, c)) return rule.reversed ? r < 0 : r > 0;
  return false;
}

/// A run of rows of equal side and whether it holds a reference picture.
struct tGroup {
  // A half-open row range [begin, end).
  int32_t begin, end;
  bool has_reference;
};

}  // namespace

std::string_view KeepCriterionName(tKeepCriterion c) {
  for (const auto& [name, criterion] : kCriteria)
    if (criterion == c) return name;
  // Empty for a value not in the table.
  return {};
}

std::vector<tKeepRule> ParseKeepRules(std::string_view text) {
  std::vector<tKeepRule> rules;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    // The text after the last comma is also a token, so "" and "quality," both produce an empty
    // token that is not in the table and throws.
    std::string_view token = text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
    // Quality is only a placeholder until the lookup below.
    tKeepRule rule{tKeepCriterion::Quality};
    if (token.starts_with('-')) {
      rule.reversed = true;
      // Only one '-' is removed, so "--date" looks up "-date" and throws.
      token.remove_prefix(1);
    }
    const auto it = std::find_if(std::begin(kCriteria), std::end(kCriteria),
                                 [&](const auto& entry) { return entry.first == token; });
    if (it == std::end(kCriteria))
      throw EInfMsg::Fmt(
          "Unknown keep criterion \"%.*s\" (known: quality, resolution, size, date, type, path, "
          "folders, name)",
          int(token.size()), token.data());
    rule.criterion = it->second;
    // Repeats are found by criterion regardless of direction, so "size,-size" throws.
    if (std::any_of(rules.begin(), rules.end(), [&](const tKeepRule& r) { return r.criterion == rule.criterion; }))
      throw EInfMsg::Fmt("The keep criterion \"%.*s\" is given twice", int(token.size()), token.data());
    rules.push_back(rule);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return rules;
}

std::string KeepRulesText(const std::vector<tKeepRule>& rules) {
  std::string text;
  for (const tKeepRule& r : rules) {
    if (!text.empty()) text += ',';
    if (r.reversed) text += '-';
    text += KeepCriterionName(r.criterion);
  }
  return text;
}

const std::vector<std::string>& DefaultLoseNamePatterns() {
  // Built once on first use and kept for the rest of the program.
  static const std::vector<std::string> kPatterns = {"* (copy)*", "*(1)*", "*-edited*", "*copy*"};
  return kPatterns;
}

tKeepPlan PlanKeep(const TGroupedThumbList& list, const tKeepOptions& options, tQualityCache& quality,
                   const TPVIProgressEvent& progress) {
  std::vector<tGroup> groups;
  // The inner loop starts at the run's first row, so every run holds at least one row, and i jumps
  // to its end, so each row lands in exactly one run.
  for (int32_t i = 0; i < list.Count();) {
    tGroup g{i, i, false};
    const uint8_t side = list.Objects(i)->Side();
    for (; g.end < list.Count() && list.Objects(g.end)->Side() == side; ++g.end)
      g.has_reference = g.has_reference || options.reference.Holds(*list.Objects(g.end)->Item());
    groups.push_back(g);
    i = g.end;
  }

  // The qualities of the groups the rules decide, read before any choice.
  std::unordered_map<const tPVItem*, tPictureQuality> measured;
  // Quality is measured only when some rule asks for it.
  const bool uses_quality = std::any_of(options.rules.begin(), options.rules.end(),
                                        [](const tKeepRule& r) { return r.criterion == tKeepCriterion::Quality; });
  tKeepPlan plan;
  if (uses_quality) {
    std::vector<const tPVItem*> items;
    for (const tGroup& g : groups)
      if (!g.has_reference && g.end - g.begin > 1)
        for (int32_t r = g.begin; r < g.end; ++r) items.push_back(list.Objects(r)->Item());
    // A stopped measurement returns a plan with no rows at all, so applying it changes nothing.
    if (!MeasureQualities(items, quality, progress, measured)) {
      plan.stopped = true;
      return plan;
    }
  }

  tRuleContext context{options, {}, measured};
  for (std::string folder : options.prefer_folders) {
    // Guarantees the trailing '/' that the prefix match relies on.
    if (folder.empty() || folder.back() != '/') folder.push_back('/');
    context.prefer.push_back(std::move(folder));
  }
  for (const tGroup& g : groups) {
    const size_t marked_before = plan.mark.size();
    if (g.has_reference) {
      // The rules are not consulted here: reference pictures are kept and every other row of the
      // run is marked.
      for (int32_t r = g.begin; r < g.end; ++r)
        (options.reference.Holds(*list.Objects(r)->Item()) ? plan.keep : plan.mark).push_back(r);
    } else if (g.end - g.begin > 1) {
      int32_t keeper = g.begin;
      for (int32_t r = g.begin + 1; r < g.end; ++r)
        if (IsBetter(*list.Objects(r)->Item(), *list.Objects(keeper)->Item(), context)) keeper = r;
      for (int32_t r = g.begin; r < g.end; ++r) (r == keeper ? plan.keep : plan.mark).push_back(r);
    }
    // A run made only of reference pictures adds no marks and is not counted.
    if (plan.mark.size() > marked_before) ++plan.groups;
  }
  return plan;
}

int32_t ApplyKeepPlan(const TGroupedThumbList& list, const tKeepPlan& plan) {
  // Keeps are cleared first; the two lists never share a row, so order does not undo any mark.
  for (const int32_t r : plan.keep) list.Objects(r)->SetDeletionMark(false);
  int32_t marked = 0;
  for (const int32_t r : plan.mark) {
    tThumb* e = list.Objects(r);
    e->SetDeletionMark(true);
    // SetDeletionMark(true) may leave a row unmarked, so the count reads the mark back and covers
    // only the plan's rows to mark.
    if (e->GetDeletionMark()) ++marked;
  }
  return marked;
}

int32_t UnmarkReferencePictures(const TGroupedThumbList& list, const tReferenceFolders& reference) {
  int32_t unmarked = 0;
  // Without reference folders nothing can qualify.
  if (reference.empty()) return 0;
  for (int32_t i = 0; i < list.Count(); ++i) {
    tPVItem* item = list.Objects(i)->Item();
    if (item->deletion_mark && reference.Holds(*item)) {
      // Clears the record's field directly instead of going through tThumb; only rows that were
      // marked are counted.
      item->deletion_mark = false;
      ++unmarked;
    }
  }
  return unmarked;
}

}  // namespace paravis
