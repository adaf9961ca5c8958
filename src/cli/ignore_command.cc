// paravis-cli ignore: pictures the user declares not to be duplicates of each
// other, kept by content in the user's file of such pairs.
#include <cinttypes>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "args/args.h"
#include "cli/commands.h"
#include "cli/db_session.h"
#include "cli/json.h"
#include "database/combination.h"
#include "database/pvi.h"
#include "search/not_duplicates.h"
#include "support/einfmsg.h"

namespace paravis::cli {

// Built once as a function-local static. RunIgnore parses its arguments with this object's
// options, which are the ignore-file option joined through WithOpenOptions.
const tCommandLine& IgnoreLine() {
  static const tCommandLine line{
      "ignore",
      "declare pictures not to be duplicates of each other",
      {"add DB PATH PATH... [--ignore-file FILE]", "remove DB PATH PATH... [--ignore-file FILE]",
       "list [DB] [--ignore-file FILE]"},
      "Declares pictures of the database DB not to be duplicates of each other\n"
      "(add: every pair among the PATHs), takes that back (remove), or lists\n"
      "the declared pairs. A decision belongs to the two contents (CRC-32 and\n"
      "size), so it stays when a file is moved or renamed and holds in every\n"
      "database; `search` hides declared pairs. list writes one pair a line:\n"
      "CRC (8 hex digits), size, CRC, size, and with DB the path of a picture\n"
      "of each content in DB (empty when there is none), tab-separated (paths\n"
      "escaped as in list: \\\\, \\t, \\n, \\r, \\xHH).\n"
      "The pairs are kept in NotDuplicates.dat beside the CRC blacklist\n"
      "($XDG_DATA_HOME/Paravis/) unless --ignore-file names another file.\n",
      WithOpenOptions({{"ignore-file", tValueKind::kFile, false, "the file of declared pairs to use"}}),
      {{"add|remove|list", tValueKind::kWord, false, {"add", "remove", "list"}},
       {"DB", tValueKind::kDatabase},
       {"PATH", tValueKind::kFile, true}}};
  return line;
}

namespace {

// The --ignore-file value when given, otherwise DefaultNotDuplicatesPath().
std::string IgnoreFile(const tArgs& a) { return a.Value("ignore-file").value_or(DefaultNotDuplicatesPath()); }

/// Every pair among the pictures `paths` of `db`.
std::vector<tNotDuplicates::tPair> PairsAmong(tPVI& db, const std::vector<std::string>& paths) {
  std::vector<tContent> contents;
  for (const auto& path : paths) {
    // Each path is looked up by its FullPath form. The first path that is not in the database
    // throws before any pair is formed, so nothing is written (the tests check that the file is
    // not even created).
    const int32_t i = db.ItemIndexOfFileName(FullPath(path));
    if (i < 0) throw EInfMsg::Fmt("\"%s\" is not in the database", path.c_str());
    // The content comes from the database record's CRC and size, not from reading the file again.
    contents.push_back({db.Item(i).crc, db.Item(i).file_size});
  }
  // For three pictures the tests expect three pairs: every pair among them.
  return tNotDuplicates::PairsAmong(std::move(contents));
}

}  // namespace

int RunIgnore(const std::vector<std::string>& args) {
  tArgs a(args, IgnoreLine().options);
  const auto& pos = a.Positional();
  // An empty positional list, such as a bare "ignore", is a usage error.
  if (pos.empty()) throw tUsageError("add, remove or list?");
  // The file is resolved before the dispatch, so add, remove and list all use the same file.
  const std::string file = IgnoreFile(a);
  if (pos[0] == "list") {
    if (pos.size() > 2) throw tUsageError("list takes at most a database");
    const tNotDuplicates declared = tNotDuplicates::Load(file);
    std::map<uint64_t, std::string> path_of;
    std::unique_ptr<tCombination> combi;
    if (pos.size() == 2) {
      RequireExisting(pos[1]);
      combi = OpenExisting(a, pos[1]);
      tPVI& db = *combi->Database();
      // The loop walks from the last item to the first, so later assignments overwrite earlier
      // ones. When several items share a content, the map keeps the file name of the item with the
      // lowest index.
      for (int32_t i = db.GetCount() - 1; i >= 0; --i)
        path_of[tContent{db.Item(i).crc, db.Item(i).file_size}.Key()] = db.Item(i).GetFN();
    }
    for (const auto& [x, y] : declared.Pairs()) {
      std::printf("%08" PRIX32 "\t%" PRIu32 "\t%08" PRIX32 "\t%" PRIu32, x.crc, x.size, y.crc, y.size);
      // operator[] inserts an empty string for a content that has no picture in DB, so that column
      // prints empty.
      if (combi) std::printf("\t%s\t%s", TsvField(path_of[x.Key()]).c_str(), TsvField(path_of[y.Key()]).c_str());
      std::printf("\n");
    }
    return 0;
  }
  if (pos[0] != "add" && pos[0] != "remove") throw tUsageError("unknown ignore command '" + pos[0] + "'");
  // The positional words are the verb, DB and at least two pictures, so at least four in all.
  if (pos.size() < 4) throw tUsageError(pos[0] + " takes a database and at least two pictures");
  RequireExisting(pos[1]);
  const auto combi = OpenExisting(a, pos[1]);
  const auto pairs = PairsAmong(*combi->Database(), {pos.begin() + 2, pos.end()});
  int changed = 0;
  if (pos[0] == "add") {
    // The pairs go in as additions with no removals. `changed` receives the count reported below,
    // 1 for a single new pair in the tests.
    tNotDuplicates::Change(file, pairs, {}, &changed);
    std::fprintf(stderr, "%d pairs declared not duplicates\n", changed);
    return 0;
  }
  tNotDuplicates::Change(file, {}, pairs, &changed);
  std::fprintf(stderr, "%d pairs taken back\n", changed);
  // Removing a pair that is not declared changes nothing and gives exit code 1. The tests see this
  // on a second identical remove.
  return changed ? 0 : 1;
}

}  // namespace paravis::cli
