#pragma once
/// What the commands that work on a database share: checking the paths they
/// are given, opening a database or a combination and the CRC repository,
/// and writing error lists to stderr.

#include <memory>
#include <string>
#include <vector>

#include "args/args.h"
#include "cli/terminal.h"
#include "database/combination.h"
#include "database/crc_repository.h"
#include "database/operations_journal.h"
#include "database/pvi.h"
#include "database/sort_orders.h"

namespace paravis::cli {

/// The options of every command that opens an existing database:
/// --skip-existence-check, --read-only, --yes, --repository FILE.
const std::vector<tOptionSpec>& OpenOptions();
/// `more` followed by OpenOptions().
std::vector<tOptionSpec> WithOpenOptions(std::vector<tOptionSpec> more);

/// The record orders by their command-line names: path, date, size, picdim,
/// extents, crc.
const std::vector<std::pair<std::string, SortOrderType>>& SortOrderNames();
/// The names alone, for the option tables.
std::vector<std::string> SortOrderWords();

/// The only positional word, the database; tUsageError when there is none or
/// more than one.
const std::string& OnlyDatabase(const tArgs& a);

/// Throws "\"PATH\" does not exist" when nothing is at `path`.
void RequireExisting(const std::string& path);
/// Throws "\"PATH\" is not a folder" unless `path` names a folder.
void RequireFolder(const std::string& path);
/// The folder of --move-to or --copy-to, checked and made a full path; empty
/// when neither is given (the files are deleted).
std::string DestinationFolder(const tArgs& a);

/// Writes the lines of an error list to stderr and empties it; sets `*failed`
/// when there were any.
void ReportErrors(tObjectOwningStringList& errors, bool* failed);
/// A warning line on stderr when `db` ended inside a record (cut or ignored).
void WarnIfTorn(const tPVI& db);

/// Opens an existing database or combination (.mpv: members linked) with
/// the terminal's questions and progress bar; read-only when asked here or
/// with --read-only. Failures of members are reported on stderr and set
/// `*failed`; a damaged database is a warning on stderr (it opens read-only
/// with the records a repair would keep).
std::unique_ptr<tCombination> OpenExisting(const tArgs& a, const std::string& path, bool read_only = true,
                                           bool* failed = nullptr, TPVIProgressEvent progress = ProgressBar());
/// Opens one database for writing; throws "\"PATH\": `refusal`" when it can
/// only be read, and the read-only message naming the damage when it is
/// damaged.
std::unique_ptr<tPVI> OpenWritable(const tArgs& a, const std::string& path, const char* refusal);

/// Takes the CRC repository out of the database services when released.
struct tRepositoryRelease {
  void operator()(tCRCList* repository) const;
};
using tOpenRepository = std::unique_ptr<tCRCList, tRepositoryRelease>;
/// Opens the CRC repository (--repository FILE, else the user's one) and
/// installs it for the database services until it is released. Writable
/// opens take its lock and fail with the start-up message when it is held.
tOpenRepository OpenRepository(const tArgs& a, bool writable);
/// The CRC repository's paths: --repository FILE, else the user's ones.
tCRCRepositoryPaths RepositoryPaths(const tArgs& a);

/// Installs the operations journal beside the CRC repository for the
/// database services while it lives: the file operations are written to it.
class tJournalScope {
 public:
  explicit tJournalScope(const tArgs& a);
  ~tJournalScope();
  tJournalScope(const tJournalScope&) = delete;
  tJournalScope& operator=(const tJournalScope&) = delete;
  tOperationsJournal& Journal() { return journal_; }

 private:
  tOperationsJournal journal_;
};

}  // namespace paravis::cli
