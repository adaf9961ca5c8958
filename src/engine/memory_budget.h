#pragma once
/// The memory budget of an engine host: how many bytes the uploads and the
/// scaling jobs of all its engine objects may hold at once.
///
/// Uploads take their share as their buffers grow and are refused when it is
/// not there; jobs wait for theirs before they decode, so that many large
/// pictures at once take turns instead of exhausting the machine. A job that
/// needs more than the whole budget is refused; so is one that finds, with no
/// other job running, the memory it lacks held by upload buffers for longer
/// than a while. Every share is a tReservation, given back when it is
/// destroyed.
///
/// The accounting is of the bytes the owners say they will use; nothing here
/// allocates.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include "imaging/graphic_types.h"

namespace paravis {

class tMemoryBudget {
 public:
  /// A budget of `limit` bytes (at least 1).
  explicit tMemoryBudget(int64_t limit);
  tMemoryBudget(const tMemoryBudget&) = delete;
  tMemoryBudget& operator=(const tMemoryBudget&) = delete;

  /// A share of the budget; empty when default-constructed. Movable; gives its
  /// bytes back when released or destroyed (also while an exception unwinds).
  class tReservation {
   public:
    tReservation() = default;
    tReservation(tReservation&& other) noexcept { *this = std::move(other); }
    tReservation& operator=(tReservation&& other) noexcept;
    ~tReservation() { Release(); }

    int64_t bytes() const { return bytes_; }
    /// Gives the whole share back; the reservation is empty afterwards.
    void Release();
    /// Gives `bytes` (at most what is held) back and keeps the rest.
    void Shrink(int64_t bytes);

   private:
    friend class tMemoryBudget;
    tMemoryBudget* budget_ = nullptr;
    int64_t bytes_ = 0;
    bool job_ = false;
  };

  /// For a growing buffer: adds `bytes` to `r` (an empty or an earlier
  /// buffer reservation of this budget) when they fit beside everything
  /// reserved. When they do not fit only because jobs hold memory, waits up to
  /// `wait` for the jobs to give it back (jobs always end); returns false at
  /// once when buffers alone leave no room, after the wait, or when `cancel`
  /// turns true. `r` is unchanged when false is returned.
  bool Grow(tReservation& r, int64_t bytes, std::chrono::milliseconds wait = {},
            const std::atomic<bool>* cancel = nullptr);

  /// Why ReserveForJob gave nothing.
  enum class tRefusal {
    kNone,
    kCancelled,         ///< `cancel` turned true while waiting
    kLargerThanBudget,  ///< `bytes` exceed the whole budget
    kHeldByBuffers,     ///< no job ran, and buffers kept the memory for `buffer_wait`
  };
  /// How long a job waits for memory that only buffers hold.
  static constexpr std::chrono::seconds kBufferWait{15};

  /// For a job: waits until `bytes` fit beside everything reserved. Jobs are
  /// served in the order they ask. Returns an empty reservation, and the
  /// reason in `*refusal` (when given), when `bytes` exceed the limit, when
  /// `cancel` turned true, or when the job was first in line with no job
  /// running for `buffer_wait` and buffers still left no room.
  tReservation ReserveForJob(int64_t bytes, const std::atomic<bool>* cancel = nullptr, tRefusal* refusal = nullptr,
                             std::chrono::milliseconds buffer_wait = kBufferWait);

  int64_t limit() const { return limit_; }
  /// Bytes reserved now, by buffers and jobs.
  int64_t reserved();
  /// Jobs waiting for their share now.
  int waiting();

 private:
  void Give(int64_t bytes, bool job);

  const int64_t limit_;
  std::mutex mu_;
  std::condition_variable cv_;
  int64_t reserved_ = 0;
  int64_t job_bytes_ = 0;
  int jobs_ = 0;
  std::deque<uint64_t> queue_;  // tickets of the waiting jobs, in order
  uint64_t next_ticket_ = 0;
};

/// Half of the machine's physical memory (1 GiB when it cannot be read).
int64_t DefaultMemoryBudget();

/// The budget shared by everything in this process that serves engine
/// objects; created on first use with the limit given to
/// SetProcessMemoryBudgetLimit before, else DefaultMemoryBudget().
tMemoryBudget& ProcessMemoryBudget();
/// Sets the limit of the process budget; only before its first use.
void SetProcessMemoryBudgetLimit(int64_t limit);

/// The most bytes per pixel of the picture that the decoder of `info`'s type
/// holds at once while it decodes (its own buffers, the decoded picture and
/// its transparency), as measured on large pictures (docs/engine-protocol.md).
double DecoderPeakPerPixel(const TGraphicInfo& info);

/// The bytes a scaling job holds at its peak for a picture of `info` (header
/// analysis) decoded at 1 / 2^decode_scale of its size and scaled to
/// `target_pixels`: the larger of the decoder's peak; the decoded 24-bit bitmap
/// beside the second bitmap that border removal or a scaling pass makes from
/// it; and the result twice (ResultMemory). A picture without a known size
/// (metafiles) counts as 2^24 pixels, the most a metafile is drawn with.
int64_t JobMemoryEstimate(const TGraphicInfo& info, int decode_scale, uint64_t target_pixels);

/// The part of a job's share that its result keeps once the job has run:
/// twice the BMP file of `result_bytes`. Never more than two copies of a
/// result are alive at once: the job's bitmap beside its BMP file, then the
/// file moved into the reply message beside the bytes gRPC serialises from
/// it (the engine writes the reply through, so gRPC holds none of them when
/// the write returns).
inline int64_t ResultMemory(uint64_t result_bytes) { return static_cast<int64_t>(2 * result_bytes); }

}  // namespace paravis
