// Fuzz target of the .pvi loader: any bytes, opened read-only and writable.
// Bad files must end in an exception, never in a crash, a hang or a leak;
// the walk that recovers damaged files keeps to the bytes it is given.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "database/pvi.h"
#include "database/pvi_recovery.h"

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
  // The walk that recovers damaged files: its records lie inside the file,
  // one after the other, each with a path the writer stores.
  const paravis::tPVIRecordWalk walk = paravis::WalkPVIRecords(data, int64_t(size));
  int64_t end = 19;
  for (const paravis::tPVIRecordSpan& r : walk.records) {
    const int64_t next = r.offset + 1762 + r.name_length;
    if (r.offset < end || next > int64_t(size)) __builtin_trap();
    if (!paravis::PlausibleRecordPath({reinterpret_cast<const char*>(data) + r.offset + 1762, r.name_length}))
      __builtin_trap();
    end = next;
  }
  return 0;
}
