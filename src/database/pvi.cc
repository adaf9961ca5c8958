#include "database/pvi.h"

#include <emmintrin.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "database/byte_order.h"
#include "database/format.h"
#include "database/pvi_recovery.h"
#include "imaging/file_mapping.h"
#include "support/einfmsg.h"
#include "support/file_util.h"
#include "support/streams.h"

namespace paravis {

namespace fmt = pvi_format;

const char* ProgressKindText(uint8_t kind) {
  static const char* const kTexts[] = {"Loading...", "Sorting...",   "Searching...",      "Deleting...",
                                       "Saving...",  "Combining...", "Scanning...",       "CRC check...",
                                       "Moving...",  "Copying...",   "Reading headers..."};
  return kind < std::size(kTexts) ? kTexts[kind] : "";
}

namespace {

/// Reports the end of the loading display however the constructor leaves.
class EndOfProgress {
 public:
  explicit EndOfProgress(const TPVIProgressEvent& e) : e_(e) {}
  ~EndOfProgress() {
    if (!e_) return;
    bool abort = false;
    try {
      e_(uint8_t(tPVIProgressKind::Loading), abort, 0, 0);
    } catch (...) {
    }
  }

 private:
  const TPVIProgressEvent& e_;
};

constexpr size_t kFieldsSize = fmt::kRecordFixedSize - fmt::kFileSizeOffset;

/// The database file mapped read-only while it loads. The pages of a file
/// that another program shortens meanwhile vanish, so every access goes
/// through the bus-error guard (RunMappedAccess).
class LoadMapping {
 public:
  /// With `private_copy` the file is read into memory of its own, which no
  /// other program can take away; `progress` is told how far the reading
  /// has come and may stop it (Stopped()).
  LoadMapping(int fd, int64_t size, const std::string& file, bool private_copy = false,
              const tPVIScanProgress& progress = {}) {
    if (size <= 0) return;
    size_ = mapped_ = size_t(size);
    void* p = private_copy ? MAP_FAILED : ::mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd, 0);
    if (p != MAP_FAILED) {
      ::madvise(p, size_, MADV_SEQUENTIAL);
      data_ = static_cast<const uint8_t*>(p);
      file_backed_ = true;
      return;
    }
    // A file system that cannot map files: read the file into memory.
    p = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) ThrowFileError(file, "Cannot read", errno);
    data_ = static_cast<const uint8_t*>(p);
    for (size_t got = 0; got < size_;) {
      if (progress && !progress(int64_t(got))) {
        stopped_ = true;
        return;
      }
      const size_t piece = progress ? std::min(size_ - got, size_t(kPVIScanStep)) : size_ - got;
      const ssize_t r = ::pread(fd, static_cast<uint8_t*>(p) + got, piece, off_t(got));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) {
        const int err = errno;
        ::munmap(p, size_);
        ThrowFileError(file, "Cannot read", err);
      }
      if (r == 0) {
        // Shorter than it was a moment ago: load what there is.
        size_ = got;
        break;
      }
      got += size_t(r);
    }
  }
  ~LoadMapping() {
    if (data_) ::munmap(const_cast<uint8_t*>(data_), mapped_);
  }
  LoadMapping(const LoadMapping&) = delete;
  LoadMapping& operator=(const LoadMapping&) = delete;
  const uint8_t* Data() const { return data_; }
  int64_t Size() const { return int64_t(size_); }
  bool Stopped() const { return stopped_; }
  /// Sets up the page tables for the part of the mapping a little behind
  /// `pos` in one call, rather than one fault per few pages on the way; the
  /// loader's look-ahead reads (prefetches) are dropped on pages not yet
  /// mapped.
  void MapAhead(int64_t pos) {
    if (!file_backed_ || size_t(pos) + kMapAhead / 2 < populated_ || populated_ >= size_) return;
    const size_t length = std::min(kMapAhead, size_ - populated_);
    // Failing here (an old kernel, a file shortened meanwhile) only costs speed.
    ::madvise(const_cast<uint8_t*>(data_) + populated_, length, MADV_POPULATE_READ);
    populated_ += length;
    // The pages far behind the loader (and behind the thumb copier, a few
    // batches behind it) are let go: they stay in the page cache, but the
    // process no longer holds the file beside the patterns filled from it
    // (9 GB on top of 8.6 GB at five million records). A page touched again
    // is read back from the file.
    if (size_t(pos) > dropped_ + 2 * kDropBehind) {
      const size_t length_behind = (size_t(pos) - kDropBehind - dropped_) & ~(kDropStep - 1);
      ::madvise(const_cast<uint8_t*>(data_) + dropped_, length_behind, MADV_DONTNEED);
      dropped_ += length_behind;
    }
  }

 private:
  static constexpr size_t kMapAhead = size_t{8} << 20;
  static constexpr size_t kDropBehind = size_t{64} << 20;
  static constexpr size_t kDropStep = size_t{2} << 20;  ///< pages are let go in steps of this (page-aligned)
  const uint8_t* data_ = nullptr;
  bool stopped_ = false;
  size_t size_ = 0;
  size_t mapped_ = 0;
  size_t populated_ = 0;
  size_t dropped_ = 0;  ///< pages [0, dropped_) were let go
  bool file_backed_ = false;
};

/// Copies the thumbs of loaded records from the mapped file into their
/// patterns. The first write to fresh pattern memory makes the kernel clear
/// it, which costs as much as the copy; for a database of some size both run
/// on a second thread while the loader goes on with names and fields.
class ThumbCopier {
 public:
  explicit ThumbCopier(bool threaded) {
    batch_.reserve(kBatch);
    if (threaded) thread_ = std::thread([this] { Run(); });
  }
  ~ThumbCopier() { Finish(); }
  bool Threaded() const { return thread_.joinable(); }
  ThumbCopier(const ThumbCopier&) = delete;
  ThumbCopier& operator=(const ThumbCopier&) = delete;

  /// `thumb` is in the mapping; `pattern` must stay until Finish().
  void Add(const uint8_t* thumb, tMusterMem* pattern) {
    batch_.push_back({thumb, pattern});
    if (batch_.size() == kBatch) Flush();
  }
  /// Waits until every thumb handed over is in place. False when the file
  /// lost pages meanwhile (some thumbs are then missing).
  bool Finish() {
    Flush();
    if (thread_.joinable()) {
      {
        std::lock_guard<std::mutex> g(lock_);
        done_ = true;
      }
      wake_.notify_one();
      thread_.join();
    }
    return !failed_;
  }

 private:
  struct Job {
    const uint8_t* thumb;
    tMusterMem* pattern;
  };
  static constexpr size_t kBatch = 1024;
  static constexpr size_t kMaxQueued = 8;

  void Flush() {
    if (batch_.empty()) return;
    if (!thread_.joinable()) {
      if (!Copy(batch_)) failed_ = true;
      batch_.clear();
      return;
    }
    {
      // A copier that falls behind holds the loader back: what is left to
      // copy when the last record has been read (or the user stopped the
      // load) is never more than a few batches.
      std::unique_lock<std::mutex> g(lock_);
      room_.wait(g, [this] { return queue_.size() < kMaxQueued; });
      queue_.push_back(std::move(batch_));
    }
    wake_.notify_one();
    batch_ = {};
    batch_.reserve(kBatch);
  }
  void Run() {
    pthread_setname_np(pthread_self(), "thumbs");
    std::unique_lock<std::mutex> g(lock_);
    for (;;) {
      wake_.wait(g, [this] { return done_ || !queue_.empty(); });
      if (queue_.empty()) return;
      std::vector<Job> jobs = std::move(queue_.front());
      queue_.pop_front();
      g.unlock();
      room_.notify_one();
      const bool ok = Copy(jobs);
      g.lock();
      if (!ok) failed_ = true;
    }
  }
  /// Plain copies only: a vanished page leaves this by a jump.
  static bool Copy(const std::vector<Job>& jobs) {
    return RunMappedAccess([](void* j) { CopyRuns(*static_cast<const std::vector<Job>*>(j)); },
                           const_cast<std::vector<Job>*>(&jobs));
  }
  /// Records loaded one after the other mostly take consecutive slots of one
  /// collection: their row r is then one stretch of row block r. Each
  /// stretch is gathered in a small buffer and streamed out past the caches,
  /// which the freshly cleared pattern memory would otherwise first read.
  static void CopyRuns(const std::vector<Job>& jobs) {
    constexpr size_t kRun = 64;
    alignas(64) uint8_t stage[kRun * kPatternBytesPerRow + 64];
    for (size_t i = 0; i < jobs.size();) {
      tMusterCollection& c = jobs[i].pattern->Collection();
      const int first = jobs[i].pattern->Slot();
      size_t n = 1;
      while (i + n < jobs.size() && n < kRun && &jobs[i + n].pattern->Collection() == &c &&
             jobs[i + n].pattern->Slot() == first + int(n))
        ++n;
      for (int r = 0; r < kPatternRows; ++r) {
        // A locked row block holds that row of every slot.
        uint8_t* target = c.LockMusterRow(r, first);
        const size_t skew = reinterpret_cast<uintptr_t>(target) & 63;
        for (size_t k = 0; k < n; ++k)
          std::memcpy(stage + skew + k * kPatternBytesPerRow, jobs[i + k].thumb + size_t(r) * kPatternBytesPerRow,
                      kPatternBytesPerRow);
        StreamOut(target, stage + skew, n * kPatternBytesPerRow);
        c.UnLockMusterRow(r);
      }
      i += n;
    }
    _mm_sfence();
  }
  /// Writes `n` bytes to `target`; `source` has the same offset in its cache
  /// line. Whole lines go out as streaming stores, the partial ends as
  /// ordinary ones.
  static void StreamOut(uint8_t* target, const uint8_t* source, size_t n) {
    const size_t head = std::min(n, (64 - (reinterpret_cast<uintptr_t>(target) & 63)) & 63);
    std::memcpy(target, source, head);
    size_t done = head;
    for (; done + 64 <= n; done += 64) {
      auto* t = reinterpret_cast<__m128i*>(target + done);
      auto* s = reinterpret_cast<const __m128i*>(source + done);
      _mm_stream_si128(t, _mm_load_si128(s));
      _mm_stream_si128(t + 1, _mm_load_si128(s + 1));
      _mm_stream_si128(t + 2, _mm_load_si128(s + 2));
      _mm_stream_si128(t + 3, _mm_load_si128(s + 3));
    }
    std::memcpy(target + done, source + done, n - done);
  }

  std::vector<Job> batch_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable room_;
  std::deque<std::vector<Job>> queue_;
  bool done_ = false;
  bool failed_ = false;
  std::thread thread_;
};

}  // namespace

tPVI::Fd::~Fd() {
  if (fd >= 0) ::close(fd);
}

tPVI::tPVI(std::string file_name, tPVIOptions options)
    : file_name_(std::move(file_name)),
      progress_(std::move(options.progress)),
      validate_(std::move(options.validate)),
      dirs_(std::make_unique<tDirList>()) {
  EndOfProgress end_of_progress(progress_);
  OpenFile(options.read_only);
  CheckHeader(options.confirm);
  try {
    LoadRecords(options.skip_existence_check);
  } catch (...) {
    // A stopped or failed load frees its records at once, as the destructor
    // does, not each leaving the file-name index on its own.
    dirs_->FileNameIndex().Clear();
    throw;
  }
}

tPVI::~tPVI() {
  if (unsynced_ && file_.fd >= 0) ::fdatasync(file_.fd);
  // Close (and unlock) the file before the records go.
  if (file_.fd >= 0) ::close(file_.fd);
  file_.fd = -1;
  // Every record goes: drop the index in one step instead of one by one.
  dirs_->FileNameIndex().Clear();
}

void tPVI::OpenFile(bool read_only_asked) {
  struct stat st {};
  const bool is_new = ::stat(file_name_.c_str(), &st) != 0;
  if (is_new) {
    // O_EXCL: two programs creating the same database at once never both
    // write a header; the loser opens the winner's file as an existing one.
    file_.fd = ::open(file_name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file_.fd >= 0) {
      if (::flock(file_.fd, LOCK_EX | LOCK_NB) != 0) ThrowFileError(file_name_, "Cannot lock", errno);
      locked_ = true;
      uint8_t header[fmt::kHeaderSize] = {};
      std::memcpy(header + fmt::kHeaderMagic1Offset, fmt::kHeaderMagic1, 4);
      le::Store<uint16_t>(header + fmt::kHeaderVersionOffset, fmt::kCurrentVersion);
      std::memcpy(header + fmt::kHeaderMagic2Offset, fmt::kHeaderMagic2, 5);
      try {
        WriteAt(0, header, sizeof header);
        if (::fdatasync(file_.fd) != 0) ThrowFileError(file_name_, "Cannot write", errno);
      } catch (...) {
        // A full disk: no empty file stays behind that later opens would
        // refuse as an invalid database. The file is ours (O_EXCL) and locked.
        ::unlink(file_name_.c_str());
        throw;
      }
      read_only_ = false;
      return;
    }
    if (errno != EEXIST) throw EFOpenError(file_name_, errno);
  }
  if (!read_only_asked) {
    file_.fd = ::open(file_name_.c_str(), O_RDWR | O_CLOEXEC);
    if (file_.fd >= 0) {
      if (::flock(file_.fd, LOCK_EX | LOCK_NB) == 0) {
        locked_ = true;
        read_only_ = false;
        RemoveStaleReplacementFiles(file_name_);
        return;
      }
      // Another process holds the database for writing.
      ::close(file_.fd);
      file_.fd = -1;
      read_only_reason_ = StrFormat("\"%s\" is in use by another program", file_name_.c_str());
    } else if (errno != EACCES && errno != EPERM && errno != EROFS && errno != ETXTBSY) {
      throw EFOpenError(file_name_, errno);
    } else {
      read_only_reason_ = StrFormat("no write access to \"%s\": %s", file_name_.c_str(), std::strerror(errno));
    }
  }
  file_.fd = ::open(file_name_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file_.fd < 0) throw EFOpenError(file_name_, errno);
  if (::fstat(file_.fd, &st) != 0) ThrowFileError(file_name_, "Cannot read", errno);
  if (!S_ISREG(st.st_mode)) throw EInfMsg::Fmt("\"%s\" is not a valid Paravis database !", file_name_.c_str());
  ::fcntl(file_.fd, F_SETFL, ::fcntl(file_.fd, F_GETFL) & ~O_NONBLOCK);
  read_only_ = true;
}

void tPVI::CheckHeader(const TPVIConfirmEvent& confirm) {
  uint8_t header[fmt::kHeaderSize];
  size_t got = 0;
  while (got < sizeof header) {
    ssize_t r = ::pread(file_.fd, header + got, sizeof header - got, off_t(got));
    if (r < 0) {
      if (errno == EINTR) continue;
      // A directory or other unreadable object is no database either.
      if (errno == EISDIR) break;
      ThrowFileError(file_name_, "Cannot read", errno);
    }
    if (r == 0) break;
    got += size_t(r);
  }
  if (got < sizeof header || std::memcmp(header + fmt::kHeaderMagic1Offset, fmt::kHeaderMagic1, 4) != 0 ||
      std::memcmp(header + fmt::kHeaderMagic2Offset, fmt::kHeaderMagic2, 5) != 0)
    throw EInfMsg::Fmt("\"%s\" is not a valid Paravis database !", file_name_.c_str());
  const uint16_t version = le::Load<uint16_t>(header + fmt::kHeaderVersionOffset);
  if (version < fmt::kCurrentVersion) {
    const std::string question =
        StrFormat("\"%s\" was created by a previous Paravis version!", file_name_.c_str()) +
        "\rShould the database be converted (the database will be automatically reorganized in this case)?";
    if (!confirm || !confirm(question)) throw EInfMsg("outdated file format");
    const bool read_only_asked = read_only_;
    try {
      // An old file is converted even by a reader: it needs the write lock.
      if (read_only_) ReopenForConversion();
      ConvertDB(version, header);
    } catch (const std::exception& e) {
      throw EInfMsg::Fmt("Error while converting! (%s)", e.what());
    }
    if (read_only_asked) SetRO(true);
    return;
  }
  if (version > fmt::kCurrentVersion)
    throw EInfMsg("Can not load the database because it was created by a newer Paravis version!");
}

void tPVI::LoadRecords(bool skip_existence_check) {
  struct stat st {};
  if (::fstat(file_.fd, &st) != 0) ThrowFileError(file_name_, "Cannot read", errno);
  const int64_t file_size = st.st_size;
  // The smallest record is 1762 bytes; the capacity hint is capped so that a
  // huge sparse file cannot ask for absurd memory up front.
  const int64_t hint = std::max<int64_t>(10000, file_size / int64_t(fmt::kRecordFixedSize) + 1000);
  items_.reserve(size_t(std::min<int64_t>(hint, int64_t{1} << 24)));
  dirs_->FileNameIndex().Reserve(items_.capacity());

  auto shortened = [this] {
    throw EStreamError(StrFormat("Cannot read \"%s\": the file was shortened while it was read", file_name_.c_str()));
  };
  std::string exists_path;
  auto add_item = [&](std::unique_ptr<tPVItem> item, std::string_view full_name) {
    if (!item->HoldsPicture()) {
      item->exists = false;  // its file stopped being a picture
    } else if (skip_existence_check) {
      item->exists = true;
    } else {
      exists_path.assign(full_name);
      struct stat pst {};
      item->exists = ::stat(exists_path.c_str(), &pst) == 0;
    }
    item->index = static_cast<int32_t>(items_.size());
    items_.push_back(std::move(item));
  };
  bool aborted = false;
  bool damaged = false;
  int64_t last_start = -1;  // the last record loaded
  {
    LoadMapping mapping(file_.fd, file_size, file_name_);
    // Only worth a thread for databases of some size.
    ThumbCopier copier(file_size > int64_t(8) * kPatternSlotsPerCollection * int64_t(fmt::kRecordFixedSize));
    // A record's fields and name, copied out of the mapping; the thumb goes
    // straight from the mapping into the pattern.
    std::vector<uint8_t> record(fmt::kRecordFixedSize + fmt::kMaxNameLength);
    constexpr size_t kPrefetchRecords = 8;
    int64_t pos = fmt::kHeaderSize;
    tPVIStepProgress reading(LoadingReport(file_size));
    size_t prepared = 0;
    const size_t cleared_here = skip_existence_check ? 5 : 1;
    // Collections prepared ahead and left empty go, also when the load fails.
    struct ReleasePrepared {
      ~ReleasePrepared() { tMusterPuffer::Global().ReleaseEmpty(); }
    } release_prepared;
    // Another program may shorten the file meanwhile: the mapping then
    // reads zeros up to the end of the last page and faults beyond it.
    // Either way nothing read after the cut is a record.
    auto shrank = [&] {
      struct stat now {};
      return ::fstat(file_.fd, &now) == 0 && now.st_size < mapping.Size();
    };
    try {
      for (;;) {
        if (copier.Threaded() && items_.size() % kPatternSlotsPerCollection == 0) {
          // Clearing fresh pattern memory is the largest single cost of a load.
          // This thread clears some of the new collections ahead, the copier
          // the others as it writes into them. The shares keep both threads
          // about equally busy: without the existence check this thread takes
          // five in six; with it, a stat() per record leaves room for one in six.
          for (tMusterCollection* c : tMusterPuffer::Global().Prepare(2 * size_t(kPatternSlotsPerCollection)))
            if (prepared++ % 6 < cleared_here) ::madvise(c->MemoryBegin(), c->MemorySize(), MADV_POPULATE_WRITE);
        }
        const int64_t left = mapping.Size() - pos;
        if (left < int64_t(fmt::kRecordFixedSize)) break;
        mapping.MapAhead(pos);
        const uint8_t* source = mapping.Data() + pos;
        // The fields, then exactly the name they announce: touching bytes past
        // the name would wait for memory the thumb copier reads anyway.
        struct FieldsAndName {
          uint8_t* target;
          const uint8_t* source;
          size_t left;
          size_t name_length;
          bool complete;
        } copy{record.data(), source, size_t(left), 0, false};
        if (!RunMappedAccess(
                [](void* c) {
                  auto& f = *static_cast<FieldsAndName*>(c);
                  std::memcpy(f.target + fmt::kFileSizeOffset, f.source + fmt::kFileSizeOffset, kFieldsSize);
                  f.name_length = le::Load<uint16_t>(f.target + fmt::kNameLengthOffset);
                  if (f.left - fmt::kRecordFixedSize < f.name_length) return;
                  std::memcpy(f.target + fmt::kRecordFixedSize, f.source + fmt::kRecordFixedSize, f.name_length);
                  f.complete = true;
                },
                &copy))
          shortened();
        if (!copy.complete) break;
        const size_t name_length = copy.name_length;
        // Names in one folder are of much the same length: the fields of a
        // record some way ahead are probably where this one's length puts them.
        // Asking for them now hides most of the wait for memory (a prefetch
        // never faults, so a wrong guess costs nothing but the request).
        if (const size_t ahead = kPrefetchRecords * (fmt::kRecordFixedSize + name_length);
            ahead + fmt::kRecordFixedSize + 128 <= size_t(left)) {
          __builtin_prefetch(source + ahead + fmt::kFileSizeOffset);
          __builtin_prefetch(source + ahead + fmt::kFileSizeOffset + 64);
          __builtin_prefetch(source + ahead + fmt::kFileSizeOffset + 128);
        }
        std::string_view full_name(reinterpret_cast<const char*>(record.data() + fmt::kRecordFixedSize), name_length);
        // Bytes that do not parse: a torn tail or damage, told apart below.
        if (!PlausibleRecordFields(record.data()) || !PlausibleRecordPath(full_name)) break;
        add_item(tPVItem::Create(record.data(), pos, full_name, dirs_.get(), false), full_name);
        copier.Add(source + fmt::kThumbOffset, &items_.back()->Pattern());
        last_start = pos;
        pos += int64_t(fmt::kRecordFixedSize + name_length);
        file_end_ = pos;

        // Once per 64 KiB crossed: records of one length can step over the
        // first KiB of many 64 KiB blocks in a row.
        if (!reading(pos)) {
          aborted = true;
          break;
        }
      }
    } catch (...) {
      if (shrank()) shortened();
      throw;
    }
    if (!copier.Finish() || shrank()) shortened();
    if (!aborted && pos < mapping.Size()) {
      // Bytes behind the last record loaded: damage when a record that
      // parses follows them. The record before may be the broken one, so
      // the search starts just behind its start. It goes a step at a time:
      // the bytes behind may be most of the file.
      struct Search {
        const uint8_t* data;
        int64_t size, from, to, found;
      } search{mapping.Data(), mapping.Size(), (last_start >= 0 ? last_start : pos) + 1, 0, -1};
      tPVIStepProgress told(LoadingReport(file_size));
      for (; search.from < search.size && search.found < 0; search.from = search.to) {
        if (!told(search.from)) {
          aborted = true;
          break;
        }
        search.to = std::min(search.size, search.from + kPVIScanStep);
        if (!RunMappedAccess(
                [](void* c) {
                  auto& s = *static_cast<Search*>(c);
                  s.found = FindPVIResync(s.data, s.size, s.from, s.to);
                },
                &search))
          shortened();
      }
      if (shrank()) shortened();
      damaged = search.found >= 0;
    }
  }
  if (aborted) throw EInfMsg("User abort!");
  if (damaged) {
    // What a repair would keep is loaded, read-only: nothing may cut or
    // append to the file before it is repaired. The walk runs over a private
    // copy: it is not built to be left by a jump when the file shrinks.
    // The records read so far go first: the copy is as large as the file,
    // and the patterns need not be held twice meanwhile.
    dirs_->FileNameIndex().Clear();
    items_.clear();
    items_.shrink_to_fit();
    dirs_ = std::make_unique<tDirList>();
    // Three passes: reading, walking, loading; each tells how far it came.
    tPVIStepProgress reading(LoadingReport(file_size));
    LoadMapping copy(file_.fd, file_size, file_name_, /*private_copy=*/true, reading);
    if (copy.Stopped()) throw EInfMsg("User abort!");
    if (copy.Size() != file_size) shortened();
    const tPVIRecordWalk walk = WalkPVIRecords(copy.Data(), copy.Size(), LoadingReport(file_size));
    if (walk.stopped) throw EInfMsg("User abort!");
    items_.reserve(walk.records.size());
    uint8_t block[fmt::kRecordFixedSize];
    tPVIStepProgress loading(LoadingReport(file_size));
    for (const tPVIRecordSpan& r : walk.records) {
      if (!loading(r.offset)) throw EInfMsg("User abort!");
      std::memcpy(block, copy.Data() + r.offset, sizeof block);
      le::Store<uint16_t>(block + fmt::kNameLengthOffset, r.name_length);
      const std::string_view name(reinterpret_cast<const char*>(copy.Data() + r.offset) + sizeof block, r.name_length);
      // A second record of a path (the file could not be loaded with it):
      // left out here as by a repair.
      if (dirs_->FileNameIndex().Find(name)) continue;
      add_item(tPVItem::Create(block, r.offset, name, dirs_.get()), name);
    }
    items_.shrink_to_fit();
    damage_at_ = walk.damage_at;
    damage_bytes_following_ = file_size - walk.damage_at;
    read_only_reason_ = paravis::DamageMessage(file_name_, damage_at_, damage_bytes_following_);
    if (locked_) ::flock(file_.fd, LOCK_UN);
    locked_ = false;
    read_only_ = true;
    return;
  }
  if (items_.empty()) file_end_ = fmt::kHeaderSize;
  items_.shrink_to_fit();

  // A torn last record (the program or the machine stopped during an
  // append): cut it off when writable, so that the next append starts at a
  // record boundary; a read-only open only ignores it. The bytes cut go to
  // "NAME.torn" first: nothing the program removes is gone for good. Where
  // they cannot be kept, the file is not cut and opens read-only.
  if (file_size > file_end_) {
    if (!read_only_) {
      try {
        torn_kept_in_ = KeepTornBytes(file_size);
      } catch (const std::exception& e) {
        read_only_reason_ = e.what();
        if (locked_) ::flock(file_.fd, LOCK_UN);
        locked_ = false;
        read_only_ = true;
      }
    }
    if (read_only_) {
      torn_bytes_ignored_ = file_size - file_end_;
    } else {
      if (::ftruncate(file_.fd, file_end_) != 0 || ::fdatasync(file_.fd) != 0)
        ThrowFileError(file_name_, "Cannot cut off the incomplete last record of", errno);
      torn_bytes_cut_ = file_size - file_end_;
    }
  }
}

std::string tPVI::KeepTornBytes(int64_t file_size) {
  std::string bytes(size_t(file_size - file_end_), '\0');
  if (::pread(file_.fd, bytes.data(), bytes.size(), file_end_) != ssize_t(bytes.size()))
    ThrowFileError(file_name_, "Cannot read the incomplete last record of", errno ? errno : EIO);
  struct stat st {};
  const unsigned mode = ::fstat(file_.fd, &st) == 0 ? unsigned(st.st_mode & 0666) : 0600u;
  for (int number = 1; number < 10000; ++number) {
    const std::string name = file_name_ + ".torn" + (number == 1 ? "" : "." + std::to_string(number));
    try {
      tReplacementFile kept(name, mode);
      kept.Write(bytes.data(), bytes.size());
      if (kept.CommitNew()) return name;
    } catch (const std::exception& e) {
      throw EInfMsg::Fmt("its incomplete last record (%lld bytes) cannot be kept in \"%s\": %s",
                         static_cast<long long>(bytes.size()), name.c_str(), e.what());
    }
  }
  throw EInfMsg::Fmt("no free name to keep the incomplete last record of \"%s\" beside it", file_name_.c_str());
}

std::string tPVI::TornMessage() const {
  if (torn_bytes_cut_ > 0)
    return StrFormat(
        "\"%s\" ended inside a record: its incomplete last record (%lld bytes) was cut off and kept in "
        "\"%s\"",
        file_name_.c_str(), static_cast<long long>(torn_bytes_cut_), torn_kept_in_.c_str());
  if (torn_bytes_ignored_ > 0)
    return StrFormat("\"%s\" ends inside a record: its incomplete last record (%lld bytes) is left out%s",
                     file_name_.c_str(), static_cast<long long>(torn_bytes_ignored_),
                     read_only_reason_.empty()
                         ? " (the next writable open cuts it off and keeps it beside the database)"
                         : (" and stays, since " + read_only_reason_).c_str());
  return {};
}

void tPVI::ReopenForConversion() {
  const int fd = ::open(file_name_.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) ThrowFileError(file_name_, "Cannot open for writing", errno);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) throw EStreamError(StrFormat("\"%s\" is in use by another process", file_name_.c_str()));
    ThrowFileError(file_name_, "Cannot lock", err);
  }
  ::close(file_.fd);
  file_.fd = fd;
  locked_ = true;
  read_only_ = false;
}

tPVIScanProgress tPVI::LoadingReport(int64_t maximum) {
  if (!progress_) return {};
  return [this, maximum](int64_t position) {
    bool abort = false;
    Report(tPVIProgressKind::Loading, position, maximum, &abort);
    return !abort;
  };
}

void tPVI::Report(tPVIProgressKind kind, int64_t position, int64_t maximum, bool* abort) {
  if (!progress_) return;
  bool a = false;
  progress_(uint8_t(kind), a, position, maximum);
  if (abort) *abort = a;
}

int32_t tPVI::QueryInterface(const void*, void** object) {
  if (object) *object = nullptr;
  return kE_FAIL;
}

tThumb* tPVI::GetDefaultThumb(int32_t index) {
  tPVItem& item = *items_[index];
  if (!item.DefaultThumb()) item.SetDefaultThumb(std::make_unique<tThumb>(&item, 1, -1));
  return item.DefaultThumb();
}

TGroupedThumbList* tPVI::GetInternalStringList() {
  throw std::runtime_error("GetInternalStringList not supported by non-grouped main-list!");
}

void tPVI::ClearDefaultThumbs() {
  for (auto& item : items_) item->SetDefaultThumb(nullptr);
}

void tPVI::ClearDeleteMarks() {
  for (auto& item : items_) item->deletion_mark = false;
}

void tPVI::SetRO(bool read_only) {
  if (!read_only) {
    if (read_only_) throw std::runtime_error("Read-Only-Mode can not be resetted!");
    return;
  }
  if (read_only_) return;
  if (unsynced_) Sync();
  read_only_ = true;
  // Nothing is denied to other programs in the read-only state.
  if (locked_) ::flock(file_.fd, LOCK_UN);
  locked_ = false;
}

std::string tPVI::DamageMessage() const {
  return Damaged() ? paravis::DamageMessage(file_name_, damage_at_, damage_bytes_following_) : std::string();
}

void tPVI::CheckWritable() const {
  if (!read_only_) return;
  if (read_only_reason_.empty()) throw EInfMsg(kReadOnlyMessage);
  throw EInfMsg(std::string(kReadOnlyMessage) + " (" + read_only_reason_ + ")");
}

// Durability rules of the writer. Each holds after every operation that
// returns normally; the tests check them.
//
//  1. Only the holder of the exclusive lock writes. A read-only object never
//     changes the file, not even to cut off a torn record.
//  2. A record (fixed block and path) goes to the file in one positioned
//     write; the operation reports success only after the whole record has
//     been handed to the kernel, so it survives the death of the process.
//  3. An append starts at the end of the last complete record this object
//     knows (file_end_), never at whatever the file's end happens to be.
//  4. A failed append is cut back, so that the file again ends at a record
//     boundary; a failed overwrite leaves the record's old length and place.
//  5. A torn last record (the machine stopped during an append) is cut off
//     when the file is next opened for writing, before anything is appended.
//  6. Sync() forces the written records to the disk; it runs at the end of a
//     batch (a scan), before SetRO gives the lock away and when a writable
//     database is closed.
//  7. An overwrite keeps the record's length (same path), so no other record
//     moves and the file size does not change.
//  8. Whole-file rewrites (reorganisation, conversion) never rewrite in
//     place: they write a temporary file in the same folder, sync it and
//     rename it over the old one while the lock is held.
//  9. A damaged file (bytes that do not parse with a record that parses
//     behind them) is never written, cut or appended to: it opens
//     read-only until a repair has replaced it (pvi_recovery.h).
// 10. Only what the loader takes for a record is written: a path it would
//     refuse is refused, a date it would refuse is stored as 0.

void tPVI::WriteAt(int64_t offset, const uint8_t* data, size_t n) {
  WriteFullyAt(file_.fd, data, n, offset, file_name_);
}

int32_t tPVI::WriteRecord(const tBitmap24& thumb, const tFileInformation& file_info, std::string_view full_path,
                          int32_t existing_index) {
  CheckWritable();
  if (thumb.width() != uint32_t(GetThumbDim()) || thumb.height() != uint32_t(GetThumbDim()))
    throw std::invalid_argument(
        StrFormat("tPVI.WriteRecord: the thumb must be 24 x 24, not %u x %u", thumb.width(), thumb.height()));
  if (full_path.size() > fmt::kMaxNameLength)
    throw EInfMsg::Fmt("The path \"%.*s\" is too long for the database \"%s\" (more than %zu bytes)",
                       int(std::min<size_t>(full_path.size(), 200)), full_path.data(), file_name_.c_str(),
                       fmt::kMaxNameLength);
  // The loader takes any other path for damage.
  if (!PlausibleRecordPath(full_path))
    throw EInfMsg::Fmt(
        "The path \"%.*s\" cannot be stored in the database \"%s\": it must be a full path, "
        "not end with \"/\" and hold no NUL byte",
        int(std::min<size_t>(full_path.size(), 200)), full_path.data(), file_name_.c_str());
  tPVItem* existing = nullptr;
  if (existing_index >= 0) {
    if (existing_index >= GetCount()) throw std::out_of_range("tPVI.WriteRecord: index out of range");
    existing = items_[existing_index].get();
    if (existing->GetFN() != full_path)
      throw std::invalid_argument("tPVI.WriteRecord: the path differs from the record's path");
  } else if (dirs_->FileNameIndex().Find(full_path)) {
    // Appending would put a second record with this path into the file,
    // which could then no longer be loaded.
    throw EStringListError("String list does not allow duplicates [" + std::string(full_path) + "]");
  }

  std::vector<uint8_t> record(fmt::kRecordFixedSize + full_path.size());
  for (int r = 0; r < GetThumbDim(); ++r)
    std::memcpy(record.data() + fmt::kThumbOffset + size_t(r) * kPatternBytesPerRow, thumb.Row(r), kPatternBytesPerRow);
  le::Store<uint32_t>(record.data() + fmt::kFileSizeOffset, file_info.file_size);
  le::Store<uint32_t>(record.data() + fmt::kCrcOffset, file_info.crc);
  le::Store<double>(record.data() + fmt::kFileDateOffset,
                    StorableFileDate(file_info.file_date) ? file_info.file_date : 0.0);
  StoreGraphicInfo(file_info.info, record.data() + fmt::kGraphicInfoOffset);
  le::Store<uint16_t>(record.data() + fmt::kNameLengthOffset, uint16_t(full_path.size()));
  std::memcpy(record.data() + fmt::kRecordFixedSize, full_path.data(), full_path.size());

  if (existing) {
    WriteAt(existing->record_position, record.data(), record.size());
    unsynced_ = true;
    existing->AssignFromFilePVI(record.data());
    existing->exists = existing->HoldsPicture();
    return existing_index;
  }

  const int64_t target = file_end_;
  try {
    WriteAt(target, record.data(), record.size());
    unsynced_ = true;
    auto item = tPVItem::Create(record.data(), target, full_path, dirs_.get());
    item->exists = item->HoldsPicture();
    item->index = GetCount();
    items_.push_back(std::move(item));
  } catch (...) {
    // Rule 4: the file ends at a record boundary again.
    if (::ftruncate(file_.fd, target) != 0) {
      // Nothing more to do: the next writable open cuts the torn tail.
    }
    throw;
  }
  file_end_ = target + int64_t(record.size());
  needs_sort_ = true;
  return items_.back()->index;
}

void tPVI::MarkNoPicture(int32_t index, uint32_t file_size, double file_date) {
  if (index < 0 || index >= GetCount()) throw std::out_of_range("tPVI.MarkNoPicture: index out of range");
  tFileInformation none;
  none.file_size = file_size;
  none.file_date = file_date;
  WriteRecord(tBitmap24(uint32_t(GetThumbDim()), uint32_t(GetThumbDim())), none, items_[index]->GetFN(), index);
}

void tPVI::Sync() {
  if (file_.fd < 0 || read_only_) return;
  if (::fdatasync(file_.fd) != 0) ThrowFileError(file_name_, "Cannot write", errno);
  unsynced_ = false;
}

}  // namespace paravis
