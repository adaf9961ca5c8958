/*
 * Builds the bulk scaler's source list and works through it. ListSourcePictures reads the named
 * files and folders, detects picture types by content, and returns sorted, deduplicated entries
 * made of a sort letter, the path and size information. tThread_Feeder takes those entries,
 * extracts each path, runs one scaling job per picture to completion, and writes the BMP and/or
 * JPG outputs under free names. Failures, written files, large border cuts and damaged pictures
 * collect in vectors that are read after the loop. Start runs the loop in a thread of its own and
 * then calls the end handler.
 */
#include "scaler/feeder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

// clang-format off
#include <jpeglib.h>
// clang-format on

#include "imaging/graphic_detect.h"
#include "support/einfmsg.h"
#include "support/file_util.h"
#include "support/needful_things.h"
#include "support/pseudo_file_systems.h"
#include "support/streams.h"

namespace paravis {

// Returns false only when the name is taken at commit time. Write errors become EInfMsg with the
// system's message.
bool WriteNewFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  try {
    tReplacementFile out(path, NewFileMode());
    out.Write(bytes.data(), bytes.size());
    // Moved to its name only if that is still free: a file that appeared in
    // the meantime is never replaced.
    return out.CommitNew();
  } catch (const EFileError& e) {
    throw EInfMsg(std::strerror(e.err()));
  }
}

void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
  try {
    tReplacementFile out(path, NewFileMode());
    // The descriptor that Commit returns is closed at once.
    out.Write(bytes.data(), bytes.size());
    ::close(out.Commit(false));
  } catch (const EFileError& e) {
    throw EInfMsg::Fmt("cannot write \"%s\": %s", path.c_str(), std::strerror(e.err()));
  }
}

std::string BorderCutLine(const tBorderCut& cut, const std::string& advice) {
  return StrFormat("\"%s\": border removal took %u of %u columns and %u of %u rows; ", cut.path.c_str(), cut.columns,
                   cut.width, cut.rows, cut.height) +
         advice;
}

// ---- Output names --------------------------------------------------------------

std::string OutputName(const std::string& target_dir, const std::string& source, const std::string& ext) {
  // With no "/", rfind gives npos and npos+1 wraps to 0, so the whole source is taken as the name.
  std::string name = source.substr(source.rfind('/') + 1);
  // The extension of "name.jpg" is ".jpg"; ".profile" and "name" have none.
  const size_t dot = name.rfind('.');
  // Only the last extension goes: "a.b.jpg" becomes "a.b".
  if (dot != std::string::npos && dot != 0) name.erase(dot);
  const std::string base = target_dir + name;
  // A name that cannot be looked at counts as free: writing it then says why.
  auto taken = [](const std::string& p) {
    struct stat st {};
    // lstat, so a dangling link also counts as taken.
    return ::lstat(p.c_str(), &st) == 0;
  };
  std::string candidate = base + ext;
  // If "x.JPG" and "x (2).JPG" exist, the result is "x (3).JPG". A name taken after this check
  // makes WriteNewFile return false.
  for (uint64_t n = 2; taken(candidate); ++n) candidate = base + " (" + std::to_string(n) + ")" + ext;
  return candidate;
}

// ---- Scale modes -----------------------------------------------------------------

void ApplyScaleMode(tScaleMode mode, int32_t width, int32_t height, tFeederSettings& s) {
  // All three fields are set, so a stretch flag from an earlier mode never remains.
  s.width = width;
  s.height = height;
  s.stretch = false;
  switch (mode) {
    case tScaleMode::WidthProportional:
      s.height = kUnlimitedSize;
      break;
    case tScaleMode::HeightProportional:
      s.width = kUnlimitedSize;
      break;
    case tScaleMode::Stretch:
      s.stretch = true;
      break;
    case tScaleMode::Proportional:
      break;
  }
}

// ---- The feeder ------------------------------------------------------------------

tThread_Feeder::tThread_Feeder(const tFeederSettings& settings, std::vector<std::string> entries,
                               tFeederCallbacks callbacks)
    : s_(settings), entries_(std::move(entries)), cb_(std::move(callbacks)) {
  // The trailing slash lets OutputName join folder and name by plain concatenation.
  if (!s_.target_dir.empty() && s_.target_dir.back() != '/') s_.target_dir += '/';
}

// Joining here keeps the thread, which captures this, from outliving the object.
tThread_Feeder::~tThread_Feeder() { WaitFor(); }

void tThread_Feeder::Start() {
  // Start does nothing while a thread is joinable, that is, until WaitFor has joined it.
  if (thread_.joinable()) return;
  thread_ = std::thread([this] {
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19) != 0)
      OutputDebugStrF(kDebugLevel, true, 0, "tThread_Feeder: nice 19 refused: %s", std::strerror(errno));
    Execute();
    // The end handler runs in the feeder's thread, after the last picture.
    if (end_handler_) end_handler_(*this);
  });
}

void tThread_Feeder::WaitFor() {
  if (thread_.joinable()) thread_.join();
}

void tThread_Feeder::SetStatusText(const std::string& text) {
  if (cb_.set_status_text) cb_.set_status_text(text);
}

void tThread_Feeder::Execute() {
  for (const std::string& entry : entries_) {
    if (cb_.step_it) cb_.step_it();
    const std::string path = ExtractFileName(entry);
    SetStatusText(path);
    try {
      ScaleOne(path);
    } catch (const std::exception& e) {
      // Only running out of memory gets here; the run goes on.
      errors_.push_back("\"" + path + "\": " + kErrorScaling + ": " + e.what());
    }
    // A break is asked for only after a picture is done, so a job is never cut off.
    if (cb_.get_want_break && cb_.get_want_break()) break;
  }
}

void tThread_Feeder::ScaleOne(const std::string& path) {
  // O_NONBLOCK keeps the open of a FIFO from blocking; fstat then rejects anything that is not a
  // regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    errors_.push_back("\"" + path + "\": " + kErrorOpen + ": " + std::strerror(errno));
    return;
  }
  tHandleStream source(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // A pipe or device put in place of the listed file: nothing to read.
    errors_.push_back("\"" + path + "\": " + kErrorOpen + ": " + std::strerror(S_ISDIR(st.st_mode) ? EISDIR : EINVAL));
    return;
  }
  tZoomwellSettings js;
  js.max_x = s_.width;
  js.max_y = s_.height;
  js.stretch = s_.stretch;
  js.remove_border = s_.remove_borders;
  js.auto_level = false;
  js.calc_crc = false;
  js.prepare_final = false;
  js.priority_boost = true;  // the job runs at normal priority, the feeder below it
  tThread_Zoomwell job(source, js);
  // Progress is asked for per picture; without it, the job is told not to report with bitmaps.
  if (cb_.get_progress && cb_.get_progress() && cb_.job_status) {
    job.SetStatusCallback(cb_.job_status);
  } else {
    job.DisableStatusWithBMP();
  }
  job.Start();
  // The job has its own thread, but the feeder waits for it, so only one picture is in work.
  job.WaitFor();
  if (!job.error_text().empty()) {
    errors_.push_back("\"" + path + "\": " + kErrorScaling + ": " + job.error_text());
  } else if (const tBitmap24* bmp = job.GetDispBMP()) {
    WriteOutputs(path, *bmp, job.grey());
    const tBorderCut cut{path, job.border_columns(), job.loaded_width(), job.border_rows(), job.loaded_height()};
    // 64-bit products avoid overflow. For example, with width 1000, 251 columns taken gives 1004 >
    // 1000 and is listed; 250 gives 1000 and is not.
    if (4 * uint64_t{cut.columns} > cut.width || 4 * uint64_t{cut.rows} > cut.height) border_cuts_.push_back(cut);
    if (!job.damage().empty())
      damaged_.push_back("\"" + path + "\": damaged picture: " + job.damage() + "; scaled as far as it could be read");
  } else {
    errors_.push_back("\"" + path + "\": " + kErrorNoBitmap);
  }
}

void tThread_Feeder::WriteOutputs(const std::string& path, const tBitmap24& bitmap, bool grey) {
  struct tPass {
    bool on;
    const char* ext;
  } passes[] = {{s_.bmp_output, ".BMP"}, {s_.jpeg_output, ".JPG"}};
  for (const tPass& pass : passes) {
    if (!pass.on) continue;
    const std::string out = OutputName(s_.target_dir, path, pass.ext);
    SetStatusText(StrFormat(kStatusSaving, out.c_str()) + " ...");
    try {
      const std::vector<uint8_t> bytes =
          pass.ext[1] == 'B' ? BitmapToBMPFile(bitmap) : EncodeJPEGFile(bitmap, s_.jpeg_quality, grey);
      if (WriteNewFile(out, bytes)) {
        written_.push_back(out);
      } else {
        errors_.push_back(StrFormat(kErrorAlreadyExists, out.c_str()));
      }
    } catch (const std::exception& e) {
      errors_.push_back("\"" + out + "\": " + kErrorSaving + ": " + e.what());
    }
  }
}

// ---- The file list -----------------------------------------------------------------

std::string MakeListEntry(const std::string& path, const TGraphicInfo& info) {
  return std::string(1, GraphicTypeInfo(info.type).sort_letter) + path +
         StrFormat(" <%ux%ux%s>", info.width, info.height, GetBpPName(info.bits_per_pixel).c_str());
}

std::string ExtractFileName(const std::string& entry) {
  // The information part holds no "<", so the last " <" starts it even when
  // the path itself holds one.
  const size_t end = entry.rfind(" <");
  if (entry.empty()) return {};
  // Drops the sort letter. For an entry "X/a <...>", " <" is at index 2, so substr(1, 1) gives
  // "/a". Without " <", everything after the letter is returned.
  return entry.substr(1, end == std::string::npos || end < 1 ? std::string::npos : end - 1);
}

bool ListEntryLess(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return a < b;
  // The sort letter is compared as an unsigned byte first.
  if (a[0] != b[0]) return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
  const std::string pa = ExtractFileName(a), pb = ExtractFileName(b);
  auto fold = [](char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Only ASCII letters fold, so "a.jpg" sorts before "B.jpg".
    return u >= 'A' && u <= 'Z' ? u + 32 : u;
  };
  const size_t n = std::min(pa.size(), pb.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned x = fold(pa[i]), y = fold(pb[i]);
    if (x != y) return x < y;
  }
  // When one path is a prefix of the other, the shorter comes first. The final byte-wise compare
  // orders the remaining ties, so equal entries end up adjacent for unique.
  if (pa.size() != pb.size()) return pa.size() < pb.size();
  return a < b;
}

TGraphicTypes DefaultScalerTypes() {
  TGraphicTypes set = 0;
  for (const tScanFilter& f : ScanFilters())
    if (f.type != TGraphicType::xMF && f.type != TGraphicType::ICON) set |= GraphicTypeBit(f.type);
  return set;
}

namespace {

class tLister {
 public:
  tLister(bool recursive, TGraphicTypes wanted, const std::function<void(uint64_t, uint64_t)>& progress,
          const std::function<bool()>& want_break)
      : recursive_(recursive), wanted_(wanted), progress_(progress), want_break_(want_break) {}

  bool Stopped() {
    // stopped_ latches, so want_break is not asked again once it has said yes.
    if (!stopped_ && want_break_ && want_break_()) stopped_ = true;
    return stopped_;
  }

  void Named(const std::string& given) {
    // Absolute, normalized paths make "./a.jpg" and "a.jpg" the same entry, which Finish then
    // drops as a duplicate.
    const std::string path = std::filesystem::absolute(given).lexically_normal().string();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      list_.errors.push_back("\"" + given + "\": " + std::strerror(errno));
    } else if (S_ISDIR(st.st_mode)) {
      Walk(path, true);
    } else if (!File(path)) {
      list_.left_out.push_back(given);
    }
  }

  tSourceList Finish() {
    std::sort(list_.entries.begin(), list_.entries.end(), ListEntryLess);
    // unique removes only adjacent equals, so it relies on the sort just before it.
    list_.entries.erase(std::unique(list_.entries.begin(), list_.entries.end()), list_.entries.end());
    return std::move(list_);
  }

 private:
  /// Adds the file if it is a picture of a wanted type.
  bool File(const std::string& path) {
    ++seen_;
    // Progress is reported on every tenth file looked at: 10, 20, 30...
    if (progress_ && seen_ % 10 == 0) progress_(seen_, list_.entries.size());
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;  // a file that cannot be opened is no picture here
    tHandleStream stream(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || IsPseudoFileSystem(fd, st)) return false;
    TGraphicInfo info;
    try {
      // A file whose type detection throws is taken as no picture.
      GetGraphicType(stream, info);
    } catch (const std::exception&) {
      return false;
    }
    if (!InGraphicTypes(wanted_, info.type)) return false;
    list_.entries.push_back(MakeListEntry(path, info));
    return true;
  }

  void Walk(const std::string& dir, bool named) {
    const tFolderListing listing = ListFolder(dir);
    if (listing.pseudo) {
      // Only a folder the user named is reported; a pseudo folder met during the walk is skipped
      // silently.
      if (named) list_.errors.push_back("\"" + dir + "\": a system folder is never read");
      return;
    }
    // A read error is recorded, and the entries listed before it are still used.
    if (listing.error != 0)
      list_.errors.push_back("cannot read folder \"" + dir + "\": " + std::strerror(listing.error));
    const std::string prefix = dir.back() == '/' ? dir : dir + "/";
    std::vector<std::string> files, folders;
    for (const tFolderEntry& e : listing.entries) {
      if (!e.is_folder)
        files.push_back(prefix + e.name);
      else if (recursive_)
        folders.push_back(prefix + e.name);
    }
    // Files come before subfolders, and the break is checked before every entry.
    for (const std::string& f : files)
      if (!Stopped()) File(f);
    for (const std::string& f : folders)
      if (!Stopped()) Walk(f, false);
  }

  bool recursive_;
  TGraphicTypes wanted_;
  // The callbacks are held by reference, so a tLister must not outlive those passed to
  // ListSourcePictures.
  const std::function<void(uint64_t, uint64_t)>& progress_;
  const std::function<bool()>& want_break_;
  bool stopped_ = false;
  tSourceList list_;
  uint64_t seen_ = 0;
};

}  // namespace

tSourceList ListSourcePictures(const std::vector<std::string>& paths, bool recursive, TGraphicTypes wanted,
                               const std::function<void(uint64_t seen, uint64_t added)>& progress,
                               const std::function<bool()>& want_break) {
  tLister lister(recursive, wanted, progress, want_break);
  for (const std::string& p : paths)
    if (!lister.Stopped()) lister.Named(p);
  return lister.Finish();
}

}  // namespace paravis
