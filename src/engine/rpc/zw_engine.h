#pragma once
/// TZWEngine: Paravis's handle on one Zoomwell engine object.
///
/// The wrapper mirrors the engine's members. `Connect` creates the object: on
/// this computer through the local server (started when none runs), or on the
/// engine host named by `RemoteMachineName` ("host[:port]", port 47020 by
/// default). Any member call connects first when needed; `Disconnect` and the
/// destructor release the object.
///
/// Threads: calls may be made from any one thread at a time and block until the
/// engine has answered. `OnProcessComplete` and `OnLost` are delivered to the
/// thread the wrapper was created in, through its Qt event loop (queued
/// invocation). A Ping event is answered with Pong on the connection's reader
/// thread at once, so that a blocked owner never makes the engine's Ping fail;
/// `OnPing`, when set, is called there too.
///
/// Failures: a member that fails on the engine throws EZWEngineError with the
/// engine's message. When the connection ends (the server died, the host went
/// away), every waiting and every later call fails at once with an error whose
/// `lost()` is true, until `Disconnect` (the next call then creates a new object).

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/streams.h"

namespace paravis {
namespace zoomwell {
struct tSeenFile;
class ClientMessage;
}  // namespace zoomwell

/// A failed engine call.
class EZWEngineError : public std::runtime_error {
 public:
  EZWEngineError(const std::string& message, bool lost) : std::runtime_error(message), lost_(lost) {}
  /// True when the connection to the engine object is gone.
  bool lost() const { return lost_; }

 private:
  bool lost_;
};

/// VersionID's record.
struct tZWVersionInfo {
  std::string Version;
  int32_t CPU_Freq = 0;
  int64_t RAM_Physical = 0;
};

/// The data of ProcessComplete.
struct tZWProcessData {
  enum class Kind { Result, Text, Other };
  Kind kind = Kind::Other;
  /// Kind::Text: the job's error text.
  std::string text;
  /// Kind::Result: the result bitmap as BMP file bytes, the 768-byte
  /// fingerprint, the CRC-32 of the uploaded bytes and the work counter.
  std::vector<uint8_t> bitmap;
  std::vector<uint8_t> fingerprint;
  uint32_t crc = 0;
  int32_t work_counter = 0;
  /// Kind::Result of a damaged picture (made of what could be decoded): what
  /// the decoder said; empty for an intact picture and from hosts that do not
  /// report damage.
  std::string damage;

  /// Empty for a result; otherwise the error to report (the text, or the
  /// message for a value that is neither).
  std::string ErrorText() const;
};

class TZWEngine {
 public:
  using tProcessCompleteEvent = std::function<void(TZWEngine& sender, const tZWProcessData& data)>;
  using tPingEvent = std::function<void(TZWEngine& sender, int32_t id)>;
  using tLostEvent = std::function<void(TZWEngine& sender, const std::string& reason)>;

  TZWEngine();
  ~TZWEngine();
  TZWEngine(const TZWEngine&) = delete;
  TZWEngine& operator=(const TZWEngine&) = delete;

  /// "host[:port]" of a remote engine host; empty: this computer.
  std::string RemoteMachineName;
  /// File holding the remote host's access token (remote hosts only).
  std::string TokenFile;
  /// PEM file of the certificate authority that signed the remote host's TLS
  /// certificate; empty: no TLS.
  std::string CACertFile;

  tProcessCompleteEvent OnProcessComplete;  ///< owner's thread
  tPingEvent OnPing;                        ///< reader thread, after the Pong
  tLostEvent OnLost;                        ///< owner's thread, once per connection

  void Connect();
  void Disconnect();
  bool Connected() const;

  int32_t Max_X();
  void SetMax_X(int32_t value);
  int32_t Max_Y();
  void SetMax_Y(int32_t value);
  bool Stretch();
  void SetStretch(bool value);
  bool RemoveBorder();
  void SetRemoveBorder(bool value);
  bool AutoLevel();
  void SetAutoLevel(bool value);
  bool PriorityBoost();
  void SetPriorityBoost(bool value);
  bool FastDecode();
  void SetFastDecode(bool value);
  tZWVersionInfo VersionID();
  std::string LastExceptionStackFrame();

  /// Starts a job on the uploaded bytes; the result arrives in
  /// OnProcessComplete. Returns an empty text (a non-empty one is an error).
  std::string Interpolate();
  /// True when the engine object answered its Ping event in time.
  bool Ping();
  void Pong(int32_t id);
  void Cancel();
  /// One chunk of an upload: the first `transfered` bytes of `data`, with
  /// `bytes_left` still to come.
  void BulkTransfer(std::span<const uint8_t> data, int32_t transfered, int32_t bytes_left);
  /// The same without waiting for the engine's answer, so that the chunks of
  /// a file go out back to back while the engine takes them in;
  /// FinishBulkTransfers() waits for the answers and throws the first error.
  void SendBulkTransfer(std::span<const uint8_t> data, int32_t transfered, int32_t bytes_left);
  void FinishBulkTransfers();
  /// From BeginPuts() to EndPuts() the property puts (Set...) go out without
  /// waiting for their answers; EndPuts() waits for them and throws the first
  /// error. A new engine object gets its options in one round trip instead
  /// of one each.
  void BeginPuts();
  void EndPuts();
  /// What the engine's host offers beside the interface: whether it opens
  /// picture files itself (ReadFile) and whether one call can read the file
  /// and start the job (ReadFileThenInterpolate). A host from before the
  /// question offers neither.
  struct tHostCapabilities {
    bool reads_files = false;
    bool read_then_interpolate = false;
    bool read_queue = false;  ///< ReadFileThenInterpolate(seen, true)
  };
  tHostCapabilities Capabilities();
  bool ReadsFiles() { return Capabilities().reads_files; }
  /// In place of an upload: the host opens the file `seen.path` itself and
  /// holds its bytes as after their upload; it refuses (EZWEngineError, not
  /// lost) a file it may not read or that is no longer what `seen` says, and
  /// the caller then uploads.
  void ReadFile(const zoomwell::tSeenFile& seen);
  /// ReadFile and Interpolate in one round trip, for a host whose
  /// capabilities say so: returns what Interpolate returns. A refusal throws
  /// as ReadFile's does and starts no job. With `queue` (a host with
  /// read_queue) the call may come while the object's job runs: the host
  /// takes the file now and starts its job once the running one's result
  /// has been sent.
  std::string ReadFileThenInterpolate(const zoomwell::tSeenFile& seen, bool queue = false);

 private:
  class tConnection;
  tConnection& Conn();
  std::vector<uint64_t> unanswered_;        // calls of SendBulkTransfer
  std::shared_ptr<tConnection> bulk_conn_;  // where they went
  bool batching_puts_ = false;              // between BeginPuts and EndPuts
  /// A property put: sent and answered at once, or only sent while puts are batched.
  void Put(zoomwell::ClientMessage& msg);
  /// Sends a call whose answer FinishBulkTransfers() collects.
  void SendUnanswered(zoomwell::ClientMessage& msg);

  QObject context_;  // lives in the owner's thread; events are queued to it
  std::shared_ptr<tConnection> conn_;
};

/// Where an engine object is made.
struct tEngineAddress {
  /// "host[:port]" of a remote engine host; empty: this computer.
  std::string host;
  std::string token_file;  ///< remote hosts: file holding the access token
  std::string ca_file;     ///< remote hosts: CA certificate for TLS; empty: no TLS
};

/// What the handshake with an engine object found.
struct tEngineHandshake {
  enum class tOutcome {
    kOk,        ///< recent enough, and its Ping was answered
    kOutdated,  ///< its version sorts before zoomwell::kMinimumEngineVersion
    kNoPing,    ///< its Ping event did not come back in time
  };
  tOutcome outcome = tOutcome::kOk;
  tZWVersionInfo version;
  /// kOk: what the host offers beside the interface (TZWEngine::Capabilities).
  TZWEngine::tHostCapabilities host;
};

/// The handshake every client makes before it gives an engine work: points
/// `engine` at `address`, connects, asks the engine's version and, when it is
/// recent enough, pings it to see that events reach this client and are
/// answered, and asks whether its host reads picture files itself. `found` receives the version as soon as the engine
/// told it, so a caller still has it when the Ping throws. Throws what the connection and the calls throw
/// (EZWEngineError; EInfMsg for unusable token or CA files).
void Handshake(TZWEngine& engine, const tEngineAddress& address, tEngineHandshake& found);

/// Uploads the whole stream to the engine in chunks of at most 130048 bytes,
/// each call telling how many bytes are still to come; an empty stream is one
/// call with 0 and 0. With `process_messages` the owner's pending events are
/// processed between chunks. Throws EInfMsg when the stream ends early or is
/// too large for the engine (2 GiB and more). To the engine the chunks go out
/// back to back and its answers are collected after the last one (the first
/// error among them is thrown); no events are processed meanwhile.
void BulkTransferStream(tStream& stream, bool process_messages, TZWEngine& engine);

/// The same algorithm with any sender of chunks (the engine's BulkTransfer).
using tChunkSender = std::function<void(std::span<const uint8_t> data, int32_t transfered, int32_t bytes_left)>;
void BulkTransferStream(tStream& stream, bool process_messages, const tChunkSender& send);

}  // namespace paravis
