// Database commands of paravis-cli: create, info, list, the maintenance
// commands, combinations and the CRC blacklist.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "args/args.h"
#include "cli/commands.h"
#include "cli/db_session.h"
#include "cli/json.h"
#include "cli/terminal.h"
#include "database/combination.h"
#include "database/crc_repository.h"
#include "database/date_time.h"
#include "database/pvi.h"
#include "database/pvi_recovery.h"
#include "database/sort_orders.h"
#include "database/stats.h"
#include "fileops/db_file_operations.h"
#include "support/einfmsg.h"

namespace paravis::cli {

namespace {

// The database operand shared by the nine command lines whose first operand is a single database;
// combine declares its own operands instead.
const tOperand kDatabaseOperand{"DB", tValueKind::kDatabase};

}  // namespace

// Each *Line function keeps its tCommandLine in a function-local static, built on the first call
// and returned by reference, so the Run* function that reads its options from it sees the same
// definition as the help text. create takes no options, not even the open options.
const tCommandLine& CreateLine() {
  static const tCommandLine line{"create",
                                 "create an empty picture database",
                                 {"DB.pvi"},
                                 "Creates an empty picture database. An existing file is left alone and\n"
                                 "reported as an error.\n",
                                 {},
                                 {kDatabaseOperand}};
  return line;
}

const tCommandLine& InfoLine() {
  static const tCommandLine line{"info",
                                 "show the statistics of a picture database",
                                 {"DB [--skip-existence-check]"},
                                 "Prints the database statistics, one \"caption<TAB>value\" line each.\n"
                                 "The database is opened read-only.\n",
                                 OpenOptions(),
                                 {kDatabaseOperand}};
  return line;
}

// The order words offered here come from SortOrderWords() and the format words are listed inline;
// RunList still checks both values itself, through ParseOrder and its own format test.
const tCommandLine& ListLine() {
  static const tCommandLine line{
      "list",
      "list the records of a picture database",
      {"DB [--order path|date|size|picdim|extents|crc]", "    [--format tsv|json] [--skip-existence-check]"},
      "Prints one record per line, tab-separated: path, size, CRC, date\n"
      "(local time), type, width, height, bits per pixel, exists (1/0).\n"
      "A backslash, tab, line feed or carriage return in a path is written as\n"
      "\\\\, \\t, \\n, \\r, every other control character (such as ESC) as\n"
      "\\xHH (two hexadecimal digits: \\x1b). With --format json (the format for scripts): an\n"
      "array of objects with the keys path, size, crc, date, type, width, height,\n"
      "bpp, exists. The database is opened read-only.\n",
      WithOpenOptions({
          {"order", tValueKind::kWord, false, "record order (default path)", "ORDER", SortOrderWords()},
          {"format", tValueKind::kWord, false, "output format (default tsv)", "tsv|json", {"tsv", "json"}},
      }),
      {kDatabaseOperand}};
  return line;
}

const tCommandLine& ReorganizeLine() {
  static const tCommandLine line{"reorganize",
                                 "rewrite a picture database without missing pictures",
                                 {"DB"},
                                 "Rewrites the database in path order without the records of pictures that\n"
                                 "no longer exist. A combination (.mpv) reorganises every member.\n",
                                 OpenOptions(),
                                 {kDatabaseOperand}};
  return line;
}

const tCommandLine& UseOrphansLine() {
  static const tCommandLine line{"use-orphans",
                                 "count and unlock the records of missing pictures",
                                 {"DB [--skip-existence-check]"},
                                 "Counts the records whose picture file is missing and makes them usable\n"
                                 "again for this run; prints \"N orphans have been unlocked.\".\n",
                                 OpenOptions(),
                                 {kDatabaseOperand}};
  return line;
}

// The trailing true on the DIR operand matches the repeated DIR... in the usage; RunRemoveDirs
// itself demands at least one directory.
const tCommandLine& RemoveDirsLine() {
  static const tCommandLine line{"remove-dirs",
                                 "remove directories from a picture database",
                                 {"DB DIR..."},
                                 "Removes the records directly in the given directories (not in their\n"
                                 "subdirectories) and reorganises the database, which also drops the records\n"
                                 "of pictures that no longer exist. A directory that holds no record of the\n"
                                 "database is reported as an error (exit code 1); the others are removed.\n",
                                 OpenOptions(),
                                 {kDatabaseOperand, {"DIR", tValueKind::kFolder, true}}};
  return line;
}

// repair has no options: RunRepair hands the path straight to RepairDatabase instead of opening it
// through OpenExisting or OpenWritable.
const tCommandLine& RepairLine() {
  static const tCommandLine line{"repair",
                                 "recover the records of a damaged picture database",
                                 {"DB"},
                                 "Recovers the records of a damaged database: one whose bytes stop parsing\n"
                                 "as records somewhere with further records behind them (a broken path\n"
                                 "length, bytes overwritten). Such a database opens read-only and nothing\n"
                                 "that writes accepts it. The repair writes a new file with every record\n"
                                 "it finds by resynchronising on the next record that parses after each\n"
                                 "damaged stretch; a record whose only fault is its path length keeps its\n"
                                 "path. The damaged file is kept beside it as DB.damaged (DB.damaged.2,\n"
                                 ".3 ... when that name is taken). Prints how many records were recovered\n"
                                 "and the byte ranges skipped. A database that is not damaged is left as\n"
                                 "it is (a torn last record is cut off when it is next opened for writing).\n",
                                 {},
                                 {kDatabaseOperand}};
  return line;
}

const tCommandLine& DirsLine() {
  static const tCommandLine line{
      "dirs",
      "list the directories of a picture database",
      {"DB [--merge]"},
      "Prints the directories of the database in path order, one per line, a\n"
      "backslash, tab, line feed or carriage return written as \\\\, \\t, \\n, \\r,\n"
      "every other control character as \\xHH.\n",
      WithOpenOptions({{"merge", tValueKind::kNone, false, "one common directory per mounted file system"}}),
      {kDatabaseOperand}};
  return line;
}

// The three mode options are listed side by side here; RunDelete rejects any call that gives more
// than one of them.
const tCommandLine& DeleteLine() {
  static const tCommandLine line{
      "delete",
      "delete, move or copy pictures of a database",
      {"DB PATH... [--permanent | --move-to DIR | --copy-to DIR]", "    [--yes] [--repository FILE]"},
      "Marks the records with these paths and deletes their files (to the trash,\n"
      "or for good with --permanent), moves or copies them. Asks first; --yes\n"
      "answers Yes. A deleted file whose content no other existing record has\n"
      "goes into the CRC blacklist. What was done (\"2 files moved to the\n"
      "trash\") goes to stderr.\n",
      WithOpenOptions({
          {"permanent", tValueKind::kNone, false, "delete the files for good, not to the trash"},
          {"move-to", tValueKind::kFolder, false, "move the files into DIR instead"},
          {"copy-to", tValueKind::kFolder, false, "copy the files into DIR instead"},
      }),
      {kDatabaseOperand, {"PATH", tValueKind::kFile, true}}};
  return line;
}

const tCommandLine& CombineLine() {
  static const tCommandLine line{"combine",
                                 "write a combination of picture databases",
                                 {"OUT.mpv DB..."},
                                 "Writes a database combination listing the given databases (sorted, one\n"
                                 "full path per line, CR LF). Every database must open and link.\n",
                                 OpenOptions(),
                                 {{"OUT.mpv", tValueKind::kDatabase}, {"DB", tValueKind::kDatabase, true}}};
  return line;
}

// Only --repository is accepted, not the open options, since blacklist never opens a picture
// database. The first operand picks the subcommand, and the numbers after it are the CRC and size
// for remove.
const tCommandLine& BlacklistLine() {
  static const tCommandLine line{
      "blacklist",
      "list or edit the CRC blacklist",
      {"list [--repository FILE]", "remove CRC SIZE [--repository FILE]"},
      "Lists the CRC blacklist (CRC as 8 hex digits, tab, size) or takes one\n"
      "entry off it. The blacklist is $XDG_DATA_HOME/Paravis/CRCrepos.dat unless\n"
      "--repository names another file.\n",
      {{"repository", tValueKind::kFile, false, "the CRC blacklist to use"}},
      {{"list|remove", tValueKind::kWord, false, {"list", "remove"}}, {"CRC SIZE", tValueKind::kNumber, true}}};
  return line;
}

namespace {

// Linear search of the (name, order) pairs from SortOrderNames(); an unmatched name is a usage
// error, which the tests see as exit code 2.
SortOrderType ParseOrder(const std::string& name) {
  for (const auto& [n, o] : SortOrderNames())
    if (name == n) return o;
  throw tUsageError("unknown order '" + name + "'");
}

}  // namespace

// lstat does not follow links, so any existing entry, a dangling link included, is refused before
// anything is opened. The tPVI is then opened without the existence check; a read-only or
// non-empty result means the file appeared between the two steps. After Sync the tests expect a
// 19-byte file.
int RunCreate(const std::vector<std::string>& args) {
  tArgs a(args, CreateLine().options);
  const std::string& path = OnlyDatabase(a);
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) throw EInfMsg::Fmt("\"%s\" already exists", path.c_str());
  tPVI db(path, {.skip_existence_check = true});
  if (db.ReadOnly() || db.GetCount() != 0)  // someone else created it meanwhile
    throw EInfMsg::Fmt("\"%s\" already exists", path.c_str());
  db.Sync();
  return 0;
}

// failed collects the errors OpenExisting reports as non-fatal; the statistics are printed
// regardless, and the exit code is 1 if any error occurred.
int RunInfo(const std::vector<std::string>& args) {
  tArgs a(args, InfoLine().options);
  bool failed = false;
  auto combi = OpenExisting(a, OnlyDatabase(a), true, &failed);
  for (const auto& [caption, value] : GetStats(*combi->Database())) {
    // Rows whose caption and value are both empty are skipped, so no lone-tab line reaches the
    // output.
    if (caption.empty() && value.empty()) continue;
    std::printf("%s\t%s\n", caption.c_str(), value.c_str());
  }
  return failed ? 1 : 0;
}

int RunList(const std::vector<std::string>& args) {
  tArgs a(args, ListLine().options);
  // Format and order are both checked before the database is opened, so a bad word ends in a usage
  // error without touching any file.
  const std::string format = a.Value("format").value_or("tsv");
  if (format != "tsv" && format != "json") throw tUsageError("unknown format '" + format + "'");
  const SortOrderType order = ParseOrder(a.Value("order").value_or("path"));
  bool failed = false;
  auto combi = OpenExisting(a, OnlyDatabase(a), true, &failed);
  tPVI& db = *combi->Database();
  tOpenRepository repository;
  // Only CRC order opens the CRC blacklist, with false as the second argument, and it stays held
  // in repository through Sortieren. SetCRCRepository(nullptr) then runs for every order, so no
  // repository stays set after sorting.
  if (order == SortOrderType::sotCRC) repository = OpenRepository(a, false);
  db.Sortieren(order);
  SetCRCRepository(nullptr);
  // Raw pointers into the sorted records; the database still owns them and outlives the output
  // loop.
  std::vector<const tPVItem*> items;
  items.reserve(db.Items().size());
  for (const auto& p : db.Items()) items.push_back(p.get());

  const bool json = format == "json";
  // Each object is preceded by its separator: nothing before the first and a comma before the
  // rest, then a line feed and two spaces. Two records give [ LF, two objects joined by comma LF,
  // then LF ] LF; no records give []\n.
  if (json) std::fputs("[", stdout);
  bool first = true;
  for (const tPVItem* it : items) {
    const std::string path = it->GetFN();
    const std::string date = DateTimeToIso(it->file_date);
    const std::string type(GraphicTypeName(it->info.type));
    if (json) {
      std::printf("%s\n  {\"path\": %s, \"size\": %" PRIu32 ", \"crc\": \"%08" PRIX32
                  "\", \"date\": \"%s\", \"type\": %s, \"width\": %" PRIu32 ", \"height\": %" PRIu32
                  ", \"bpp\": %u, \"exists\": %s}",
                  first ? "" : ",", JsonString(path).c_str(), it->file_size, it->crc, date.c_str(),
                  JsonString(type).c_str(), it->info.width, it->info.height, unsigned(it->info.bits_per_pixel),
                  it->exists ? "true" : "false");
    } else {
      // TSV row: the path goes through TsvField so it stays on one line, the CRC is eight
      // uppercase hex digits (0xAB prints as 000000AB), and exists is 1 or 0.
      std::printf("%s\t%" PRIu32 "\t%08" PRIX32 "\t%s\t%s\t%" PRIu32 "\t%" PRIu32 "\t%u\t%d\n", TsvField(path).c_str(),
                  it->file_size, it->crc, date.c_str(), type.c_str(), it->info.width, it->info.height,
                  unsigned(it->info.bits_per_pixel), it->exists ? 1 : 0);
    }
    first = false;
  }
  if (json) std::fputs(items.empty() ? "]\n" : "\n]\n", stdout);
  return failed ? 1 : 0;
}

namespace {

/// `path` made absolute and normal, links left as they are.
std::string AbsolutePath(const std::string& path) {
  std::error_code ec;
  auto abs = std::filesystem::absolute(path, ec);
  // If the absolute form cannot be built (for example, the current directory cannot be read), the
  // path is returned untouched instead of failing the command.
  if (ec) return path;
  std::string out = abs.lexically_normal().string();
  // lexically_normal keeps a trailing slash, so "/a/b/../c/" becomes "/a/c/" and then "/a/c"; a
  // lone "/" is kept.
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// strtoull alone is too lenient: it accepts a leading minus and wraps the value, stops quietly at
// the first bad character and yields 64-bit values. Hence the checks for empty text, leftover
// characters, errno, values above 0xFFFFFFFF and a leading '-'. With base 16, "FFFFFFFF" gives
// 4294967295 while "100000000" is refused.
uint32_t ParseNumber(const std::string& text, int base, const char* what) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text.c_str(), &end, base);
  if (text.empty() || *end || errno || v > 0xFFFFFFFFull || text[0] == '-')
    throw tUsageError(StrFormat("invalid %s '%s'", what, text.c_str()));
  return uint32_t(v);
}

}  // namespace

// A combination is reorganised member by member through tCombination with reorganize set, and its
// member errors are reported without being fatal. A single database must open writable.
// CompressDB's effect is reported as the drop in record count: 10 before and 7 after prints 7 kept
// and 3 removed.
int RunReorganize(const std::vector<std::string>& args) {
  tArgs a(args, ReorganizeLine().options);
  const std::string& path = OnlyDatabase(a);
  if (IsCombinationFile(path)) {
    bool failed = false;
    // Checked first so that a missing combination is reported as missing instead of being opened.
    RequireExisting(path);
    tCombination::Options options;
    options.confirm = Confirmation(a.Has("yes"));
    options.progress = ProgressBar();
    tCombination combi(options);
    combi.Open(path, false, /*reorganize=*/true);
    ReportErrors(combi.Errors(), &failed);
    std::fprintf(stderr, "Reorganized \"%s\": %d records kept.\n", path.c_str(), int(combi.Database()->GetCount()));
    return failed ? 1 : 0;
  }
  auto db = OpenWritable(a, path, "The database cannot be reorganized because its opened in read-only mode.");
  const int32_t before = db->GetCount();
  db->CompressDB();
  std::fprintf(stderr, "Reorganized \"%s\": %d records kept, %d records of missing pictures removed.\n", path.c_str(),
               int(db->GetCount()), int(before - db->GetCount()));
  return 0;
}

int RunUseOrphans(const std::vector<std::string>& args) {
  tArgs a(args, UseOrphansLine().options);
  bool failed = false;
  auto combi = OpenExisting(a, OnlyDatabase(a), true, &failed);
  std::printf("%d orphans have been unlocked.\n", int(combi->Database()->UnMarkLuecken()));
  return failed ? 1 : 0;
}

int RunRemoveDirs(const std::vector<std::string>& args) {
  tArgs a(args, RemoveDirsLine().options);
  if (a.Positional().size() < 2) throw tUsageError("a database and at least one directory are needed");
  const std::string& path = a.Positional()[0];
  // A combination is refused at once with the read-only message; only a single database can have
  // directories removed.
  if (IsCombinationFile(path)) throw EInfMsg(kReadOnlyMessage);
  auto db = OpenWritable(a, path, kReadOnlyMessage);
  // A folder is taken as given (made absolute) and with its links resolved;
  // one that holds no record under either name is reported, not ignored.
  std::vector<std::string> dirs;
  bool failed = false;
  for (size_t i = 1; i < a.Positional().size(); ++i) {
    const std::string& given = a.Positional()[i];
    // Both spellings go into the removal list, so records stored under either the given path or
    // the link-resolved path are removed.
    const std::string forms[] = {AbsolutePath(given), FullPath(given)};
    if (db->CountInDirectory(forms[0]) == 0 && db->CountInDirectory(forms[1]) == 0) {
      std::fprintf(stderr, "\"%s\" : no picture of the database lies in this folder\n", given.c_str());
      failed = true;
      continue;
    }
    dirs.insert(dirs.end(), std::begin(forms), std::end(forms));
  }
  // When no given folder held a record, RemoveDirectories is never called and the database is left
  // as it was.
  if (dirs.empty()) return 1;
  // The removed count is the difference in record counts, so it also includes the missing-picture
  // records that the reorganisation drops.
  const int32_t before = db->GetCount();
  db->RemoveDirectories(dirs);
  std::fprintf(stderr, "%d records removed; the database holds %d records.\n", int(before - db->GetCount()),
               int(db->GetCount()));
  return failed ? 1 : 0;
}

int RunRepair(const std::vector<std::string>& args) {
  tArgs a(args, RepairLine().options);
  const std::string& path = OnlyDatabase(a);
  RequireExisting(path);
  if (IsCombinationFile(path)) throw EInfMsg::Fmt("\"%s\" is a combination: repair its databases", path.c_str());
  // RepairDatabase does all the work; the rest of the function only reports its tPVIRepair result
  // on stderr.
  const tPVIRepair r = RepairDatabase(path);
  // An undamaged file, even one with a torn tail, is left unchanged and gives exit code 0.
  if (!r.damaged) {
    std::fprintf(stderr, "\"%s\" is not damaged; nothing was changed.\n", path.c_str());
    if (r.torn_bytes > 0)
      std::fprintf(stderr,
                   "Its last record is torn (%" PRId64
                   " bytes); they are cut off when the database is next opened for writing.\n",
                   r.torn_bytes);
    return 0;
  }
  std::fprintf(stderr, "Repaired \"%s\": %d records recovered", path.c_str(), int(r.records));
  if (r.mended > 0) std::fprintf(stderr, " (%d with a mended path length)", int(r.mended));
  std::fprintf(stderr, ", %zu damaged byte ranges skipped.\n", r.skipped.size());
  // range.to is one past the last skipped byte: from 100 and to 164 prints "100 to 163 (64
  // bytes)".
  for (const tPVIByteRange& range : r.skipped)
    std::fprintf(stderr, "  skipped bytes %" PRId64 " to %" PRId64 " (%" PRId64 " bytes)\n", range.from, range.to - 1,
                 range.to - range.from);
  if (r.torn_bytes > 0) std::fprintf(stderr, "  left out a torn last record (%" PRId64 " bytes)\n", r.torn_bytes);
  if (r.duplicates > 0) std::fprintf(stderr, "  left out %d second records of a path\n", int(r.duplicates));
  std::fprintf(stderr, "The damaged file is kept as \"%s\".\n", r.kept_as.c_str());
  return 0;
}

int RunDirs(const std::vector<std::string>& args) {
  tArgs a(args, DirsLine().options);
  bool failed = false;
  auto combi = OpenExisting(a, OnlyDatabase(a), true, &failed);
  std::vector<std::string> dirs;
  // ExtractPathsFromPicDb fills dirs, merged to one per mounted file system when --merge is given;
  // each directory is escaped like a list path.
  combi->Database()->ExtractPathsFromPicDb(dirs, a.Has("merge"));
  for (const std::string& d : dirs) std::printf("%s\n", TsvField(d).c_str());
  return failed ? 1 : 0;
}

int RunDelete(const std::vector<std::string>& args) {
  tArgs a(args, DeleteLine().options);
  if (a.Positional().size() < 2) throw tUsageError("a database and at least one path are needed");
  // Counts the mode options given; --permanent together with --copy-to makes 2 and is refused.
  const int modes = int(a.Has("permanent")) + int(a.Has("move-to")) + int(a.Has("copy-to"));
  if (modes > 1) throw tUsageError("--permanent, --move-to and --copy-to exclude each other");
  // An empty destination means the files are deleted rather than moved or copied; the repository
  // test below relies on that.
  const std::string destination = DestinationFolder(a);
  bool failed = false;
  // journal lives until the function returns, so it spans every file operation below.
  const tJournalScope journal(a);
  // Only deleting feeds the blacklist; it needs the repository's lock.
  tOpenRepository repository;
  if (destination.empty()) repository = OpenRepository(a, true);
  auto combi = OpenExisting(a, a.Positional()[0], true, &failed);
  // The records of a damaged database are not to be trusted for deciding
  // what goes: it is repaired first.
  if (!combi->Damage().empty()) throw EInfMsg::Fmt("%s (%s)", kReadOnlyMessage, combi->Damage().front().c_str());
  tPVI& db = *combi->Database();
  // Clears marks already set in the records so that only the paths named on the command line are
  // acted on.
  db.ClearDeleteMarks();
  std::vector<std::unique_ptr<tThumb>> entries;
  for (size_t i = 1; i < a.Positional().size(); ++i) {
    // The path as given (made absolute), else with its links resolved.
    std::string path = AbsolutePath(a.Positional()[i]);
    int32_t index = db.ItemIndexOfFileName(path);
    // The absolute path is tried first. Only if it is not in the database is the link-resolved
    // path looked up, and when that one matches it replaces path in the messages.
    if (index < 0 && (index = db.ItemIndexOfFileName(FullPath(path))) >= 0) path = FullPath(path);
    if (index < 0) {
      std::fprintf(stderr, "\"%s\" is not in the database\n", path.c_str());
      failed = true;
      continue;
    }
    // Each tThumb points at a record inside db, and list below borrows pointers from entries, so
    // neither may outlive the database or entries.
    entries.push_back(std::make_unique<tThumb>(&db.Item(index), 0, 0));
    entries.back()->SetDeletionMark(true);
    // A mark that does not stick is reported as a missing file and sets failed, but the entry
    // still goes into the list.
    if (!entries.back()->GetDeletionMark()) {
      std::fprintf(stderr, "\"%s\" does not exist\n", path.c_str());
      failed = true;
    }
  }
  std::vector<tThumb*> list;
  for (auto& e : entries) list.push_back(e.get());
  tDbFileOperations ops;
  int32_t taken = 0, done = 0;
  // DeleteMarkedFiles asks for confirmation (answered by --yes) and carries out the chosen
  // operation. It returns how many entries it took on and sets done, which feeds the summary.
  try {
    taken = db.DeleteMarkedFiles(list, a.Has("copy-to"), destination, ops, Confirmation(a.Has("yes")),
                                 a.Has("permanent"), &done);
  } catch (...) {
    // On an exception the collected errors are still printed and the repository is cleared before
    // rethrowing; WriteBack is skipped, so the blacklist file is not rewritten.
    ReportErrors(db.ErrorList(), &failed);
    SetCRCRepository(nullptr);
    throw;
  }
  ReportErrors(db.ErrorList(), &failed);
  SetCRCRepository(nullptr);
  // The blacklist is written back only after a run that did not throw, and only when deleting
  // opened it.
  if (repository) repository->WriteBack();
  // The summary needs at least one entry taken. "Nothing was done" appears only when some entry
  // reached the list, none was taken and no error was seen.
  if (taken > 0)
    std::fprintf(stderr, "%s\n", FileOperationSummary(done, a.Has("copy-to"), destination, a.Has("permanent")).c_str());
  else if (!list.empty() && !failed)
    std::fprintf(stderr, "Nothing was done.\n");
  return failed ? 1 : 0;
}

int RunCombine(const std::vector<std::string>& args) {
  tArgs a(args, CombineLine().options);
  if (a.Positional().size() < 2) throw tUsageError("a combination file and at least one database are needed");
  const std::string& out = a.Positional()[0];
  // The output name is checked before any database is opened.
  if (!IsCombinationFile(out)) throw tUsageError("the combination file must end with .mpv");
  bool failed = false;
  tCombination::Options options;
  options.confirm = Confirmation(a.Has("yes"));
  // Picture files are not checked while combining; only the databases must open and link.
  options.skip_existence_check = true;
  options.progress = ProgressBar();
  tCombination combi(options);
  for (size_t i = 1; i < a.Positional().size(); ++i) {
    const std::string& db = a.Positional()[i];
    RequireExisting(db);
    if (IsCombinationFile(db))
      throw EInfMsg::Fmt("\"%s\": a combination cannot be a member of a combination", db.c_str());
    // Every member is first checked to exist and not to be a combination itself. The first member
    // opens the combination, and each later one is linked onto it.
    if (i == 1)
      combi.Open(db, true);
    else
      combi.DatenbankenHinzuLinken({db}, false);
  }
  // Records found in two members are only a note; members that do not open fail.
  for (size_t i = 0; i < combi.Errors().Count(); ++i) {
    const std::string& line = combi.Errors().Strings(i);
    std::fprintf(stderr, "%s\n", line.c_str());
    // Notes about duplicate records are recognised by this phrase; any other line fails the
    // command, and then nothing is written.
    if (line.find("files already exist in database.") == std::string::npos) failed = true;
  }
  if (failed) return 1;
  // Reached only when every member opened and linked; CombinationList supplies the member paths
  // written to the .mpv file.
  WriteMPV(out, combi.CombinationList());
  return 0;
}

int RunBlacklist(const std::vector<std::string>& args) {
  tArgs a(args, BlacklistLine().options);
  const auto& pos = a.Positional();
  // The subcommand word is checked here: list takes no further operand, and remove takes exactly a
  // CRC and a size.
  if (pos.empty()) throw tUsageError("list or remove?");
  if (pos[0] == "list") {
    if (pos.size() != 1) throw tUsageError("list takes no arguments");
    // Opened with false for listing and true for removal; SetCRCRepository(nullptr) follows at
    // once, and the returned repository object is used directly.
    auto repo = OpenRepository(a, false);
    SetCRCRepository(nullptr);
    for (const auto& [crc, size] : repo->Entries()) std::printf("%08" PRIX32 "\t%" PRIu32 "\n", crc, size);
    return 0;
  }
  if (pos[0] == "remove") {
    if (pos.size() != 3) throw tUsageError("remove takes a CRC and a size");
    // The CRC is read as hex and the size as decimal, the way list prints them, so "1234ABCD 300"
    // copied from a list line names that entry.
    const uint32_t crc = ParseNumber(pos[1], 16, "CRC");
    const uint32_t size = ParseNumber(pos[2], 10, "size");
    auto repo = OpenRepository(a, true);
    SetCRCRepository(nullptr);
    // Removing an entry that is not there is an error with exit code 1, and the file is not
    // rewritten.
    if (!repo->CheckCRCExists(crc, size)) {
      std::fprintf(stderr, "%08" PRIX32 " %" PRIu32 " is not in the CRC blacklist\n", crc, size);
      return 1;
    }
    repo->DeleteCRC(crc, size);
    repo->WriteBack();
    return 0;
  }
  throw tUsageError("unknown blacklist command '" + pos[0] + "'");
}

}  // namespace paravis::cli
