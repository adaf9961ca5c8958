#include "scan/dir_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>
#include <cstring>

#include "imaging/graphic_detect.h"
#include "scan/additions.h"
#include "support/pseudo_file_systems.h"
#include "support/streams.h"

namespace paravis {
namespace {

struct tDirCloser {
  DIR* d;
  ~tDirCloser() {
    if (d) ::closedir(d);
  }
};

}  // namespace

TGraphicTypes DefaultScanTypes() {
  TGraphicTypes set = 0;
  for (const tScanFilter& f : ScanFilters())
    if (f.type != TGraphicType::xMF && f.type != TGraphicType::ICON) set |= GraphicTypeBit(f.type);
  return set;
}

void PfadEinlesen(tAdditions& add, const std::string& directory, bool recurse, tWalkState& state) {
  std::string dir = directory;
  if (dir.empty() || dir.back() != '/') dir.push_back('/');
  if (state.on_directory) state.on_directory(dir);
  tDirCloser d{::opendir(dir.c_str())};
  if (!d.d) {
    // Its pictures end without records: one failure for the folder.
    add.AddFailure("\"" + dir + "\" : " + std::strerror(errno));
    return;
  }
  const int dfd = ::dirfd(d.d);
  struct stat dst {};
  if (::fstat(dfd, &dst) == 0 && IsPseudoFileSystem(dfd, dst)) return;

  int entry_count = 0;
  while (dirent* e = ::readdir(d.d)) {
    if (state.stop_requested && state.stop_requested()) break;
    if (add.WriteFailed()) break;
    if (++entry_count % 4 == 0) QCoreApplication::processEvents();
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat lst {};
    if (::fstatat(dfd, name.c_str(), &lst, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(lst.st_mode)) {
      if (!recurse) continue;
      PfadEinlesen(add, dir + name, recurse, state);
      if (state.on_directory) state.on_directory(dir);
      continue;
    }
    // A file (or a link, a FIFO, a device ...): it counts as found.
    ++state.files_found;
    add.Progress().scanned = state.files_found;
    const std::string path = dir + name;
    const int fd = ::openat(dfd, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      // A regular file that cannot be read (permission denied ...) may be a
      // picture: it fails. A dangling link, a socket or a device is no picture.
      const int err = errno;
      struct stat target {};
      if (::fstatat(dfd, name.c_str(), &target, 0) == 0 && S_ISREG(target.st_mode)) {
        add.AddFailure("\"" + path + "\" : " + std::strerror(err));
        add.LosePicture(path);
      }
      continue;
    }
    tHandleStream stream(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) continue;  // links to directories too
    TGraphicInfo info;
    try {
      GetGraphicType(stream, info);
    } catch (const std::exception& ex) {
      add.AddFailure("\"" + path + "\" : " + ex.what());
      add.LosePicture(path);
      continue;
    }
    if (InGraphicTypes(state.types, info.type)) {
      add.AddFile(path, info);
    } else if (info.type == TGraphicType::Unknown && add.LosePicture(path)) {
      // Scanned as a picture before, changed since, and no picture now.
      add.AddFailure("\"" + path + "\" : no longer a readable picture; its record became an orphan");
    }
  }
  if (state.on_directory) state.on_directory({});
}

}  // namespace paravis
