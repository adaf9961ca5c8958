/*
 * Records file operations in an append-only text journal so that they can be undone. Begin writes
 * an "op" line and one "file" line per file before anything is touched, Complete adds "done",
 * "crc" and "end" lines, and MarkUndone adds an "undone" line. Each write takes an exclusive flock
 * on a separate lock file, appends and syncs; Begin may first rewrite the file without the
 * operations beyond the count and age limits. Parse rebuilds the operations by number, so every
 * later line attaches to its operation's "op" line. JournalField and PercentDecode keep each field
 * one blank-free word.
 */
#include "database/operations_journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>
#include <unordered_map>

#include "support/einfmsg.h"
#include "support/file_util.h"
#include "support/needful_things.h"

namespace paravis {

namespace {

// Put in front of a journal that is new or empty; Parse skips it, since its second word is no
// number.
constexpr char kHeader[] = "# paravis operations journal 1\n";

tOperationsJournal* g_journal = nullptr;

// Indexed by tJournalKind's value, so the order must match the enum's; ParseJournalKind searches
// the same table.
const char* const kKindNames[] = {"trash", "delete", "move", "copy", "hardlink", "symlink"};

int64_t Now() { return int64_t(std::time(nullptr)); }

/// Holds the journal's lock file locked for as long as it lives.
class tJournalLock {
 public:
  // The lock is on "<journal>.lock", not on the journal: Begin's compaction renames a new file
  // over the journal, and a lock on the old journal file would not cover the new one.
  explicit tJournalLock(const std::string& journal) {
    const std::filesystem::path folder = std::filesystem::path(journal).parent_path();
    if (!folder.empty()) {
      std::error_code ec;
      // The folder is created so that the lock file can be opened for a journal not yet written.
      std::filesystem::create_directories(folder, ec);
      if (ec) ThrowFileError(folder.string(), "Cannot create the folder", ec.value());
    }
    const std::string name = journal + ".lock";
    fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) ThrowFileError(name, "Cannot open", errno);
    // flock waits until other processes let go; an interrupting signal (EINTR) retries instead of
    // failing.
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd_);
      ThrowFileError(name, "Cannot lock", err);
    }
  }
  ~tJournalLock() { ::close(fd_); }
  tJournalLock(const tJournalLock&) = delete;
  tJournalLock& operator=(const tJournalLock&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// Eight uppercase hex digits, the exact width ParseHex demands: 0x1A2B becomes "00001A2B".
std::string Hex(uint32_t value) { return StrFormat("%08X", unsigned(value)); }

/// The lines of one operation as Begin writes them.
std::string BeginLines(const tJournalOperation& op) {
  // Six words, the count Parse checks for; an empty database or destination is written as "-" so
  // that the count holds.
  std::string out =
      StrFormat("op %lld %lld %s ", (long long)op.number, (long long)op.started, JournalKindName(op.kind)) +
      JournalField(op.database) + " " + JournalField(op.destination) + "\n";
  for (const tJournalFile& f : op.files)
    out += StrFormat("file %lld %u %s %lld ", (long long)op.number, unsigned(f.size), Hex(f.crc).c_str(),
                     (long long)f.mtime) +
           JournalField(f.path) + " " + JournalField(f.target) + "\n";
  return out;
}

/// The lines Complete and MarkUndone add.
std::string EndLines(const tJournalOperation& op) {
  std::string out;
  // An operation not completed gives no end lines, so Complete sets ended before calling this, and
  // Begin's rewrite keeps an unfinished operation unfinished.
  if (op.ended == 0) return out;
  for (const tJournalFile& f : op.files)
    if (f.done) out += StrFormat("done %lld ", (long long)op.number) + JournalField(f.path) + "\n";
  for (const auto& [crc, size] : op.blacklisted)
    out += StrFormat("crc %lld %s %u\n", (long long)op.number, Hex(crc).c_str(), unsigned(size));
  out += StrFormat("end %lld %lld\n", (long long)op.number, (long long)op.ended);
  return out;
}

std::string UndoneLine(const tJournalOperation& op) {
  return op.undone ? StrFormat("undone %lld %lld\n", (long long)op.number, (long long)op.undone) : std::string();
}

// Only a whole base-10 number is taken; overflow (ERANGE) or trailing characters reject the word,
// so a torn number is not read as a shorter one.
bool ParseInt(const std::string& text, int64_t& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != 0) return false;
  value = v;
  return true;
}

bool ParseHex(const std::string& text, uint32_t& value) {
  // Exactly eight characters, as Hex writes them.
  if (text.size() != 8) return false;
  char* end = nullptr;
  const unsigned long v = std::strtoul(text.c_str(), &end, 16);
  if (*end != 0) return false;
  value = uint32_t(v);
  return true;
}

/// Reads the operations of `text`, oldest first; lines that do not parse
/// are skipped.
std::vector<tJournalOperation> Parse(const std::string& text) {
  // Per operation, where each path's file lines are, so that a "done" line
  // finds its files at once: an operation of a hundred thousand files has as
  // many "done" lines.
  struct tParsed {
    tJournalOperation op;
    std::unordered_map<std::string, std::vector<size_t>> files_at;
  };
  // Keyed by number, so the result is ordered by operation number, and Begin can take the last one
  // as the highest.
  std::map<int64_t, tParsed> ops;
  std::vector<std::string> w;  // the words of a line, their memory used again
  for (size_t pos = 0;;) {
    const size_t end = text.find('\n', pos);
    if (end == std::string::npos) break;  // no line break: torn by a killed write
    const std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    size_t words = 0;
    for (size_t at = 0; at < line.size();) {
      constexpr std::string_view kBlanks = " \t\r\v\f";
      const size_t from = line.find_first_not_of(kBlanks, at);
      if (from == std::string_view::npos) break;
      const size_t to = std::min(line.find_first_of(kBlanks, from), line.size());
      if (words == w.size()) w.emplace_back();
      w[words++].assign(line.substr(from, to - from));
      at = to;
    }
    w.resize(words);
    int64_t number = 0;
    // Each kind of line carries the operation number as its second word; anything else, the header
    // and blank lines included, is skipped here.
    if (w.size() < 2 || !ParseInt(w[1], number)) continue;
    if (w[0] == "op" && w.size() == 6) {
      tJournalOperation op;
      const auto kind = ParseJournalKind(w[3]);
      if (!kind || !ParseInt(w[2], op.started)) continue;
      op.number = number;
      op.kind = *kind;
      op.database = PercentDecode(w[4]);
      op.destination = PercentDecode(w[5]);
      // A second "op" line with the same number replaces the first, together with the file lines
      // read for it.
      ops[number] = tParsed{std::move(op), {}};
      continue;
    }
    const auto found = ops.find(number);
    // Lines of an operation whose "op" line has not been read before them are dropped.
    if (found == ops.end()) continue;
    tJournalOperation& op = found->second.op;
    auto& files_at = found->second.files_at;
    int64_t value = 0;
    uint32_t crc = 0;
    if (w[0] == "file" && w.size() == 7 && ParseInt(w[2], value) && ParseHex(w[3], crc)) {
      tJournalFile f;
      f.path = PercentDecode(w[5]);
      f.size = uint32_t(value);
      f.crc = crc;
      f.target = PercentDecode(w[6]);
      if (!ParseInt(w[4], f.mtime)) continue;
      // A path may be named by more than one file line; every index is kept so that one "done"
      // line marks each of them.
      files_at[f.path].push_back(op.files.size());
      op.files.push_back(std::move(f));
    } else if (w[0] == "done" && w.size() == 3) {
      if (const auto at = files_at.find(PercentDecode(w[2])); at != files_at.end())
        for (const size_t i : at->second) op.files[i].done = true;
    } else if (w[0] == "crc" && w.size() == 4 && ParseHex(w[2], crc) && ParseInt(w[3], value)) {
      op.blacklisted.emplace_back(crc, uint32_t(value));
    } else if (w[0] == "end" && w.size() == 3) {
      // ParseInt leaves the value unchanged when the word does not parse, so a bad time keeps
      // ended at 0.
      ParseInt(w[2], op.ended);
    } else if (w[0] == "undone" && w.size() == 3) {
      ParseInt(w[2], op.undone);
    }
  }
  std::vector<tJournalOperation> out;
  out.reserve(ops.size());
  for (auto& [number, parsed] : ops) out.push_back(std::move(parsed.op));
  return out;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

tJournalFile JournalFileAt(const std::string& path, uint32_t size, uint32_t crc) {
  struct stat st {};
  tJournalFile f;
  f.path = path;
  f.size = size;
  f.crc = crc;
  // The time is 0 when the file cannot be stat'ed.
  f.mtime = ::stat(path.c_str(), &st) == 0 ? int64_t(st.st_mtime) : 0;
  return f;
}

const char* JournalKindName(tJournalKind kind) { return kKindNames[int(kind)]; }

std::optional<tJournalKind> ParseJournalKind(const std::string& name) {
  for (int i = 0; i < int(std::size(kKindNames)); ++i)
    if (name == kKindNames[i]) return tJournalKind(i);
  return std::nullopt;
}

std::string JournalField(const std::string& text) {
  // Empty text becomes "-" and a real "-" becomes "%2D", so the two stay apart after decoding; "a
  // b%" becomes "a%20b%25".
  if (text.empty()) return "-";
  if (text == "-") return "%2D";
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f || c == '%')
      out += StrFormat("%%%02X", unsigned(u));
    else
      out.push_back(c);
  }
  return out;
}

std::string PercentDecode(const std::string& text) {
  if (text == "-") return {};
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A '%' without two hex digits behind it is kept as it is.
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out.push_back(char(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

void tOperationsJournal::Append(const std::string& lines, int lock_fd) {
  (void)lock_fd;  // held by the caller for the whole append
  struct stat st {};
  // A journal that is missing or exists but is empty gets the header in the same write as its
  // first lines.
  const bool is_new = ::stat(path_.c_str(), &st) != 0;
  const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) ThrowFileError(path_, "Cannot open", errno);
  const std::string text = is_new || st.st_size == 0 ? kHeader + lines : lines;
  const int err = TryWriteFully(fd, text.data(), text.size());
  // Synced before returning, so Begin's lines are on disk before the operation touches any file.
  if (err != 0 || ::fdatasync(fd) != 0) {
    const int why = err ? err : errno;
    ::close(fd);
    ThrowFileError(path_, "Cannot write", why);
  }
  ::close(fd);
}

void tOperationsJournal::Begin(tJournalOperation& op) {
  tJournalLock lock(path_);
  std::vector<tJournalOperation> ops = Parse(ReadText(path_));
  // Numbers go on from the highest in the file; a missing or empty journal starts at 1.
  op.number = ops.empty() ? 1 : ops.back().number + 1;
  op.started = Now();
  // Room for the new one: the last kKeepOperations - 1 of the last kKeepDays.
  const int64_t oldest = op.started - kKeepDays * 24 * 3600;
  // Example: with 100 operations read, too_many is 1, so the oldest is dropped, 99 stay, and the
  // new one makes 100 again.
  const size_t too_many = ops.size() >= kKeepOperations ? ops.size() - (kKeepOperations - 1) : 0;
  const bool stale = std::any_of(ops.begin(), ops.end(), [&](const auto& o) { return o.started < oldest; });
  // The file is rewritten only when something is dropped, by count or by age.
  if (too_many > 0 || stale) {
    std::string text = kHeader;
    for (size_t i = too_many; i < ops.size(); ++i)
      if (ops[i].started >= oldest) text += BeginLines(ops[i]) + EndLines(ops[i]) + UndoneLine(ops[i]);
    tReplacementFile out(path_, 0600);
    out.Write(text.data(), text.size());
    ::close(out.Commit(false));
  }
  // The new operation is appended after any rewrite, under the same lock, so no other process can
  // take the same number.
  Append(BeginLines(op), lock.fd());
}

void tOperationsJournal::Complete(tJournalOperation& op) {
  // Set before EndLines, which writes nothing for 0.
  op.ended = Now();
  tJournalLock lock(path_);
  Append(EndLines(op), lock.fd());
}

void tOperationsJournal::MarkUndone(int64_t number) {
  tJournalLock lock(path_);
  // UndoneLine needs only the number and the time.
  tJournalOperation op;
  op.number = number;
  op.undone = Now();
  Append(UndoneLine(op), lock.fd());
}

std::vector<tJournalOperation> tOperationsJournal::Read() const { return Parse(ReadText(path_)); }

std::optional<tJournalOperation> tOperationsJournal::Find(int64_t number) const {
  std::vector<tJournalOperation> ops = Read();
  for (auto it = ops.rbegin(); it != ops.rend(); ++it)
    if (number != 0 ? it->number == number : it->Undoable() && it->undone == 0) return std::move(*it);
  return std::nullopt;
}

std::string JournalPathBeside(const std::string& repository_file) {
  const size_t slash = repository_file.rfind('/');
  // "/data/crc.db" gives "/data/operations.journal"; a name without a slash gives
  // "operations.journal" alone.
  return (slash == std::string::npos ? std::string() : repository_file.substr(0, slash + 1)) + "operations.journal";
}

tOperationsJournal* OperationsJournal() { return g_journal; }
void SetOperationsJournal(tOperationsJournal* journal) { g_journal = journal; }

}  // namespace paravis
