// paravis-cli scan: walks folders into a picture database through the pool
// of engine clients, with a live display and the statistics at the end.
#include "cli/scan_command.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/db_session.h"
#include "cli/terminal.h"
#include "database/pvi.h"
#include "database/stats.h"
#include "imaging/graphic_types.h"
#include "scan/additions.h"
#include "scan/dir_walk.h"
#include "support/einfmsg.h"

namespace paravis::cli {

// The list is built on the first call and kept in a function-local static, so the returned
// reference stays valid until exit; ScanLine appends copies of these entries.
const std::vector<tOptionSpec>& ESPOptions() {
  static const std::vector<tOptionSpec> options = {
      {"esp", tValueKind::kNone, false, "use the extended scan properties (stored values)"},
      {"min-width", tValueKind::kNumber, false, "minimum width (implies --esp)"},
      {"min-height", tValueKind::kNumber, false, "minimum height (implies --esp)"},
      {"esp-mode",
       tValueKind::kWord,
       false,
       "pixels: width x height must reach the product of the minimums; xy: both minimums must be reached",
       "MODE",
       {"pixels", "xy"}},
  };
  return options;
}

// Built once; an immediately invoked lambda assembles the option list as scan's own options, then
// the ESP options, then the engine options, and the usage shows them in that order.
const tCommandLine& ScanLine() {
  static const tCommandLine line{
      "scan",
      "scan folders of pictures into a database",
      {"DB (DIR... | --db-dirs) [--recursive]", "    [--types JPEG,PNG,...] [--esp] [--min-width N]",
       "    [--min-height N] [--esp-mode pixels|xy]", "    [--engine ENGINE]... [--engine-token FILE]",
       "    [--engine-ca FILE] [--move-faulty DIR] [--fast]"},
      "Scans the pictures of the folders into the database (created when it does\n"
      "not exist). Files are recognised by content; new and changed pictures get\n"
      "their thumbs from the Zoomwell engines, unchanged ones are skipped.\n"
      "At the end the statistics go to stdout and the error protocol to stderr.\n"
      "Ctrl+C stops the scan: the walk ends, the engines are cancelled, the\n"
      "records written so far stay. A failed write of the database (a full\n"
      "disk) stops the scan the same way, with one error line. Exit code 1 when\n"
      "a file ended without a record (\"failed :\") or the scan was stopped.\n",
      [] {
        std::vector<tOptionSpec> options = {
            {"db-dirs", tValueKind::kNone, false, "scan the folders the database already holds"},
            {"recursive", tValueKind::kNone, false, "include subfolders"},
            {"types", tValueKind::kWordList, false,
             "picture types, comma separated (default: all but xMF and ICON): JPEG BMP GIF xMF ICON PNG TIFF Targa "
             "PCX PhotoCD PPM PSD PSP JP2K WebP HEIF AVIF JXL RAW",
             "LIST", ScanFilterNames()},
        };
        // Both calls return the same static vector, so begin and end belong to one object.
        options.insert(options.end(), ESPOptions().begin(), ESPOptions().end());
        options.insert(options.end(),
                       {
                           {"engine", tValueKind::kWord, true,
                            "engine host HOST[:PORT][=COUNT][,map=LOCAL:REMOTE], '*' for this computer, IPv6 as "
                            "[addr]:port; a map lets the host read the files below LOCAL itself, as REMOTE "
                            "(repeatable; default: the stored host list)",
                            "ENGINE"},
                           {"engine-token", tValueKind::kFile, false, "token file of the remote engine hosts"},
                           {"engine-ca", tValueKind::kFile, false, "CA certificate for TLS to the remote hosts"},
                           {"move-faulty", tValueKind::kFolder, false,
                            "move pictures the engine cannot read into DIR and log them in DIR/!Faulty Pictures.TXT"},
                           {"fast", tValueKind::kNone, false,
                            "make the thumbs from the engines' reduced decode (JPEGs at 1/8 scale where the thumb "
                            "allows it): several times faster, the thumbs differ slightly; a later scan without "
                            "--fast keeps them"},
                       });
        return options;
      }(),
      {{"DB", tValueKind::kDatabase}, {"DIR", tValueKind::kFolder, true}}};
  return line;
}

namespace {

// Written only by the signal handler; a volatile sig_atomic_t is the type a handler may portably
// write. It is polled by the progress callback, by the walk and by RunScan.
volatile std::sig_atomic_t g_stop = 0;
void OnStopSignal(int) { g_stop = 1; }

// Accepts 1 to 9 ASCII digits only, so the value is at most 999999999, fits in int32_t and stoi
// cannot throw; "150" gives 150, while "-5", "" and "1e3" are usage errors.
int32_t ParseCount(const std::string& option, const std::string& text) {
  if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), ::isdigit))
    throw tUsageError("--" + option + " needs a number, not \"" + text + "\"");
  return std::stoi(text);
}

// Splits the list at commas and skips empty pieces, so "JPEG,,png," reads as JPEG and PNG. The
// condition start <= size lets the piece after the last comma be handled too. Each word is
// compared without regard to case with the name of every scan filter. An unknown word is a usage
// error; a list of commas only, such as ",", leaves the set empty and fails with the message
// below.
TGraphicTypes ParseTypes(const std::string& list) {
  TGraphicTypes set = 0;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    std::string word = list.substr(start, end - start);
    start = end + 1;
    if (word.empty()) continue;
    bool found = false;
    for (const tScanFilter& f : ScanFilters()) {
      std::string a = word, b(f.cli_name);
      for (auto& c : a) c = char(std::toupper(static_cast<unsigned char>(c)));
      for (auto& c : b) c = char(std::toupper(static_cast<unsigned char>(c)));
      // Every filter whose name matches adds its bit, not only the first one.
      if (a == b) {
        set |= GraphicTypeBit(f.type);
        found = true;
      }
    }
    if (!found) throw tUsageError("unknown picture type \"" + word + "\" in --types");
  }
  if (set == 0) throw EInfMsg("No file type for scanning was selected!");
  return set;
}

/// One engine client's line of the live display: the columns of the scan
/// progress window.
std::string ClientLine(const tScanRow& r, int index) {
  // The local host is spelled "*" in the settings and shown as Local.
  std::string machine = r.host == "*" ? "Local" : r.host;
  if (r.connected) machine += " @ " + std::to_string(r.mhz) + " MHz";
  std::string file;
  // A row still starting shows an empty file column.
  switch (r.state) {
    case tScanRow::tState::kStarting:
      break;
    case tScanRow::tState::kWorking:
      file = r.file;
      break;
    case tScanRow::tState::kIdle:
      file = "{idle}";
      break;
    case tScanRow::tState::kCancelled:
      file = "{operation aborted}";
      break;
    case tScanRow::tState::kGivenUp:
      file = "{" + r.reason + "}";
      break;
  }
  // A name longer than 60 characters keeps its last 57 behind "...", so the end of the path stays
  // visible; a 70-character name loses its first 13 characters.
  if (file.size() > 60) file = "..." + file.substr(file.size() - 57);
  const std::string type = r.type ? std::string(GraphicTypeName(*r.type)) : std::string();
  const std::string kb = r.bytes ? std::to_string(*r.bytes / 1024) : std::string();
  const std::string count = r.connected ? std::to_string(r.files_done) : std::string();
  // Blank until connected; "0" once connected while no share is known yet.
  const std::string share = !r.connected ? std::string() : r.share ? FormatNumber(*r.share) : std::string("0");
  char line[512];
  // The .24 and .8 precisions cut the machine and type columns to their width; the file column is
  // already at most 60 wide. Rows are numbered from 1.
  std::snprintf(line, sizeof line, "%3d %-24.24s %-8.8s %7s %-60s %6s %7s", index + 1, machine.c_str(), type.c_str(),
                kb.c_str(), file.c_str(), count.c_str(), share.c_str());
  return line;
}

/// The live display on a terminal: rows and counters redrawn in place.
/// Without a terminal on stderr there is none (stderr then holds only
/// messages).
class tScanDisplay {
 public:
  // Keeps a reference to the caller's pointer, not its value, so RunScan can set it once the
  // tAdditions exists and clear it before that object ends; while it is null, Refresh draws
  // nothing. Whether stderr is a terminal is checked once, here.
  explicit tScanDisplay(tAdditions*& add) : add_(add), tty_(::isatty(STDERR_FILENO) != 0) {}
  void Refresh(bool force = false) {
    if (!add_ || !tty_) return;
    const auto now = std::chrono::steady_clock::now();
    // Redraws at most every 200 ms unless forced; last_ starts at the clock's epoch, so the first
    // call draws.
    if (!force && now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    const tScanProgress& m = add_->Progress();
    char counters[160];
    std::snprintf(counters, sizeof counters, "Scanned : %d  Queued : %d  Processed : %d  Stack : %d", m.scanned,
                  m.queued, m.processed, m.stack);
    std::string out;
    // ESC[nA moves the cursor up over the n lines of the last draw and ESC[2K clears each line
    // before it is rewritten, so the block is redrawn in place; with two clients drawn_ becomes 3,
    // and the next redraw moves up 3 lines.
    if (drawn_ > 0) out += "\x1b[" + std::to_string(drawn_) + "A";
    drawn_ = 0;
    for (size_t i = 0; i < m.Rows().size(); ++i) {
      const std::string line = ClientLine(m.Rows()[i], int(i));
      out += "\x1b[2K";
      out += line;
      out += "\n";
      ++drawn_;
    }
    out += "\x1b[2K";
    out += counters;
    out += "\n";
    ++drawn_;
    // The whole block goes out in one write, followed by a flush, so the terminal does not show a
    // half-drawn block.
    std::fputs(out.c_str(), stderr);
    std::fflush(stderr);
  }

 private:
  tAdditions*& add_;
  bool tty_;
  int drawn_ = 0;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace

// argc and argv are static because QCoreApplication keeps references to them for its whole life.
// The application is created with new and never deleted, so it lasts until exit; later calls find
// the instance and do nothing.
void EnsureCoreApplication() {
  static int argc = 1;
  static char name[] = "paravis-cli";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// Starts from the stored properties, so a size option that is not given keeps its stored value.
// The width and height are set together through SetSize. A mode word other than pixels or xy is a
// usage error.
tESP ESPFromArgs(const tArgs& a) {
  tESP esp = LoadESP();
  int32_t w = esp.min_width, h = esp.min_height;
  if (auto v = a.Value("min-width")) w = ParseCount("min-width", *v);
  if (auto v = a.Value("min-height")) h = ParseCount("min-height", *v);
  esp.SetSize(w, h);
  if (auto mode = a.Value("esp-mode")) {
    if (*mode == "pixels") {
      esp.use_pixel = true;
      esp.use_xy = false;
    } else if (*mode == "xy") {
      esp.use_pixel = false;
      esp.use_xy = true;
    } else {
      throw tUsageError("--esp-mode is pixels or xy, not \"" + *mode + "\"");
    }
  }
  // The flag is recomputed from this command line alone, so a stored enabled value does not carry
  // over.
  esp.enabled = a.Has("esp") || a.Has("min-width") || a.Has("min-height") || a.Has("esp-mode");
  return esp;
}

/// The file an option names, made absolute (the engine settings outlive the
/// working folder); empty when the option is not given.
static std::string ExistingFileArgument(const tArgs& a, const char* option) {
  const auto value = a.Value(option);
  // An absent or empty option yields an empty string, which is what the remote hosts then store as
  // their token or CA file.
  if (!value || value->empty()) return {};
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file passes; a folder or a missing path is
  // refused with an EInfMsg.
  if (::stat(value->c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    throw EInfMsg::Fmt("\"%s\" (--%s) is not a readable file", value->c_str(), option);
  // For example, "keys/../t" in the folder /work becomes "/work/t".
  return std::filesystem::absolute(*value).lexically_normal().string();
}

// Each ENGINE word goes through ParseEngineSpec, and its invalid_argument becomes a tUsageError,
// so "h=99" ends with exit code 2. Every remote host receives the same token and CA files; the
// local "*" host gets neither. No words give an empty list.
std::vector<tZWServer> EnginesFromSpecs(const std::vector<std::string>& specs, const tArgs& a) {
  std::vector<tZWServer> servers;
  for (const std::string& host_spec : specs) {
    tZWServer s;
    try {
      s = ParseEngineSpec(host_spec);
    } catch (const std::invalid_argument& e) {
      throw tUsageError(e.what());
    }
    if (s.host != "*") {
      s.token_file = ExistingFileArgument(a, "engine-token");
      s.ca_file = ExistingFileArgument(a, "engine-ca");
    }
    servers.push_back(std::move(s));
  }
  return servers;
}

// Checks all arguments first, so a usage error stops the command before anything is opened. It
// then creates the Qt application, installs the stop handlers, opens the database, starts the
// engines, walks the folders, finishes the additions and reports. Exit code 0 means success; 1
// means a failed file or a stop.
int RunScan(const std::vector<std::string>& args) {
  tArgs a(args, ScanLine().options);
  const auto& pos = a.Positional();
  if (pos.empty()) throw tUsageError("the database is missing");
  const bool db_dirs = a.Has("db-dirs");
  if (db_dirs && pos.size() > 1) throw tUsageError("give folders or --db-dirs, not both");
  // A missing folder is an EInfMsg rather than a usage error, so it ends with exit code 1.
  if (!db_dirs && pos.size() < 2) throw EInfMsg("Select a directory which should be scanned first!");
  const TGraphicTypes types = a.Has("types") ? ParseTypes(*a.Value("types")) : DefaultScanTypes();
  const tESP esp = ESPFromArgs(a);

  tAdditionOptions options;
  options.servers = EnginesFromSpecs(a.Values("engine"), a);
  options.filing = LoadFilingOptions();
  options.fast_decode = a.Has("fast");
  if (auto dir = a.Value("move-faulty")) {
    options.filing.move_failed_files = true;
    // Stored as an absolute path, like the token and CA files.
    options.filing.failed_files_dir = std::filesystem::absolute(*dir).lexically_normal().string();
  }
  if (const char* ms = std::getenv("PARAVIS_CRASH_CHECK_MS")) {
    // atoi gives 0 for text that is not a number, and values that are not positive keep the
    // default interval.
    const int v = std::atoi(ms);
    if (v > 0) options.crash_check_ms = v;
  }
  std::vector<std::string> dirs(pos.begin() + 1, pos.end());
  // Every folder is checked before the database is opened.
  for (const std::string& d : dirs) RequireFolder(d);

  EnsureCoreApplication();
  // The flag is reset for this run. sa is zero-initialised, so sa_flags is 0; both Ctrl+C and
  // SIGTERM only set the flag.
  g_stop = 0;
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  ::sigemptyset(&sa.sa_mask);
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);

  // The validator captures esp by value, so every record is checked against this run's properties.
  tPVI db(pos[0], {.skip_existence_check = true,
                   .validate = [esp](const TGraphicInfo& info) { return ValidateESP(esp, info); }});
  WarnIfTorn(db);
  // With --db-dirs the folder list, empty so far, is filled from the paths the database holds.
  if (db_dirs) db.ExtractPathsFromPicDb(dirs, false);

  // Stays null while tAdditions is being built, so callbacks fired during construction draw
  // nothing.
  tAdditions* current = nullptr;
  tScanDisplay display(current);
  options.on_change = [&display] { display.Refresh(); };
  // Turns a pending stop into an abort of the running job, so Ctrl+C reaches work already under
  // way; the display is redrawn only when a maximum is known.
  options.progress = [&display](uint8_t, bool& abort, int64_t, int64_t maximum) {
    if (g_stop) abort = true;
    if (maximum > 0) display.Refresh();
  };
  // Called when no engine program is found: on No it returns nullopt, otherwise it returns one
  // path line read from stdin.
  options.locate_engine = [&a]() -> std::optional<std::string> {
    if (!AskYesNo(a.Has("yes"), "Zoomwell could not be found! Would you like to search for the application yourself?"))
      return std::nullopt;
    std::fprintf(stderr, "Select the zoomwell program (path): ");
    std::fflush(stderr);
    std::string path;
    std::getline(std::cin, path);
    return path;
  };
  tAdditions add(db, options);
  current = &add;
  try {
    add.BeginAdditions();
  } catch (const EInfMsg&) {
    // Each reason the engines failed to start is printed before the original exception is
    // rethrown.
    for (const std::string& why : add.StartErrors()) std::fprintf(stderr, "paravis-cli scan: %s\n", why.c_str());
    throw;
  }
  tWalkState walk;
  walk.types = types;
  // The walk polls the flag, so a stop ends it early; the loop below also skips the remaining
  // folders.
  walk.stop_requested = [] { return g_stop != 0; };
  walk.on_directory = [&display](const std::string&) { display.Refresh(); };
  try {
    for (const std::string& d : dirs) {
      if (g_stop) break;
      PfadEinlesen(add, d, a.Has("recursive"), walk);
    }
  } catch (...) {
    // On any exception the additions are ended as aborted, so the engines are cancelled and the
    // records already written stay; then the exception goes on.
    add.EndAdditions(walk.files_found, true);
    throw;
  }
  const tScanStatistics stats = add.EndAdditions(walk.files_found, g_stop != 0);
  // The forced redraw shows the final counters even within 200 ms of the last one; clearing
  // current keeps later callbacks away from add.
  display.Refresh(true);
  current = nullptr;

  for (const auto& [caption, value] : ScanStatisticsLines(stats))
    std::printf("%-24s %s\n", caption.c_str(), value.c_str());
  std::fflush(stdout);
  // Notes such as a re-queued file are not failures: only files that ended
  // without a record count.
  ReportErrors(db.ErrorList(), nullptr);
  const bool failed = stats.failed > 0;
  // A stop yields exit code 1 whatever the statistics say.
  if (g_stop) {
    std::fprintf(stderr, "paravis-cli scan: stopped\n");
    return 1;
  }
  return failed ? 1 : 0;
}

}  // namespace paravis::cli
