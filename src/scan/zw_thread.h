#pragma once
/// tZWThread: one engine client of a scan. Not a thread: an object driven by
/// its engine's events and a crash-check timer in the owner's event loop.
/// It owns one engine object (on this computer or on an engine host) and
/// keeps at most one file at it, or two with a host that holds a file it
/// reads for its next job.
///
/// A file is never lost when the engine goes away: a failed engine call, the
/// end of the engine's connection and a failed crash-check Ping all put the
/// file in flight back into the queue, and the client tries once to get a
/// new engine object on the same host before it gives up.

#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "database/pvi_types.h"
#include "engine/rpc/read_policy.h"
#include "engine/rpc/zw_engine.h"
#include "scan/settings.h"
#include "support/streams.h"

namespace paravis {

class tAdditions;
struct tScanRow;
struct tZWProcessData;

class tZWThread {
 public:
  /// Creates the engine object, not yet connected (Prepare, then Prepared).
  tZWThread(tAdditions& owner, int row, const tZWServer& server, int crash_check_ms);
  /// Connects the engine object and prepares it; the reason when that
  /// failed. Touches only this client and its row: the clients of a scan
  /// are prepared in threads of their own at the same time, while the
  /// owner's thread waits for all of them.
  std::string Prepare();
  /// In the owner's thread after Prepare: the client is ready, or it is
  /// stopped with the reason in its row (Stopped() is then true).
  void Prepared(const std::string& failure);
  ~tZWThread();
  tZWThread(const tZWThread&) = delete;
  tZWThread& operator=(const tZWThread&) = delete;

  /// Takes files from the queue until one is at the engine or none is left.
  void SearchForNewFiles();
  /// Stops taking files and asks the engine to drop its job; a result that
  /// still arrives is not written.
  void CancelWork();
  /// Takes no more files (the first step of a cancel).
  void StopTaking() { stopped_ = true; }

  /// Idle (its row shows no file) unless stopped.
  void SetIdle();

  bool Busy() const { return busy_; }
  bool Stopped() const { return stopped_; }
  int Row() const { return row_; }
  bool HasEngine() const { return engine_ != nullptr; }
  /// The reason shown in the row of a stopped client.
  const std::string& Message() const { return message_; }
  /// The engine host as the host list names it ("*": this computer).
  const std::string& Host() const { return server_.host; }

 private:
  void ConfigureEngine();
  /// Not busy any more: the engine gets the next file, if there is one.
  void NextFile();
  /// CheckForUpdate's decision for a taken file; nullopt when the file needs
  /// no job (unchanged, or ended with an error-list entry).
  std::optional<int32_t> Decide(const std::string& name, const TGraphicInfo& info);
  /// Opens a regular file for its upload and notes its date and size in
  /// `file_info` (`size` untruncated); nullptr after an error-list entry.
  std::unique_ptr<tHandleStream> OpenPicture(const std::string& name, const TGraphicInfo& info,
                                             tFileInformation& file_info, int64_t& size);
  /// Shows the file in the row as the one in flight.
  void ShowFile(const std::string& name, const TGraphicInfo& info, int32_t decision, int64_t size);
  /// While a job runs: takes the next file, when the queue has one to
  /// spare, and hands it to an engine host that holds it for its next job,
  /// so that the engine does not wait for the client between two files.
  /// True when the engine was lost and replaced meanwhile (the client is
  /// idle again and takes files as usual).
  bool QueueNext();
  /// After a result: the file held for the engine's next job becomes the
  /// one in flight (its job runs already, or is started now).
  void StartNext();
  /// The held file goes back into the queue (with an error-list entry when
  /// it was at the engine).
  void RequeueNext(const std::string& reason);
  /// Shows the file in the row and hands it to the engine. When the job
  /// does not run, the file has ended (job error, unreadable file) or is
  /// queued again (failed engine call; the engine is then replaced).
  void StartJob(tHandleStream& stream, const std::string& name, const TGraphicInfo& info, int32_t decision,
                int64_t size);
  /// Hands the file to the engine (SendPicture) and starts its job. The
  /// client stays busy only while the job runs; returns the job error the
  /// engine answers at once (empty when the job runs) and throws when an
  /// engine call or the read fails.
  std::string Upload(tHandleStream& stream);
  /// Where the engine's host finds the file `name` (read_map_); nullopt:
  /// it gets the file uploaded.
  std::optional<std::string> PathAtHost(const std::string& name) const;
  /// Read or upload: an engine whose host reads files and finds this one
  /// (this computer's engines, a host with a path map) is told to read it;
  /// otherwise, and when the host refuses, the file is uploaded. Before an
  /// upload that follows a refusal the file's date and size are taken
  /// anew, since the host may have refused it for having changed. True
  /// when the host read the file and started the job in the same call
  /// (`returned` then holds what Interpolate answers).
  bool SendPicture(tHandleStream& stream, std::string& returned);
  /// The file ends with the job error that Interpolate answered, with the
  /// engine's call stack.
  void ReportJobError(const std::string& name, const std::string& text);
  void ThreadFertig(const tZWProcessData& data);
  /// The file in flight read by the engine is no longer what the engine
  /// was told it is (size, time, device, inode), or is gone.
  bool ChangedSinceSent() const;
  void Event_CrashCheck();
  void EngineLost(const std::string& reason);
  /// Gives up the engine, or with `restart` replaces it by a new object on
  /// the same host; returns true when the client can go on.
  bool SetCrashed(std::string message, bool restart);
  /// The row of the progress display.
  tScanRow& Shown();

  tAdditions& owner_;
  int row_;
  tZWServer server_;
  std::unique_ptr<TZWEngine> engine_;
  QTimer timer_;
  int interval_;
  bool busy_ = false;
  bool stopped_ = false;
  bool had_work_ = false;
  bool uploading_ = false;
  std::string current_file_;
  int32_t update_index_ = -1;
  tFileInformation file_info_;
  int32_t files_done_ = 0;
  int64_t work_total_ = 0;
  std::string message_;
  tPathMap read_map_;                  // where the engine's host finds our files; empty: it gets uploads
  bool read_by_engine_ = false;        // the file in flight was read by the engine's host
  zoomwell::tSeenFile sent_;           // what that engine was told of it
  TZWEngine::tHostCapabilities host_;  // what its host offers beside the interface

  /// The file taken while a job runs: read by the engine's host and held
  /// there (`at_engine`), or held here for the engine's next job (the host
  /// refused it).
  struct tNextFile {
    std::string name;
    TGraphicInfo info;
    int32_t decision = -1;
    int64_t size = 0;
    tFileInformation file_info;
    zoomwell::tSeenFile sent;
    std::unique_ptr<tHandleStream> stream;
    bool at_engine = false;
    std::string returned;  // what the host answered for its job
  };
  std::optional<tNextFile> next_;
};

}  // namespace paravis
