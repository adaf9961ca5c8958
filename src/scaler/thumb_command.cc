// zoomwell thumb: one scaling job in-process, the result written as a BMP file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "args/args.h"
#include "engine/thread_zoomwell.h"
#include "scaler/feeder.h"
#include "scaler/zoomwell_commands.h"
#include "support/einfmsg.h"
#include "support/streams.h"

namespace paravis::zoomwell {

// Built once, on the first call, and shared by every caller. RunThumb passes its options list to
// tArgs, so the options listed here are the ones the command accepts.
const tCommandLine& ThumbLine() {
  static const tCommandLine line{
      "thumb",
      "make the thumb of one picture file",
      {"FILE OUT.bmp [--size WxH] [--no-stretch] [--no-borders]", "    [--no-autolevel] [--fast]"},
      "Runs one scaling job on FILE with the settings a scan uses (24 x 24,\n"
      "stretched, unicoloured borders removed, automatic levels) unless told\n"
      "otherwise, writes the result as a 24-bit BMP file and prints the CRC-32 of\n"
      "FILE (8 hexadecimal digits), the grey flag (0/1) and the work counter,\n"
      "separated by tabs. OUT.bmp is replaced only when the whole file is written.\n"
      "A failed job prints its error text and exits with 1.\n",
      {
          {"size", tValueKind::kWord, false, "target size (default 24x24)", "WxH"},
          {"no-stretch", tValueKind::kNone, false, "fit into the size, keeping the aspect ratio"},
          {"no-borders", tValueKind::kNone, false, "keep unicoloured borders"},
          {"no-autolevel", tValueKind::kNone, false, "no automatic levels before and after scaling"},
          {"fast", tValueKind::kNone, false, "decode JPEG pictures at a reduced scale (inexact)"},
      },
      {{"FILE", tValueKind::kFile}, {"OUT.bmp", tValueKind::kFile}}};
  return line;
}

namespace {

void ParseSize(const std::string& text, int32_t& w, int32_t& h) {
  unsigned long a = 0, b = 0;
  char x = 0, rest = 0;
  // sscanf gives 3 only when a number, one separator character and a second number match and
  // nothing follows them. "20x20" gives 3; "24" gives 1; "24x24x" gives 4 because the trailing 'x'
  // fills rest. Each of these other counts, a separator other than x or X, and a zero or a value
  // above 65535 is a usage error.
  if (std::sscanf(text.c_str(), "%lu%c%lu%c", &a, &x, &b, &rest) != 3 || (x != 'x' && x != 'X') || a == 0 || b == 0 ||
      a > 65535 || b > 65535)
    throw tUsageError("--size must be WIDTHxHEIGHT with both between 1 and 65535, not \"" + text + "\"");
  w = static_cast<int32_t>(a);
  h = static_cast<int32_t>(b);
}

}  // namespace

int RunThumb(const std::vector<std::string>& args) {
  tArgs a(args, ThumbLine().options);
  if (a.Positional().size() != 2) throw tUsageError("FILE and OUT.bmp are needed");
  const std::string& file = a.Positional()[0];
  const std::string& out = a.Positional()[1];

  tZoomwellSettings s;
  // The scan defaults, 24 x 24, which --size replaces as a pair.
  s.max_x = s.max_y = 24;
  if (auto size = a.Value("size")) ParseSize(*size, s.max_x, s.max_y);
  s.stretch = !a.Has("no-stretch");
  s.remove_border = !a.Has("no-borders");
  s.auto_level = !a.Has("no-autolevel");
  s.fast_decode = a.Has("fast");

  TFileStreamWithStoredFileName source(file, tFileMode::Read);
  // fstat is asked about the handle that was actually opened, not the name again, so a directory
  // or device given as FILE is refused before any job starts.
  struct stat st {};
  if (::fstat(source.Handle(), &st) != 0 || !S_ISREG(st.st_mode))
    throw EInfMsg::Fmt("\"%s\" is not a regular file", file.c_str());

  tThread_Zoomwell job(source, s);
  job.Start();
  job.WaitFor();
  // Read only after WaitFor has returned, when the job has finished.
  const tZoomwellResult r = job.GetFinalResult();
  if (r.failed()) {
    std::fprintf(stderr, "zoomwell thumb: \"%s\": %s\n", file.c_str(), r.error.c_str());
    return 1;
  }
  // OUT.bmp is touched only on success; a failed job has already returned 1.
  WriteFileAtomically(out, {reinterpret_cast<const uint8_t*>(r.bmp_file.data()), r.bmp_file.size()});
  // One line: the CRC as 8 upper-case hex digits, a tab, the grey flag as 0 or 1, a tab, the work
  // counter, and a newline.
  std::printf("%08" PRIX32 "\t%d\t%" PRId32 "\n", r.crc, r.grey ? 1 : 0, r.work_counter);
  return 0;
}

}  // namespace paravis::zoomwell
