#include "scan/zw_thread.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QScopeGuard>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "database/date_time.h"
#include "engine/rpc/read_policy.h"
#include "imaging/codecs/decoders.h"
#include "imaging/graphic_types.h"
#include "scan/additions.h"
#include "scan/host_test.h"
#include "support/einfmsg.h"
#include "support/needful_things.h"
#include "support/streams.h"

namespace paravis {
namespace {

constexpr char kSupport[] = "support@kelm.example";

// The date and size of a record, from what fstat said of the file.
void NoteStat(const struct stat& st, tFileInformation& file_info) {
  file_info.file_date = st.st_mtime ? FileDateFromMTime(st.st_mtime) : 0;
  file_info.file_size = static_cast<uint32_t>(st.st_size);
}

std::string Unhandled(const char* where, const std::string& message) {
  return std::string(where) + ": Unhandled Exception \"" + message + "\"; please inform developers (" + kSupport + ")!";
}

}  // namespace

tZWThread::tZWThread(tAdditions& owner, int row, const tZWServer& server, int crash_check_ms)
    : owner_(owner), row_(row), server_(server), interval_(crash_check_ms) {
  QObject::connect(&timer_, &QTimer::timeout, [this] { Event_CrashCheck(); });
  try {
    engine_ = std::make_unique<TZWEngine>();
    engine_->OnLost = [this](TZWEngine&, const std::string& reason) { EngineLost(reason); };
  } catch (const std::exception& e) {
    SetCrashed(e.what(), false);
    engine_.reset();
  }
}

std::string tZWThread::Prepare() {
  if (!engine_) return message_;
  try {
    ConfigureEngine();
    return {};
  } catch (const std::exception& e) {
    return e.what();
  }
}

void tZWThread::Prepared(const std::string& failure) {
  if (!engine_) return;
  if (failure.empty()) {
    timer_.start(interval_);
    return;
  }
  SetCrashed(failure, false);
  engine_.reset();
}

tZWThread::~tZWThread() {
  timer_.stop();
  if (engine_) {
    engine_->OnProcessComplete = nullptr;
    engine_->OnLost = nullptr;
    try {
      engine_->Disconnect();
    } catch (...) {
    }
  }
}

void tZWThread::ConfigureEngine() {
  tEngineHandshake found;
  Handshake(*engine_, EngineAddress(server_), found);
  const tZWVersionInfo& v = found.version;
  if (found.outcome == tEngineHandshake::tOutcome::kOutdated) throw EInfMsg("outdated version! (" + v.Version + ")");
  if (found.outcome == tEngineHandshake::tOutcome::kNoPing) throw EInfMsg("bidirectional communication impossible!");
  read_map_ = ReadMap(server_, found.host.reads_files);
  host_ = found.host;
  tScanRow& shown = Shown();
  shown.connected = true;
  shown.mhz = v.CPU_Freq;
  // A new engine object starts with its own defaults: set every option
  // again, all in one round trip.
  engine_->BeginPuts();
  try {
    engine_->SetMax_X(24);
    engine_->SetMax_Y(24);
    engine_->SetStretch(true);
    engine_->SetRemoveBorder(true);
    engine_->SetAutoLevel(true);
    // Asked only for a fast scan: a fresh object decodes in full anyway, and
    // an engine without the option still serves exact scans.
    if (owner_.FastDecode()) engine_->SetFastDecode(true);
  } catch (...) {
    try {
      engine_->EndPuts();
    } catch (...) {
    }
    throw;
  }
  engine_->EndPuts();
  engine_->OnProcessComplete = [this](TZWEngine&, const tZWProcessData& data) { ThreadFertig(data); };
}

void tZWThread::SearchForNewFiles() {
  try {
    do {
      // One file after another until one is at the engine, none is left or
      // the client has stopped.
      while (!stopped_ && !busy_) {
        std::string name;
        TGraphicInfo info;
        if (!owner_.TakeFile(this, name, info)) {
          if (had_work_) SetIdle();
          return;
        }
        const std::optional<int32_t> decision = Decide(name, info);
        if (!decision) continue;
        int64_t size = 0;
        const std::unique_ptr<tHandleStream> stream = OpenPicture(name, info, file_info_, size);
        if (!stream || !owner_.Accepts(info)) continue;
        StartJob(*stream, name, info, *decision, size);
      }
    } while (QueueNext());
  } catch (const std::exception& e) {
    owner_.AddFailure(Unhandled("tZWThread.SearchForNewFiles", e.what()));
  }
}

bool tZWThread::QueueNext() {
  // A host that reads the file and holds it for its next job; not for the
  // test hook that needs the moment between the read and the job.
  if (!host_.read_queue || read_map_.empty() || owner_.options().after_engine_read) return false;
  while (!stopped_ && busy_ && !next_) {
    std::string name;
    TGraphicInfo info;
    if (!owner_.TakeSpareFile(name, info)) return false;
    const std::optional<int32_t> decision = Decide(name, info);
    if (!decision) continue;
    tNextFile next;
    next.stream = OpenPicture(name, info, next.file_info, next.size);
    if (!next.stream || !owner_.Accepts(info)) continue;
    next.name = name;
    next.info = info;
    next.decision = *decision;
    const std::optional<std::string> there = PathAtHost(name);
    struct stat st {};
    if (there && ::fstat(next.stream->Handle(), &st) == 0) {
      NoteStat(st, next.file_info);
      if (owner_.options().before_engine_read) owner_.options().before_engine_read(name);
      next.sent = zoomwell::SeenFile(*there, st);
      uploading_ = true;
      const auto uploading = qScopeGuard([this] { uploading_ = false; });
      try {
        next.returned = engine_->ReadFileThenInterpolate(next.sent, true);
        next.at_engine = true;
      } catch (const EZWEngineError& e) {
        if (e.lost()) {
          // Both files go back into the queue and a new engine object
          // takes the next one.
          owner_.Requeue(name, info, "\"" + name + "\" : " + e.what() + " (re-queued)");
          owner_.Requeue(current_file_, file_info_.info, "\"" + current_file_ + "\" : " + e.what() + " (re-queued)");
          busy_ = false;
          return SetCrashed(e.what(), true);
        }
        // Refused: the file waits here and goes to the engine when it is idle.
        OutputDebugStr(kDebugLevel, "The engine did not queue \"" + name + "\" (" + e.what() + ")");
      }
    }
    next_ = std::move(next);
  }
  return false;
}

void tZWThread::StartNext() {
  tNextFile next = std::move(*next_);
  next_.reset();
  file_info_ = next.file_info;
  if (!next.at_engine) {
    StartJob(*next.stream, next.name, next.info, next.decision, next.size);
    return;
  }
  // Its job runs already, or starts as soon as the host has sent the last result.
  ShowFile(next.name, next.info, next.decision, next.size);
  sent_ = next.sent;
  read_by_engine_ = true;
  busy_ = true;
  if (!next.returned.empty()) {
    busy_ = false;
    ReportJobError(next.name, next.returned);
  }
  owner_.UpdateAddProgress();
}

void tZWThread::RequeueNext(const std::string& reason) {
  if (!next_) return;
  if (next_->at_engine)
    owner_.Requeue(next_->name, next_->info, "\"" + next_->name + "\" : " + reason + " (re-queued)");
  else
    owner_.PutBack(next_->name, next_->info);
  next_.reset();
}

std::optional<int32_t> tZWThread::Decide(const std::string& name, const TGraphicInfo& info) {
  int32_t decision;
  try {
    decision = owner_.CheckForUpdate(name, info);
  } catch (const EFOpenError& e) {
    owner_.AddFailure("\"" + name + "\" : " + std::strerror(e.error_code()));
    return std::nullopt;
  } catch (const std::exception& e) {
    // A failed write of the database has its one line already.
    if (!owner_.WriteFailed()) owner_.AddFailure("\"" + name + "\" : " + e.what());
    return std::nullopt;
  }
  if (decision == kSkipFile) {
    owner_.CountProcessed();
    owner_.UpdateAddProgress();
    return std::nullopt;
  }
  return decision;
}

std::unique_ptr<tHandleStream> tZWThread::OpenPicture(const std::string& name, const TGraphicInfo& info,
                                                      tFileInformation& file_info, int64_t& size) {
  // Only regular files; O_NONBLOCK keeps a FIFO put in place meanwhile from blocking.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const std::string why = fd < 0 ? std::strerror(errno) : "not a regular file";
    if (fd >= 0) ::close(fd);
    owner_.AddFailure("\"" + name + "\" : " + why);
    owner_.LosePicture(name);
    return nullptr;
  }
  auto stream = std::make_unique<tHandleStream>(fd);
  file_info = {};
  file_info.info = info;
  NoteStat(st, file_info);
  size = st.st_size;
  return stream;
}

void tZWThread::ShowFile(const std::string& name, const TGraphicInfo& info, int32_t decision, int64_t size) {
  tScanRow& shown = Shown();
  shown.state = tScanRow::tState::kWorking;
  shown.type = info.type;
  shown.bytes = size;
  shown.file = name;
  current_file_ = name;
  update_index_ = decision;
  had_work_ = true;
}

void tZWThread::StartJob(tHandleStream& stream, const std::string& name, const TGraphicInfo& info, int32_t decision,
                         int64_t size) {
  ShowFile(name, info, decision, size);
  std::string returned;
  try {
    returned = Upload(stream);
  } catch (const EZWEngineError& e) {
    // The engine call itself failed: the file goes back into the queue.
    owner_.Requeue(name, info, "\"" + name + "\" : " + e.what() + " (re-queued)");
    SetCrashed(e.what(), true);
    return;
  } catch (const std::exception& e) {
    // Reading the file failed: the engine holds a partial upload, which a
    // new object drops.
    owner_.AddFailure("\"" + name + "\" : " + e.what());
    owner_.LosePicture(name);
    SetCrashed(e.what(), true);
    return;
  }
  if (!returned.empty()) ReportJobError(name, returned);
  owner_.UpdateAddProgress();
}

std::optional<std::string> tZWThread::PathAtHost(const std::string& name) const {
  std::error_code no_cwd;
  const std::filesystem::path absolute = std::filesystem::absolute(name, no_cwd).lexically_normal();
  return no_cwd ? std::nullopt : MapPath(read_map_, absolute.string());
}

bool tZWThread::SendPicture(tHandleStream& stream, std::string& returned) {
  read_by_engine_ = false;
  const std::optional<std::string> there = PathAtHost(current_file_);
  // The record describes the file as the engine is told it is (and, after
  // a refusal, as it is when it is uploaded): it may have changed since
  // it was taken.
  struct stat st {};
  const auto note = [&] {
    if (::fstat(stream.Handle(), &st) != 0) return false;
    NoteStat(st, file_info_);
    return true;
  };
  if (there && note()) {
    if (owner_.options().before_engine_read) owner_.options().before_engine_read(current_file_);
    // One round trip when the host offers it: the job starts as soon as
    // the host has taken the file. (The test hook needs the moment between.)
    const bool then_interpolate = host_.read_then_interpolate && !owner_.options().after_engine_read;
    try {
      sent_ = zoomwell::SeenFile(*there, st);
      if (then_interpolate)
        returned = engine_->ReadFileThenInterpolate(sent_);
      else
        engine_->ReadFile(sent_);
      if (owner_.options().after_engine_read) owner_.options().after_engine_read(current_file_);
      read_by_engine_ = true;
      return then_interpolate;
    } catch (const EZWEngineError& e) {
      if (e.lost()) throw;
      OutputDebugStr(kDebugLevel, "The engine did not read \"" + current_file_ + "\" (" + e.what() + "); uploading it");
    }
    note();
  }
  BulkTransferStream(stream, true, *engine_);
  return false;
}

std::string tZWThread::Upload(tHandleStream& stream) {
  busy_ = true;
  auto busy = qScopeGuard([this] { busy_ = false; });
  uploading_ = true;
  const auto uploading = qScopeGuard([this] { uploading_ = false; });
  engine_->SetPriorityBoost(owner_.PriorityBoost());
  std::string returned;
  if (!SendPicture(stream, returned)) returned = engine_->Interpolate();
  if (returned.empty()) busy.dismiss();  // the job runs: busy until its result arrives
  return returned;
}

void tZWThread::ReportJobError(const std::string& name, const std::string& text) {
  OutputDebugStr(kDebugLevel, "ZWres is \"" + text + "\"; aquiring Zoomwell-Callstack");
  std::string stack;
  try {
    stack = engine_->LastExceptionStackFrame();
  } catch (...) {
  }
  OutputDebugStr(kWarningLevel, stack);
  owner_.EngineFailed(name, "\"" + name + "\" : " + text, stack.empty() ? "-" : stack);
}

void tZWThread::ThreadFertig(const tZWProcessData& data) {
  if (!busy_) return;  // no file of ours is at the engine (a stray result)
  if (stopped_) {      // cancelled: a result arriving now is not written
    busy_ = false;
    return;
  }
  timer_.stop();
  tScanRow& shown = Shown();
  // The entry is "Thread-NN [TYPE] : <message> {<path>}"; the path is not a format.
  const std::string thread =
      StrFormat("Thread-%2d [%4s]", row_ + 1, std::string(GraphicTypeName(file_info_.info.type)).c_str());
  const std::string head = thread + " : ";
  const std::string tail = " {" + current_file_ + "}";
  bool next_taken = false;
  try {
    // The engine reads the file when the job starts: a file that changed
    // after the client looked at it is taken again as it is now.
    const bool read_failed =
        data.kind != tZWProcessData::Kind::Result && read_by_engine_ && zoomwell::IsReadFailure(data.ErrorText());
    if (read_failed && ChangedSinceSent()) {
      owner_.Requeue(current_file_, file_info_.info,
                     "\"" + current_file_ + "\" : " + data.ErrorText() + " (re-queued)");
      NextFile();
      return;
    }
    owner_.CountProcessed();
    owner_.CountTransfer(read_by_engine_);
    ++files_done_;
    shown.files_done = files_done_;
    if (data.kind == tZWProcessData::Kind::Result) {
      // The engine gets its next file first and works on it while the
      // record of this one is written.
      const std::string file = current_file_;
      tFileInformation info = file_info_;
      const int32_t index = update_index_;
      NextFile();
      next_taken = true;
      tPicture picture = DecodeBMP(data.bitmap);
      if (picture.bitmap.width() != 24 || picture.bitmap.height() != 24)
        throw std::runtime_error(StrFormat("The engine returned a %ux%u thumb instead of 24x24", picture.bitmap.width(),
                                           picture.bitmap.height()));
      info.crc = data.crc;
      owner_.AddResult(file, picture.bitmap, info, index, data.work_counter);
      if (!data.damage.empty()) owner_.DamagedPicture(file, data.damage);
      work_total_ += data.work_counter;
      shown.work = work_total_;
      shown.share = 0.0;
      owner_.Progress().UpdateShares(owner_.WorkTotal());
      owner_.UpdateAddProgress();
      return;
    }
    const std::string message = data.ErrorText();
    std::string stack;
    try {
      stack = engine_->LastExceptionStackFrame();
    } catch (...) {
    }
    if (stack.empty()) stack = "?Zoomwell?";
    owner_.EngineFailed(current_file_, head + message + tail, stack);
    // A file the engine's host could not read is not known to be a faulty
    // picture: it stays where it is.
    if (!read_failed) owner_.MoveFaultyFile(current_file_, message);
    owner_.UpdateAddProgress();
  } catch (const std::exception& e) {
    // A failed write of the database has its one line already.
    if (!owner_.WriteFailed())
      owner_.AddFailure(Unhandled("tZWThread.ThreadFertig", std::string(e.what()) + " [" + thread + tail + "]"));
  }
  if (!next_taken) NextFile();
}

void tZWThread::NextFile() {
  busy_ = false;
  if (!stopped_) timer_.start(interval_);
  if (next_ && !stopped_) StartNext();
  SearchForNewFiles();
}

bool tZWThread::ChangedSinceSent() const {
  struct stat st {};
  return ::stat(current_file_.c_str(), &st) != 0 || !zoomwell::SameFile(sent_, st, /*identity=*/true);
}

void tZWThread::Event_CrashCheck() {
  if (stopped_ || !engine_) {
    timer_.stop();
    return;
  }
  if (uploading_) return;  // the upload reports a lost engine itself
  std::string message;
  try {
    if (!engine_->Ping()) message = "The engine did not answer its Ping in time";
  } catch (const std::exception& e) {
    message = e.what();
  }
  if (message.empty()) return;
  if (busy_) {
    owner_.Requeue(current_file_, file_info_.info,
                   StrFormat("Thread-%2d [%4s] crashed while processing file ", row_ + 1,
                             std::string(GraphicTypeName(file_info_.info.type)).c_str()) +
                       "\"" + current_file_ + "\". File is re-queued. {" + message + "}");
  }
  busy_ = false;
  if (SetCrashed(message, true)) SearchForNewFiles();
}

void tZWThread::EngineLost(const std::string& reason) {
  // The end of the engine's connection counts at once as a failed call.
  if (stopped_ || uploading_) return;
  if (busy_) {
    owner_.Requeue(current_file_, file_info_.info, "\"" + current_file_ + "\" : " + reason + " (re-queued)");
    busy_ = false;
  }
  if (SetCrashed(reason, true)) SearchForNewFiles();
}

bool tZWThread::SetCrashed(std::string message, bool restart) {
  RequeueNext(message);
  if (restart && engine_) {
    try {
      engine_->OnProcessComplete = nullptr;
      engine_->Disconnect();
      ConfigureEngine();
      busy_ = false;
      if (!timer_.isActive()) timer_.start(interval_);
      return true;
    } catch (const std::exception& e) {
      message = std::string(e.what()) + " (" + message + ")";
    }
  }
  stopped_ = true;
  busy_ = false;
  message_ = message;
  tScanRow& shown = Shown();
  shown.state = tScanRow::tState::kGivenUp;
  shown.reason = message;
  shown.error = true;
  timer_.stop();
  owner_.RemoveWaiting(this);
  return false;
}

void tZWThread::CancelWork() {
  stopped_ = true;
  timer_.stop();
  next_.reset();  // a file queued at the engine is dropped with its job
  if (engine_) {
    QCoreApplication::processEvents();
    try {
      if (engine_->Connected()) engine_->Cancel();
    } catch (...) {
    }
    QCoreApplication::processEvents();
  }
  Shown().state = tScanRow::tState::kCancelled;
}

void tZWThread::SetIdle() {
  if (!stopped_) {
    tScanRow& shown = Shown();
    shown.state = tScanRow::tState::kIdle;
    shown.type.reset();
    shown.bytes.reset();
  }
  had_work_ = false;
}

tScanRow& tZWThread::Shown() { return owner_.Progress().Row(row_); }

}  // namespace paravis
