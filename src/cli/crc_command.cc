/*
 * Implements paravis-cli crc: each named file is opened, checked to be a regular file and hashed
 * whole, and its CRC-32, size and escaped path go to stdout as one tab-separated line. A file that
 * fails is reported on stderr and sets the exit code to 1, while the remaining files are still
 * processed in order.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <exception>

#include "args/args.h"
#include "cli/commands.h"
#include "cli/json.h"
#include "imaging/crc32.h"
#include "support/streams.h"

namespace paravis::cli {

const tCommandLine& CrcLine() {
  static const tCommandLine line{"crc",
                                 "show the CRC-32 and size of files",
                                 {"FILE..."},
                                 "Prints one line per file: the CRC-32 of its whole content as 8 upper-case\n"
                                 "hexadecimal digits, a tab, its size in bytes, a tab and the path (a\n"
                                 "backslash, tab, line feed or carriage return in it written as \\\\, \\t,\n"
                                 "\\n, \\r, every other control character as \\xHH).\n"
                                 "A file that cannot be read is named on stderr with the reason; the other\n"
                                 "files are still done and the command exits with 1.\n",
                                 {},
                                 {{"FILE", tValueKind::kFile, true}}};
  return line;
}

namespace {

struct FileCrc {
  uint32_t crc;
  int64_t size;
};

FileCrc HashFile(const std::string& path) {
  TFileStreamWithStoredFileName file(path, tFileMode::Read);
  struct stat st {};
  // fstat works on the handle already opened, so the type check applies to the file that is read,
  // not to a second lookup of the path.
  if (::fstat(file.Handle(), &st) != 0) throw EStreamError(std::strerror(errno));
  // Pipes and devices have no fixed content to hash.
  if (!S_ISREG(st.st_mode)) throw EStreamError("not a regular file");
  uint32_t crc = CalcCRC(file);
  return {crc, file.Size()};
}

}  // namespace

int RunCrc(const std::vector<std::string>& args) {
  tArgs a(args, CrcLine().options);
  if (a.Positional().empty()) throw tUsageError("no file given");
  // Stays 0 only when every file was hashed and printed.
  int exit_code = 0;
  for (const std::string& path : a.Positional()) {
    try {
      FileCrc r = HashFile(path);
      // The CRC is zero-padded to eight digits, so 0x1A2B prints as 00001A2B; TsvField escapes the
      // path so one file is always one line.
      std::printf("%08" PRIX32 "\t%" PRId64 "\t%s\n", r.crc, r.size, TsvField(path).c_str());
    } catch (const EFOpenError& e) {
      // Flushing stdout first keeps the error after the lines already printed when both streams go
      // to the same place.
      std::fflush(stdout);
      // An open error is printed as its own message, while any other error gets the quoted path in
      // front of it.
      std::fprintf(stderr, "paravis-cli crc: %s\n", e.what());
      exit_code = 1;
    } catch (const std::exception& e) {
      std::fflush(stdout);
      std::fprintf(stderr, "paravis-cli crc: \"%s\": %s\n", path.c_str(), e.what());
      exit_code = 1;
    }
  }
  return exit_code;
}

}  // namespace paravis::cli
