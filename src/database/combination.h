#pragma once
/// Combinations of databases: the .MPV file (one full database path per
/// line, CR LF, no header) and the service that opens a database or a
/// combination and links further databases to it, collecting one error line
/// per database that fails.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "database/pvi.h"
#include "support/needful_things.h"

namespace paravis {

/// The lines of a combination file's bytes: split at LF, a CR before it
/// dropped, empty lines skipped. Throws EInfMsg naming `file` for bytes that
/// cannot be a path list (a NUL byte).
std::vector<std::string> ParseMPV(std::string_view bytes, const std::string& file);
/// Reads a combination file; throws naming the file when it cannot be read
/// or is larger than 16 MiB.
std::vector<std::string> ReadMPV(const std::string& file);
/// Writes `paths` sorted (CompareTextCI), one per line with CR LF, through a
/// replacement file.
void WriteMPV(const std::string& file, std::vector<std::string> paths);
/// Whether `path` names a combination file (extension .mpv in any case).
bool IsCombinationFile(std::string_view path);
/// `path` made absolute and canonical (symbolic links resolved where the
/// path exists).
std::string FullPath(const std::string& path);

/// The open database and the databases that make it up.
class tCombination {
 public:
  struct Options {
    TPVIProgressEvent progress;
    TPVIConfirmEvent confirm;
    /// The filter of the extended scan properties, given to every database
    /// opened (scans into it and "apply" ask it).
    TPVIValidateEvent validate;
    bool skip_existence_check = false;
    /// A database that does not exist is created (the windows' "open"),
    /// instead of refused (the command line's).
    bool create_missing = false;
  };
  explicit tCombination(Options options) : options_(std::move(options)) {}

  /// Opens a database, or a combination file: its first line is opened and
  /// the others are linked. With `reorganize` every member is opened for
  /// writing and reorganised first. Throws when the (first) database cannot
  /// be opened; failures of further members go to Errors().
  void Open(const std::string& path, bool read_only, bool reorganize = false);
  /// DatenbankenHinzuLinken ("link further databases"): links each path to
  /// the open database (errors to Errors()).
  void DatenbankenHinzuLinken(std::vector<std::string> paths, bool reorganize);
  void Close();

  tPVI* Database() const { return db_.get(); }
  /// Full paths of the databases making up the open one, sorted.
  const std::vector<std::string>& CombinationList() const { return list_; }
  bool IsCombination() const { return list_.size() > 1; }
  /// One line per failure; lines of failures carry the call stack captured
  /// for them (a tStringsObject).
  tObjectOwningStringList& Errors() { return errors_; }
  /// The damage messages of the databases opened (tPVI::DamageMessage): they
  /// opened read-only with the records a repair would keep.
  const std::vector<std::string>& Damage() const { return damage_; }
  /// The torn-record messages of the databases opened (tPVI::TornMessage).
  const std::vector<std::string>& Torn() const { return torn_; }
  /// The same as figures, for a window that says it in its own language.
  struct tTornDatabase {
    std::string file;
    int64_t bytes_cut = 0;      // cut off by a writable open ...
    std::string kept_in;        // ... and kept there first
    int64_t bytes_ignored = 0;  // left out by a read-only open
  };
  const std::vector<tTornDatabase>& TornDatabases() const { return torn_databases_; }

 private:
  void AddToList(const std::string& path);
  void NoteTorn(const tPVI& db);
  void AddWithCallStack(const std::string& line, const std::exception& e);
  Options options_;
  std::unique_ptr<tPVI> db_;
  std::vector<std::string> list_;
  tObjectOwningStringList errors_;
  std::vector<std::string> damage_;
  std::vector<std::string> torn_;
  std::vector<tTornDatabase> torn_databases_;
};

}  // namespace paravis
