#pragma once
/// tCRCList: the CRC repository. It remembers, per user and across all
/// databases, the content of picture files the user deleted, as pairs
/// (CRC-32, file size), so that copies turning up later are recognised.
///
/// File: no header, a sequence of 8-byte entries (CRC, then size, both
/// little-endian uint32); the length is always a multiple of 8 and the order
/// of the entries carries no meaning.
///
/// Rules:
///  1. A writable repository holds an exclusive flock on its file for its
///     whole lifetime; a second writer (another process, or a second object
///     in this process) fails to open it.
///  2. AddCRC appends the entry at the end of the file (synced) before it
///     returns; a failed append is cut back and the pair is not added.
///  3. A change that appending cannot express (a removal, a duplicate found
///     while loading) sets the modified flag; the file is then rewritten at
///     the end (WriteBack or destruction): a temporary file in the same folder
///     with the old file's mode, synced, locked and renamed over the old one
///     while the lock is held, so that a crash leaves the old or the new file.
///  4. A read-only repository (commands that only read it) takes no lock and
///     never writes.

#include <cstdint>
#include <exception>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "support/streams.h"

namespace paravis {

class tCRCList {
 public:
  enum class Mode { Writable, ReadOnly };

  /// Opens the repository `file_name`. Writable: creates its folder and the
  /// file when missing (copying `old_file_name` when only that exists),
  /// locks it and loads it. ReadOnly: loads `file_name`, else
  /// `old_file_name`, else starts empty; creates and locks nothing. Throws on
  /// any failure, "CRC-File is corrupt, size does not match!" when the length
  /// is not a multiple of 8.
  tCRCList(std::string file_name, std::string old_file_name, Mode mode = Mode::Writable);
  /// Writes the repository back when it was modified; a failure then goes to
  /// an error log, never further.
  ~tCRCList();
  tCRCList(const tCRCList&) = delete;
  tCRCList& operator=(const tCRCList&) = delete;

  bool CheckCRCExists(uint32_t crc, uint32_t size) const;
  /// Appends the pair to the file and the set when it is new. Throws with the
  /// file system's message when the entry cannot be written.
  void AddCRC(uint32_t crc, uint32_t size);
  /// AddCRC for several pairs at once: one append, synced once; when it
  /// fails none of them is added.
  void AddCRCs(const std::vector<std::pair<uint32_t, uint32_t>>& pairs);
  /// Removes the pair from the set (the file is rewritten at the end).
  void DeleteCRC(uint32_t crc, uint32_t size);
  /// Rewrites the file now when modified (see rule 3); throws on failure.
  void WriteBack();

  bool Modified() const { return modified_; }
  size_t Count() const { return set_.size(); }
  const std::string& FileName() const { return file_name_; }
  /// All pairs (CRC, size), ordered by CRC then size.
  std::vector<std::pair<uint32_t, uint32_t>> Entries() const;

  /// The key text of a pair: size and CRC in upper-case hexadecimal without
  /// leading zeros, joined by "+" (size 1024, CRC 0xABCD: "400+ABCD").
  static std::string GetHash(uint32_t crc, uint32_t size);

 private:
  static uint64_t Key(uint32_t crc, uint32_t size) { return (uint64_t(size) << 32) | crc; }
  void OpenWritable(const std::string& old_file_name);
  void Load(int fd, const std::string& name);

  std::string file_name_;
  Mode mode_;
  int fd_ = -1;
  int64_t end_ = 0;  ///< where the next entry goes
  bool modified_ = false;
  std::unordered_set<uint64_t> set_;
};

/// Where the repository lives: $XDG_DATA_HOME/Paravis/CRCrepos.dat (default
/// ~/.local/share/...), and the old place, the running program's path with
/// the extension ".CRC". When no data folder can be determined the first is
/// the old place.
struct tCRCRepositoryPaths {
  std::string path;
  std::string old_path;
};
tCRCRepositoryPaths DefaultCRCRepositoryPaths();

/// A writable repository whose file another writer holds locked.
class ECRCRepositoryInUse : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

/// The start-up message of a repository that cannot be opened: the error's
/// message followed by " (Paravis needs Write-Access to "<path>"!)", and when
/// another writer holds the file (ECRCRepositoryInUse), by " (Paravis needs
/// Write-Access to "<path>"! (Maybe another Paravis process is already
/// running and using this file!))" instead.
std::string CRCRepositoryStartupMessage(const std::exception& error, const std::string& path);

/// The process's repository, used by the CRC order, the result views and the
/// deletion of files; null when none is open. The owner sets and clears it.
tCRCList* CRCRepository();
void SetCRCRepository(tCRCList* repository);

}  // namespace paravis
