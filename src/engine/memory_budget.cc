#include "engine/memory_budget.h"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "imaging/auto_level.h"

namespace paravis {

tMemoryBudget::tReservation& tMemoryBudget::tReservation::operator=(tReservation&& other) noexcept {
  if (this != &other) {
    Release();
    budget_ = other.budget_;
    bytes_ = other.bytes_;
    job_ = other.job_;
    other.budget_ = nullptr;
    other.bytes_ = 0;
    other.job_ = false;
  }
  return *this;
}

void tMemoryBudget::tReservation::Release() {
  if (budget_ && (bytes_ > 0 || job_)) budget_->Give(bytes_, job_);
  budget_ = nullptr;
  bytes_ = 0;
  job_ = false;
}

void tMemoryBudget::tReservation::Shrink(int64_t bytes) {
  bytes = std::clamp<int64_t>(bytes, 0, bytes_);
  if (!budget_ || bytes == 0) return;
  bytes_ -= bytes;
  // A job's reservation stays a job until it is released as a whole.
  std::lock_guard lock(budget_->mu_);
  budget_->reserved_ -= bytes;
  if (job_) budget_->job_bytes_ -= bytes;
  budget_->cv_.notify_all();
}

tMemoryBudget::tMemoryBudget(int64_t limit) : limit_(std::max<int64_t>(limit, 1)) {}

void tMemoryBudget::Give(int64_t bytes, bool job) {
  std::lock_guard lock(mu_);
  reserved_ -= bytes;
  if (job) {
    job_bytes_ -= bytes;
    --jobs_;
  }
  cv_.notify_all();
}

bool tMemoryBudget::Grow(tReservation& r, int64_t bytes, std::chrono::milliseconds wait,
                         const std::atomic<bool>* cancel) {
  if (bytes <= 0) return true;
  const auto until = std::chrono::steady_clock::now() + wait;
  std::unique_lock lock(mu_);
  for (;;) {
    if (reserved_ + bytes <= limit_) break;
    // Buffers are held as long as their owners like: only jobs give memory
    // back for sure.
    if (reserved_ - job_bytes_ + bytes > limit_) return false;
    if (cancel && cancel->load()) return false;
    if (std::chrono::steady_clock::now() >= until) return false;
    // Short steps, so that a cancel is seen soon.
    cv_.wait_until(lock, std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(50)));
  }
  reserved_ += bytes;
  r.budget_ = this;
  r.bytes_ += bytes;
  return true;
}

tMemoryBudget::tReservation tMemoryBudget::ReserveForJob(int64_t bytes, const std::atomic<bool>* cancel,
                                                         tRefusal* refusal, std::chrono::milliseconds buffer_wait) {
  bytes = std::max<int64_t>(bytes, 0);
  if (refusal) *refusal = tRefusal::kNone;
  if (bytes > limit_) {
    if (refusal) *refusal = tRefusal::kLargerThanBudget;
    return {};
  }
  std::unique_lock lock(mu_);
  // First come, first served: a large job is not overtaken for ever by
  // smaller ones that would fit beside the running jobs.
  const uint64_t ticket = next_ticket_++;
  queue_.push_back(ticket);
  // Since when this job has been first in line with no job running: then
  // only buffers hold what it lacks, and they may be held for long.
  std::optional<std::chrono::steady_clock::time_point> stuck_since;
  while (!(queue_.front() == ticket && reserved_ + bytes <= limit_)) {
    const auto now = std::chrono::steady_clock::now();
    if (queue_.front() == ticket && jobs_ == 0) {
      if (!stuck_since) stuck_since = now;
    } else {
      stuck_since.reset();
    }
    const bool cancelled = cancel && cancel->load();
    if (cancelled || (stuck_since && now - *stuck_since >= buffer_wait)) {
      if (refusal) *refusal = cancelled ? tRefusal::kCancelled : tRefusal::kHeldByBuffers;
      queue_.erase(std::find(queue_.begin(), queue_.end(), ticket));
      cv_.notify_all();
      return {};
    }
    cv_.wait_for(lock, std::chrono::milliseconds(50));
  }
  queue_.pop_front();
  cv_.notify_all();  // the next in line may fit as well
  reserved_ += bytes;
  job_bytes_ += bytes;
  ++jobs_;
  tReservation r;
  r.budget_ = this;
  r.bytes_ = bytes;
  r.job_ = true;
  return r;
}

int64_t tMemoryBudget::reserved() {
  std::lock_guard lock(mu_);
  return reserved_;
}

int tMemoryBudget::waiting() {
  std::lock_guard lock(mu_);
  return static_cast<int>(queue_.size());
}

int64_t DefaultMemoryBudget() {
  const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page <= 0) return int64_t{1} << 30;
  return static_cast<int64_t>(pages) * page / 2;
}

namespace {
std::mutex g_process_budget_mu;
int64_t g_process_budget_limit = 0;
std::unique_ptr<tMemoryBudget> g_process_budget;
}  // namespace

tMemoryBudget& ProcessMemoryBudget() {
  std::lock_guard lock(g_process_budget_mu);
  if (!g_process_budget)
    g_process_budget =
        std::make_unique<tMemoryBudget>(g_process_budget_limit > 0 ? g_process_budget_limit : DefaultMemoryBudget());
  return *g_process_budget;
}

void SetProcessMemoryBudgetLimit(int64_t limit) {
  std::lock_guard lock(g_process_budget_mu);
  g_process_budget_limit = limit;
}

double DecoderPeakPerPixel(const TGraphicInfo& info) {
  // Measured: the resident peak of `zoomwell thumb` on pictures of one colour
  // of 4096^2 and 16384^2 pixels (bench/make_bombs.py), less the program's
  // own, per pixel, rounded up by half a byte.
  const bool alpha = info.bits_per_pixel > 24;
  switch (info.type) {
    case TGraphicType::AVIF:  // 9.1: the YUV planes, an RGB copy and the picture
      return 9.5;
    case TGraphicType::JXL:  // 8.4
      return 9;
    case TGraphicType::HEIF:  // 7.2
      return 8;
    case TGraphicType::TIFF:  // 6.8: the RGBA raster and the picture
      return 7.5;
    case TGraphicType::WebP:  // 5.9: RGB(A) from the decoder and the picture
      return alpha ? 8.5 : 6.5;
    default:  // the picture and its transparency, written row by row
      return alpha ? 4 : 3;
  }
}

int64_t JobMemoryEstimate(const TGraphicInfo& info, int decode_scale, uint64_t target_pixels) {
  uint64_t pixels = uint64_t{1} << 24;
  if (info.width != 0 && info.height != 0) {
    const uint64_t f = uint64_t{1} << std::clamp(decode_scale, 0, 3);
    // A top-down BMP stores its height negated.
    const uint64_t h = info.type == TGraphicType::BMP
                           ? static_cast<uint64_t>(std::llabs(int64_t{static_cast<int32_t>(info.height)}))
                           : info.height;
    pixels = ((info.width + f - 1) / f) * ((h + f - 1) / f);
  }
  const double p = static_cast<double>(pixels), t = static_cast<double>(target_pixels);
  // The decoder's peak; the decoded bitmap beside the cropped copy or a
  // scaling pass made from it (which is at most the target's size or half
  // the picture's); the result twice.
  // Counting a large picture's bytes for the levels while it is decoded
  // takes tables of its own.
  const double counting = tPairCounter::Pays(pixels) ? double{tPairCounter::kTableBytes} : 0.0;
  const double decoding = DecoderPeakPerPixel(info) * p + counting;
  const double scaling = (info.bits_per_pixel > 24 ? 4 : 3) * p + 3 * std::max(t, p);
  const double result = 6 * t;
  const double peak = std::max({decoding, scaling, result});
  return static_cast<int64_t>(std::min(peak, 4.0e18));
}

}  // namespace paravis
