#pragma once
/// Rules that choose the copy to keep: for each group of a grouped result,
/// an ordered list of criteria picks the one picture to keep and the others
/// are marked. Reference folders protect pictures from any mark. Shared by
/// the command line and the result window; docs/rules.md describes the rules.
///
/// Planning and marking are separate steps, so that a front end can say how
/// many pictures in how many groups a rule set would mark before it does.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "database/reference_folders.h"
#include "search/grouped_thumb_list.h"
#include "search/picture_quality.h"

namespace paravis {

/// The criteria, each with its default direction.
enum class tKeepCriterion : uint8_t {
  Quality,     ///< best first (camera metadata, JPEG quality, bytes per pixel)
  Resolution,  ///< most pixels
  Size,        ///< largest file
  Date,        ///< oldest file date
  Type,        ///< the type order (JPEG first)
  Path,        ///< shortest full path
  Folders,     ///< below an earlier preferred folder; below none last
  Name,        ///< a name matching a lose-name pattern loses
};

struct tKeepRule {
  tKeepCriterion criterion;
  bool reversed = false;  ///< a leading '-'
  friend bool operator==(const tKeepRule&, const tKeepRule&) = default;
};

/// The token of a criterion ("quality", "resolution", ...).
std::string_view KeepCriterionName(tKeepCriterion c);
/// Parses a comma-separated list such as "quality,resolution,-date"; throws
/// EInfMsg naming an unknown, empty or repeated token.
std::vector<tKeepRule> ParseKeepRules(std::string_view text);
/// The list in the form ParseKeepRules reads.
std::string KeepRulesText(const std::vector<tKeepRule>& rules);

/// The rule set the result window starts with.
inline constexpr std::string_view kDefaultKeepRules = "quality,resolution,size,date";
/// The lose-name patterns used when none are given.
const std::vector<std::string>& DefaultLoseNamePatterns();

struct tKeepOptions {
  std::vector<tKeepRule> rules;
  /// For the folders criterion: full folder paths, earlier ones win.
  std::vector<std::string> prefer_folders;
  /// For the name criterion: shell globs matched against the file name,
  /// ignoring letter case.
  std::vector<std::string> lose_names = DefaultLoseNamePatterns();
  tReferenceFolders reference;
};

/// What a rule set does to a list: the rows it marks and the rows it keeps
/// unmarked (the keeper of each group, and every reference picture).
struct tKeepPlan {
  std::vector<int32_t> mark;
  std::vector<int32_t> keep;
  int32_t groups = 0;    ///< groups with at least one row to mark
  bool stopped = false;  ///< the quality reading was stopped: nothing planned
};

/// Plans the marks of `list`, whose groups are runs of rows of equal side.
/// In a group without a reference picture the rules pick one keeper (the
/// last tie goes to the earlier row) and the other rows are marked. In a
/// group with a reference picture every reference picture is kept and every
/// other row is marked; a group made only of reference pictures, and a
/// group of one row, is left alone (its reference pictures unmarked).
/// `quality` is read only for groups the rules decide and only when the
/// rules use it; the reading reports through `progress` and may be stopped
/// there.
tKeepPlan PlanKeep(const TGroupedThumbList& list, const tKeepOptions& options, tQualityCache& quality,
                   const TPVIProgressEvent& progress = {});

/// Marks the plan's rows to mark (only those whose file exists) and unmarks
/// its rows to keep. Returns how many rows are marked afterwards.
int32_t ApplyKeepPlan(const TGroupedThumbList& list, const tKeepPlan& plan);

/// Unmarks every row of `list` below a reference folder; returns how many
/// were marked. For overkill, the exact-copy search and marks by hand.
int32_t UnmarkReferencePictures(const TGroupedThumbList& list, const tReferenceFolders& reference);

}  // namespace paravis
