#include "engine/rpc/engine_server.h"

#include <fcntl.h>
#include <grpc/support/log.h>
#include <grpcpp/grpcpp.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "engine/memory_budget.h"
#include "engine/rpc/server_roles.h"
#include "engine/rpc/zoomwell.grpc.pb.h"
#include "engine/thread_zoomwell.h"
#include "imaging/bitmap.h"
#include "imaging/crc32.h"
#include "imaging/file_mapping.h"
#include "support/einfmsg.h"
#include "support/needful_things.h"
#include "support/streams.h"

namespace paravis::zoomwell {
namespace {

using Stream = grpc::ServerReaderWriter<ServerMessage, ClientMessage>;

// An upload buffer starts at this size (or the announced size when that is
// smaller) and doubles as the bytes arrive, never past the announced size.
constexpr size_t kFirstUploadBuffer = size_t{1} << 20;
// How long an upload waits for memory that running jobs will give back.
constexpr std::chrono::seconds kUploadMemoryWait{15};
// How long a session that the host ends is given to end its stream itself.
constexpr std::chrono::seconds kClosingGrace{5};

// The bytes of an upload or a file read here: pixel memory, which resize()
// leaves uninitialised (a file read into it overwrites them at once) and
// which is kept for the next picture instead of being faulted in afresh.
using tBytes = tPixelVector;

// A file that cannot be mapped is read in pieces that stay in the
// processor's cache until they are hashed: one pass over memory instead of
// a copy and a second pass for the CRC.
constexpr size_t kReadPiece = size_t{256} << 10;

// Reads the `n` bytes of the file `fd` into `target` and runs the CRC
// register `crc` over them piece by piece. False when the file holds fewer
// bytes than that (it changed while it was read); throws on a read error.
bool ReadHashed(int fd, uint8_t* target, size_t n, uint32_t& crc) {
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd, target + done, std::min(kReadPiece, n - done), static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw EInfMsg(std::strerror(errno));
    if (got == 0) return false;
    crc = UpdateCRC32(crc, target + done, static_cast<size_t>(got));
    done += static_cast<size_t>(got);
  }
  return true;
}

// A file that a job reads in place of an upload.
struct tFileToRead {
  std::shared_ptr<tHandleStream> file;
  tSeenFile seen;
  bool identity = false;  // device and inode must match too
};

// The job's source for a file read in place of an upload. Fill(), the job's
// first step, maps the file and hashes it; the decoder
// then reads the mapping, so the file's bytes are neither copied nor held
// in memory of the host. A file cut short meanwhile would raise SIGBUS on
// the vanished pages: under a tZeroFillGuard they read as zeros instead,
// and Finish(), after the decoder, fails the job because the file is no
// longer what the client saw (its size, time, or a vanished page). A file
// that cannot be mapped (or when every guard is taken) is read into memory.
class tReadPicture : public tCustomMemoryStream {
 public:
  explicit tReadPicture(tFileToRead read) : read_(std::move(read)) {}

  std::span<const uint8_t> Memory() const override { return view_; }
  void Write(const void*, size_t) override { throw EInfMsg("The picture file is read-only!"); }

  uint32_t Fill() {
    const int fd = read_.file->Handle();
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw Unreadable(std::strerror(errno));
    CheckUnchanged(read_.seen, st, read_.identity, kWhileRead);
    const auto n = static_cast<size_t>(read_.seen.size);
    uint32_t crc = kCRC32Start;
    try {
      // Not every page at once: the other jobs of this host map and unmap
      // their files at the same time, and each of those calls waits while
      // a mapping is filled (one lock per process).
      mapping_.emplace(*read_.file);
    } catch (const EFileMappingError&) {
      mapping_.reset();  // read into memory instead
    }
    if (mapping_ && mapping_->Size() != n) throw Changed();
    if (mapping_ && n > 0) guard_.emplace(mapping_->Data(), n);
    if (guard_ && guard_->Active()) {
      view_ = mapping_->View();
      crc = UpdateCRC32(crc, view_.data(), view_.size());
    } else {
      guard_.reset();
      mapping_.reset();
      copy_.resize(n);
      try {
        if (!ReadHashed(fd, copy_.data(), n, crc)) throw Changed();
      } catch (const EInfMsg& e) {
        throw Unreadable(e.what());
      }
      view_ = {copy_.data(), n};
    }
    return FinishCRC32(crc);
  }

  // After the decoder: throws when the file changed while it was read (or a
  // page of it could not be read), and lets the mapping go.
  void Finish() {
    struct stat st {};
    if (::fstat(read_.file->Handle(), &st) != 0) throw Changed();
    CheckUnchanged(read_.seen, st, read_.identity, kWhileRead);
    if (guard_ && guard_->Vanished()) throw Unreadable(std::strerror(EIO));
    view_ = {};
    guard_.reset();
    mapping_.reset();
  }

 private:
  static constexpr char kWhileRead[] = "while the engine host read it";
  EInfMsg Changed() const { return EInfMsg::Fmt("\"%s\" %s", read_.seen.path.c_str(), kChangedWhileRead); }
  EInfMsg Unreadable(const char* why) const {
    return EInfMsg::Fmt("%s \"%s\": %s", kHostCannotRead, read_.seen.path.c_str(), why);
  }

  tFileToRead read_;
  std::optional<TFileMapping> mapping_;
  std::optional<tZeroFillGuard> guard_;  // destroyed before the mapping
  tBytes copy_;
  std::span<const uint8_t> view_;
};

const char* MemberName(Member m) {
  const std::string& name = Member_Name(m);
  return name.empty() ? "?" : name.c_str();
}

// One engine object: the state of one Session stream.
class tEngineObject {
 public:
  tEngineObject(grpc::ServerContext& context, Stream& stream, const tEngineServerOptions& options)
      : context_(context), stream_(stream), options_(options), budget_(*options.memory_budget) {
    std::random_device seed;
    random_.seed(seed());
  }

  ~tEngineObject() { StopJob(); }

  // Serves the stream until it ends: a reader thread takes the messages off
  // the stream (answering Pong at once, so that a Ping in progress sees it);
  // this thread handles the calls and the job's completion in order.
  //
  // A session without a call for the idle time (and no job running) is
  // ended: the client hears why, then the stream is cancelled.
  void Run() {
    last_call_ = std::chrono::steady_clock::now();
    std::thread reader([this] { ReadLoop(); });
    for (;;) {
      std::function<void()> item;
      {
        std::unique_lock lock(mu_);
        const bool idle_ends = options_.idle_session.count() > 0;
        const auto ready = [this] { return ended_ || !queue_.empty(); };
        if (!idle_ends || job_) {
          cv_.wait(lock, ready);
        } else if (!cv_.wait_until(lock, last_call_ + options_.idle_session, ready)) {
          if (std::chrono::steady_clock::now() < last_call_ + options_.idle_session) continue;
          lock.unlock();
          EndIdleSession();
          break;
        }
        if (ended_) break;  // the client is gone: nothing more to answer
        item = std::move(queue_.front());
        queue_.pop_front();
      }
      item();
    }
    StopJob();
    reader.join();
  }

 private:
  void EndIdleSession() {
    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(options_.idle_session).count();
    ServerMessage msg;
    msg.set_closing(StrFormat("The engine host ended the session: no call for %lld seconds", seconds));
    Send(msg);
    // A client that heard it ends the stream itself; one that did not is cut off.
    std::unique_lock lock(mu_);
    cv_.wait_for(lock, kClosingGrace, [this] { return ended_; });
    lock.unlock();
    context_.TryCancel();
  }

  void Post(std::function<void()> item) {
    std::lock_guard lock(mu_);
    queue_.push_back(std::move(item));
    cv_.notify_all();
  }

  void ReadLoop() {
    ClientMessage msg;
    while (stream_.Read(&msg)) {
      {
        std::lock_guard lock(mu_);
        last_call_ = std::chrono::steady_clock::now();
      }
      if (msg.call_case() == ClientMessage::kPong) {
        {
          std::lock_guard lock(mu_);
          ping_id_ = msg.pong().id();
          cv_.notify_all();
        }
        if (msg.call_id() != 0) SendReply(msg.call_id(), Reply());
        continue;
      }
      Post([this, m = std::move(msg)] { Handle(m); });
      msg = ClientMessage();
    }
    gone_ = true;
    std::lock_guard lock(mu_);
    ended_ = true;
    cv_.notify_all();
  }

  void Send(const ServerMessage& msg, grpc::WriteOptions options = {}) {
    std::lock_guard lock(write_mu_);
    stream_.Write(msg, options);
  }

  void SendReply(uint64_t call_id, Reply reply) {
    ServerMessage msg;
    msg.set_call_id(call_id);
    *msg.mutable_reply() = std::move(reply);
    Send(msg);
  }

  void Handle(const ClientMessage& msg) {
    Reply reply;
    try {
      switch (msg.call_case()) {
        case ClientMessage::kGet:
          Get(msg.get(), reply);
          break;
        case ClientMessage::kPut:
          Put(msg.put());
          break;
        case ClientMessage::kInterpolate:
          reply.set_text_value(Interpolate());
          break;
        case ClientMessage::kPing:
          reply.set_bool_value(Ping());
          break;
        case ClientMessage::kCancel:
          Cancel();
          break;
        case ClientMessage::kBulkTransfer:
          BulkTransfer(msg.bulk_transfer());
          break;
        case ClientMessage::kConnectEvents:
          ConnectEvents(msg.connect_events());
          break;
        case ClientMessage::kReadFile:
          if (msg.read_file().queue() && msg.read_file().then_interpolate() && (busy_ || pending_) && !cancelled_) {
            QueueRead(msg.read_file());
            break;
          }
          ReadFile(msg.read_file());
          if (msg.read_file().then_interpolate()) {
            try {
              reply.set_text_value(Interpolate());
            } catch (...) {
              FreeReceived();  // no job: the client uploads instead
              throw;
            }
          }
          break;
        default:
          throw EInfMsg("Unknown engine call");
      }
    } catch (const std::exception& e) {
      reply.Clear();
      reply.set_error(*e.what() ? e.what() : "Unknown error");
    } catch (...) {
      reply.Clear();
      reply.set_error("Unknown error");
    }
    if (msg.call_id() != 0) SendReply(msg.call_id(), std::move(reply));
  }

  // --- properties

  void Get(Member member, Reply& reply) {
    switch (member) {
      case MAX_X:
        reply.set_int_value(max_x_);
        break;
      case MAX_Y:
        reply.set_int_value(max_y_);
        break;
      case STRETCH:
        reply.set_bool_value(stretch_);
        break;
      case REMOVE_BORDER:
        reply.set_bool_value(remove_border_);
        break;
      case AUTO_LEVEL:
        reply.set_bool_value(auto_level_);
        break;
      case PRIORITY_BOOST:
        reply.set_bool_value(priority_boost_);
        break;
      case FAST_DECODE:
        reply.set_bool_value(fast_decode_);
        break;
      case VERSION_ID: {
        tMachineVersion m = MachineVersion();
        VersionInfo* v = reply.mutable_version_info();
        v->set_version(kEngineVersion);
        v->set_cpu_freq(m.cpu_freq);
        v->set_ram_physical(m.ram_physical);
        break;
      }
      case LAST_EXCEPTION_STACK_FRAME: {
        std::string text;
        for (const std::string& line : trace_) {
          if (!text.empty()) text += '\n';
          text += line;
        }
        reply.set_text_value(text);
        break;
      }
      default:
        throw EInfMsg::Fmt("%s is not a readable property", MemberName(member));
    }
  }

  void Put(const PutProperty& put) {
    auto as_int = [&] {
      if (put.value_case() != PutProperty::kIntValue)
        throw EInfMsg::Fmt("%s takes a 32-bit integer", MemberName(put.member()));
      return put.int_value();
    };
    auto as_bool = [&] {
      if (put.value_case() != PutProperty::kBoolValue)
        throw EInfMsg::Fmt("%s takes a Boolean", MemberName(put.member()));
      return put.bool_value();
    };
    switch (put.member()) {
      case MAX_X:
        max_x_ = as_int();
        break;
      case MAX_Y:
        max_y_ = as_int();
        break;
      case STRETCH:
        stretch_ = as_bool();
        break;
      case REMOVE_BORDER:
        remove_border_ = as_bool();
        break;
      case AUTO_LEVEL:
        auto_level_ = as_bool();
        break;
      case PRIORITY_BOOST:
        priority_boost_ = as_bool();
        break;
      case FAST_DECODE:
        fast_decode_ = as_bool();
        break;
      default:
        throw EInfMsg::Fmt("%s is not a writable property", MemberName(put.member()));
    }
  }

  // --- methods

  void BusyCheck() const {
    if (busy_) throw EInfMsg(kEngineBusy);
    if (pending_) throw EInfMsg(kResultAssigned);
  }

  std::string Interpolate() {
    trace_.clear();
    BusyCheck();
    return StartJob();
  }

  // Interpolate's part after its checks: the job on the bytes received or
  // the file read.
  std::string StartJob() {
    if (receiving_ && !upload_complete_) {
      // A job on part of a file would make a wrong thumb; fail it instead.
      ProcessComplete failed;
      failed.set_error_text(StrFormat("The picture upload is incomplete: %zu of %lld bytes were received!",
                                      received_.size(), static_cast<long long>(upload_total_)));
      pending_ = std::move(failed);
      busy_ = true;
      Post([this] { SendResultEvent(); });
      return {};
    }
    tZoomwellSettings settings;
    settings.max_x = max_x_;
    settings.max_y = max_y_;
    settings.stretch = stretch_;
    settings.remove_border = remove_border_;
    settings.auto_level = auto_level_;
    settings.calc_crc = true;
    if (to_read_) {
      auto read = std::make_unique<tReadPicture>(std::move(*to_read_));
      to_read_.reset();
      settings.fill_source = [read = read.get()] { return read->Fill(); };
      settings.source_read = [read = read.get()] { read->Finish(); };
      job_source_ = std::move(read);
    } else {
      settings.fill_source = [crc = FinishCRC32(received_crc_)] { return crc; };
      job_source_ = std::make_unique<tMemoryView>(received_.data(), received_.size());
    }
    settings.prepare_final = true;
    settings.priority_boost = priority_boost_;
    settings.fast_decode = fast_decode_;
    settings.memory_budget = &budget_;
    job_ = std::make_unique<tThread_Zoomwell>(*job_source_, settings);
    job_->DisableStatusWithBMP();
    job_->SetCancelFlag(&stop_jobs_);
    tThread_Zoomwell* job = job_.get();
    job_->SetEndHandler([this, job](tThread_Zoomwell&) { Post([this, job] { JobEnded(job); }); });
    job_detached_ = false;
    busy_ = true;
    job_->Start();
    return {};
  }

  // The end handler's part, in this object's thread.
  void JobEnded(tThread_Zoomwell* job) {
    if (job != job_.get()) return;
    job_->WaitFor();
    if (job_detached_) {  // cancelled while it ran: no result, busy for good
      ReleaseJob();
      return;
    }
    // The result's share (twice its BMP file) stays in the budget until the
    // reply has been written: the job's bitmap beside the file, then the
    // file in the message beside its serialised bytes.
    result_memory_ = job_->TakeMemory();
    tZoomwellResult result = job_->TakeFinalResult();
    trace_ = job_->exception_trace();
    ReleaseJob();
    pending_ = ResultMessage(std::move(result));
    // Decouples the event from the job's end, as a posted message does.
    Post([this] { SendResultEvent(); });
    // A queued file's job starts now, not after the result has been written.
    StartQueued();
  }

  void SendResultEvent() {
    if (!pending_) return;
    {
      ServerMessage msg;
      *msg.mutable_process_complete() = std::move(*pending_);
      pending_.reset();
      if (!job_) {  // no queued job started meanwhile
        busy_ = false;
        FreeReceived();
      }
      // Written through: the write returns once the last byte has gone to
      // the socket, so gRPC holds none of the serialised copy afterwards.
      // (By default it returns as soon as the bytes pass flow control and
      // may still hold them in its buffers.)
      if (!cancelled_ && sink_) Send(msg, grpc::WriteOptions().set_write_through());
    }
    // Every copy of the result is gone now.
    result_memory_.Release();
    {
      std::lock_guard lock(mu_);
      last_call_ = std::chrono::steady_clock::now();
    }
    // A file queued after the job had ended, while its result waited.
    StartQueued();
  }

  bool Ping() {
    if (!sink_) throw EInfMsg(kNoEventSink);
    std::uniform_int_distribution<int32_t> draw(0, 2147483646);
    int32_t a = draw(random_);
    int32_t other;
    do other = draw(random_);
    while (other == a);
    {
      std::lock_guard lock(mu_);
      ping_id_ = other;
    }
    ServerMessage msg;
    msg.mutable_ping()->set_id(a);
    Send(msg);
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, kPingTimeout, [&] { return ended_ || ping_id_ == a; }) && ping_id_ == a;
  }

  void Cancel() {
    cancelled_ = true;
    stop_jobs_ = true;
    queued_.reset();
    if (job_) job_detached_ = true;
  }

  void ConnectEvents(bool connect) {
    if (connect && sink_) throw EInfMsg("An event sink is already connected to the engine!");
    sink_ = connect;
  }

  // Refuses a picture (an upload, a file read) of `total` bytes beyond the
  // limit or the whole budget before anything is allocated for it.
  void CheckSize(const char* what, int64_t total) const {
    if (total > options_.max_upload)
      throw EInfMsg::Fmt("The %s of %lld bytes exceeds the engine's limit of %lld bytes!", what,
                         static_cast<long long>(total), static_cast<long long>(options_.max_upload));
    if (total > budget_.limit())
      throw EInfMsg::Fmt("The %s of %lld bytes exceeds the engine host's memory budget of %lld bytes!", what,
                         static_cast<long long>(total), static_cast<long long>(budget_.limit()));
  }

  // The picture file read here in place of an upload. The call checks that
  // the host may read it and that it is still what the client saw, and
  // takes the memory for its bytes from the budget like an upload's; the
  // job then reads them (tReadPicture), at the job's priority and without
  // the client waiting for it. The job sees exactly the bytes a complete
  // upload of them would give, so its CRC and its result are the same.
  void ReadFile(const zoomwell::ReadFile& request) {
    BusyCheck();
    FreeReceived();
    Hold(TakeFile(request, kUploadMemoryWait));
  }

  // A file taken while this object's job runs, or its result waits to be
  // sent: its job starts right after that result has gone (StartQueued).
  // One file at a time; its memory is taken at once or not at all (the
  // running job may hold what it would wait for), and the client sends a
  // refused file again once the object is idle.
  void QueueRead(const zoomwell::ReadFile& request) {
    if (queued_) throw EInfMsg(kEngineBusy);
    queued_ = TakeFile(request, std::chrono::milliseconds(0));
  }

  struct tTakenFile {
    tFileToRead file;
    tMemoryBudget::tReservation memory;
    int64_t total = 0;
  };

  // Opens the file the request names as the policy allows, checks that it
  // is what the client saw and takes the memory for its bytes.
  tTakenFile TakeFile(const zoomwell::ReadFile& request, std::chrono::milliseconds memory_wait) {
    tSeenFile seen;
    seen.path = request.path();
    seen.size = request.size();
    seen.mtime_ns = request.mtime_ns();
    seen.device = request.device();
    seen.inode = request.inode();
    const tReadPolicy& policy = options_.read_policy;
    auto file = std::make_shared<tHandleStream>(policy.Open(seen.path));
    struct stat st {};
    if (::fstat(file->Handle(), &st) != 0)
      throw EInfMsg::Fmt("%s \"%s\": %s", kHostCannotRead, seen.path.c_str(), std::strerror(errno));
    CheckUnchanged(seen, st, policy.SameComputer(), "after the client saw it");
    const int64_t total = st.st_size;
    CheckSize("picture", total);
    tTakenFile taken;
    try {
      if (!budget_.Grow(taken.memory, total, memory_wait, &gone_))
        throw EInfMsg::Fmt(
            "The engine host has no memory left for this picture: %lld of its memory budget of %lld "
            "bytes are in use!",
            static_cast<long long>(budget_.reserved()), static_cast<long long>(budget_.limit()));
    } catch (const std::bad_alloc&) {
      throw EInfMsg::Fmt("Not enough memory for a picture of %lld bytes!", static_cast<long long>(total));
    }
    taken.file = tFileToRead{std::move(file), std::move(seen), policy.SameComputer()};
    taken.total = total;
    return taken;
  }

  // The taken file becomes what the next job reads, as a complete upload would.
  void Hold(tTakenFile taken) {
    received_memory_ = std::move(taken.memory);
    to_read_ = std::move(taken.file);
    upload_total_ = taken.total;
    receiving_ = true;
    upload_complete_ = true;
  }

  // The queued file's job, as soon as the running one has ended (its result
  // is sent after it, in order). A job that cannot start ends as one that
  // could not read its file, so that the client queues the file again rather
  // than taking it for a faulty picture.
  void StartQueued() {
    if (!queued_ || cancelled_ || job_) return;
    tTakenFile taken = std::move(*queued_);
    queued_.reset();
    const std::string path = taken.file.seen.path;
    FreeReceived();  // the ended job's bytes
    Hold(std::move(taken));
    try {
      StartJob();
    } catch (const std::exception& e) {
      FreeReceived();
      ProcessComplete failed;
      failed.set_error_text(StrFormat("%s \"%s\": %s", kHostCannotRead, path.c_str(), e.what()));
      busy_ = true;
      Post([this, failed = std::move(failed)] {
        pending_ = failed;
        SendResultEvent();
      });
    }
  }

  // Appends one chunk of the picture file. Any failure discards what was
  // received so far.
  void BulkTransfer(const zoomwell::BulkTransfer& chunk) {
    BusyCheck();
    try {
      if (!chunk.has_data()) throw EInfMsg(kNotAnArray);
      const int64_t transfered = chunk.transfered(), left = chunk.bytes_left();
      if (transfered < 0 || left < 0)
        throw EInfMsg::Fmt("The upload chunk announces a negative size (%lld, %lld)!",
                           static_cast<long long>(transfered), static_cast<long long>(left));
      if (static_cast<uint64_t>(transfered) > chunk.data().size())
        throw EInfMsg::Fmt("The upload chunk holds %zu bytes but announces %lld!", chunk.data().size(),
                           static_cast<long long>(transfered));
      if (!receiving_ || upload_complete_) {
        // A new upload. Its buffer grows as the bytes arrive: an announced
        // size costs nothing until it is sent.
        const int64_t total = transfered + left;
        CheckSize("upload", total);
        FreeReceived();
        upload_total_ = total;
        receiving_ = true;
        upload_complete_ = false;
      } else if (static_cast<int64_t>(received_.size()) + transfered + left != upload_total_) {
        throw EInfMsg::Fmt(
            "The upload chunk does not fit the upload: %zu of %lld bytes received, %lld sent and %lld announced!",
            received_.size(), static_cast<long long>(upload_total_), static_cast<long long>(transfered),
            static_cast<long long>(left));
      }
      Append(chunk.data().data(), static_cast<size_t>(transfered));
      if (left == 0) upload_complete_ = true;
    } catch (...) {
      FreeReceived();
      throw;
    }
  }

  // Appends to the upload buffer, taking the memory of a larger one from the
  // budget first and giving back the smaller one's after the move.
  void Append(const char* data, size_t n) {
    const size_t needed = received_.size() + n;
    if (needed > received_.capacity()) {
      const size_t capacity = std::min(std::max({needed, received_.capacity() * 2, kFirstUploadBuffer}),
                                       static_cast<size_t>(upload_total_));
      tMemoryBudget::tReservation memory;
      if (!budget_.Grow(memory, static_cast<int64_t>(capacity), kUploadMemoryWait, &gone_))
        throw EInfMsg::Fmt(
            "The engine host has no memory left for this upload: %lld of its memory budget of %lld "
            "bytes are in use!",
            static_cast<long long>(budget_.reserved()), static_cast<long long>(budget_.limit()));
      tBytes larger;
      try {
        larger.reserve(capacity);
      } catch (const std::bad_alloc&) {
        throw EInfMsg::Fmt("Not enough memory for an upload of %lld bytes!", static_cast<long long>(upload_total_));
      }
      larger.assign(received_.begin(), received_.end());
      received_.swap(larger);
      tBytes().swap(larger);
      received_memory_ = std::move(memory);
    }
    // As bytes: a range of another type would be converted one by one.
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    received_.insert(received_.end(), bytes, bytes + n);
    received_crc_ = UpdateCRC32(received_crc_, bytes, n);
  }

  void FreeReceived() {
    tBytes().swap(received_);
    received_memory_.Release();
    received_crc_ = kCRC32Start;
    to_read_.reset();
    upload_total_ = 0;
    receiving_ = false;
    upload_complete_ = false;
  }

  void ReleaseJob() {
    job_.reset();
    job_source_.reset();
  }

  void StopJob() {
    stop_jobs_ = true;
    if (job_) job_->WaitFor();
    ReleaseJob();
  }

  grpc::ServerContext& context_;
  Stream& stream_;
  const tEngineServerOptions& options_;
  tMemoryBudget& budget_;
  std::mt19937 random_;

  std::mutex mu_;  // queue_, ended_, ping_id_, last_call_
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  bool ended_ = false;
  std::chrono::steady_clock::time_point last_call_;  // or the last result sent
  int32_t ping_id_ = 0;
  std::mutex write_mu_;

  // Touched only by the object's thread.
  int32_t max_x_ = 20, max_y_ = 20;
  bool stretch_ = true, remove_border_ = true, auto_level_ = true;
  bool priority_boost_ = false, fast_decode_ = false;
  bool busy_ = false;
  bool cancelled_ = false;
  bool sink_ = false;
  tBytes received_;                              // the bytes received so far
  tMemoryBudget::tReservation received_memory_;  // the buffer's share of the budget
  uint32_t received_crc_ = kCRC32Start;          // the CRC register over received_
  std::optional<tFileToRead> to_read_;           // a file read in place of an upload, for the job to read
  int64_t upload_total_ = 0;                     // the announced size of the upload
  bool receiving_ = false, upload_complete_ = false;
  std::atomic<bool> gone_{false};  // the client has ended the stream
  std::unique_ptr<tCustomMemoryStream> job_source_;
  std::unique_ptr<tThread_Zoomwell> job_;
  tMemoryBudget::tReservation result_memory_;  // the share of the result until it is sent
  bool job_detached_ = false;
  std::atomic<bool> stop_jobs_{false};
  std::optional<ProcessComplete> pending_;
  std::optional<tTakenFile> queued_;  // a file whose job starts after the running one's result
  std::vector<std::string> trace_;
};

}  // namespace

ProcessComplete ResultMessage(tZoomwellResult&& result) {
  ProcessComplete data;
  if (result.failed()) {
    data.set_error_text(std::move(result.error));
    return data;
  }
  JobResult* r = data.mutable_result();
  r->set_bitmap(std::move(result.bmp_file));
  r->set_fingerprint(result.his_id.data(), result.his_id.size());
  r->set_crc(result.crc);
  r->set_work_counter(result.work_counter);
  r->set_damage(std::move(result.damage));
  return data;
}

namespace {

// gRPC's own log lines (a port it cannot bind, a client that went away) are
// diagnostics of this program, not messages for whoever started it.
void LogToDiagnostics(gpr_log_func_args* args) {
  const int level = args->severity == GPR_LOG_SEVERITY_ERROR ? kWarningLevel : kDebugLevel;
  OutputDebugStrF(level, true, 0, "gRPC: %s (%s:%d)", args->message, args->file, args->line);
}

bool TokenMatches(const std::string& expected, grpc::string_ref given) {
  // Compares in constant time for tokens of the expected length.
  if (given.size() != expected.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < expected.size(); ++i) diff |= static_cast<unsigned char>(expected[i] ^ given.data()[i]);
  return diff == 0;
}

}  // namespace

class tEngineServer::tService final : public ZWEngine::Service {
 public:
  explicit tService(tEngineServer& server) : server_(server) {}

  grpc::Status CheckToken(const grpc::ServerContext& context) const {
    const std::string& token = server_.options().token;
    if (!token.empty()) {
      auto range = context.client_metadata().equal_range(kTokenMetadataKey);
      if (range.first == range.second || !TokenMatches(token, range.first->second))
        return grpc::Status(grpc::StatusCode::UNAUTHENTICATED,
                            "The engine host refused the call: wrong or missing token");
    }
    return grpc::Status::OK;
  }

  grpc::Status Session(grpc::ServerContext* context, Stream* stream) override {
    if (grpc::Status refused = CheckToken(*context); !refused.ok()) return refused;
    switch (server_.EnterObject()) {
      case tEntry::kEntered:
        break;
      case tEntry::kClosing:
        return grpc::Status(grpc::StatusCode::UNAVAILABLE, "The engine server is shutting down");
      case tEntry::kFull:
        return grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED,
                            StrFormat("The engine host refused the session: it already serves its limit of %d sessions",
                                      server_.options().max_sessions));
    }
    {
      tEngineObject object(*context, *stream, server_.options());
      object.Run();
    }
    server_.LeaveObject();
    return grpc::Status::OK;
  }

  grpc::Status Capabilities(grpc::ServerContext* context, const Empty*, HostCapabilities* reply) override {
    if (grpc::Status refused = CheckToken(*context); !refused.ok()) return refused;
    reply->set_read_file(server_.options().read_policy.ReadsFiles());
    reply->set_read_file_then_interpolate(reply->read_file());
    reply->set_read_file_queue(reply->read_file());
    return grpc::Status::OK;
  }

 private:
  tEngineServer& server_;
};

class tServerBuilderHolder {
 public:
  grpc::ServerBuilder builder;
};

struct tEngineServer::tGuardedListener {
  std::unique_ptr<tConnectionGuard> guard;
  std::unique_ptr<grpc::experimental::ExternalConnectionAcceptor> acceptor;
};

namespace {
int Milliseconds(std::chrono::milliseconds ms) {
  return static_cast<int>(std::clamp<int64_t>(ms.count(), 1, std::numeric_limits<int>::max()));
}
}  // namespace

tEngineServer::tEngineServer(tEngineServerOptions options)
    : options_(std::move(options)),
      service_(std::make_unique<tService>(*this)),
      builder_(std::make_unique<tServerBuilderHolder>()),
      last_release_(std::chrono::steady_clock::now()) {
  if (!options_.memory_budget) options_.memory_budget = &ProcessMemoryBudget();
  gpr_set_log_function(LogToDiagnostics);
  builder_->builder.RegisterService(service_.get());
  // A second server on a port in use must fail, not share the port and get
  // half of the clients.
  builder_->builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
  // Connections that never say anything, or hold no session, do not stay:
  // descriptors are what a host runs out of first.
  builder_->builder.AddChannelArgument(GRPC_ARG_SERVER_HANDSHAKE_TIMEOUT_MS, Milliseconds(options_.handshake_timeout));
  if (options_.idle_connection.count() > 0)
    builder_->builder.AddChannelArgument(GRPC_ARG_MAX_CONNECTION_IDLE_MS, Milliseconds(options_.idle_connection));
}

tEngineServer::~tEngineServer() {
  StopAccepting();
  if (server_) {
    server_->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(1));
    server_->Wait();
  }
}

void tEngineServer::AddListener(const std::string& address, std::shared_ptr<grpc::ServerCredentials> credentials,
                                int* selected_port) {
  addresses_.push_back(address);
  if (address.rfind("unix:", 0) == 0) {
    builder_->builder.AddListeningPort(address, std::move(credentials), selected_port);
    return;
  }
  tGuardedListener g;
  g.guard = std::make_unique<tConnectionGuard>(options_.connection_limits);
  const int port = g.guard->Listen(address);
  if (selected_port) *selected_port = port;
  g.acceptor = builder_->builder.experimental().AddExternalConnectionAcceptor(
      grpc::ServerBuilder::experimental_type::ExternalConnectionType::FROM_FD, std::move(credentials));
  guarded_.push_back(std::move(g));
}

void tEngineServer::Start() {
  server_ = builder_->builder.BuildAndStart();
  builder_.reset();
  if (!server_) {
    std::string list;
    for (const std::string& a : addresses_) list += (list.empty() ? "" : ", ") + a;
    throw EInfMsg::Fmt("The engine server could not start on %s (see the diagnostics with PARAVIS_DEBUG=1)",
                       list.c_str());
  }
  for (tGuardedListener& g : guarded_) g.guard->Start(std::move(g.acceptor));
  std::lock_guard lock(mu_);
  last_release_ = std::chrono::steady_clock::now();
}

void tEngineServer::StopAccepting() {
  for (tGuardedListener& g : guarded_) g.guard->Stop();
}

void tEngineServer::Wait() {
  {
    std::unique_lock lock(mu_);
    for (;;) {
      if (stop_) break;
      if (options_.idle_exit.count() > 0 && objects_ == 0) {
        auto until = last_release_ + options_.idle_exit;
        if (std::chrono::steady_clock::now() >= until) break;
        cv_.wait_until(lock, until);
      } else {
        cv_.wait(lock);
      }
    }
    closing_ = true;
    if (closing_handler_) closing_handler_();
  }
  StopAccepting();
  if (server_) {
    server_->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(2));
    server_->Wait();
    server_.reset();
  }
}

void tEngineServer::Stop() {
  std::lock_guard lock(mu_);
  stop_ = true;
  cv_.notify_all();
}

int tEngineServer::Objects() {
  std::lock_guard lock(mu_);
  return objects_;
}

tEngineServer::tEntry tEngineServer::EnterObject() {
  std::lock_guard lock(mu_);
  if (closing_) return tEntry::kClosing;
  if (objects_ >= options_.max_sessions) return tEntry::kFull;
  ++objects_;
  return tEntry::kEntered;
}

void tEngineServer::LeaveObject() {
  std::lock_guard lock(mu_);
  --objects_;
  last_release_ = std::chrono::steady_clock::now();
  cv_.notify_all();
}

tMachineVersion MachineVersion() {
  tMachineVersion v;
  long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
  double mhz = 0;
  std::ifstream info("/proc/cpuinfo");
  std::string line;
  while (std::getline(info, line)) {
    if (line.rfind("cpu MHz", 0) == 0) {
      auto colon = line.find(':');
      if (colon != std::string::npos) mhz = std::atof(line.c_str() + colon + 1);
      break;
    }
  }
  if (mhz <= 0) {
    std::ifstream max_freq("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
    long khz = 0;
    if (max_freq >> khz) mhz = khz / 1000.0;
  }
  double freq = static_cast<double>(cpus > 0 ? cpus : 1) * mhz;
  v.cpu_freq = freq > 2147483647.0 ? 2147483647 : static_cast<int32_t>(freq + 0.5);
  long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGE_SIZE);
  if (pages > 0 && page > 0) v.ram_physical = static_cast<int64_t>(pages) * page;
  return v;
}

}  // namespace paravis::zoomwell
