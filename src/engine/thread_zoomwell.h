#pragma once
/// The scaling job: one picture file's bytes in, a small 24-bit bitmap out.
///
/// A job decodes the picture, optionally applies automatic levels, removes
/// unicoloured borders, scales bilinearly (halving first when the reduction is
/// large), applies automatic levels again (keeping the histogram fingerprint)
/// and builds the final result the engine hands to its client: the BMP file
/// bytes of the result, the 768-byte fingerprint, the CRC-32 of the file and
/// the work counter, or an error text.
///
/// Thumbs made on different machines are compared with each other, so every
/// computation here has one fixed outcome: the bilinear sums are evaluated in
/// double precision in one fixed order without fused multiply-add, the target
/// size in long double, and "round" always rounds to nearest with ties to even.
/// The arithmetic is described in docs/scaling.md.
///
/// Threads: a job runs in its own thread (Start); decoding and drawing happen
/// there. The status callback and the end handler are called in the job's
/// thread; an owner with an event loop forwards them itself. Jobs share
/// nothing with each other.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "engine/memory_budget.h"
#include "imaging/auto_level.h"
#include "imaging/bitmap.h"
#include "support/streams.h"

namespace paravis {

/// The texts of failed jobs.
inline constexpr char kUnknownPictureFormat[] = "unknown picture format";
inline constexpr char kLoadErrorFormat[] = "error in %s data (%s)";
inline constexpr char kInitialisationFailed[] = "Initialisation failed unexpected";
inline constexpr char kBitmapIsNil[] = "Bitmap is NIL!";
inline constexpr char kVariantUnassigned[] = "Variant is unassigned!";
inline constexpr char kJobCancelled[] = "The scaling job was cancelled!";
inline constexpr char kNeedsMoreThanBudget[] =
    "The picture needs about %lld MB to be scaled, more than the engine host's memory budget of %lld MB";
inline constexpr char kNoMemoryForJob[] =
    "The engine host has no memory left for this picture: it needs about %lld MB of its memory budget of %lld "
    "MB, and uploads hold the rest";

/// Status phases; kStatusFinished as percent means the phase is done.
enum : int { kPhaseLoading = 0, kPhaseBorders = 1, kPhaseScaling = 2 };
inline constexpr int kStatusFinished = 255;

/// The final result of a job: either `error` is set, or the other members
/// hold the result.
struct tZoomwellResult {
  std::string error;
  /// The result bitmap as a Windows BMP file: 54-byte headers, 24 bits per
  /// pixel, rows bottom-up padded to 4 bytes (1782 bytes for 24 x 24). A
  /// string, so that the engine moves it into its reply instead of copying
  /// a result that may be as large as the memory budget allows.
  std::string bmp_file;
  /// Fingerprint of the histogram before the final levels (zero without them).
  tHisID his_id{};
  uint32_t crc = 0;  ///< CRC-32 of the source bytes; 0 when not computed
  int32_t work_counter = 0;
  /// Every result pixel has its three channels within 9 of each other.
  bool grey = false;
  /// Not empty when the picture is damaged (a file cut short): what the
  /// decoder said. The result is then made of what could be decoded.
  std::string damage;

  bool failed() const { return !error.empty(); }
  /// The BMP file as bytes.
  std::span<const uint8_t> bmp_bytes() const {
    return {reinterpret_cast<const uint8_t*>(bmp_file.data()), bmp_file.size()};
  }
};

/// GetBestFit: the target size for a picture of `width` x `height`. With
/// `stretch` exactly max_x x max_y; otherwise the largest size inside
/// max_x x max_y with the picture's aspect ratio, computed in long double and
/// rounded to nearest, ties to even.
struct tSize {
  int32_t width = 0, height = 0;
  friend bool operator==(const tSize&, const tSize&) = default;
};
tSize GetBestFit(uint32_t width, uint32_t height, int32_t max_x, int32_t max_y, bool stretch);

/// InterpolationsWerte ("interpolation values"): where target index `i` of `d`
/// samples lies in a source of `s` samples: lower and upper source index and
/// their weights (the upper weight is the fraction of the position, the lower
/// one 1 minus it).
struct tInterpolation {
  int32_t lower = 0, upper = 0;
  double lower_weight = 1.0, upper_weight = 0.0;
};
tInterpolation InterpolationsWerte(uint32_t s, uint32_t d, uint32_t i);

/// Everything a client chooses for one job.
struct tZoomwellSettings {
  int32_t max_x = 20, max_y = 20;
  bool stretch = true;
  bool remove_border = true;
  bool auto_level = true;
  bool calc_crc = true;
  /// When set, the job's first step, at the job's priority: it puts the
  /// bytes where the source views them if they are not there yet (a file
  /// the engine host reads itself, mapped and hashed) and returns their CRC-32, which the job then takes instead of
  /// reading all the bytes once more (an engine hashes an upload's chunks as
  /// they arrive). An exception fails the job with its message.
  std::function<uint32_t()> fill_source;
  /// When set, runs once the picture is decoded (or failed to decode), when
  /// nothing reads the source any more; an exception fails the job with its
  /// message, whatever the decoder made of the bytes.
  std::function<void()> source_read;
  bool prepare_final = true;
  /// Run the job at nice 0 instead of nice 19.
  bool priority_boost = false;
  /// Decode JPEG pictures at the coarsest DCT scale that still leaves twice
  /// the target size: much faster, but the thumb differs slightly.
  bool fast_decode = false;
  /// When set (not owned), the job waits before decoding until its share of
  /// this budget is free (JobMemoryEstimate) and fails with
  /// kNeedsMoreThanBudget or kNoMemoryForJob when it cannot have it. Once the
  /// job has run, the share shrinks to what its result keeps (ResultMemory),
  /// held until the job is destroyed or TakeMemory hands it on.
  tMemoryBudget* memory_budget = nullptr;
};

class tThread_Zoomwell {
 public:
  /// Status report: phase, percent (0..100 or kStatusFinished) and, while
  /// status with bitmap is on and the report concerns one, a copy of the
  /// bitmap valid during the call (else nullptr). Called in the job's thread.
  using tStatus = std::function<void(tThread_Zoomwell& job, int phase, const tBitmap24* bitmap, int percent)>;
  /// Called in the job's thread once the job has run.
  using tEndHandler = std::function<void(tThread_Zoomwell& job)>;

  /// A job on `source` (not owned; read from position 0, never written), not
  /// yet started: state code 10.
  tThread_Zoomwell(tStream& source, const tZoomwellSettings& settings);
  /// Waits for the job's thread.
  ~tThread_Zoomwell();
  tThread_Zoomwell(const tThread_Zoomwell&) = delete;
  tThread_Zoomwell& operator=(const tThread_Zoomwell&) = delete;

  void SetStatusCallback(tStatus status) { status_ = std::move(status); }
  void SetEndHandler(tEndHandler handler) { end_handler_ = std::move(handler); }
  /// A flag the job polls between its steps and rows; when it turns true the
  /// job ends with kJobCancelled. The flag must outlive the job.
  void SetCancelFlag(const std::atomic<bool>* cancel) { cancel_ = cancel; }
  /// Status reports carry no bitmap from now on.
  void DisableStatusWithBMP() { status_with_bmp_ = false; }

  /// Starts the job's thread (once). The thread sets its nice value, runs
  /// Execute and then the end handler.
  void Start();
  /// Waits until the thread has ended (returns at once if never started).
  void WaitFor();

  /// The job's body; Start runs it in the job's thread. Never throws.
  void Execute();

  /// The working bitmap once the job has run (state code 100), else nullptr.
  /// Owned by the job.
  const tBitmap24* GetDispBMP() const;
  /// Builds the final result if that has not happened yet and returns a copy.
  tZoomwellResult GetFinalResult();
  /// The same, moved out of the job (for an owner that sends it on).
  tZoomwellResult TakeFinalResult();
  /// The job's share of the memory budget, for an owner that keeps the
  /// result beyond the job's life; empty without a budget.
  tMemoryBudget::tReservation TakeMemory() { return std::move(memory_); }

  int state_code() const { return state_code_; }
  const std::string& error_text() const { return error_text_; }
  /// What the decoder said of missing or broken picture data; empty for an
  /// intact picture (tZoomwellResult::damage).
  const std::string& damage() const { return damage_; }
  bool grey() const { return grey_; }
  uint32_t crc() const { return crc_; }
  int32_t work_counter() const;
  const tHisID& his_id() const { return his_id_; }
  /// The call stack and context of the last error; empty when there was none.
  const std::vector<std::string>& exception_trace() const { return exception_trace_; }
  /// Size of the picture as decoded (before border removal); 0 x 0 before.
  uint32_t loaded_width() const { return loaded_width_; }
  uint32_t loaded_height() const { return loaded_height_; }
  /// The JPEG scale the picture was decoded at (0 full size .. 3 eighth).
  int decode_scale() const { return decode_scale_; }
  /// How many columns and rows of the picture as decoded (loaded_width x
  /// loaded_height) border removal took in all its passes; a line taken
  /// after a halving pass counts for the lines of the picture it stands for.
  uint32_t border_columns() const;
  uint32_t border_rows() const;

 private:
  class tCancelled;

  void Load();
  void Report(int phase, const tBitmap24* bitmap, int percent);
  void CheckCancel() const;
  void AddWork(uint64_t bytes) { work_ += bytes; }
  void AutoLeveling(bool with_fingerprint);
  void ApplyPendingLevels();
  bool IstUeberfluessig(const uint8_t* line, uint32_t n);
  void RandEntfernen();
  void Skalieren(int32_t width, int32_t height);
  void ScalePass(uint32_t width, uint32_t height);
  void PrepareFinalResult();
  void KeepTrace(const std::exception* e);
  int ChooseDecodeScale();
  bool ReserveMemory();

  tStream& source_;
  tZoomwellSettings s_;
  tStatus status_;
  tEndHandler end_handler_;
  const std::atomic<bool>* cancel_ = nullptr;
  bool status_with_bmp_ = true;

  std::unique_ptr<tBitmap24> bmp_;
  std::string error_text_;
  std::string damage_;
  bool grey_ = false;
  uint32_t crc_ = 0;
  tHisID his_id_{};
  uint64_t work_ = 0;
  std::vector<std::string> exception_trace_;
  tZoomwellResult final_;
  bool final_prepared_ = false;
  int state_code_ = 10;
  uint32_t loaded_width_ = 0, loaded_height_ = 0;
  int decode_scale_ = 0;
  std::vector<uint8_t> line_buffer_;
  std::vector<uint8_t> column_buffer_;  // columns of border removal, one after the other
  /// Border removal's toll in lines of the decoded picture, and how many of
  /// those one line of the working bitmap stands for (2 after one halving).
  double border_columns_ = 0, border_rows_ = 0;
  double line_scale_x_ = 1, line_scale_y_ = 1;
  /// The first automatic levels are not written into the picture at once:
  /// their mapping is applied by whatever reads the picture next (the first
  /// halving pass, border tests and cropping), saving a pass over the largest
  /// bitmap. While `level_pending_` is set, bmp_ holds unlevelled values.
  std::array<std::array<uint8_t, 256>, 3> level_map_{};
  bool level_pending_ = false;
  /// The histogram of the loaded picture, counted while the decoder handed
  /// out its rows (they are still in the cache then); valid only when every
  /// row of the final bitmap was counted.
  std::unique_ptr<tAutoLevel> loaded_levels_;
  /// The job's share of s_.memory_budget while it runs.
  tMemoryBudget::tReservation memory_;

  /// Set by Start; `ended` once the job and its end handler are through.
  struct tDone {
    std::mutex mu;
    std::condition_variable cv;
    bool ended = false;
  };
  std::shared_ptr<tDone> done_;
  bool counted_ = false;  // among the process's running jobs (Start was called)
};

/// For a process that runs scaling jobs one after the other (the engine
/// server, the bulk scaler): while jobs follow each other, freed heap memory
/// stays with the process for the next job instead of going back to the
/// system, which would hand it out again as fresh pages cleared one by one
/// (the JPEG decoder's working buffers are allocated anew for every picture).
/// What is kept is bounded: free heap at the heap's end up to 64 MiB, one heap
/// for all threads, and the pixel blocks (at most 6 blocks, 192 MiB). Once
/// no job has run for a second, all of it goes back to the system (a thread
/// started here waits for that). Call once at start-up, before other threads.
void KeepHeapMemoryForJobs();

/// The engine's way to run one job: a job on `file_bytes` in its own thread,
/// waited for. `cancel` and `status` as in tThread_Zoomwell (status reports
/// carry no bitmap).
tZoomwellResult RunZoomwellJob(std::span<const uint8_t> file_bytes, const tZoomwellSettings& settings,
                               const std::atomic<bool>* cancel = nullptr, const tThread_Zoomwell::tStatus& status = {});

}  // namespace paravis
