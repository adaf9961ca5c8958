#include "scan/additions.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <thread>

#include "database/date_time.h"
#include "imaging/crc32.h"
#include "scan/zw_thread.h"
#include "support/einfmsg.h"
#include "support/needful_things.h"
#include "support/streams.h"

extern char** environ;

namespace paravis {
namespace fs = std::filesystem;

namespace {
constexpr char kNotInAdditionMode[] = "Database is not in addition-mode!";

std::string AbsolutePath(const std::string& name) {
  fs::path p(name);
  if (p.is_relative()) p = fs::current_path() / p;
  return p.lexically_normal().string();
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!(end == text.size() && line.empty())) lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

/// Runs `program /REGSERVER` and gives it 2000 ms.
void RunRegistration(const std::string& program) {
  std::string path = program, arg = "/REGSERVER";
  char* argv[] = {path.data(), arg.data(), nullptr};
  pid_t pid = -1;
  if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) return;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= end) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, &status, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// How often the waiting loop of FreeZWThreads looks at the progress display
// and the stop request when no event arrives.
constexpr int kWaitWakeMs = 50;

}  // namespace

double NowDateTime() { return FileDateFromMTime(std::time(nullptr)); }

// ---- the progress rows ----

int tScanProgress::AddRow(std::string host) {
  const int row = int(rows_.size());
  if (listener_) listener_->RowAboutToBeAdded(row);
  rows_.emplace_back();
  rows_.back().host = std::move(host);
  if (listener_) listener_->RowAdded();
  return row;
}

void tScanProgress::UpdateShares(int64_t total) {
  for (tScanRow& row : rows_)
    if (row.share) row.share = total > 0 ? double(row.work) * 100.0 / double(total) : 0.0;
}

void tScanProgress::Clear() {
  if (listener_) listener_->AboutToClear();
  rows_.clear();
  if (listener_) listener_->Cleared();
}

// ---- addition mode ----

tAdditions::tAdditions(tPVI& db, tAdditionOptions options) : db_(db), options_(std::move(options)) {
  if (options_.filing.failed_files_dir.empty()) options_.filing.failed_files_dir = DefaultFailedFilesDir();
}

tAdditions::~tAdditions() {
  if (addition_mode_) {
    try {
      EndAdditions(0, true);
    } catch (const std::exception& e) {
      ErrorLogFile(&e, "tAdditions", "~tAdditions");
    }
  }
  FreePool();
}

int32_t tAdditions::LiveClientCount() const {
  return int32_t(std::count_if(clients_.begin(), clients_.end(), [](const auto& c) { return !c->Stopped(); }));
}

void tAdditions::CreateZWThreads() {
  queued_ = processed_ = added_ = updated_ = failed_ = 0;
  read_by_engine_ = uploaded_ = 0;
  write_failed_ = false;
  work_total_ = 0;
  start_time_ = NowDateTime();
  waiting_list_.clear();
  clients_.clear();
  requeues_.clear();
  start_errors_.clear();
  progress_.Clear();
  pool_ = true;

  std::vector<tZWServer> servers = options_.servers.empty() ? GetZWSERVERs() : options_.servers;
  std::stable_sort(servers.begin(), servers.end(),
                   [](const tZWServer& a, const tZWServer& b) { return a.host < b.host; });
  for (tZWServer server : servers) {
    auto trim = [](std::string s) {
      while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
      while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.erase(s.begin());
      return s;
    };
    server.host = trim(server.host);
    for (int i = 0; i < server.count; ++i) {
      try {
        const int row = progress_.AddRow(server.host);
        clients_.push_back(std::make_unique<tZWThread>(*this, row, server, options_.crash_check_ms));
      } catch (const std::exception& e) {
        start_errors_.push_back(server.host + ": " + e.what());
      }
    }
  }
  // Each engine object's start is a connection and a few round trips, most
  // of it waiting: all of them start at the same time, the first in this
  // thread (no row is added meanwhile, and nothing else runs here).
  std::vector<std::string> failures(clients_.size());
  std::vector<std::thread> starting;
  for (size_t i = 1; i < clients_.size(); ++i) {
    try {
      starting.emplace_back([this, &failures, i] { failures[i] = clients_[i]->Prepare(); });
    } catch (const std::system_error&) {
      failures[i] = clients_[i]->Prepare();  // no thread to be had: in turn
    }
  }
  if (!clients_.empty()) failures[0] = clients_[0]->Prepare();
  for (std::thread& t : starting) t.join();
  for (size_t i = 0; i < clients_.size(); ++i) {
    tZWThread* c = clients_[i].get();
    c->Prepared(failures[i]);
    if (!c->Stopped()) {
      waiting_list_.push_back(c);
    } else {
      start_errors_.push_back((c->Host() == "*" ? std::string("Local") : c->Host()) + ": " + c->Message());
    }
    c->SetIdle();
  }
}

void tAdditions::FreePool() {
  // Clients are freed here only, never inside one of their own events.
  waiting_list_.clear();
  clients_.clear();
  pool_ = false;
}

bool tAdditions::FreeZWThreads(bool cancel) {
  if (!pool_) return false;
  bool stopped = cancel;
  waiting_ = true;
  QTimer wake;
  wake.start(kWaitWakeMs);
  try {
    bool abort = cancel;
    do {
      QCoreApplication::processEvents();
      if (!abort) {
        for (auto& c : clients_) c->SearchForNewFiles();
      }
      for (;;) {
        QCoreApplication::processEvents();
        const bool any_busy =
            std::any_of(clients_.begin(), clients_.end(), [](const auto& c) { return c->Busy() && !c->Stopped(); });
        if (options_.progress) options_.progress(uint8_t(tPVIProgressKind::Scanning), abort, processed_, queued_);
        stopped = stopped || abort;
        // A failed write of the database ends the scan like a cancel.
        abort = abort || write_failed_;
        if (!any_busy || abort) break;
        // Sleeps until an engine's event (or the user's stop) arrives: a
        // result is handled, and the engine given its next file, at once,
        // and no polling takes time from the jobs. The timer wakes the loop
        // for the progress display and a stop request that comes without an
        // event (a signal).
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
      }
      if (!abort && queue_.Count() > 0 && LiveClientCount() == 0) {
        // Every engine is gone: what is left cannot be processed; say so
        // instead of waiting for ever.
        while (queue_.Count() > 0) {
          std::string name;
          TGraphicInfo info;
          queue_.GetFile(name, info);
          AddFailure("\"" + name + "\" : No Zoomwell engine is left to process the file");
        }
        break;
      }
    } while (!abort && queue_.Count() > 0);

    if (abort) {
      // First no client takes another file, then every engine is cancelled.
      for (auto& c : clients_) c->StopTaking();
      for (auto& c : clients_) c->CancelWork();
    }
  } catch (...) {
    FreePool();
    waiting_ = false;
    if (options_.progress) {
      bool dummy = false;
      options_.progress(uint8_t(tPVIProgressKind::Scanning), dummy, 0, 0);
    }
    throw;
  }
  FreePool();
  waiting_ = false;
  if (options_.progress) {
    bool dummy = false;
    options_.progress(uint8_t(tPVIProgressKind::Scanning), dummy, 0, 0);
  }
  return stopped;
}

void tAdditions::BeginAdditions() {
  if (addition_mode_) throw std::runtime_error("Database is already in addition-mode!");
  db_.CheckWritable();
  for (;;) {
    CreateZWThreads();
    if (!waiting_list_.empty()) break;
    std::vector<std::string> reasons = start_errors_;
    FreeZWThreads(false);
    start_errors_ = std::move(reasons);
    if (!options_.locate_engine) break;
    std::optional<std::string> program = options_.locate_engine();
    if (!program) break;
    if (!program->empty()) RunRegistration(*program);
  }
  if (!pool_) throw EInfMsg("No Zoomwell threads could be created!");
  db_.ErrorList().Clear();
  start_time_ = NowDateTime();
  start_clock_ = std::chrono::steady_clock::now();
  addition_mode_ = true;
}

void tAdditions::AddFile(const std::string& file_name, const TGraphicInfo& info) {
  if (!addition_mode_) throw std::runtime_error(kNotInAdditionMode);
  if (write_failed_) return;  // the scan has stopped
  queue_.Add(AbsolutePath(file_name), info);
  ++queued_;
  UpdateAddProgress();
  if (!waiting_list_.empty()) {
    tZWThread* c = waiting_list_.front();
    waiting_list_.pop_front();
    c->SearchForNewFiles();
  }
}

int32_t tAdditions::CheckForUpdate(const std::string& full_path, const TGraphicInfo& info) {
  tPVItem* r = db_.DirList().FileNameIndex().Find(full_path);
  if (!r) return kNewRecord;
  struct stat st {};
  const bool have_entry = ::stat(full_path.c_str(), &st) == 0;
  const double d = have_entry && st.st_mtime ? FileDateFromMTime(st.st_mtime) : 0;
  bool content_same;
  // The same date and size stand for the same content. A file copied over
  // with its date kept (cp -p, rsync -t) has another size in most cases;
  // the record holds the size cut to 32 bits, as the scan cut it.
  if (r->file_date == d && have_entry && static_cast<uint32_t>(st.st_size) == r->file_size) {
    content_same = true;
  } else {
    uint32_t crc;
    try {
      crc = CalcCRC(full_path);
    } catch (const std::exception&) {
      // Changed (another date) and unreadable: the old record is not this file's.
      LosePicture(full_path);
      throw;
    }
    const int64_t size = have_entry ? int64_t(st.st_size) : -1;
    content_same = crc == r->crc && size == int64_t(r->file_size);
  }
  if (!(content_same && info == r->info)) return r->index;
  if (r->file_date != d) {
    tFileInformation fi;
    fi.info = info;
    fi.file_date = d;
    fi.file_size = r->file_size;
    fi.crc = r->crc;
    AddThumb(full_path, GetBitmapFromMuster(r->Pattern()), fi, r->index);
  }
  return kSkipFile;
}

bool tAdditions::AddThumb(const std::string& full_path, const tBitmap24& thumb, const tFileInformation& file_info,
                          int32_t index) {
  if (!addition_mode_) throw std::runtime_error(kNotInAdditionMode);
  db_.CheckWritable();
  if (index < 0) {
    // The same file queued twice (a folder walked twice) while its first
    // copy was at an engine: the second result rewrites the first record.
    if (tPVItem* existing = db_.DirList().FileNameIndex().Find(full_path)) index = existing->index;
  }
  GuardedWrite(full_path, [&] { db_.WriteRecord(thumb, file_info, full_path, index); });
  return index < 0;
}

template <class Write>
void tAdditions::GuardedWrite(const std::string& picture, Write&& write) {
  try {
    write();
  } catch (const EStreamError& e) {
    if (!write_failed_) {
      // Every further record would fail alike (a full disk): stop here with
      // one line instead of one per remaining file.
      write_failed_ = true;
      for (auto& c : clients_) c->StopTaking();
      AddFailure(std::string(e.what()) + ". The scan was stopped at \"" + picture +
                 "\"; the records written before are kept.");
    }
    throw;
  }
}

bool tAdditions::LosePicture(const std::string& file_name) {
  const std::string full_path = AbsolutePath(file_name);
  tPVItem* r = db_.DirList().FileNameIndex().Find(full_path);
  if (!r || !r->HoldsPicture() || write_failed_) return false;
  struct stat st {};
  if (::stat(full_path.c_str(), &st) != 0) {
    r->exists = false;  // gone: an orphan like any missing file's record
    return true;
  }
  const double date = st.st_mtime ? FileDateFromMTime(st.st_mtime) : 0;
  const uint32_t size = static_cast<uint32_t>(st.st_size);
  if (date == r->file_date && size == r->file_size) return false;
  try {
    GuardedWrite(full_path, [&] { db_.MarkNoPicture(r->index, size, date); });
  } catch (const EStreamError&) {
    return false;  // the scan has stopped; the line is in the error list
  }
  return true;
}

void tAdditions::AddFailure(const std::string& entry) {
  db_.ErrorList().Add(entry);
  ++failed_;
  Changed();
}

tScanStatistics tAdditions::EndAdditions(int32_t files_found, bool cancel) {
  if (!addition_mode_) throw std::runtime_error(kNotInAdditionMode);
  tScanStatistics s;
  try {
    s.stopped = FreeZWThreads(cancel || write_failed_) && !write_failed_;
    try {
      db_.Sync();
    } catch (const EStreamError&) {
      if (!write_failed_) throw;  // after a failed write its line says it all
    }
    s.start = start_time_;
    s.stop = NowDateTime();
    s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_clock_).count();
    s.files_found = files_found;
    s.picture_files = queued_;
    s.added = added_;
    s.updated = updated_;
    s.work_total = work_total_;
    s.failed = failed_;
    s.read_by_engine = read_by_engine_;
    s.uploaded = uploaded_;
  } catch (...) {
    addition_mode_ = false;
    throw;
  }
  addition_mode_ = false;
  return s;
}

void tAdditions::AddToFehlerListeWithCallStack(const std::string& message, const std::string& stack) {
  std::vector<std::string> lines;
  if (!stack.empty()) {
    lines = SplitLines(stack);
  } else {
    ExceptionStackFrame(lines, nullptr);
  }
  db_.ErrorList().Add(message, std::make_unique<tStringsObject>(std::move(lines)));
  Changed();
}

void tAdditions::UpdateAddProgress() {
  progress_.queued = queued_;
  progress_.processed = processed_;
  progress_.stack = queue_.Count();
  Changed();
}

void tAdditions::Changed() {
  if (options_.on_change) options_.on_change();
}

bool tAdditions::TakeFile(tZWThread* client, std::string& file_name, TGraphicInfo& info) {
  if (queue_.Count() == 0) {
    AddWaiting(client);
    return false;
  }
  RemoveWaiting(client);
  queue_.GetFile(file_name, info);
  return true;
}

bool tAdditions::TakeSpareFile(std::string& file_name, TGraphicInfo& info) {
  if (!waiting_list_.empty() || queue_.Count() <= LiveClientCount()) return false;
  queue_.GetFile(file_name, info);
  return true;
}

void tAdditions::PutBack(const std::string& file, const TGraphicInfo& info) {
  queue_.Add(file, info);
  if (!waiting_list_.empty()) {
    tZWThread* c = waiting_list_.front();
    waiting_list_.pop_front();
    c->SearchForNewFiles();
  }
}

bool tAdditions::Accepts(const TGraphicInfo& info) {
  const TPVIValidateEvent& validate = db_.ValidateEvent();
  if (!validate || validate(info)) return true;
  --queued_;
  UpdateAddProgress();
  return false;
}

void tAdditions::AddResult(const std::string& full_path, const tBitmap24& thumb, const tFileInformation& file_info,
                           int32_t index, int32_t work_counter) {
  if (AddThumb(full_path, thumb, file_info, index))
    ++added_;
  else if (index != kNewRecord)
    ++updated_;
  work_total_ += work_counter;
}

void tAdditions::EngineFailed(const std::string& file, const std::string& entry, const std::string& stack) {
  AddToFehlerListeWithCallStack(entry, stack);
  ++failed_;
  LosePicture(file);
}

void tAdditions::DamagedPicture(const std::string& file, const std::string& what) {
  AddFailure("\"" + file + "\" : damaged picture: " + what);
}

void tAdditions::AddWaiting(tZWThread* client) {
  if (std::find(waiting_list_.begin(), waiting_list_.end(), client) == waiting_list_.end())
    waiting_list_.push_back(client);
}

void tAdditions::RemoveWaiting(tZWThread* client) {
  waiting_list_.erase(std::remove(waiting_list_.begin(), waiting_list_.end(), client), waiting_list_.end());
}

bool tAdditions::Requeue(const std::string& file, const TGraphicInfo& info, const std::string& entry) {
  int& n = requeues_[file];
  if (++n > options_.max_requeues) {
    AddToFehlerListeWithCallStack(
        "\"" + file + "\" : given up after its engine was lost " + std::to_string(n) + " times", "-");
    ++failed_;
    ++processed_;
    return false;
  }
  queue_.Add(file, info);
  AddToFehlerListeWithCallStack(entry, "-");
  UpdateAddProgress();
  // A waiting client takes it at once.
  if (!waiting_list_.empty()) {
    tZWThread* c = waiting_list_.front();
    waiting_list_.pop_front();
    c->SearchForNewFiles();
  }
  return true;
}

void tAdditions::MoveFaultyFile(const std::string& file, const std::string& message) {
  if (!options_.filing.move_failed_files) return;
  std::string dir = options_.filing.failed_files_dir;
  if (dir.empty() || dir.back() != '/') dir.push_back('/');
  std::error_code ec;
  fs::create_directories(dir, ec);
  std::string name = fs::path(file).filename().string();
  while (fs::exists(fs::symlink_status(dir + name, ec))) {
    const size_t dot = name.rfind('.');
    name.insert(dot == std::string::npos ? name.size() : dot, "_");
  }
  const std::string target = dir + name;
  bool moved = ::rename(file.c_str(), target.c_str()) == 0;
  if (!moved && errno == EXDEV) {
    // Another file system: copy, sync, then remove the original.
    moved = fs::copy_file(file, target, fs::copy_options::none, ec) && !ec;
    if (moved) {
      if (FILE* f = std::fopen(target.c_str(), "rb+")) {
        ::fsync(::fileno(f));
        std::fclose(f);
      }
      fs::remove(file, ec);
    }
  }
  if (!moved) {
    db_.ErrorList().Add("\"" + file + "\" : cannot be moved to \"" + dir + "\": " + std::strerror(errno));
    return;
  }
  const std::string log = dir + "!Faulty Pictures.TXT";
  if (FILE* f = std::fopen(log.c_str(), "ab")) {
    const std::string line = "\"" + file + "\" -> \"" + dir + name + "\" (" + message + ")\n";
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
  }
}

}  // namespace paravis
