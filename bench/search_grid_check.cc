// Searches a database twice with the fast search, with the grid and with
// every later record scanned, and tells whether both leave the same result:
// the rows (names, sides, differences), the message, every record's group id
// and the next group number.
//
//   search_grid_check DB [PRESET]      (PRESET: "small" unless given)
//
// Exit status 0 when both agree, 1 when they differ, 2 on a failure.
//
//   search_grid_check --gaps DB [PRESET]
//
// instead searches once (as the program does) and prints, for each part of
// the search, the longest time between two progress reports.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "database/pvi.h"
#include "search/duplicate_search.h"
#include "search/tolerance.h"

namespace paravis {
namespace {

struct tOutcome {
  std::vector<std::string> rows;
  std::string message;
  std::vector<int32_t> groups;  ///< by path
  int32_t next_group = 0;
  double seconds = 0;
  bool indexed = false;
};

tOutcome SearchWith(tPVI& db, const tSearchParams& params, search_detail::tIndexUse use) {
  search_detail::SetIndexUse(use);
  tOutcome o;
  TGroupedThumbList list;
  const auto start = std::chrono::steady_clock::now();
  DuplikateSuchen(db, list, params, o.message, {}, tSearchMethod::Fast);
  o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  o.indexed = search_detail::LastCounters().indexed;
  for (int32_t i = 0; i < list.Count(); ++i) {
    const tThumb* e = list.Objects(i);
    o.rows.push_back(list.Strings(i) + "|" + std::to_string(e->Side()) + "|" + std::to_string(e->Difference()));
  }
  // The search leaves the records in path order.
  for (int32_t i = 0; i < db.GetCount(); ++i) o.groups.push_back(db.Item(i).group_id);
  o.next_group = db.next_group_number;
  return o;
}

/// The longest pauses between the progress reports of one search, by the
/// part of the search that ended them.
int Gaps(tPVI& db, const tSearchParams& params) {
  using search_detail::tPhase;
  const char* names[] = {"idle", "preparing", "grid", "pairs", "grouping"};
  double longest[5] = {};
  int64_t reports = 0;
  // The search's first step, the sort by path, reports through the
  // database's own event: timed on its own.
  auto last = std::chrono::steady_clock::now();
  db.Sortieren(SortOrderType::sotPath);
  std::printf("sort by path (before the search): %.3f s\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - last).count());
  last = std::chrono::steady_clock::now();
  const auto start = last;
  TGroupedThumbList list;
  std::string message;
  DuplikateSuchen(
      db, list, params, message,
      [&](uint8_t, bool&, int64_t, int64_t) {
        const auto now = std::chrono::steady_clock::now();
        double& l = longest[int(search_detail::CurrentPhase())];
        l = std::max(l, std::chrono::duration<double>(now - last).count());
        last = now;
        ++reports;
      },
      tSearchMethod::Fast);
  const auto end = std::chrono::steady_clock::now();
  std::printf("%d records: %s in %.1f s, %lld reports\n", db.GetCount(), message.c_str(),
              std::chrono::duration<double>(end - start).count(), (long long)reports);
  for (int i = 0; i < 5; ++i) std::printf("  longest pause before a report in %-15s %.3f s\n", names[i], longest[i]);
  std::printf("  after the last report %.3f s\n", std::chrono::duration<double>(end - last).count());
  return 0;
}

int Check(const std::string& file, const std::string& preset, bool gaps) {
  tPVI db(file, tPVIOptions{.read_only = true, .skip_existence_check = true});
  const tTolerancePreset* found = FindPresetByName(preset);
  if (!found) {
    std::fprintf(stderr, "search_grid_check: no preset \"%s\"\n", preset.c_str());
    return 2;
  }
  tToleranceControls t;
  t.ApplyPreset(found->tag);
  tSearchParams params;
  params.color_tolerance = t.Color();
  params.disturbance_tolerance = t.Disturbance();
  params.trash_threshold = t.Trash();
  if (gaps) return Gaps(db, params);
  const tOutcome grid = SearchWith(db, params, search_detail::tIndexUse::Always);
  const tOutcome scan = SearchWith(db, params, search_detail::tIndexUse::Never);
  std::printf("%d records, \"%s\"\n", db.GetCount(), preset.c_str());
  std::printf("grid:   %s, %zu rows, %.1f s (grid used: %d)\n", grid.message.c_str(), grid.rows.size(), grid.seconds,
              int(grid.indexed));
  std::printf("scan:   %s, %zu rows, %.1f s (grid used: %d)\n", scan.message.c_str(), scan.rows.size(), scan.seconds,
              int(scan.indexed));
  const bool same = grid.rows == scan.rows && grid.message == scan.message && grid.groups == scan.groups &&
                    grid.next_group == scan.next_group;
  std::printf("%s\n", same ? "identical: rows, message, group ids, next group number"
                           : "DIFFERENT results with and without the grid");
  return same ? 0 : 1;
}

}  // namespace
}  // namespace paravis

int main(int argc, char** argv) {
  const bool gaps = argc > 1 && std::string(argv[1]) == "--gaps";
  if (gaps) --argc, ++argv;
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: search_grid_check [--gaps] DB [PRESET]\n");
    return 2;
  }
  try {
    return paravis::Check(argv[1], argc == 3 ? argv[2] : "small", gaps);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "search_grid_check: %s\n", e.what());
    return 2;
  }
}
