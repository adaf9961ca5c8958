/*
 * Keeps pairs of picture contents declared not duplicates, in a file of 16-byte little-endian
 * entries. Load reads the whole file and puts each pair in order, smaller key first, then sorts
 * and drops repeats, so Contains can binary-search. Change holds an exclusive lock on a sibling
 * ".lock" file, reloads, removes and then adds pairs, checks the cap, and writes a replacement
 * file only when something changed. PairsAmong builds every pair among distinct contents. Two test
 * hooks can lower the cap and run a callback before the commit.
 */
#include "search/not_duplicates.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "database/byte_order.h"
#include "database/crc_repository.h"
#include "support/einfmsg.h"
#include "support/file_util.h"

namespace paravis {

namespace {

constexpr size_t kEntry = 16;
// Bounds the bytes ReadAll asks OpenRegularFile for: the cap of pairs times the entry size.
constexpr int64_t kMaxFileBytes = int64_t{tNotDuplicates::kMaxPairs * kEntry};  // 1 GiB
void (*g_before_rename)() = nullptr;
// Zero means the real cap, tNotDuplicates::kMaxPairs.
size_t g_max_pairs = 0;

size_t MaxPairs() { return g_max_pairs ? g_max_pairs : tNotDuplicates::kMaxPairs; }

// Sorts by first key, then by second. Ordered already put the smaller key first, so a pair and its
// swapped form compare equal here, as unique and binary_search need.
bool Less(const tNotDuplicates::tPair& a, const tNotDuplicates::tPair& b) {
  return std::make_pair(a.first.Key(), a.second.Key()) < std::make_pair(b.first.Key(), b.second.Key());
}

/// The whole file; empty when it does not exist. Only a regular file is
/// read (a FIFO or a link to a device would block or never end), and only
/// up to the size it had when it was opened.
std::string ReadAll(const std::string& file) {
  int64_t size = 0;
  const int fd = OpenRegularFile(file, kMaxFileBytes, size);
  if (fd < 0) return {};
  std::string bytes(size_t(size), '\0');
  size_t got = 0;
  // EINTR retries the read, and end of file stops it. A file that shrank after opening leaves
  // fewer bytes, trimmed by the resize below.
  while (got < bytes.size()) {
    const ssize_t r = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      ThrowFileError(file, "Cannot read", err);
    }
    if (r == 0) break;
    got += size_t(r);
  }
  ::close(fd);
  bytes.resize(got);
  return bytes;
}

/// The exclusive lock of the file's writers, held while the object lives.
class tWriterLock {
 public:
  explicit tWriterLock(const std::string& file) : name_(file + ".lock") {
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    if (!folder.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(folder, ec);
      if (ec) ThrowFileError(folder.string(), "Cannot create the folder", ec.value());
    }
    fd_ = ::open(name_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) ThrowFileError(name_, "Cannot open", errno);
    // The lock lasts until the destructor closes the descriptor.
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd_);
      ThrowFileError(name_, "Cannot lock", err);
    }
  }
  ~tWriterLock() { ::close(fd_); }
  tWriterLock(const tWriterLock&) = delete;
  tWriterLock& operator=(const tWriterLock&) = delete;

 private:
  std::string name_;
  int fd_ = -1;
};

}  // namespace

tNotDuplicates::tPair tNotDuplicates::Ordered(tContent a, tContent b) {
  // On equal keys a stays first, so both orders give the same pair.
  return a.Key() <= b.Key() ? tPair{a, b} : tPair{b, a};
}

std::vector<tNotDuplicates::tPair> tNotDuplicates::PairsAmong(std::vector<tContent> contents) {
  std::sort(contents.begin(), contents.end(), [](tContent a, tContent b) { return a.Key() < b.Key(); });
  // Repeated contents collapse here, so no picture is paired with itself.
  contents.erase(std::unique(contents.begin(), contents.end()), contents.end());
  const uint64_t n = contents.size();
  // The count is taken in 64 bits: 3 contents give 3*2/2 = 3 pairs.
  if (n > 1 && n * (n - 1) / 2 > MaxPairs())
    throw EInfMsg::Fmt(
        "%llu different pictures make %llu pairs, more than the %llu the file of declared pairs "
        "holds: declare fewer pictures at once",
        (unsigned long long)n, (unsigned long long)(n * (n - 1) / 2), (unsigned long long)MaxPairs());
  std::vector<tPair> pairs;
  pairs.reserve(n > 1 ? size_t(n * (n - 1) / 2) : 0);
  for (size_t i = 0; i < contents.size(); ++i)
    for (size_t j = i + 1; j < contents.size(); ++j) pairs.push_back({contents[i], contents[j]});
  return pairs;
}

tNotDuplicates tNotDuplicates::Load(const std::string& file) {
  const std::string bytes = ReadAll(file);
  // A truncated or padded file is refused instead of being half read.
  if (bytes.size() % kEntry != 0)
    throw EStreamError(StrFormat("The file \"%s\" is corrupt, its size is no multiple of 16", file.c_str()));
  tNotDuplicates out;
  out.pairs_.reserve(bytes.size() / kEntry);
  for (size_t at = 0; at < bytes.size(); at += kEntry) {
    const auto* e = reinterpret_cast<const uint8_t*>(bytes.data() + at);
    // Each entry holds four words: crc and size of one side, then crc and size of the other.
    out.pairs_.push_back(Ordered({le::Load<uint32_t>(e), le::Load<uint32_t>(e + 4)},
                                 {le::Load<uint32_t>(e + 8), le::Load<uint32_t>(e + 12)}));
  }
  // Written ordered; a file edited by hand is put in order here.
  std::sort(out.pairs_.begin(), out.pairs_.end(), Less);
  out.pairs_.erase(std::unique(out.pairs_.begin(), out.pairs_.end()), out.pairs_.end());
  return out;
}

bool tNotDuplicates::Contains(tContent a, tContent b) const {
  return std::binary_search(pairs_.begin(), pairs_.end(), Ordered(a, b), Less);
}

tNotDuplicates tNotDuplicates::Change(const std::string& file, const std::vector<tPair>& add,
                                      const std::vector<tPair>& remove, int* changed) {
  const tWriterLock lock(file);
  RemoveStaleReplacementFiles(file);
  tNotDuplicates d = Load(file);
  const size_t before = d.pairs_.size();
  int count = 0;
  std::vector<tPair> gone;
  // Removal runs before addition, so a pair named in both lists ends up present.
  for (const auto& [a, b] : remove) gone.push_back(Ordered(a, b));
  std::sort(gone.begin(), gone.end(), Less);
  gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
  std::erase_if(d.pairs_, [&](const tPair& p) { return std::binary_search(gone.begin(), gone.end(), p, Less); });
  count += int(before - d.pairs_.size());
  const size_t kept = d.pairs_.size();
  for (const auto& [a, b] : add) d.pairs_.push_back(Ordered(a, b));
  std::sort(d.pairs_.begin(), d.pairs_.end(), Less);
  d.pairs_.erase(std::unique(d.pairs_.begin(), d.pairs_.end()), d.pairs_.end());
  // The count covers removed pairs and truly new ones. With 5 stored pairs, removing 2 and adding
  // 3, one of which is already kept: 2 go, 3 remain, 6 shrink to 5 after unique, so 2 are new and
  // the count is 4.
  count += int(d.pairs_.size() - kept);
  // The cap is checked before anything is written, so an oversized change leaves the file as it
  // was.
  if (d.pairs_.size() > MaxPairs())
    throw EInfMsg::Fmt("\"%s\" would hold %zu declared pairs, more than the %zu it can: nothing was changed",
                       file.c_str(), d.pairs_.size(), MaxPairs());
  if (changed) *changed = count;
  // When nothing changed, the file is not rewritten.
  if (count == 0) return d;

  struct stat st {};
  // Keeps the permission bits of an existing file; a new file gets NewFileMode.
  tReplacementFile out(file, ::stat(file.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : NewFileMode());
  for (const auto& [a, b] : d.pairs_) {
    uint8_t e[kEntry];
    le::Store<uint32_t>(e, a.crc);
    le::Store<uint32_t>(e + 4, a.size);
    le::Store<uint32_t>(e + 8, b.crc);
    le::Store<uint32_t>(e + 12, b.size);
    out.Write(e, sizeof e);
  }
  out.Flush();
  // A hook set through SetBeforeRename runs after the flush and before the commit.
  if (g_before_rename) g_before_rename();
  ::close(out.Commit(false));
  return d;
}

std::string DefaultNotDuplicatesPath() {
  const std::filesystem::path repository = DefaultCRCRepositoryPaths().path;
  // The file sits in the same folder as the CRC repository.
  return (repository.parent_path() / "NotDuplicates.dat").string();
}

namespace not_duplicates_detail {
void SetBeforeRename(void (*hook)()) { g_before_rename = hook; }
void SetMaxPairs(size_t pairs) { g_max_pairs = pairs; }
}  // namespace not_duplicates_detail

}  // namespace paravis
