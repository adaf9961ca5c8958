// Fuzz target of the CRC repository loader: any bytes load as a set of pairs
// or fail with an error (a length that is no multiple of 8); a loaded
// repository that is changed writes back a file that loads to the same set.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "database/crc_repository.h"

namespace {
std::string Folder() {
  static const std::string folder = [] {
    char tmpl[] = "/tmp/fuzz_crc_XXXXXX";
    const char* made = ::mkdtemp(tmpl);
    return std::string(made ? made : "/tmp");
  }();
  return folder;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = Folder() + "/CRCrepos.dat";
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  size_t done = 0;
  while (done < size) {
    const ssize_t w = ::write(fd, data + done, size - done);
    if (w <= 0) break;
    done += size_t(w);
  }
  ::close(fd);
  try {
    std::vector<std::pair<uint32_t, uint32_t>> entries;
    {
      paravis::tCRCList repo(file, "");
      if (size % 8 != 0) __builtin_trap();
      if (repo.Count() > size / 8) __builtin_trap();
      if (size >= 8) {
        const uint32_t crc =
            uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
        const uint32_t sz =
            uint32_t(data[4]) | uint32_t(data[5]) << 8 | uint32_t(data[6]) << 16 | uint32_t(data[7]) << 24;
        if (!repo.CheckCRCExists(crc, sz)) __builtin_trap();
        repo.DeleteCRC(crc, sz);
      }
      entries = repo.Entries();
    }
    paravis::tCRCList again(file, "", paravis::tCRCList::Mode::ReadOnly);
    if (again.Entries() != entries) __builtin_trap();
  } catch (const std::exception&) {
  }
  ::unlink(file.c_str());
  return 0;
}
