// Fuzz target of the .pvi loader: any bytes, opened read-only and writable.
// Bad files must end in an exception, never in a crash, a hang or a leak.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "database/pvi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fd = memfd_create("fuzz.pvi", MFD_CLOEXEC);
  if (fd < 0) return 0;
  size_t done = 0;
  while (done < size) {
    ssize_t w = write(fd, data + done, size - done);
    if (w <= 0) break;
    done += size_t(w);
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  for (bool read_only : {true, false}) {
    try {
      paravis::tPVI db(path, {.read_only = read_only, .skip_existence_check = true, .confirm = [](const std::string&) {
                                return true;
                              }});
      for (int32_t i = 0; i < db.GetCount(); ++i) {
        if (db.ItemIndexOfFileName(db.GetItemFileName(i)) != i) __builtin_trap();
      }
    } catch (const std::exception&) {
    }
  }
  close(fd);
  return 0;
}
