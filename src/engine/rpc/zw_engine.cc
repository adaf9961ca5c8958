#include "engine/rpc/zw_engine.h"

#include <grpcpp/grpcpp.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "engine/rpc/engine_server.h"
#include "engine/rpc/engine_version.h"
#include "engine/rpc/local_activation.h"
#include "engine/rpc/server_roles.h"
#include "engine/rpc/tls_files.h"
#include "engine/rpc/zoomwell.grpc.pb.h"
#include "support/debug_log.h"
#include "support/einfmsg.h"

namespace paravis {

using namespace zoomwell;

namespace {

// A call the engine does not answer in this time ends the connection.
constexpr std::chrono::seconds kCallTimeout{60};
// How often a local connect is tried when the server ends just as we come.
constexpr int kLocalAttempts = 3;

std::string ReadPem(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EInfMsg::Fmt("Cannot read the certificate file \"%s\"", path.c_str());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

std::string tZWProcessData::ErrorText() const {
  switch (kind) {
    case Kind::Result:
      return {};
    case Kind::Text:
      return text;
    case Kind::Other:
      break;
  }
  return StrFormat("The result value is neither an Ole-array nor an Ole-string! [%d]", 0);
}

// One engine object: the Session stream and its reader thread.
class TZWEngine::tConnection : public std::enable_shared_from_this<tConnection> {
 public:
  tConnection(TZWEngine& owner, std::string where) : owner_(owner), where_(std::move(where)) {}
  ~tConnection() { Close(); }

  // Opens the stream and connects the event sink; throws EZWEngineError.
  void Open(std::shared_ptr<grpc::Channel> channel, const std::string& token) {
    stub_ = ZWEngine::NewStub(channel);
    token_ = token;
    if (!token.empty()) ctx_.AddMetadata(kTokenMetadataKey, token);
    stream_ = stub_->Session(&ctx_);
    reader_ = std::thread([this] { ReadLoop(); });
    ClientMessage connect;
    connect.set_connect_events(true);
    try {
      Call(connect);
    } catch (const EZWEngineError& e) {
      Close();
      throw EZWEngineError("Cannot connect to the Zoomwell engine " + where_ + ": " + e.what(), true);
    }
  }

  // Sends a call and waits for its reply; throws the engine's error.
  Reply Call(ClientMessage& msg) { return Wait(Send(msg)); }

  // The host's Capabilities; a host from before the call (UNIMPLEMENTED)
  // offers none of them.
  HostCapabilities Capabilities() {
    grpc::ClientContext ctx;
    if (!token_.empty()) ctx.AddMetadata(kTokenMetadataKey, token_);
    ctx.set_deadline(std::chrono::system_clock::now() + kCallTimeout);
    HostCapabilities caps;
    const grpc::Status status = stub_->Capabilities(&ctx, Empty(), &caps);
    if (status.error_code() == grpc::StatusCode::UNIMPLEMENTED) return {};
    if (!status.ok()) throw EZWEngineError(status.error_message(), false);
    return caps;
  }

  // Sends a call; Wait() takes its reply.
  uint64_t Send(ClientMessage& msg) {
    uint64_t id;
    {
      std::lock_guard lock(mu_);
      if (lost_) throw Lost();
      id = next_id_++;
      pending_[id];
    }
    msg.set_call_id(id);
    {
      std::lock_guard lock(write_mu_);
      if (!writes_done_) stream_->Write(msg);  // a failed write shows as the stream's end
    }
    return id;
  }

  // Waits for the reply of a call sent; throws the engine's error.
  Reply Wait(uint64_t id) {
    std::unique_lock lock(mu_);
    bool done = cv_.wait_for(lock, kCallTimeout, [&] { return lost_ || pending_[id].has_value(); });
    std::optional<Reply> reply = std::move(pending_[id]);
    pending_.erase(id);
    if (!reply) {
      if (!done) {
        lock.unlock();
        ctx_.TryCancel();
        throw EZWEngineError("The Zoomwell engine " + where_ + " does not answer", true);
      }
      throw Lost();
    }
    if (!reply->error().empty()) throw EZWEngineError(reply->error(), false);
    return std::move(*reply);
  }

  // Ends the stream (releasing the engine object) and waits for the reader.
  void Close() {
    {
      std::lock_guard lock(mu_);
      closing_ = true;
    }
    if (!stream_) return;
    {
      std::lock_guard lock(write_mu_);
      if (!writes_done_) {
        stream_->WritesDone();
        writes_done_ = true;
      }
    }
    ctx_.TryCancel();
    if (reader_.joinable()) reader_.join();
  }

  bool lost() {
    std::lock_guard lock(mu_);
    return lost_;
  }

  // The value this client last put into a Boolean property of the object,
  // or nothing when it has put none. Only this client writes the object's
  // properties, so putting the same value again changes nothing and needs
  // no round trip (a scan puts PriorityBoost before every job).
  std::optional<bool> PutValue(Member member) const {
    const auto it = bool_puts_.find(member);
    return it == bool_puts_.end() ? std::nullopt : std::optional<bool>(it->second);
  }
  void NotePut(Member member, bool value) { bool_puts_[member] = value; }

 private:
  EZWEngineError Lost() const {
    return EZWEngineError("The connection to the Zoomwell engine " + where_ + " was lost: " + lost_reason_, true);
  }

  void ReadLoop() {
    ServerMessage msg;
    while (stream_->Read(&msg)) {
      switch (msg.kind_case()) {
        case ServerMessage::kReply: {
          std::lock_guard lock(mu_);
          auto it = pending_.find(msg.call_id());
          if (it != pending_.end()) it->second = std::move(*msg.mutable_reply());
          cv_.notify_all();
          break;
        }
        case ServerMessage::kPing: {
          // Answered here, never through the owner's event loop.
          ClientMessage pong;
          pong.mutable_pong()->set_id(msg.ping().id());
          {
            std::lock_guard lock(write_mu_);
            if (!writes_done_) stream_->Write(pong);
          }
          if (owner_.OnPing) owner_.OnPing(owner_, msg.ping().id());
          break;
        }
        case ServerMessage::kProcessComplete: {
          tZWProcessData data;
          const ProcessComplete& pc = msg.process_complete();
          if (pc.data_case() == ProcessComplete::kErrorText) {
            data.kind = tZWProcessData::Kind::Text;
            data.text = pc.error_text();
          } else if (pc.data_case() == ProcessComplete::kResult) {
            data.kind = tZWProcessData::Kind::Result;
            data.bitmap.assign(pc.result().bitmap().begin(), pc.result().bitmap().end());
            data.fingerprint.assign(pc.result().fingerprint().begin(), pc.result().fingerprint().end());
            data.crc = pc.result().crc();
            data.work_counter = pc.result().work_counter();
            data.damage = pc.result().damage();
          }
          ToOwner([data = std::move(data)](TZWEngine& owner) {
            if (owner.OnProcessComplete) owner.OnProcessComplete(owner, data);
          });
          break;
        }
        case ServerMessage::kClosing: {
          {
            std::lock_guard lock(mu_);
            closed_by_host_ = msg.closing();
          }
          // Our side ends too, so that the host's stream ends in order.
          std::lock_guard lock(write_mu_);
          if (!writes_done_) {
            stream_->WritesDone();
            writes_done_ = true;
          }
          break;
        }
        default:
          break;
      }
      msg.Clear();
    }
    grpc::Status status;
    {
      std::lock_guard lock(write_mu_);
      writes_done_ = true;
      status = stream_->Finish();
    }
    bool report;
    std::string reason;
    {
      std::lock_guard lock(mu_);
      lost_ = true;
      lost_reason_ = !closed_by_host_.empty() ? closed_by_host_
                     : status.ok()            ? "the engine ended the session"
                                              : status.error_message();
      if (lost_reason_.empty()) lost_reason_ = "connection closed";
      report = !closing_;
      reason = lost_reason_;
      cv_.notify_all();
    }
    if (report) {
      ToOwner([reason](TZWEngine& owner) {
        if (owner.OnLost) owner.OnLost(owner, reason);
      });
    }
  }

  // Queues `fn` to the owner's thread; dropped when the owner has moved on to
  // another connection by then.
  void ToOwner(std::function<void(TZWEngine&)> fn) {
    std::weak_ptr<tConnection> self = weak_from_this();
    TZWEngine* owner = &owner_;
    QMetaObject::invokeMethod(
        &owner_.context_,
        [owner, self, fn = std::move(fn)] {
          auto conn = self.lock();
          if (conn && owner->conn_ == conn) fn(*owner);
        },
        Qt::QueuedConnection);
  }

  TZWEngine& owner_;
  std::string where_;
  std::unique_ptr<ZWEngine::Stub> stub_;
  std::string token_;
  grpc::ClientContext ctx_;
  std::unique_ptr<grpc::ClientReaderWriter<ClientMessage, ServerMessage>> stream_;
  std::thread reader_;

  std::mutex mu_;
  std::condition_variable cv_;
  std::map<uint64_t, std::optional<Reply>> pending_;
  uint64_t next_id_ = 1;
  bool lost_ = false, closing_ = false;
  std::string lost_reason_;
  std::string closed_by_host_;  // the host's reason when it ended the session

  std::mutex write_mu_;
  bool writes_done_ = false;

  std::map<Member, bool> bool_puts_;  // owner's thread only
};

TZWEngine::TZWEngine() = default;

TZWEngine::~TZWEngine() { Disconnect(); }

bool TZWEngine::Connected() const { return conn_ != nullptr; }

void TZWEngine::Connect() {
  if (conn_) return;
  grpc::ChannelArguments args;
  args.SetMaxReceiveMessageSize(-1);
  if (RemoteMachineName.empty()) {
    std::string socket = LocalSocketPath();
    for (int attempt = 1;; ++attempt) {
      EnsureLocalServer(socket);
      auto conn = std::make_shared<tConnection>(*this, "on this computer");
      try {
        conn->Open(grpc::CreateCustomChannel(UnixAddress(socket), grpc::InsecureChannelCredentials(), args), {});
        conn_ = std::move(conn);
        return;
      } catch (const EZWEngineError&) {
        // The server may have been ending just as we came: start anew.
        if (attempt == kLocalAttempts) throw;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
  }
  tHostPort hp = ParseHostPort(RemoteMachineName, "localhost");
  std::string token = TokenFile.empty() ? std::string() : ReadTokenFile(TokenFile);
  if (!TokenFile.empty())
    if (const std::string warning = TokenFileExposure(TokenFile); !warning.empty())
      OutputDebugStr(kWarningLevel, "TZWEngine: " + warning);
  std::shared_ptr<grpc::ChannelCredentials> credentials;
  if (!CACertFile.empty()) {
    grpc::SslCredentialsOptions ssl;
    ssl.pem_root_certs = ReadPem(CACertFile);
    CheckCACertificates(CACertFile, ssl.pem_root_certs);
    credentials = grpc::SslCredentials(ssl);
  } else {
    credentials = grpc::InsecureChannelCredentials();
  }
  auto conn = std::make_shared<tConnection>(*this, "on " + hp.Address());
  conn->Open(grpc::CreateCustomChannel(hp.Address(), credentials, args), token);
  conn_ = std::move(conn);
}

void TZWEngine::Disconnect() {
  if (!conn_) return;
  std::shared_ptr<tConnection> conn = std::move(conn_);
  conn->Close();
}

TZWEngine::tConnection& TZWEngine::Conn() {
  Connect();
  return *conn_;
}

#define ZW_CALL(setup) \
  ClientMessage msg;   \
  setup;               \
  Reply reply = Conn().Call(msg)

int32_t TZWEngine::Max_X() {
  ZW_CALL(msg.set_get(MAX_X));
  return reply.int_value();
}
void TZWEngine::SetMax_X(int32_t value) {
  ClientMessage msg;
  msg.mutable_put()->set_member(MAX_X);
  msg.mutable_put()->set_int_value(value);
  Put(msg);
}
int32_t TZWEngine::Max_Y() {
  ZW_CALL(msg.set_get(MAX_Y));
  return reply.int_value();
}
void TZWEngine::SetMax_Y(int32_t value) {
  ClientMessage msg;
  msg.mutable_put()->set_member(MAX_Y);
  msg.mutable_put()->set_int_value(value);
  Put(msg);
}

#define ZW_BOOL_PROPERTY(Name, MEMBER)            \
  bool TZWEngine::Name() {                        \
    ZW_CALL(msg.set_get(MEMBER));                 \
    return reply.bool_value();                    \
  }                                               \
  void TZWEngine::Set##Name(bool value) {         \
    if (Conn().PutValue(MEMBER) == value) return; \
    ClientMessage msg;                            \
    msg.mutable_put()->set_member(MEMBER);        \
    msg.mutable_put()->set_bool_value(value);     \
    Put(msg);                                     \
    conn_->NotePut(MEMBER, value);                \
  }

ZW_BOOL_PROPERTY(Stretch, STRETCH)
ZW_BOOL_PROPERTY(RemoveBorder, REMOVE_BORDER)
ZW_BOOL_PROPERTY(AutoLevel, AUTO_LEVEL)
ZW_BOOL_PROPERTY(PriorityBoost, PRIORITY_BOOST)
ZW_BOOL_PROPERTY(FastDecode, FAST_DECODE)

tZWVersionInfo TZWEngine::VersionID() {
  ZW_CALL(msg.set_get(VERSION_ID));
  const VersionInfo& v = reply.version_info();
  return {v.version(), v.cpu_freq(), v.ram_physical()};
}

std::string TZWEngine::LastExceptionStackFrame() {
  ZW_CALL(msg.set_get(LAST_EXCEPTION_STACK_FRAME));
  return reply.text_value();
}

std::string TZWEngine::Interpolate() {
  ZW_CALL(msg.mutable_interpolate());
  return reply.text_value();
}

bool TZWEngine::Ping() {
  ZW_CALL(msg.mutable_ping());
  return reply.bool_value();
}

void TZWEngine::Pong(int32_t id) { ZW_CALL(msg.mutable_pong()->set_id(id)); }

void TZWEngine::Cancel() { ZW_CALL(msg.mutable_cancel()); }

void TZWEngine::BulkTransfer(std::span<const uint8_t> data, int32_t transfered, int32_t bytes_left) {
  ZW_CALL(zoomwell::BulkTransfer* b = msg.mutable_bulk_transfer(); b->set_data(data.data(), data.size());
          b->set_transfered(transfered); b->set_bytes_left(bytes_left));
}

TZWEngine::tHostCapabilities TZWEngine::Capabilities() {
  const HostCapabilities caps = Conn().Capabilities();
  return {caps.read_file(), caps.read_file() && caps.read_file_then_interpolate(),
          caps.read_file() && caps.read_file_then_interpolate() && caps.read_file_queue()};
}

namespace {
void SetSeen(zoomwell::ReadFile& r, const zoomwell::tSeenFile& seen) {
  r.set_path(seen.path);
  r.set_size(seen.size);
  r.set_mtime_ns(seen.mtime_ns);
  r.set_device(seen.device);
  r.set_inode(seen.inode);
}
}  // namespace

void TZWEngine::ReadFile(const zoomwell::tSeenFile& seen) { ZW_CALL(SetSeen(*msg.mutable_read_file(), seen)); }

std::string TZWEngine::ReadFileThenInterpolate(const zoomwell::tSeenFile& seen, bool queue) {
  ZW_CALL(zoomwell::ReadFile* r = msg.mutable_read_file(); SetSeen(*r, seen); r->set_then_interpolate(true);
          r->set_queue(queue));
  return reply.text_value();
}

void TZWEngine::Put(ClientMessage& msg) {
  if (!batching_puts_) {
    Conn().Call(msg);
    return;
  }
  SendUnanswered(msg);
}

void TZWEngine::BeginPuts() { batching_puts_ = true; }

void TZWEngine::EndPuts() {
  batching_puts_ = false;
  FinishBulkTransfers();
}

void TZWEngine::SendBulkTransfer(std::span<const uint8_t> data, int32_t transfered, int32_t bytes_left) {
  ClientMessage msg;
  zoomwell::BulkTransfer* b = msg.mutable_bulk_transfer();
  b->set_data(data.data(), data.size());
  b->set_transfered(transfered);
  b->set_bytes_left(bytes_left);
  SendUnanswered(msg);
}

void TZWEngine::SendUnanswered(ClientMessage& msg) {
  // Every call of a batch (the chunks of an upload, the puts) goes to the
  // same engine object: should its connection end meanwhile (and an event
  // handler connect anew), the rest must not reach the new object.
  if (unanswered_.empty()) {
    Conn();
    bulk_conn_ = conn_;
  } else if (bulk_conn_->lost()) {
    FinishBulkTransfers();  // throws the loss
  }
  unanswered_.push_back(bulk_conn_->Send(msg));
}

void TZWEngine::FinishBulkTransfers() {
  std::vector<uint64_t> ids;
  ids.swap(unanswered_);
  std::shared_ptr<tConnection> conn_used = std::move(bulk_conn_);
  if (ids.empty() || !conn_used) return;
  tConnection& conn = *conn_used;
  std::optional<EZWEngineError> first;
  for (uint64_t id : ids) {
    try {
      conn.Wait(id);
    } catch (const EZWEngineError& e) {
      if (!first) first = e;
      if (conn.lost()) break;  // no more answers come
    }
  }
  if (first) throw *first;
}

#undef ZW_BOOL_PROPERTY
#undef ZW_CALL

void BulkTransferStream(tStream& stream, bool /*process_messages*/, TZWEngine& engine) {
  // The chunks go out back to back without waiting, so there is nothing to
  // wait for between them: the owner's events are not processed here (an
  // event of this very engine handled in the middle of its upload would
  // overtake the upload's own report).
  try {
    BulkTransferStream(stream, false, [&engine](std::span<const uint8_t> data, int32_t transfered, int32_t bytes_left) {
      engine.SendBulkTransfer(data, transfered, bytes_left);
    });
  } catch (...) {
    // The stream failed: the answers to what was sent still have to go.
    try {
      engine.FinishBulkTransfers();
    } catch (...) {
    }
    throw;
  }
  engine.FinishBulkTransfers();
}

void BulkTransferStream(tStream& stream, bool process_messages, const tChunkSender& send) {
  auto* named = dynamic_cast<TFileStreamWithStoredFileName*>(&stream);
  std::string name = named ? "\"" + named->FileName() + "\"" : std::string("the picture");
  const int64_t size = stream.Size();
  if (size > INT32_MAX)
    throw EInfMsg::Fmt("%s is too large for the Zoomwell engine (%lld bytes)", name.c_str(),
                       static_cast<long long>(size));
  stream.SetPosition(0);
  int32_t c = static_cast<int32_t>(std::min<int64_t>(kBulkChunkSize, size));
  std::vector<uint8_t> array(static_cast<size_t>(c));
  int32_t r = static_cast<int32_t>(size);
  int32_t k;
  do {
    // A short read would leave the engine with a partly filled upload.
    size_t got = 0;
    while (got < array.size()) {
      size_t n = stream.Read(array.data() + got, array.size() - got);
      if (n == 0) break;
      got += n;
    }
    k = static_cast<int32_t>(got);
    if (k < c)
      throw EInfMsg::Fmt("%s ended after %lld of %lld bytes while it was sent to the Zoomwell engine", name.c_str(),
                         static_cast<long long>(size - r + k), static_cast<long long>(size));
    r -= k;
    send(array, k, r);
    if (process_messages && r > 0 && QCoreApplication::instance()) QCoreApplication::processEvents();
    if (r > 0 && r < c) {
      array.resize(static_cast<size_t>(r));
      c = r;
    }
  } while (k >= kBulkChunkSize && r > 0);
}

void Handshake(TZWEngine& engine, const tEngineAddress& address, tEngineHandshake& found) {
  engine.RemoteMachineName = address.host;
  engine.TokenFile = address.token_file;
  engine.CACertFile = address.ca_file;
  engine.Connect();
  found.version = engine.VersionID();
  using tOutcome = tEngineHandshake::tOutcome;
  if (found.version.Version < zoomwell::kMinimumEngineVersion)
    found.outcome = tOutcome::kOutdated;
  else
    found.outcome = engine.Ping() ? tOutcome::kOk : tOutcome::kNoPing;
  if (found.outcome != tOutcome::kOk) return;
  try {
    found.host = engine.Capabilities();
  } catch (const EZWEngineError&) {
    found.host = {};  // then it gets uploads, as every host does
  }
}

}  // namespace paravis
