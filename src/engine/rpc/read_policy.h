#pragma once
/// Which picture files an engine host opens itself, in place of receiving
/// their bytes: the local server reads whatever its own user may read (its
/// clients are that user), a TCP host only files below the folders its owner
/// named (--allow-read), and by default a host reads nothing.
///
/// Below a folder, a path is resolved by the kernel as if the folder were
/// the root (openat2 with RESOLVE_BENEATH): "..", absolute symbolic links
/// and relative ones that climb out are refused, not followed. Only regular
/// files are opened for reading; devices, FIFOs and sockets are refused
/// before anything opens them for reading.

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace paravis::zoomwell {

/// How the message of a file the host could not read begins (a refused
/// ReadFile, or a job whose read failed): "... \"PATH\": REASON".
inline constexpr char kHostCannotRead[] = "The engine host cannot read";
/// What the message of a file that changed while the host read it says
/// ("\"PATH\" changed while ...", with what changed after it).
inline constexpr char kChangedWhileRead[] = "changed while the engine host read it";
/// True for a job error that says the host could not read the file or found
/// it changed while it read it (not that the picture is faulty).
bool IsReadFailure(const std::string& message);

/// What a client saw of a picture file when it took it.
struct tSeenFile {
  std::string path;
  int64_t size = 0;
  int64_t mtime_ns = 0;  ///< modification time, nanoseconds since 1970
  uint64_t device = 0;
  uint64_t inode = 0;
};

/// The client's view of `st` at `path`.
tSeenFile SeenFile(const std::string& path, const struct stat& st);

class tReadPolicy {
 public:
  /// Reads no file.
  tReadPolicy() = default;
  /// Any file this process's user may read (the local server).
  static tReadPolicy AnyFile();
  /// Files below `folders` only. Each folder is opened now, so that a later
  /// change of a symbolic link on the way to it changes nothing; throws
  /// EInfMsg naming a folder that cannot be opened.
  static tReadPolicy Below(const std::vector<std::string>& folders);

  bool ReadsFiles() const { return any_ || !folders_.empty(); }
  /// The files are the clients' own (same computer): device and inode must
  /// match too.
  bool SameComputer() const { return any_; }

  /// Opens `path` read-only as the policy allows; returns a descriptor of a
  /// regular file (the caller closes it). Throws EInfMsg saying why not.
  int Open(const std::string& path) const;

 private:
  struct tFolder {
    std::string path;  ///< as given, without "." / ".." parts or a trailing '/'
    std::shared_ptr<const int> fd;
  };
  bool any_ = false;
  std::vector<tFolder> folders_;
};

/// Whether `st` is still the file `seen` describes: size and modification
/// time, with `identity` also device and inode.
bool SameFile(const tSeenFile& seen, const struct stat& st, bool identity);

/// Throws EInfMsg unless `st` is still the file `seen` describes (size and
/// modification time; with `identity` also device and inode); `when` says
/// when the difference was found ("after the client saw it").
void CheckUnchanged(const tSeenFile& seen, const struct stat& st, bool identity, const char* when);

}  // namespace paravis::zoomwell
