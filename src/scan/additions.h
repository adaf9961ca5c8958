#pragma once
/// Addition mode of a picture database: the pool of engine clients
/// (tZWThread), the file queue they work off, the decision whether a file is
/// new, changed or unchanged, the writing of the thumbs, the error list and
/// the statistics of the run.
///
/// Everything runs in one thread, the thread that owns the Qt event loop: the
/// engine events, the crash-check timers, the directory walk and the waiting
/// loop interleave only where pending events are processed (in the walk,
/// between upload chunks, in EndAdditions). The parallelism is in the engine
/// processes: every client keeps exactly one file at its engine object.
///
/// Durability: every thumb is written to the database file before its client
/// takes the next file; a cancelled run writes no result that arrives after
/// the cancel, so the file always holds whole records only.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "database/pvi.h"
#include "database/pvi_types.h"
#include "imaging/bitmap.h"
#include "imaging/graphic_types.h"
#include "scan/esp.h"
#include "scan/settings.h"

namespace paravis {

class tZWThread;

/// One engine client of a scan as its client leaves it: plain data that the
/// progress displays (the scan progress window, the command line) format.
struct tScanRow {
  enum class tState {
    kStarting,   ///< not connected yet
    kWorking,    ///< `file` is at the engine
    kIdle,       ///< waiting for a file
    kCancelled,  ///< the scan was stopped
    kGivenUp,    ///< the client has stopped for `reason`
  };
  tState state = tState::kStarting;
  std::string host;                  ///< the engine host as configured ("*": this computer)
  bool connected = false;            ///< the engine has answered: `mhz`, `files_done` and `share` hold
  int32_t mhz = 0;                   ///< the clock of the engine's computer
  std::optional<TGraphicType> type;  ///< type of the file in flight (kept when the client stops)
  std::optional<int64_t> bytes;      ///< size of the file in flight
  std::string file;                  ///< the file in flight, or the last one
  std::string reason;                ///< why the client gave up
  int32_t files_done = 0;
  std::optional<double> share;  ///< its share of the work total in percent, from its first result on
  int64_t work = 0;             ///< the work counter of its results
  bool error = false;           ///< the client has given up (the display's error image)
};

/// The rows and counters of a scan, filled in the GUI thread. A display
/// reads them when it refreshes; rows that come and go are told to its
/// listener (a table model).
class tScanProgress {
 public:
  class tListener {
   public:
    virtual ~tListener() = default;
    virtual void RowAboutToBeAdded(int row) = 0;
    virtual void RowAdded() = 0;
    virtual void AboutToClear() = 0;
    virtual void Cleared() = 0;
  };

  const std::vector<tScanRow>& Rows() const { return rows_; }
  tScanRow& Row(int row) { return rows_.at(size_t(row)); }
  /// Every row's share of `total` again: a result of one client changes the
  /// shares of all, which add up to 100 %.
  void UpdateShares(int64_t total);
  /// A new row for a client of `host`; returns its index.
  int AddRow(std::string host);
  void Clear();
  /// One listener at a time (null: none); it must stay until it is taken
  /// away.
  void SetListener(tListener* listener) { listener_ = listener; }

  int32_t scanned = 0, queued = 0, processed = 0, stack = 0;

 private:
  std::vector<tScanRow> rows_;
  tListener* listener_ = nullptr;
};

/// How an addition mode runs.
struct tAdditionOptions {
  /// Engine hosts; empty: the stored list (GetZWSERVERs).
  std::vector<tZWServer> servers;
  /// Interval of each client's crash check (Ping of its engine).
  int crash_check_ms = 30000;
  /// Moving undecodable pictures (usually LoadFilingOptions()).
  tFilingOptions filing;
  /// Waiting at the end: kind 6 with position = processed, maximum = queued;
  /// setting abort cancels the rest. Also ends the display (maximum 0).
  TPVIProgressEvent progress;
  /// Called after every change of the counters (the display throttles).
  std::function<void()> on_change;
  /// Asked when no engine client could start: the engine program to register
  /// (run with "/REGSERVER", then the pool is built again); an empty text
  /// retries without running anything; nullopt gives up.
  std::function<std::optional<std::string>()> locate_engine;
  /// A file whose engine was lost this many times is given up with an error
  /// line instead of being queued again (a picture that kills every engine).
  int max_requeues = 3;
  /// The engines make the thumbs from a reduced decode where the picture
  /// allows one (a JPEG decoded at 1/2, 1/4 or 1/8 scale): much faster, and
  /// the thumbs differ from the full decode's by a few levels at most. The
  /// records do not say how a thumb was made; a later scan redoes changed
  /// files only.
  bool fast_decode = false;
  /// The engines run their jobs at normal priority (PriorityBoost) instead
  /// of the lowest. A scan leaves it off so that it yields to the user's
  /// work; the benchmarks switch it on to compare with loops at nice 0.
  bool priority_boost = false;
  /// Tests: called with the file's name just before an engine is told to
  /// read it itself (to change the file in between).
  std::function<void(const std::string& file)> before_engine_read;
  /// Tests: called with the file's name once its engine has taken the file
  /// to read, before the job that reads it starts.
  std::function<void(const std::string& file)> after_engine_read;
};

/// CheckForUpdate's decision: skip, a new record, or the index of the record
/// to rewrite (>= 0).
inline constexpr int32_t kSkipFile = -2;
inline constexpr int32_t kNewRecord = -1;

class tAdditions {
 public:
  /// `db` must outlive this object. The validation event of `db` (the
  /// extended scan properties) is asked for every file before its upload.
  tAdditions(tPVI& db, tAdditionOptions options);
  /// Ends a running addition mode with cancel.
  ~tAdditions();
  tAdditions(const tAdditions&) = delete;
  tAdditions& operator=(const tAdditions&) = delete;

  /// Starts the engine clients and switches addition mode on. Throws
  /// "Database is already in addition-mode!", the read-only message, or
  /// EInfMsg "No Zoomwell threads could be created!" (StartErrors() then
  /// holds each client's reason).
  void BeginAdditions();
  /// Queues one file (made an absolute path) with its picture info and wakes
  /// a waiting client.
  void AddFile(const std::string& file_name, const TGraphicInfo& info);
  /// kSkipFile (unchanged; a touched file's record gets the new date),
  /// kNewRecord, or the index of the record to rewrite.
  int32_t CheckForUpdate(const std::string& full_path, const TGraphicInfo& info);
  /// Writes one record: appended for kNewRecord, else rewritten in place;
  /// true when it was appended. A failed write of the database file (a full
  /// disk) stops the scan: see WriteFailed().
  bool AddThumb(const std::string& full_path, const tBitmap24& thumb, const tFileInformation& file_info, int32_t index);
  /// Waits until the queue is worked off (or cancels the engines), frees the
  /// pool, syncs the file and switches addition mode off, also after an
  /// error. The database's error list keeps the run's entries.
  tScanStatistics EndAdditions(int32_t files_found, bool cancel);

  bool InAdditionMode() const { return addition_mode_; }
  /// AddToFehlerListeWithCallStack ("add to the error list with call stack"):
  /// adds an error-list entry with the call-stack lines of `stack` (split at
  /// line ends); empty `stack`: the call stack of the error being handled.
  void AddToFehlerListeWithCallStack(const std::string& message, const std::string& stack);
  /// Refreshes the counters of the display.
  void UpdateAddProgress();
  /// An error-list entry for a file that ends without a record: it counts
  /// as failed.
  void AddFailure(const std::string& entry);
  /// `file_name` (made an absolute path) cannot be read as a picture (not a picture any more,
  /// unreadable, or the engine could not decode it). When the database holds
  /// a picture record for it and the file's size or date differ from the
  /// record's, the record is rewritten in place as an orphan that holds no
  /// picture (tPVI::MarkNoPicture), so that its old size, CRC and thumb are
  /// no longer taken for this file. Returns whether a record was given up; a
  /// missing file's record only loses its exists flag.
  bool LosePicture(const std::string& file_name);
  /// A write of the database file failed: the scan has stopped (no further
  /// file is queued or taken, the engines are cancelled at the end); what
  /// was written before stays. The error list holds the message once.
  bool WriteFailed() const { return write_failed_; }

  tScanProgress& Progress() { return progress_; }
  tPVI& Database() { return db_; }
  const std::vector<std::string>& StartErrors() const { return start_errors_; }
  int32_t QueuedCount() const { return queued_; }
  int32_t ProcessedCount() const { return processed_; }
  int32_t AddedCount() const { return added_; }
  int32_t UpdatedCount() const { return updated_; }
  /// Files that ended without a record, and damaged pictures (the
  /// statistics' "failed :"); a note that a file was re-queued is not a
  /// failure.
  int32_t FailedCount() const { return failed_; }
  int32_t ClientCount() const { return int32_t(clients_.size()); }
  /// Whether the engines are asked for their reduced decode (fast scan).
  bool FastDecode() const { return options_.fast_decode; }
  bool PriorityBoost() const { return options_.priority_boost; }
  /// Clients that have not given up.
  int32_t LiveClientCount() const;

  // For the engine clients (tZWThread): the queue, the waiting list and the
  // counters of their files.

  /// Hands `client` the oldest queued file and takes the client off the
  /// waiting list; with the queue empty the client joins the waiting list
  /// instead and false is returned.
  bool TakeFile(tZWThread* client, std::string& file_name, TGraphicInfo& info);
  /// A file for a client that has one in flight already, to be held by its
  /// engine for the next job: only when no client waits for work and more
  /// files wait than there are clients, so that no engine stands idle while
  /// another holds a file.
  bool TakeSpareFile(std::string& file_name, TGraphicInfo& info);
  /// A file taken and not given to an engine goes back into the queue.
  void PutBack(const std::string& file, const TGraphicInfo& info);
  /// Takes `client` off the waiting list (it has given up).
  void RemoveWaiting(tZWThread* client);
  /// Asks the validation event of the database whether a file is to be
  /// processed; a refused file no longer counts as queued.
  bool Accepts(const TGraphicInfo& info);
  /// Counts one more file as processed; the display is refreshed by the
  /// caller (UpdateAddProgress).
  void CountProcessed() { ++processed_; }
  /// Counts a file whose job ended as read by its engine's host or uploaded.
  void CountTransfer(bool read_by_engine) { ++(read_by_engine ? read_by_engine_ : uploaded_); }
  const tAdditionOptions& options() const { return options_; }
  /// Writes the thumb of a finished job (AddThumb) and counts the file as
  /// added (kNewRecord) or updated, with the job's work; the second copy of
  /// a file queued twice rewrites the first one's record, counted once.
  void AddResult(const std::string& full_path, const tBitmap24& thumb, const tFileInformation& file_info, int32_t index,
                 int32_t work_counter);
  /// The work of all results so far.
  int64_t WorkTotal() const { return work_total_; }
  /// A file the engine could not turn into a thumb: an error-list entry with
  /// the engine's call stack; it counts as failed and its record is given up
  /// (LosePicture).
  void EngineFailed(const std::string& file, const std::string& entry, const std::string& stack);
  /// A damaged picture (a file cut short, say) whose record was written from
  /// what could be decoded: the error-list line ""FILE" : damaged picture:
  /// WHAT" with the decoder's words; it counts as failed, so that the user
  /// looks at it, but keeps its record.
  void DamagedPicture(const std::string& file, const std::string& what);
  /// Puts a file back into the queue after its engine was lost; false when
  /// it has been re-queued too often (an error entry is made instead).
  bool Requeue(const std::string& file, const TGraphicInfo& info, const std::string& entry);
  /// Moves an undecodable picture into the folder for faulty pictures when
  /// the filing options ask for it.
  void MoveFaultyFile(const std::string& file, const std::string& message);

 private:
  void CreateZWThreads();
  /// Waits for the engines (or cancels them) and frees them; true when the
  /// wait ended through `cancel` or the progress event's abort (the user's
  /// stop) before every queued file was handled.
  bool FreeZWThreads(bool cancel);
  void FreePool();
  void AddWaiting(tZWThread* client);
  void Changed();
  /// Runs a write of the database file for `picture`; a failed write
  /// (EStreamError) stops the scan with one error line, then is thrown on.
  template <class Write>
  void GuardedWrite(const std::string& picture, Write&& write);

  tPVI& db_;
  tAdditionOptions options_;
  tScanProgress progress_;
  bool addition_mode_ = false;
  bool pool_ = false;
  bool waiting_ = false;
  std::vector<std::unique_ptr<tZWThread>> clients_;
  std::deque<tZWThread*> waiting_list_;
  tFileQueue queue_;
  std::unordered_map<std::string, int> requeues_;
  std::vector<std::string> start_errors_;
  int32_t queued_ = 0, processed_ = 0, added_ = 0, updated_ = 0, failed_ = 0;
  int32_t read_by_engine_ = 0, uploaded_ = 0;
  bool write_failed_ = false;
  int64_t work_total_ = 0;
  double start_time_ = 0;
  std::chrono::steady_clock::time_point start_clock_{};
};

/// The current local time as a date-time value.
double NowDateTime();

}  // namespace paravis
