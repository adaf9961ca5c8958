/*
 * Carries out delete, move and copy for a list of files, and turns each file's failure into one
 * error line so that the batch goes on. Run asks the guard first, then hands the file to GIO's
 * trash, to unlink, to MoveInto or to CopyInto. Move and copy pick the target by asking
 * NumberedTarget for n = 1, 2, ... up to 9999 until a name is free. CopyInto never overwrites
 * because it creates the target with O_EXCL. MoveInto renames without replacing and falls back to
 * CopyInto plus unlink across file systems. FileOperationSummary builds the text reported
 * afterwards.
 */
#include "fileops/db_file_operations.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "database/numbered_target.h"
#include "support/einfmsg.h"
#include "support/file_util.h"
#include "support/needful_things.h"
#include "support/streams.h"

namespace paravis {

namespace {

// To the freedesktop trash of the file's file system, through GIO: it writes
// the entry's original path percent-encoded, so that any byte-string name
// goes there and a file manager's restore brings it back to its place.
void MoveToTrash(const std::string& file) {
  GFile* f = g_file_new_for_path(file.c_str());
  GError* error = nullptr;
  const bool trashed = g_file_trash(f, nullptr, &error);
  g_object_unref(f);
  if (trashed) return;
  // Checked before g_clear_error frees the error, and the message is copied for the same reason;
  // this case gets its own text with advice.
  const bool too_long = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_FILENAME_TOO_LONG);
  const std::string why = error ? error->message : "unknown error";
  g_clear_error(&error);
  // The trash keeps a name's entry as "<name>.trashinfo" (with a number when
  // the name is taken): a name near the file system's limit cannot go there.
  if (too_long)
    throw EStreamError(
        StrFormat("Cannot move \"%s\" to the trash: its name is too long for the trash (the trash adds to "
                  "the name); delete it permanently or rename it",
                  file.c_str()));
  throw EStreamError(StrFormat("Cannot move \"%s\" to the trash: %s", file.c_str(), why.c_str()));
}

}  // namespace

std::string tDbFileOperations::CopyInto(const std::string& from, const std::string& folder) {
  // O_NONBLOCK keeps open from waiting on a FIFO or device; fstat then turns away anything but a
  // regular file.
  const int in = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) ThrowFileError(from, "Cannot open", errno);
  struct stat st {};
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    throw EStreamError(StrFormat("\"%s\" is not a regular file", from.c_str()));
  }
  std::string to;
  int out = -1;
  // O_EXCL makes the create fail with EEXIST when the name exists, so the loop tries the next
  // number; any other error ends the copy. The new file takes the source's permission bits, less
  // the umask.
  for (int n = 1; out < 0 && n < 10000; ++n) {
    to = NumberedTarget(from, folder, n);
    out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0 && errno != EEXIST) {
      const int err = errno;
      ::close(in);
      ThrowFileError(to, "Cannot create", err);
    }
  }
  // All 9999 names were taken: reported as EEXIST on the last name tried.
  if (out < 0) {
    ::close(in);
    ThrowFileError(to, "Cannot create", EEXIST);
  }
  // A failure while writing, dating or syncing removes the partial copy, so a failed copy leaves
  // no file behind.
  try {
    CopyFileContents(in, from, [&](const char* data, size_t n) {
      if (const int err = TryWriteFully(out, data, n)) ThrowFileError(to, "Cannot write", err);
    });
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);  // the copy keeps the file date
    // fsync before close so that a write error the kernel put off is reported here instead of
    // being lost.
    if (::fsync(out) != 0) ThrowFileError(to, "Cannot write", errno);
  } catch (...) {
    ::close(in);
    ::close(out);
    ::unlink(to.c_str());
    throw;
  }
  ::close(in);
  // close can report a put-off write error as well; the copy is removed then.
  if (::close(out) != 0) {
    ::unlink(to.c_str());
    ThrowFileError(to, "Cannot write", errno);
  }
  return to;
}

std::string tDbFileOperations::MoveInto(const std::string& from, const std::string& folder) {
  for (int n = 1; n < 10000; ++n) {
    const std::string to = NumberedTarget(from, folder, n);
    // RENAME_NOREPLACE makes a taken name fail with EEXIST instead of being replaced, so the loop
    // goes on to the next number.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return to;
    if (errno == EEXIST) continue;
    // EXDEV means the folder is on another file system: leaves the loop for copy and remove.
    if (errno == EXDEV) break;
    if (errno == EINVAL) {  // the file system cannot refuse to replace: check first
      struct stat st {};
      // lstat does not follow links, so even a dangling symlink counts as a taken name.
      if (::lstat(to.c_str(), &st) == 0) continue;
      if (::rename(from.c_str(), to.c_str()) == 0) return to;
      if (errno == EXDEV) break;
    }
    // Any other error ends the move with an error that names the source.
    ThrowFileError(from, "Cannot move", errno);
  }
  // Another file system: copy, then remove the original.
  const std::string to = CopyInto(from, folder);
  // If the original cannot be removed, the copy is removed again, so the file stays in one place
  // only.
  if (::unlink(from.c_str()) != 0) {
    const int err = errno;
    ::unlink(to.c_str());
    ThrowFileError(from, "Cannot move", err);
  }
  return to;
}

bool tDbFileOperations::Run(tFileOperationMode mode, const std::vector<std::string>& files,
                            const std::string& destination, bool permanent, const std::string& title,
                            tObjectOwningStringList& errors, const tFileGuard& guard) {
  OutputDebugStr(kDebugLevel, title);
  for (const std::string& file : files) {
    // A non-empty objection from the guard becomes the file's error line, and the file is not
    // touched.
    if (std::string objection = GuardSays(guard, file); !objection.empty()) {
      errors.Add(objection);
      continue;
    }
    // Exceptions are caught per file, so one failure does not stop the files after it.
    try {
      switch (mode) {
        case tFileOperationMode::Delete:
          if (permanent) {
            if (::unlink(file.c_str()) != 0) ThrowFileError(file, "Cannot delete", errno);
          } else {
            MoveToTrash(file);
          }
          break;
        case tFileOperationMode::Move:
          MoveInto(file, destination);
          break;
        case tFileOperationMode::Copy:
          CopyInto(file, destination);
          break;
      }
    } catch (const std::exception& e) {
      errors.Add(e.what());
    }
  }
  // Returns true even when errors were collected; failures show only in errors.
  return true;
}

// Examples: done 1, no destination, permanent false gives "1 file moved to the trash"; done 3 with
// copy true and destination "D" gives "3 files copied to "D"". permanent is not looked at once a
// destination is given.
std::string FileOperationSummary(int32_t done, bool copy, const std::string& destination, bool permanent) {
  std::string text = std::to_string(done) + (done == 1 ? " file " : " files ");
  if (!destination.empty()) return text + (copy ? "copied to \"" : "moved to \"") + destination + "\"";
  return text + (permanent ? "deleted permanently" : "moved to the trash");
}

}  // namespace paravis
