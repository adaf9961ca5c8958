/*
 * Reads, writes and recognises combination files, and builds a tCombination from a database or
 * from such a file. Open drops the previous state and opens the first database as the main tPVI.
 * DatenbankenHinzuLinken then opens each further path, records its damage and torn-record
 * messages, links it read-only into the main database and adds its full path to the sorted list_.
 * A failure of the first database propagates as an exception. A failure of a further member
 * becomes one line in errors_, and the remaining members are still tried.
 */
#include "database/combination.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

#include "database/text_compare.h"
#include "support/einfmsg.h"
#include "support/file_util.h"

namespace paravis {

namespace {
constexpr int64_t kMaxMPVBytes = 16 << 20;

/// A path for a message: in double quotes when it holds a space or a comma.
std::string QuotedIfNeeded(const std::string& path) {
  // For example, my db.pvi comes back wrapped in double quotes and a.pvi comes back unchanged; the
  // quotes keep names apart in a comma-joined list.
  return path.find_first_of(" ,") == std::string::npos ? path : "\"" + path + "\"";
}
/// Opening creates a missing database; a member of a combination must exist.
void MustExist(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) ThrowFileError(path, "Cannot open the database", errno);
}

}  // namespace

std::vector<std::string> ParseMPV(std::string_view bytes, const std::string& file) {
  if (bytes.find('\0') != std::string_view::npos)
    throw EInfMsg::Fmt("\"%s\" is not a Paravis database combination (it holds a NUL byte)", file.c_str());
  std::vector<std::string> lines;
  size_t start = 0;
  // Bytes a CR LF CR LF b give "a" with its CR dropped, then an empty line that is skipped, then
  // "b", taken up to the end because no LF follows; start then passes the size and the loop ends.
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> ReadMPV(const std::string& file) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the S_ISREG check below then
  // refuses it.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) ThrowFileError(file, "Cannot open", errno);
  std::string bytes;
  try {
    struct stat st {};
    if (::fstat(fd, &st) != 0) ThrowFileError(file, "Cannot read", errno);
    if (!S_ISREG(st.st_mode)) throw EInfMsg::Fmt("\"%s\" is not a Paravis database combination", file.c_str());
    if (st.st_size > kMaxMPVBytes)
      throw EInfMsg::Fmt("\"%s\" is too large for a Paravis database combination", file.c_str());
    bytes.resize(size_t(st.st_size));
    size_t got = 0;
    // read may return less than asked or be interrupted; a return of 0 means the file ended early,
    // for instance because it shrank after fstat, and the buffer is cut to what arrived.
    while (got < bytes.size()) {
      ssize_t r = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (r < 0) {
        if (errno == EINTR) continue;
        ThrowFileError(file, "Cannot read", errno);
      }
      if (r == 0) break;
      got += size_t(r);
    }
    bytes.resize(got);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  return ParseMPV(bytes, file);
}

void WriteMPV(const std::string& file, std::vector<std::string> paths) {
  std::sort(paths.begin(), paths.end(),
            [](const std::string& a, const std::string& b) { return CompareTextCI(a, b) < 0; });
  unsigned mode = 0644;
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0) mode = unsigned(st.st_mode & 07777);
  tReplacementFile out(file, mode);
  for (const std::string& p : paths) {
    // A CR or LF inside a path would become two lines when ParseMPV reads the file back.
    if (p.find_first_of("\r\n", 0) != std::string::npos)
      throw EInfMsg::Fmt("The path \"%s\" cannot be written to a combination (it holds a line break)", p.c_str());
    out.Write(p.data(), p.size());
    out.Write("\r\n", 2);
  }
  ::close(out.Commit(false));
}

bool IsCombinationFile(std::string_view path) {
  if (path.size() < 4) return false;
  std::string_view ext = path.substr(path.size() - 4);
  // OR-ing with 0x20 turns ASCII capitals into lower case, so X.MPV and x.Mpv both match; the dot
  // itself must be exact.
  return ext[0] == '.' && (ext[1] | 0x20) == 'm' && (ext[2] | 0x20) == 'p' && (ext[3] | 0x20) == 'v';
}

std::string FullPath(const std::string& path) {
  char resolved[PATH_MAX];
  // realpath needs the path to exist and then resolves symbolic links; otherwise the path is made
  // absolute and normalised, so a/../b.pvi becomes b.pvi under the working directory, or is
  // returned as given.
  if (::realpath(path.c_str(), resolved)) return resolved;
  std::error_code ec;
  auto abs = std::filesystem::absolute(path, ec);
  return ec ? path : abs.lexically_normal().string();
}

void tCombination::NoteTorn(const tPVI& db) {
  std::string message = db.TornMessage();
  if (message.empty()) return;
  torn_.push_back(std::move(message));
  // torn_ and torn_databases_ grow together, so entry i of each describes the same database.
  torn_databases_.push_back({db.FileName(), db.TornBytesCut(), db.TornBytesKeptIn(), db.TornBytesIgnored()});
}

void tCombination::AddToList(const std::string& path) {
  // Inserting at lower_bound under CompareTextCI keeps list_ sorted; duplicates are not checked
  // here but by the caller.
  auto at = std::lower_bound(list_.begin(), list_.end(), path,
                             [](const std::string& a, const std::string& b) { return CompareTextCI(a, b) < 0; });
  list_.insert(at, path);
}

void tCombination::Close() {
  db_.reset();
  list_.clear();
  errors_.Clear();
  damage_.clear();
  torn_.clear();
}

void tCombination::Open(const std::string& path, bool read_only, bool reorganize) {
  Close();
  std::vector<std::string> members;
  std::string first = path;
  if (IsCombinationFile(path)) {
    members = ReadMPV(path);
    if (members.empty()) throw EInfMsg::Fmt("The database combination \"%s\" lists no database", path.c_str());
    first = members.front();
    members.erase(members.begin());
    read_only = read_only || !reorganize;
  }
  first = FullPath(first);
  // Existence is demanded unless the caller allows creating a missing database, and always for the
  // first member of a combination file.
  if (!options_.create_missing || !members.empty() || IsCombinationFile(path)) MustExist(first);
  // Reorganising needs write access, so reorganize overrides read_only and also skips the
  // existence check.
  db_ = std::make_unique<tPVI>(first, tPVIOptions{.read_only = read_only && !reorganize,
                                                  .skip_existence_check = options_.skip_existence_check || reorganize,
                                                  .progress = options_.progress,
                                                  .validate = options_.validate,
                                                  .confirm = options_.confirm});
  if (db_->Damaged()) damage_.push_back(db_->DamageMessage());
  NoteTorn(*db_);
  if (reorganize) db_->CompressDB();
  AddToList(first);
  DatenbankenHinzuLinken(std::move(members), reorganize);
}

void tCombination::DatenbankenHinzuLinken(std::vector<std::string> paths, bool reorganize) {
  if (paths.empty()) return;
  // Without a main database, one error line names all paths, comma-joined and quoted where needed,
  // and nothing is opened.
  if (!db_) {
    std::string names;
    for (const std::string& p : paths) names += (names.empty() ? "" : ",") + QuotedIfNeeded(p);
    errors_.Add(StrFormat("Cannot link \"%s\" since no Paravis database is loaded!", names.c_str()));
    return;
  }
  for (const std::string& given : paths) {
    // The path is made full first, so the duplicate test compares the canonical form that list_
    // holds; the test compares exact strings, not CompareTextCI.
    const std::string path = FullPath(given);
    try {
      if (std::find(list_.begin(), list_.end(), path) != list_.end())
        throw EInfMsg("This database is already included in the combination!");
      MustExist(path);
      auto other =
          std::make_unique<tPVI>(path, tPVIOptions{.read_only = !reorganize,
                                                   .skip_existence_check = options_.skip_existence_check || reorganize,
                                                   .progress = options_.progress,
                                                   .validate = options_.validate,
                                                   .confirm = options_.confirm});
      if (other->Damaged()) damage_.push_back(other->DamageMessage());
      NoteTorn(*other);
      if (reorganize) {
        try {
          other->CompressDB();
        } catch (const std::exception& e) {
          AddWithCallStack("\"" + path + "\" :  " + e.what(), e);
        }
      }
      other->SetRO(true);
      const int32_t already = db_->LinkDB(std::move(other));
      if (already > 0)
        errors_.Add("\"" + path + "\" :  " + StrFormat("%d files already exist in database.", int(already)));
      AddToList(path);
    } catch (const std::exception& e) {
      // The failure becomes this path's error line, prefixed with the full path, and the loop goes
      // on with the next path.
      AddWithCallStack("\"" + path + "\" :  " + e.what(), e);
    }
  }
}

void tCombination::AddWithCallStack(const std::string& line, const std::exception& e) {
  std::vector<std::string> stack;
  try {
    ExceptionStackFrame(stack, &e);
  } catch (...) {
    // The line matters more than its call stack.
  }
  errors_.Add(line, std::make_unique<tStringsObject>(std::move(stack)));
}

}  // namespace paravis
