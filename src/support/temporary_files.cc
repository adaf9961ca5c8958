/*
 * Generates random identifiers and unused temporary file names, and deletes registered files when
 * the program ends. Both kinds of state live in heap objects that are never freed, each with its
 * own mutex. The destructor of the global g_program_end drains the delete list during static
 * destruction and removes the files, logging failures without stopping.
 */
#include "support/temporary_files.h"

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <random>
#include <vector>

#include "support/error_log.h"
#include "support/source_units.h"

PARAVIS_SOURCE_UNIT()

namespace paravis {

namespace fs = std::filesystem;

namespace {

// Never destroyed, so that it can be used from static constructors and
// destructors of any unit.
struct RandomState {
  std::mutex lock;
  // The seed mixes the clock with the process id shifted left 16 bits, so processes started on the
  // same tick draw different sequences.
  std::mt19937 generator{static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count() ^
                                               (static_cast<uint64_t>(::getpid()) << 16))};
};

RandomState& Random() {
  static RandomState* state = new RandomState;
  return *state;
}

// The file-name lock guards temporary-name generation and the delete-at-exit list.
struct FileNameState {
  std::mutex lock;
  std::vector<std::string> delete_at_end;
  std::string temp_dir;
};

FileNameState& FileNames() {
  static FileNameState* state = new FileNameState;
  return *state;
}

// Runs the delete-at-exit list when the program ends.
struct ProgramEnd {
  ~ProgramEnd() {
    FileNameState& state = FileNames();
    try {
      std::vector<std::string> files;
      {
        std::lock_guard lock(state.lock);
        // The list is swapped out under the lock and deleted outside it, so paths added after the
        // swap are not handled by this pass.
        files.swap(state.delete_at_end);
      }
      for (auto it = files.rbegin(); it != files.rend(); ++it) {
        try {
          std::error_code ec;
          // symlink_status does not follow links, so a dangling link is still removed and a
          // missing path is skipped. remove on a non-empty folder throws, and that lands in the
          // catch below.
          if (fs::exists(fs::symlink_status(*it, ec))) fs::remove(*it);
        } catch (const std::exception& e) {
          // Logged and dropped; a log that cannot be written does not keep the
          // remaining files from being deleted.
          try {
            ErrorLogFile(&e, "NeedfulThings", "ClearFileDeleteList");
          } catch (...) {
          }
        }
      }
    } catch (const std::exception& e) {
      try {
        ErrorLogFile(&e, "NeedfulThings", "finalization");
      } catch (...) {
      }
    } catch (...) {
    }
  }
} g_program_end;

}  // namespace

std::string GetRandomId(int length) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string id;
  if (length <= 0) return id;
  id.reserve(static_cast<size_t>(length));
  RandomState& random = Random();
  std::lock_guard lock(random.lock);
  // sizeof counts the terminating NUL, so the range 0..61 covers exactly the 62 letters and
  // digits.
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kAlphabet) - 2);
  for (int i = 0; i < length; ++i) id += kAlphabet[pick(random.generator)];
  return id;
}

std::string GenerateTempFileName(const std::string& directory, const std::string& extension) {
  std::string ext = extension;
  // For example, extension "tmp" becomes ".tmp", and an empty directory becomes "/".
  if (!ext.empty() && ext[0] != '.') ext.insert(ext.begin(), '.');
  std::string dir = directory;
  if (dir.empty() || dir.back() != '/') dir += '/';
  std::lock_guard lock(FileNames().lock);
  for (;;) {
    std::string candidate = dir + GetRandomId(8) + ext;
    std::error_code ec;
    // A name counts as taken when any entry exists there, including a dangling symlink.
    if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate;
  }
}

std::string GetTemporaryFileName(const std::string& extension, bool delete_at_end) {
  std::string dir;
  {
    FileNameState& state = FileNames();
    std::lock_guard lock(state.lock);
    if (state.temp_dir.empty()) {
      std::error_code ec;
      fs::path tmp = fs::temp_directory_path(ec);
      state.temp_dir = ec ? std::string("/tmp/") : tmp.string();
      if (state.temp_dir.back() != '/') state.temp_dir += '/';
    }
    dir = state.temp_dir;
  }
  // Called only after the block above has released the file-name lock, since this call takes the
  // same non-recursive mutex.
  std::string path = GenerateTempFileName(dir, extension);
  if (delete_at_end) DeleteFileOnApplicationTerminate(path);
  return path;
}

void DeleteFileOnApplicationTerminate(const std::string& path) {
  FileNameState& state = FileNames();
  std::lock_guard lock(state.lock);
  state.delete_at_end.push_back(path);
}

}  // namespace paravis
