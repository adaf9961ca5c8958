/*
 * Provides the shared helpers of the database commands: the common option table, argument and path
 * checks, and opening a database or combination with options taken from the parsed tArgs. Errors,
 * damage and torn-record warnings go to stderr, and a `failed` flag lets a command keep going and
 * still exit with 1. The CRC repository and the operations journal are installed as process-wide
 * services by RAII objects, the repository through a unique_ptr deleter and the journal through
 * tJournalScope, so each is uninstalled when its owner goes out of scope.
 */
#include "cli/db_session.h"

#include <sys/stat.h>

#include <cstdio>

#include "support/einfmsg.h"

namespace paravis::cli {

const std::vector<tOptionSpec>& OpenOptions() {
  // Built once on first call; the returned reference stays valid for the rest of the process.
  static const std::vector<tOptionSpec> options = {
      {"skip-existence-check", tValueKind::kNone, false, "do not check that the picture files exist"},
      {"read-only", tValueKind::kNone, false, "open the database read-only"},
      {"yes", tValueKind::kNone, false, "answer Yes to questions"},
      {"repository", tValueKind::kFile, false, "the CRC blacklist to use"},
  };
  return options;
}

std::vector<tOptionSpec> WithOpenOptions(std::vector<tOptionSpec> more) {
  // Appended after the command's own options, so those come first in the table.
  more.insert(more.end(), OpenOptions().begin(), OpenOptions().end());
  return more;
}

const std::vector<std::pair<std::string, SortOrderType>>& SortOrderNames() {
  static const std::vector<std::pair<std::string, SortOrderType>> orders = {
      {"path", SortOrderType::sotPath},          {"date", SortOrderType::sotDate},
      {"size", SortOrderType::sotFileSize},      {"picdim", SortOrderType::sotPicDim},
      {"extents", SortOrderType::sotPicExtends}, {"crc", SortOrderType::sotCRC},
  };
  return orders;
}

std::vector<std::string> SortOrderWords() {
  std::vector<std::string> words;
  // Keeps the order of SortOrderNames.
  for (const auto& [name, order] : SortOrderNames()) words.push_back(name);
  return words;
}

const std::string& OnlyDatabase(const tArgs& a) {
  if (a.Positional().empty()) throw tUsageError("no database given");
  if (a.Positional().size() > 1) throw tUsageError("more than one database given");
  // A reference into a's positional list; it lives only as long as `a`.
  return a.Positional()[0];
}

void RequireExisting(const std::string& path) {
  struct stat st {};
  // stat follows symbolic links, so a dangling link counts as missing.
  if (::stat(path.c_str(), &st) != 0) throw EInfMsg::Fmt("\"%s\" does not exist", path.c_str());
}

void RequireFolder(const std::string& path) {
  struct stat st {};
  // The empty check comes first, so an empty value (e.g. "--move-to=") reports "\"\" is not a
  // folder" without calling stat.
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw EInfMsg::Fmt("\"%s\" is not a folder", path.c_str());
}

std::string DestinationFolder(const tArgs& a) {
  if (!a.Has("move-to") && !a.Has("copy-to")) return {};
  // When both options are given, --move-to wins: with "--move-to x --copy-to y", folder is "x".
  const std::string folder = a.Value("move-to").value_or(a.Value("copy-to").value_or(""));
  RequireFolder(folder);
  return FullPath(folder);
}

void WarnIfTorn(const tPVI& db) {
  if (const std::string torn = db.TornMessage(); !torn.empty())
    std::fprintf(stderr, "paravis-cli: warning: %s\n", torn.c_str());
}

void ReportErrors(tObjectOwningStringList& errors, bool* failed) {
  for (size_t i = 0; i < errors.Count(); ++i) std::fprintf(stderr, "%s\n", errors.Strings(i).c_str());
  // `failed` may be null. The list is cleared, so a later call does not repeat these lines.
  if (!errors.Empty() && failed) *failed = true;
  errors.Clear();
}

std::unique_ptr<tCombination> OpenExisting(const tArgs& a, const std::string& path, bool read_only, bool* failed,
                                           TPVIProgressEvent progress) {
  // Checked here so that a missing path is reported as such before the combination tries to open
  // it.
  RequireExisting(path);
  tCombination::Options options;
  options.confirm = Confirmation(a.Has("yes"));
  options.skip_existence_check = a.Has("skip-existence-check");
  options.progress = std::move(progress);
  auto combi = std::make_unique<tCombination>(options);
  // read_only defaults to true; --read-only can only add read-only, never lift it.
  combi->Open(path, read_only || a.Has("read-only"));
  // The member errors come first, then the damage warnings and the torn-record warnings. The
  // combination is returned even when members failed; the caller decides through *failed.
  ReportErrors(combi->Errors(), failed);
  for (const std::string& damage : combi->Damage()) std::fprintf(stderr, "paravis-cli: warning: %s\n", damage.c_str());
  for (const std::string& torn : combi->Torn()) std::fprintf(stderr, "paravis-cli: warning: %s\n", torn.c_str());
  return combi;
}

std::unique_ptr<tPVI> OpenWritable(const tArgs& a, const std::string& path, const char* refusal) {
  RequireExisting(path);
  auto db = std::make_unique<tPVI>(path, tPVIOptions{.read_only = a.Has("read-only"),
                                                     .skip_existence_check = a.Has("skip-existence-check"),
                                                     .progress = ProgressBar(),
                                                     .confirm = Confirmation(a.Has("yes"))});
  // For a damaged database, CheckWritable throws the read-only message naming the damage and the
  // repair, so the generic refusal below is used only for other read-only cases.
  if (db->Damaged()) db->CheckWritable();  // names the damage and the repair
  WarnIfTorn(*db);
  if (db->ReadOnly()) throw EInfMsg::Fmt("\"%s\": %s", path.c_str(), refusal);
  return db;
}

void tRepositoryRelease::operator()(tCRCList* repository) const {
  // Uninstalled before the delete, so the services never hold a pointer to a freed repository.
  SetCRCRepository(nullptr);
  delete repository;
}

tCRCRepositoryPaths RepositoryPaths(const tArgs& a) {
  // An explicit file has no old path; only the default paths carry one.
  if (auto file = a.Value("repository")) return {*file, ""};
  return DefaultCRCRepositoryPaths();
}

// The journal file sits beside whichever repository path --repository selects, and it is installed
// for as long as this object lives.
tJournalScope::tJournalScope(const tArgs& a) : journal_(JournalPathBeside(RepositoryPaths(a).path)) {
  SetOperationsJournal(&journal_);
}

tJournalScope::~tJournalScope() { SetOperationsJournal(nullptr); }

tOpenRepository OpenRepository(const tArgs& a, bool writable) {
  const tCRCRepositoryPaths paths = RepositoryPaths(a);
  try {
    tOpenRepository repository(
        new tCRCList(paths.path, paths.old_path, writable ? tCRCList::Mode::Writable : tCRCList::Mode::ReadOnly));
    // Installed only after construction succeeds, and the returned pointer's deleter uninstalls it
    // again.
    SetCRCRepository(repository.get());
    return repository;
  } catch (const std::exception& e) {
    // Any construction failure becomes the start-up message naming the repository path, the same
    // text that is expected when another process holds the lock.
    throw EInfMsg(CRCRepositoryStartupMessage(e, paths.path));
  }
}

}  // namespace paravis::cli
