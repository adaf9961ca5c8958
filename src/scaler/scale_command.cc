// zoomwell scale: the bulk scaler's run without a window.
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "args/args.h"
#include "scaler/feeder.h"
#include "scaler/zoomwell_commands.h"
#include "support/einfmsg.h"

namespace paravis::zoomwell {

const tCommandLine& ScaleLine() {
  static const tCommandLine line{
      "scale",
      "scale pictures into JPEG and BMP files",
      {"--out DIR --width W --height H", "    [--mode proportional|width|height|stretch] [--keep-borders]",
       "    [--jpeg] [--bmp] [--quality Q] [--recursive]", "    [--types JPEG,PNG,...] FILE_OR_DIR..."},
      "Scales every picture found by content in the given files and folders, one\n"
      "after the other in list order (by type: JPEG, PNG, TIFF, GIF, BMP, ...,\n"
      "then by path), and writes the results into DIR as NAME.JPG and/or NAME.BMP.\n"
      "Existing files are never overwritten: a taken name becomes \"NAME (2).JPG\",\n"
      "\"NAME (3).JPG\", ... Grey results are written as single-channel JPEG files.\n"
      "DIR is not created. Failures are listed at the end (exit code 1), and so\n"
      "are damaged pictures (files cut short): they are scaled as far as they\n"
      "can be read (exit code 1). Ctrl-C stops after the picture in work (exit\n"
      "code 1). A picture whose border removal took more than a quarter of its\n"
      "width or height is named on stderr, to be scaled again with\n"
      "--keep-borders if that was too much.\n",
      {
          {"out", tValueKind::kFolder, false, "target folder (must exist)"},
          {"width", tValueKind::kNumber, false, "target width in pixels, 1..999999", "W"},
          {"height", tValueKind::kNumber, false, "target height in pixels, 1..999999", "H"},
          {"mode",
           tValueKind::kWord,
           false,
           "proportional (default: fit inside W x H), width (W decides, the height follows), height (H decides), "
           "stretch (exactly W x H)",
           "M",
           {"proportional", "width", "height", "stretch"}},
          {"keep-borders", tValueKind::kNone, false, "keep unicoloured borders (removed by default)"},
          {"jpeg", tValueKind::kNone, false, "write JPEG files (the default when neither --jpeg nor --bmp is given)"},
          {"bmp", tValueKind::kNone, false, "write BMP files"},
          {"quality", tValueKind::kNumber, false, "JPEG quality 5..100 (default 85)", "Q"},
          {"recursive", tValueKind::kNone, false, "include subfolders"},
          {"types", tValueKind::kWordList, false,
           "picture types to take, comma separated, from JPEG, BMP, GIF, xMF, ICON, PNG, TIFF, Targa, PCX, "
           "PhotoCD, PPM, PSD, PSP, JP2K, WebP, HEIF, AVIF, JXL, RAW (default: all but xMF and ICON)",
           "LIST", ScanFilterNames()},
      },
      {{"FILE_OR_DIR", tValueKind::kFile, true}}};
  return line;
}

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnInterrupt(int) { g_stop = 1; }

int32_t ParseSize(const tArgs& a, const char* name) {
  const auto v = a.Value(name);
  if (!v) throw tUsageError(std::string("--") + name + " is needed");
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(v->c_str(), &end, 10);
  if (v->empty() || *end != 0 || errno != 0 || n < 1 || n > kUnlimitedSize)
    throw tUsageError(std::string("--") + name + " must be a number from 1 to 999999, not \"" + *v + "\"");
  return static_cast<int32_t>(n);
}

bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

TGraphicTypes ParseTypes(const std::string& list) {
  TGraphicTypes set = 0;
  size_t start = 0;
  while (start <= list.size()) {
    const size_t comma = std::min(list.find(',', start), list.size());
    const std::string_view word = std::string_view(list).substr(start, comma - start);
    const auto& filters = ScanFilters();
    auto it = std::find_if(filters.begin(), filters.end(),
                           [&](const tScanFilter& f) { return SameLetters(f.cli_name, word); });
    if (it == filters.end()) throw tUsageError("unknown picture type \"" + std::string(word) + "\" in --types");
    set |= GraphicTypeBit(it->type);
    start = comma + 1;
  }
  return set;
}

/// Progress on stderr: a bar when it is a terminal, else nothing (stderr
/// then holds only messages).
class tProgress {
 public:
  explicit tProgress(size_t total) : total_(total), tty_(::isatty(STDERR_FILENO) == 1) {}
  ~tProgress() {
    if (tty_ && drawn_) std::fputs("\n", stderr);
  }

  void Step() { ++done_; }
  void Status(const std::string& text) {
    if (!tty_) return;
    winsize ws{};
    const int cols = ::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 40 ? ws.ws_col : 80;
    constexpr int kBar = 24;
    const int filled = total_ ? static_cast<int>(kBar * (done_ - (done_ ? 1 : 0)) / total_) : kBar;
    std::string line = "\r[" + std::string(filled, '#') + std::string(kBar - filled, '.') + "] " +
                       std::to_string(done_) + "/" + std::to_string(total_) + " ";
    // The end of a long name says more than its start.
    const size_t room = static_cast<size_t>(cols - 1) > line.size() ? cols - 1 - line.size() : 0;
    line += text.size() > room ? "..." + text.substr(text.size() - std::max<size_t>(room, 3) + 3) : text;
    line += "\033[K";
    std::fputs(line.c_str(), stderr);
    drawn_ = true;
  }

 private:
  size_t total_, done_ = 0;
  bool tty_, drawn_ = false;
};

}  // namespace

int RunScale(const std::vector<std::string>& args) {
  tArgs a(args, ScaleLine().options);
  const auto out = a.Value("out");
  if (!out || out->empty()) throw tUsageError("--out DIR is needed");
  if (a.Positional().empty()) throw tUsageError("no files or folders given");
  const int32_t width = ParseSize(a, "width");
  const int32_t height = ParseSize(a, "height");
  tScaleMode mode = tScaleMode::Proportional;
  if (auto m = a.Value("mode")) {
    if (*m == "proportional")
      mode = tScaleMode::Proportional;
    else if (*m == "width")
      mode = tScaleMode::WidthProportional;
    else if (*m == "height")
      mode = tScaleMode::HeightProportional;
    else if (*m == "stretch")
      mode = tScaleMode::Stretch;
    else
      throw tUsageError("--mode must be proportional, width, height or stretch, not \"" + *m + "\"");
  }
  tFeederSettings s;
  ApplyScaleMode(mode, width, height, s);
  s.target_dir = *out;
  s.remove_borders = !a.Has("keep-borders");
  if (a.Has("jpeg") || a.Has("bmp")) {
    s.jpeg_output = a.Has("jpeg");
    s.bmp_output = a.Has("bmp");
  }
  if (auto q = a.Value("quality")) {
    char* end = nullptr;
    const long n = std::strtol(q->c_str(), &end, 10);
    if (q->empty() || *end != 0 || n < 5 || n > 100)
      throw tUsageError("--quality must be a number from 5 to 100, not \"" + *q + "\"");
    s.jpeg_quality = static_cast<uint8_t>(n);
  }
  const TGraphicTypes types = a.Value("types") ? ParseTypes(*a.Value("types")) : DefaultScalerTypes();

  const tSourceList list = ListSourcePictures(a.Positional(), a.Has("recursive"), types);
  for (const std::string& e : list.errors) std::fprintf(stderr, "zoomwell scale: %s\n", e.c_str());
  for (const std::string& f : list.left_out)
    std::fprintf(stderr, "zoomwell scale: \"%s\" is no picture of the chosen types; left out\n", f.c_str());

  // Ctrl-C ends the run after the picture in work; a second one ends it at once.
  struct sigaction sa {};
  sa.sa_handler = OnInterrupt;
  sa.sa_flags = SA_RESETHAND;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);

  std::vector<std::string> errors, written, damaged;
  std::vector<tBorderCut> cuts;
  {
    tProgress progress(list.entries.size());
    tFeederCallbacks cb;
    cb.step_it = [&] { progress.Step(); };
    cb.set_status_text = [&](const std::string& text) { progress.Status(text); };
    cb.get_want_break = [] { return g_stop != 0; };
    tThread_Feeder feeder(s, list.entries, cb);
    feeder.Execute();
    errors = feeder.errors();
    written = feeder.written();
    cuts = feeder.border_cuts();
    damaged = feeder.damaged();
  }
  for (const std::string& w : written) std::printf("%s\n", w.c_str());
  std::fflush(stdout);
  // Not failures: the pictures were scaled as asked, but may have lost more
  // than a plain frame.
  for (const tBorderCut& c : cuts)
    std::fprintf(stderr, "%s\n", BorderCutLine(c, "scale it again with --keep-borders to keep them").c_str());
  // Written, but only as far as the file could be read: failures as in a scan.
  for (const std::string& d : damaged) std::fprintf(stderr, "%s\n", d.c_str());
  for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
  std::fprintf(stderr, "zoomwell scale: pictures %zu, files written %zu, errors %zu%s%s\n", list.entries.size(),
               written.size(), errors.size() + list.errors.size(),
               damaged.empty() ? "" : StrFormat(", damaged pictures %zu", damaged.size()).c_str(),
               g_stop ? " (stopped)" : "");
  // A stopped run did not do what it was asked to.
  return errors.empty() && list.errors.empty() && damaged.empty() && !g_stop ? 0 : 1;
}

}  // namespace paravis::zoomwell
