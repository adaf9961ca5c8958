// paravis-cli identify: the picture type of files by content, with the size
// their header declares.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "args/args.h"
#include "cli/commands.h"
#include "cli/json.h"
#include "imaging/graphic_detect.h"
#include "support/pseudo_file_systems.h"
#include "support/streams.h"

namespace paravis::cli {

// The command's help entry, built once: usage, description, the --json option and the PATH list.
const tCommandLine& IdentifyLine() {
  static const tCommandLine line{
      "identify",
      "show the picture type and dimensions of files",
      {"[--json] PATH..."},
      "Shows what kind of picture each file is, found by its content (never by\n"
      "its name), and the width, height and bits per pixel its header declares.\n"
      "A folder is walked with all its subfolders: regular files only, symbolic\n"
      "links to folders are not followed, proc, sysfs and devtmpfs mounts are not\n"
      "entered; files are listed in byte order of their paths.\n"
      "\n"
      "One line per file, tab separated:\n"
      "  TYPE-NUMBER  TYPE-NAME  WIDTH  HEIGHT  BITS-PER-PIXEL  PATH\n"
      "A backslash, tab, line feed or carriage return in a path is written as\n"
      "\\\\, \\t, \\n, \\r, every other control character as \\xHH.\n"
      "Type 0 (\"?\") is no known picture; metafiles report a size of 0 x 0 x 0.\n"
      "A file that cannot be opened or read is listed with type 0 and named on\n"
      "stderr, and the command exits with 1 after the other files. A picture whose\n"
      "header declares more pixels than the loading limit is listed as declared\n"
      "and named on stderr.\n",
      {{"json", tValueKind::kNone, false,
        "print a JSON array of objects with the keys type, name, width, height, bpp and path; bytes of a path that "
        "are not UTF-8 are written as \\udcXX (XX = the byte in hex)"}},
      {{"PATH", tValueKind::kFile, true}}};
  return line;
}

namespace {

// Keeps state across all paths of one run: first_ decides the JSON separators and failed_ the exit
// code.
class Identifier {
 public:
  explicit Identifier(bool json) : json_(json) {}

  void Path(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a folder named on the command line is walked.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      Walk(path);
    } else {
      File(path);
    }
  }

  // With no file printed in JSON mode, the output is "[]"; otherwise it closes the array that
  // Print opened.
  int Finish() {
    if (json_) std::fputs(first_ ? "[]\n" : "\n]\n", stdout);
    return failed_ ? 1 : 0;
  }

 private:
  void File(const std::string& path) {
    TGraphicInfo info;
    try {
      TFileStreamWithStoredFileName file(path, tFileMode::Read);
      struct stat st {};
      // fstat on the opened handle checks the very file that was opened, not the path again.
      if (::fstat(file.Handle(), &st) != 0) throw EStreamError(std::strerror(errno));
      // Pipes and devices have no content to look at.
      if (!S_ISREG(st.st_mode)) throw EStreamError("not a regular file");
      GetGraphicType(file, info);
    } catch (const EFOpenError& e) {
      // A failed file is still printed, with the cleared info giving type 0. Open errors are shown
      // as they are; other errors get the path in front.
      info = {};
      Error(e.what());
    } catch (const std::exception& e) {
      info = {};
      Error("\"" + path + "\": " + e.what());
    }
    Print(info, path);
    // Printed after the line and after flushing stdout, so the stderr note follows that file's
    // line.
    if (info.exceeds_pixel_limit) {
      std::fflush(stdout);
      std::fprintf(stderr, "paravis-cli identify: \"%s\": %u x %u pixels exceed the limit of %llu pixels\n",
                   path.c_str(), info.width, info.height, static_cast<unsigned long long>(PixelLimit()));
    }
  }

  void Print(const TGraphicInfo& info, const std::string& path) {
    const std::string name(GraphicTypeName(info.type));
    if (!json_) {
      std::printf("%u\t%s\t%u\t%u\t%u\t%s\n", static_cast<unsigned>(info.type), name.c_str(), info.width, info.height,
                  static_cast<unsigned>(info.bits_per_pixel), TsvField(path).c_str());
      return;
    }
    // The first object opens the array; every later one starts with a comma, so no trailing comma
    // is ever written.
    std::fputs(first_ ? "[\n  {\"type\": " : ",\n  {\"type\": ", stdout);
    first_ = false;
    std::printf("%u, \"name\": ", static_cast<unsigned>(info.type));
    std::fputs(JsonString(name).c_str(), stdout);
    std::printf(", \"width\": %u, \"height\": %u, \"bpp\": %u, \"path\": ", info.width, info.height,
                static_cast<unsigned>(info.bits_per_pixel));
    std::fputs(JsonString(path).c_str(), stdout);
    std::fputs("}", stdout);
  }

  void Error(const std::string& message) {
    // Flushing first keeps the stdout lines and the stderr lines in order when both go to the same
    // terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "paravis-cli identify: %s\n", message.c_str());
    failed_ = true;
  }

  void Walk(const std::string& dir) {
    struct Entry {
      // Example: for entries "a" (a folder) and "a.jpg", "a.jpg" < "a/", since '.' comes before
      // '/', matching the full-path order of d/a.jpg before d/a/x.
      std::string key;  // the name, with "/" behind a folder: sorts like the full paths
      bool is_dir;
    };
    std::vector<Entry> entries;
    const tFolderListing listing = ListFolder(dir);
    // proc, sysfs and devtmpfs mounts are skipped silently.
    if (listing.pseudo) return;
    for (const tFolderEntry& e : listing.entries) entries.push_back({e.is_folder ? e.name + "/" : e.name, e.is_folder});
    // A read error is reported, but the entries read before it are still processed.
    if (listing.error != 0) Error("cannot read folder \"" + dir + "\": " + std::strerror(listing.error));
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    // Avoids a doubled slash when the folder already ends in '/'.
    const std::string prefix = dir.empty() || dir.back() == '/' ? dir : dir + "/";
    for (const Entry& e : entries) {
      if (e.is_dir) {
        // Strips the '/' that was added for sorting before recursing.
        Walk(prefix + e.key.substr(0, e.key.size() - 1));
      } else {
        File(prefix + e.key);
      }
    }
  }

  bool json_;
  bool first_ = true;
  bool failed_ = false;
};

}  // namespace

int RunIdentify(const std::vector<std::string>& args) {
  tArgs a(args, IdentifyLine().options);
  if (a.Positional().empty()) throw tUsageError("no PATH given");
  Identifier identifier(a.Has("json"));
  // The paths are handled in the order given, and Finish then closes the JSON and gives the exit
  // code.
  for (const std::string& path : a.Positional()) identifier.Path(path);
  return identifier.Finish();
}

}  // namespace paravis::cli
