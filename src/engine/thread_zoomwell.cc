// The scaling job. Compiled without floating-point contraction: the bilinear
// sums and the target size must come out the same on every machine.
#include "engine/thread_zoomwell.h"

#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "engine/halving.h"
#include "imaging/bmp_utils.h"
#include "imaging/codecs/bmp_encoder.h"
#include "imaging/crc32.h"
#include "imaging/graphic_detect.h"
#include "imaging/graphic_loader.h"
#include "support/einfmsg.h"
#include "support/exception_stack_frame_logging.h"
#include "support/needful_things.h"

namespace paravis {

class tThread_Zoomwell::tCancelled {};

namespace {

// The error text form: message, " [", class name, "]".
std::string ErrorTextForm(const std::exception& e) {
  std::string name = ClassName(typeid(e));
  if (name.rfind("paravis::", 0) == 0) name.erase(0, 9);
  return std::string(e.what()) + " [" + name + "]";
}

// True when the table maps target index i onto source indices 2i and 2i+1
// with weight 0.5 each (a reduction by exactly 2).
bool IsExactHalving(const std::vector<tInterpolation>& table) {
  for (size_t i = 0; i < table.size(); ++i) {
    const tInterpolation& t = table[i];
    if (t.lower != static_cast<int32_t>(2 * i) || t.upper != t.lower + 1 || t.lower_weight != 0.5 ||
        t.upper_weight != 0.5)
      return false;
  }
  return true;
}

}  // namespace

// ---- Free helpers ----------------------------------------------------------

tSize GetBestFit(uint32_t width, uint32_t height, int32_t max_x, int32_t max_y, bool stretch) {
  if (max_x < 0 || max_y < 0) throw EInfMsg::Fmt("Invalid target size %d x %d!", max_x, max_y);
  if (stretch) return {max_x, max_y};
  if (width == 0 || height == 0) throw EInfMsg::Fmt("A picture of %u x %u pixels has no shape to fit!", width, height);
  const long double w = width;
  const long double h = height;
  tSize r;
  r.width = max_x;
  long double hh = std::nearbyintl(static_cast<long double>(max_x) / w * h);
  if (static_cast<long double>(max_y) < hh) {
    r.height = max_y;
    r.width = static_cast<int32_t>(std::nearbyintl(w * (static_cast<long double>(max_y) / h)));
  } else {
    r.height = static_cast<int32_t>(hh);
  }
  return r;
}

tInterpolation InterpolationsWerte(uint32_t s, uint32_t d, uint32_t i) {
  double e;
  if (s < d) {
    e = (static_cast<double>(s) - 1.0) / (static_cast<double>(d) - 1.0) * static_cast<double>(i);
  } else {
    const double f = static_cast<double>(s) / static_cast<double>(d);
    e = static_cast<double>(i) * f + (f - 1.0) / 2.0;
  }
  tInterpolation r;
  const double frac = e - std::floor(e);
  r.upper_weight = frac;
  r.lower_weight = 1.0 - frac;
  // Clamped for safety only: e lies within 0..s-1 by construction.
  const double last = s ? static_cast<double>(s - 1) : 0.0;
  r.lower = static_cast<int32_t>(std::clamp(std::nearbyint(e - 0.49999), 0.0, last));
  r.upper = static_cast<int32_t>(std::clamp(std::nearbyint(e + 0.49999), 0.0, last));
  return r;
}

// ---- Memory kept between jobs ---------------------------------------------

namespace {

// Jobs are counted from Start until the job object is gone (its bitmaps with
// it). Once a process that keeps memory for its jobs has run none for
// kIdleRelease, what it kept goes back to the system: the pixel blocks of the
// pool and the free pages of the heap.
constexpr auto kIdleRelease = std::chrono::seconds(1);

class tJobMemoryKeeper {
 public:
  void JobBegins() {
    std::lock_guard lock(mu_);
    ++running_;
  }

  void JobGone() {
    std::lock_guard lock(mu_);
    --running_;
    ++gone_;
    last_gone_ = std::chrono::steady_clock::now();
    cv_.notify_all();
  }

  void StartReleasing() {
    std::lock_guard lock(mu_);
    if (releasing_) return;
    releasing_ = true;
    // Never joined: it waits for jobs as long as the process lives.
    std::thread([this] { ReleaseLoop(); }).detach();
  }

 private:
  void ReleaseLoop() {
    // Signals are for the threads that wait for them (a server's orderly
    // stop); this one may start before they are blocked elsewhere.
    sigset_t all;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
    std::unique_lock lock(mu_);
    for (;;) {
      cv_.wait(lock, [this] { return running_ == 0 && released_after_ != gone_; });
      const auto until = last_gone_ + kIdleRelease;
      if (std::chrono::steady_clock::now() < until) {
        cv_.wait_until(lock, until);
        continue;  // a job may have begun or ended meanwhile
      }
      const uint64_t gone = gone_;
      lock.unlock();
      pixel_memory::Trim();
      ::malloc_trim(0);
      lock.lock();
      released_after_ = gone;
    }
  }

  std::mutex mu_;
  std::condition_variable cv_;
  int running_ = 0;
  uint64_t gone_ = 0, released_after_ = 0;  // jobs gone in all, at the last release
  std::chrono::steady_clock::time_point last_gone_;
  bool releasing_ = false;
};

tJobMemoryKeeper& JobMemoryKeeper() {
  // Never destroyed: the release thread may still wait on it at exit.
  static tJobMemoryKeeper* keeper = new tJobMemoryKeeper;
  return *keeper;
}

// Jobs run on kept threads. A thread that has just finished a job takes the
// next one and starts it where the last one ran: the scheduler wakes it on
// that processor. A new thread is placed by load instead, and a job at nice
// 19 weighs so little that a new one went beside the other running job rather
// than beside the client's brief work, which left a processor idle for
// milliseconds after every few pictures until the balancer moved one. A
// thread's nice value can be raised but not lowered again without
// privileges, so threads are kept apart by it. A thread idle for a while ends.
class tJobThreads {
 public:
  void Run(int nice_value, std::function<void()> work) {
    std::lock_guard lock(mu_);
    std::vector<tWorker*>& idle = idle_[nice_value == 0 ? 0 : 1];
    if (!idle.empty()) {
      tWorker* w = idle.back();  // the one that finished last
      idle.pop_back();
      w->work = std::move(work);
      w->cv.notify_one();
      return;
    }
    auto w = std::make_unique<tWorker>();
    w->nice_value = nice_value;
    w->work = std::move(work);
    std::thread([this, w = w.get()] { Loop(w); }).detach();
    w.release();  // the thread owns it now
  }

 private:
  static constexpr auto kIdleEnd = std::chrono::seconds(30);
  struct tWorker {
    int nice_value = 19;
    std::condition_variable cv;
    std::function<void()> work;
  };

  void Loop(tWorker* w) {
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), w->nice_value) != 0)
      OutputDebugStrF(kDebugLevel, true, 0, "tThread_Zoomwell: nice %d refused: %s", w->nice_value,
                      std::strerror(errno));
    std::vector<tWorker*>& idle = idle_[w->nice_value == 0 ? 0 : 1];
    std::unique_lock lock(mu_);
    for (;;) {
      std::function<void()> work = std::move(w->work);
      w->work = nullptr;
      lock.unlock();
      work();
      work = nullptr;
      lock.lock();
      idle.push_back(w);
      if (!w->cv.wait_for(lock, kIdleEnd, [w] { return bool(w->work); })) {
        idle.erase(std::find(idle.begin(), idle.end(), w));
        delete w;
        return;
      }
    }
  }

  std::mutex mu_;
  std::vector<tWorker*> idle_[2];  // at nice 0, at nice 19
};

tJobThreads& JobThreads() {
  static tJobThreads* threads = new tJobThreads;  // never destroyed: its threads may outlive main
  return *threads;
}

}  // namespace

// ---- The job ---------------------------------------------------------------

tThread_Zoomwell::tThread_Zoomwell(tStream& source, const tZoomwellSettings& settings)
    : source_(source), s_(settings) {}

tThread_Zoomwell::~tThread_Zoomwell() {
  WaitFor();
  if (counted_) JobMemoryKeeper().JobGone();
}

void tThread_Zoomwell::Start() {
  if (done_ || state_code_ != 10) return;
  JobMemoryKeeper().JobBegins();
  counted_ = true;
  done_ = std::make_shared<tDone>();
  JobThreads().Run(s_.priority_boost ? 0 : 19, [this, done = done_] {
    Execute();
    if (end_handler_) {
      try {
        end_handler_(*this);
      } catch (const std::exception& e) {
        OutputDebugStr(kErrorLevel, "tThread_Zoomwell: end handler failed: " + ErrorTextForm(e));
      } catch (...) {
        OutputDebugStr(kErrorLevel, "tThread_Zoomwell: end handler failed");
      }
    }
    // The job may be destroyed as soon as this is seen; `done` outlives it.
    std::lock_guard lock(done->mu);
    done->ended = true;
    done->cv.notify_all();
  });
}

void tThread_Zoomwell::WaitFor() {
  if (!done_) return;
  std::unique_lock lock(done_->mu);
  done_->cv.wait(lock, [this] { return done_->ended; });
}

const tBitmap24* tThread_Zoomwell::GetDispBMP() const { return state_code_ == 100 ? bmp_.get() : nullptr; }

uint32_t tThread_Zoomwell::border_columns() const {
  return static_cast<uint32_t>(std::min(std::nearbyint(border_columns_), static_cast<double>(loaded_width_)));
}

uint32_t tThread_Zoomwell::border_rows() const {
  return static_cast<uint32_t>(std::min(std::nearbyint(border_rows_), static_cast<double>(loaded_height_)));
}

int32_t tThread_Zoomwell::work_counter() const {
  // Large pictures exceed 32 bits; the counter stops at its largest value.
  return static_cast<int32_t>(std::min<uint64_t>(work_, std::numeric_limits<int32_t>::max()));
}

void tThread_Zoomwell::Report(int phase, const tBitmap24* bitmap, int percent) {
  if (!status_ || (percent != kStatusFinished && percent % 5 != 0)) return;
  if (bitmap && status_with_bmp_) {
    const tBitmap24 copy = *bitmap;
    status_(*this, phase, &copy, percent);
  } else {
    status_(*this, phase, nullptr, percent);
  }
}

void tThread_Zoomwell::CheckCancel() const {
  if (cancel_ && cancel_->load(std::memory_order_relaxed)) throw tCancelled();
}

void tThread_Zoomwell::KeepTrace(const std::exception* e) {
  exception_trace_.clear();
  try {
    GetExceptionStackFrame(exception_trace_, e);
  } catch (...) {
    exception_trace_.push_back("(no call stack)");
  }
}

int tThread_Zoomwell::ChooseDecodeScale() {
  TGraphicInfo info;
  GetGraphicType(source_, info);
  if (info.type != TGraphicType::JPEG || info.width == 0 || info.height == 0) return 0;
  const tSize t = GetBestFit(info.width, info.height, s_.max_x, s_.max_y, s_.stretch);
  if (t.width <= 0 || t.height <= 0) return 0;
  for (int scale = 3; scale >= 1; --scale) {
    const uint64_t f = uint64_t{1} << scale;
    // libjpeg's scaled size rounds up.
    const uint64_t w = (info.width + f - 1) / f;
    const uint64_t h = (info.height + f - 1) / f;
    if (w >= 2 * uint64_t(t.width) && h >= 2 * uint64_t(t.height)) return scale;
  }
  return 0;
}

bool tThread_Zoomwell::ReserveMemory() {
  if (!s_.memory_budget) return true;
  TGraphicInfo info;
  try {
    GetGraphicType(source_, info);
  } catch (const std::exception&) {
    info = TGraphicInfo{};  // no size known: the estimate's default; the decoder tells what is wrong
  }
  // The decoder refuses such a picture before it allocates anything.
  if (info.exceeds_pixel_limit) return true;
  // The result's size; a picture without a known shape (metafiles) may
  // fill the whole target box.
  const uint64_t box = uint64_t(std::max(s_.max_x, 0)) * uint64_t(std::max(s_.max_y, 0));
  uint64_t target = box;
  if (!s_.stretch && info.width != 0 && info.height != 0) {
    const tSize t = GetBestFit(info.width, info.height, s_.max_x, s_.max_y, false);
    target = std::min(box, uint64_t(std::max(t.width, 0)) * uint64_t(std::max(t.height, 0)));
  }
  const int64_t needed = JobMemoryEstimate(info, decode_scale_, target);
  tMemoryBudget::tRefusal refusal;
  memory_ = s_.memory_budget->ReserveForJob(needed, cancel_, &refusal);
  CheckCancel();
  const long long mb = 1 << 20;
  switch (refusal) {
    case tMemoryBudget::tRefusal::kNone:
    case tMemoryBudget::tRefusal::kCancelled:
      return true;
    case tMemoryBudget::tRefusal::kLargerThanBudget:
      error_text_ = StrFormat(kNeedsMoreThanBudget, (needed + mb - 1) / mb, s_.memory_budget->limit() / mb);
      return false;
    case tMemoryBudget::tRefusal::kHeldByBuffers:
      error_text_ = StrFormat(kNoMemoryForJob, (needed + mb - 1) / mb, s_.memory_budget->limit() / mb);
      return false;
  }
  return true;
}

void tThread_Zoomwell::Load() {
  const TGraphicType type = GetGraphicType(source_);
  if (type == TGraphicType::Unknown) {
    error_text_ = kUnknownPictureFormat;
    return;
  }
  try {
    decode_scale_ = s_.fast_decode ? ChooseDecodeScale() : 0;
    if (!ReserveMemory()) return;
    uint32_t full_w = 0, full_h = 0;
    if (decode_scale_ > 0) {
      TGraphicInfo info;
      GetGraphicType(source_, info);
      full_w = info.width;
      full_h = info.height;
    }
    auto progress = [this](tProgressStage stage, int percent, std::string_view) {
      if (stage != tProgressStage::Ending) Report(kPhaseLoading, nullptr, percent);
    };
    // Counting for the first levels while the rows are fresh; a decoder that
    // starts over (or another picture) begins a new count.
    tAutoLevel counted;
    std::optional<tPairCounter> pairs;        // for large pictures, added to `counted` at the end
    const uint8_t* counted_pixels = nullptr;  // identifies the decoder's bitmap (it moves, its pixels do not)
    uint32_t counted_rows = 0, seen_rows = 0;
    auto count_up_to = [&](const tBitmap24& bitmap, uint32_t end) {
      const size_t n = size_t{bitmap.width()} * (end - counted_rows);
      if (pairs)
        pairs->Feed(bitmap.Row(counted_rows), n);
      else
        counted.FeedData(bitmap.Row(counted_rows), n);
      counted_rows = end;
    };
    auto rows_done = [&](const tBitmap24& bitmap, uint32_t first, uint32_t count) {
      if (!s_.auto_level) return;
      if (bitmap.pixels().data() != counted_pixels || first != seen_rows) {
        counted_pixels = nullptr;
        if (first != 0) return;  // not from the start: no count
        counted = tAutoLevel();
        if (tPairCounter::Pays(uint64_t{bitmap.width()} * bitmap.height()))
          pairs.emplace();
        else
          pairs.reset();
        counted_pixels = bitmap.pixels().data();
        counted_rows = seen_rows = 0;
      }
      seen_rows += count;
      // A few rows at a time: the decoder hands out one or two.
      if (seen_rows - counted_rows >= 32) count_up_to(bitmap, seen_rows);
    };
    std::unique_ptr<tPicture> pic = LoadGenericGraphic(source_, true, decode_scale_, progress, rows_done);
    damage_ = std::move(pic->damage);
    if (decode_scale_ == 0) {
      full_w = pic->bitmap.width();
      full_h = pic->bitmap.height();
    }
    // Icons and other tiny pictures keep their borders.
    if (full_w <= 32 && full_h <= 32) s_.remove_border = false;
    // Transparent parts show black, as in the previews.
    const bool all_counted = pic->alpha.empty() && counted_pixels != nullptr &&
                             counted_pixels == pic->bitmap.pixels().data() && seen_rows == pic->bitmap.height();
    if (all_counted) {
      count_up_to(pic->bitmap, seen_rows);
      if (pairs) pairs->AddTo(counted);
    }
    EnsurePicIsBMP(*pic, tRGBColor{0, 0, 0, false});
    if (all_counted) loaded_levels_ = std::make_unique<tAutoLevel>(counted);
    bmp_ = std::make_unique<tBitmap24>(std::move(pic->bitmap));
    loaded_width_ = bmp_->width();
    loaded_height_ = bmp_->height();
  } catch (const std::exception& e) {
    KeepTrace(&e);
    error_text_ = StrFormat(kLoadErrorFormat, std::string(GraphicTypeName(type)).c_str(), ErrorTextForm(e).c_str());
    bmp_.reset();
  }
}

void tThread_Zoomwell::Execute() {
  if (state_code_ != 10) {
    if (error_text_.empty()) error_text_ = kInitialisationFailed;
    state_code_ = 100;
    return;
  }
  try {
    Report(kPhaseLoading, nullptr, 0);
    source_.SetPosition(0);
    if (s_.fill_source) {
      const uint32_t crc = s_.fill_source();
      if (s_.calc_crc) crc_ = crc;
    } else if (s_.calc_crc) {
      crc_ = CalcCRC(source_);
    }
    CheckCancel();
    Load();
    if (s_.source_read) s_.source_read();
    if (!error_text_.empty()) {
      Report(kPhaseLoading, nullptr, kStatusFinished);
    } else {
      CheckCancel();
      Report(kPhaseLoading, bmp_.get(), kStatusFinished);
      AddWork(uint64_t{bmp_->width()} * bmp_->height() * 3);
      if (s_.auto_level) AutoLeveling(false);
      CheckCancel();
      if (s_.remove_border) RandEntfernen();
      const tSize t = GetBestFit(bmp_->width(), bmp_->height(), s_.max_x, s_.max_y, s_.stretch);
      Skalieren(t.width, t.height);
      CheckCancel();
      if (s_.auto_level) AutoLeveling(true);
    }
  } catch (const tCancelled&) {
    error_text_ = kJobCancelled;
  } catch (const std::exception& e) {
    KeepTrace(&e);
    error_text_ = ErrorTextForm(e);
  } catch (...) {
    KeepTrace(nullptr);
    error_text_ = "unexpected error [unknown]";
  }
  // A job that failed or was cancelled after the first levels leaves its
  // bitmap as if they had been written into it.
  ApplyPendingLevels();
  if (!error_text_.empty()) OutputDebugStr(kWarningLevel, "tThread_Zoomwell: " + error_text_);
  if (s_.prepare_final) PrepareFinalResult();
  // What the job keeps is its result: the share shrinks to that.
  const uint64_t result_bytes = final_prepared_ ? final_.bmp_file.size() : bmp_ ? bmp_->pixels().size() : 0;
  memory_.Shrink(memory_.bytes() - std::min(memory_.bytes(), ResultMemory(result_bytes)));
  state_code_ = 100;
}

void tThread_Zoomwell::AutoLeveling(bool with_fingerprint) {
  tAutoLevel levels;
  if (!with_fingerprint && loaded_levels_)
    levels = *loaded_levels_;
  else
    levels.FeedData(*bmp_);
  loaded_levels_.reset();
  if (with_fingerprint) his_id_ = levels.GetHisID();
  levels.Calculate(1);
  AddWork(uint64_t{bmp_->width()} * bmp_->height() * 6);
  if (with_fingerprint) {
    ApplyPendingLevels();
    levels.ModifyData(*bmp_);
    return;
  }
  // The mapping of every value, read off a grey ramp; applied later by the
  // next reader of the picture (see level_pending_).
  uint8_t ramp[256 * 3];
  for (int v = 0; v < 256; ++v) ramp[v * 3] = ramp[v * 3 + 1] = ramp[v * 3 + 2] = static_cast<uint8_t>(v);
  levels.ModifyData(ramp, 256);
  for (int v = 0; v < 256; ++v)
    for (int c = 0; c < 3; ++c) level_map_[c][v] = ramp[v * 3 + c];
  level_pending_ = true;
}

void tThread_Zoomwell::ApplyPendingLevels() {
  if (!level_pending_) return;
  level_pending_ = false;
  if (!bmp_) return;
  uint8_t* p = bmp_->pixels().data();
  MapPixels(p, p, size_t{bmp_->width()} * bmp_->height(), level_map_);
}

bool tThread_Zoomwell::IstUeberfluessig(const uint8_t* line, uint32_t n) {
  AddWork(uint64_t{n} * 3);
  if (n == 0) return false;
  const int t = s_.auto_level ? 22 : 21;
  const std::array<uint64_t, 3> sum = ChannelSums(line, n);
  std::array<int, 3> avg;
  for (int c = 0; c < 3; ++c) {
    const int a = static_cast<int>(std::nearbyint(static_cast<double>(sum[c]) / static_cast<double>(n)));
    avg[c] = std::clamp(a, t, 255 - t);
  }
  return AllNear(line, n, avg, t);
}

void tThread_Zoomwell::RandEntfernen() {
  bool last_pass = false;
  while (true) {
    CheckCancel();
    const uint32_t w = bmp_->width();
    const uint32_t h = bmp_->height();
    if (w == 0 || h == 0) break;
    Report(kPhaseBorders, nullptr, 0);
    line_buffer_.resize(size_t{std::max(w, h)} * 3);
    uint8_t* buf = line_buffer_.data();
    // Lines are tested with the pending levels applied to their copy.
    const auto& map = level_map_;
    auto row_superfluous = [&](uint32_t y) {
      if (!level_pending_) return IstUeberfluessig(bmp_->Row(y), w);
      MapPixels(bmp_->Row(y), buf, w, map);
      return IstUeberfluessig(buf, w);
    };
    // Superfluous columns from one side, at most `limit`. A column is a
    // pixel from every row; columns are copied a block at a time, row by row
    // (the first block one column, each next one twice as wide), so that a
    // wide border costs a few sweeps over its rows instead of one for every
    // column. Each column is tested as it would be alone, in the same order.
    auto superfluous_columns = [&](bool from_right, int64_t limit) {
      int64_t n = 0;
      uint32_t block = 1;
      while (n < limit) {
        const uint32_t k = static_cast<uint32_t>(std::min<int64_t>(block, limit - n));
        block = std::min<uint32_t>(block * 2, 32);
        column_buffer_.resize(size_t{k} * h * 3);
        uint8_t* columns = column_buffer_.data();
        const uint32_t first = static_cast<uint32_t>(from_right ? w - n - k : n);
        for (uint32_t y = 0; y < h; ++y) {
          const uint8_t* from = bmp_->Pixel(first, y);
          for (uint32_t j = 0; j < k; ++j) std::memcpy(columns + (size_t{j} * h + y) * 3, from + size_t{j} * 3, 3);
        }
        for (uint32_t i = 0; i < k; ++i) {
          uint8_t* column = columns + size_t{from_right ? k - 1 - i : i} * h * 3;
          if (level_pending_) MapPixels(column, column, h, map);
          if (!IstUeberfluessig(column, h)) return n;
          ++n;
        }
      }
      return n;
    };
    const int64_t row_limit = h / 3 + 1;
    const int64_t column_limit = w / 3 + 1;
    int64_t top = 0, bottom = 0, left = 0, right = 0;
    while (top < row_limit && row_superfluous(static_cast<uint32_t>(top))) ++top;
    Report(kPhaseBorders, nullptr, 25);
    while (bottom < row_limit && row_superfluous(static_cast<uint32_t>(h - 1 - bottom))) ++bottom;
    Report(kPhaseBorders, nullptr, 50);
    left = superfluous_columns(false, column_limit);
    Report(kPhaseBorders, nullptr, 75);
    right = superfluous_columns(true, column_limit);
    Report(kPhaseBorders, nullptr, 95);
    if (top + bottom + left + right == 0) break;

    // Never cut below 4 pixels: give back 2 on each side, shifting what one
    // side cannot give back to the other, and stop after this pass.
    auto keep_four = [&last_pass](int64_t size, int64_t& a, int64_t& b) {
      if (size - a - b >= 4) return;
      a -= 2;
      b -= 2;
      if (a < 0) b += a, a = 0;
      if (b < 0) a += b, b = 0;
      // Tiny lines (1 or 2 pixels) would make both negative: keep them whole.
      a = std::max<int64_t>(a, 0);
      last_pass = true;
    };
    keep_four(w, left, right);
    keep_four(h, top, bottom);
    border_columns_ += static_cast<double>(left + right) * line_scale_x_;
    border_rows_ += static_cast<double>(top + bottom) * line_scale_y_;
    const uint32_t nw = static_cast<uint32_t>(w - left - right);
    const uint32_t nh = static_cast<uint32_t>(h - top - bottom);
    if (nw != w || nh != h) {
      auto kept = std::make_unique<tBitmap24>(nw, nh, tBitmap24::kUninitialised);  // every row is written below
      for (uint32_t y = 0; y < nh; ++y) {
        const uint8_t* from = bmp_->Pixel(static_cast<uint32_t>(left), static_cast<uint32_t>(top) + y);
        uint8_t* to = kept->Row(y);
        if (!level_pending_)
          std::memcpy(to, from, size_t{nw} * 3);
        else
          MapPixels(from, to, nw, map);
      }
      bmp_ = std::move(kept);
      level_pending_ = false;
    } else {
      break;
    }
    if (last_pass) break;
  }
  Report(kPhaseBorders, nullptr, kStatusFinished);
}

void tThread_Zoomwell::Skalieren(int32_t width, int32_t height) {
  Report(kPhaseScaling, nullptr, 0);
  grey_ = true;
  if (width <= 0 || height <= 0) {
    // Nothing to scale to: a bitmap without pixels.
    level_pending_ = false;
    bmp_ = std::make_unique<tBitmap24>(static_cast<uint32_t>(std::max(width, 0)),
                                       static_cast<uint32_t>(std::max(height, 0)));
    Report(kPhaseScaling, bmp_.get(), kStatusFinished);
    return;
  }
  bool halved = false;
  while (static_cast<double>(width) / bmp_->width() < 0.5 || static_cast<double>(height) / bmp_->height() < 0.5) {
    const uint32_t bw = bmp_->width();
    const uint32_t bh = bmp_->height();
    const uint32_t nw = static_cast<double>(width) / bw < 0.5 ? (bw + 1) / 2 : static_cast<uint32_t>(width);
    const uint32_t nh = static_cast<double>(height) / bh < 0.5 ? (bh + 1) / 2 : static_cast<uint32_t>(height);
    ScalePass(nw, nh);
    line_scale_x_ *= static_cast<double>(bw) / nw;
    line_scale_y_ *= static_cast<double>(bh) / nh;
    halved = true;
    if (s_.remove_border) {
      RandEntfernen();
      const tSize t = GetBestFit(bmp_->width(), bmp_->height(), s_.max_x, s_.max_y, s_.stretch);
      width = t.width;
      height = t.height;
      if (width <= 0 || height <= 0) return Skalieren(width, height);
    }
  }
  if (halved && bmp_->width() == static_cast<uint32_t>(width) && bmp_->height() == static_cast<uint32_t>(height)) {
    Report(kPhaseScaling, bmp_.get(), kStatusFinished);
    return;
  }
  ScalePass(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
}

void tThread_Zoomwell::ScalePass(uint32_t width, uint32_t height) {
  Report(kPhaseScaling, nullptr, 0);
  grey_ = true;
  const tBitmap24& src = *bmp_;
  // Every pixel is written below.
  auto result = std::make_unique<tBitmap24>(width, height, tBitmap24::kUninitialised);
  AddWork(uint64_t{width} * height * 3);

  std::vector<tInterpolation> columns(width);
  for (uint32_t x = 0; x < width; ++x) columns[x] = InterpolationsWerte(src.width(), width, x);
  std::vector<tInterpolation> rows(height);
  for (uint32_t y = 0; y < height; ++y) rows[y] = InterpolationsWerte(src.height(), height, y);
  // A reduction by exactly 2 in both directions has every weight product
  // 0.25; its sums are then exact quarters and are computed in integers.
  const bool exact_halving = IsExactHalving(columns) && IsExactHalving(rows);
  // Pending levels are applied on the way: by the halving, or here to every
  // byte read (the same as writing them into the whole picture first, which
  // took a pass over it of its own).
  const bool map_levels = level_pending_;
  const auto& map = level_map_;
  tBlendColumns blend;
  if (!exact_halving) {
    for (const tInterpolation& c : columns) blend.Add(c.lower, c.upper, c.lower_weight, c.upper_weight);
    blend.PrepareSteps();
  }

  for (uint32_t y = 0; y < height; ++y) {
    CheckCancel();
    const tInterpolation& ry = rows[y];
    // Distinct bitmaps: stores through `out` never change a source byte.
    const uint8_t* __restrict r0 = src.Row(static_cast<uint32_t>(ry.lower));
    const uint8_t* __restrict r1 = src.Row(static_cast<uint32_t>(ry.upper));
    uint8_t* __restrict out = result->Row(y);
    if (exact_halving && map_levels) {
      HalveRowWithLevels(r0, r1, out, width, src.stride(), map);
    } else if (exact_halving) {
      HalveRow(r0, r1, out, width, src.stride());
    } else {
      // Every neighbour is read, also under a zero weight (the indices are
      // always valid): a zero product adds +0.0 and leaves the sum as it is.
      BlendRow(r0, r1, src.stride(), out, width, blend, ry.lower_weight, ry.upper_weight, map_levels ? &map : nullptr);
    }
    if (grey_) {
      for (uint32_t x = 0; x < width && grey_; ++x) {
        const int b = out[x * 3], g = out[x * 3 + 1], r = out[x * 3 + 2];
        if (std::abs(r - g) > 9 || std::abs(g - b) > 9 || std::abs(b - r) > 9) grey_ = false;
      }
    }
    if (status_) {
      const int percent =
          height == 1 ? 100 : static_cast<int>(std::nearbyint(100.0 * y / static_cast<double>(height - 1)));
      Report(kPhaseScaling, nullptr, percent);
    }
  }
  bmp_ = std::move(result);
  level_pending_ = false;
  Report(kPhaseScaling, bmp_.get(), kStatusFinished);
}

void tThread_Zoomwell::PrepareFinalResult() {
  final_ = {};
  try {
    if (!error_text_.empty()) {
      final_.error = error_text_;
    } else if (bmp_) {
      final_.bmp_file = BitmapToBMPString(*bmp_);
      final_.his_id = his_id_;
      final_.crc = s_.calc_crc ? crc_ : 0;
      final_.work_counter = work_counter();
      final_.grey = grey_;
      final_.damage = damage_;
    } else {
      final_.error = kBitmapIsNil;
    }
  } catch (const std::exception& e) {
    final_ = {};
    final_.error = e.what();
    if (final_.error.empty()) final_.error = kVariantUnassigned;
  } catch (...) {
    final_ = {};
    final_.error = kVariantUnassigned;
  }
  final_prepared_ = true;
}

tZoomwellResult tThread_Zoomwell::GetFinalResult() {
  if (!final_prepared_) PrepareFinalResult();
  return final_;
}

tZoomwellResult tThread_Zoomwell::TakeFinalResult() {
  if (!final_prepared_) PrepareFinalResult();
  return std::move(final_);
}

void KeepHeapMemoryForJobs() {
  // Below 8 MiB from the heap (larger pixel arrays have their own pool), and
  // up to 64 MiB of free heap at its end kept before any is returned.
  ::mallopt(M_MMAP_THRESHOLD, 8 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
  // One heap for all threads. Each job runs in a thread of its own, and a
  // heap per thread would keep the free memory at its end for good: such a
  // heap is never larger than the 64 MiB above, and malloc_trim does not
  // reach that part of it.
  ::mallopt(M_ARENA_MAX, 1);
  JobMemoryKeeper().StartReleasing();
}

tZoomwellResult RunZoomwellJob(std::span<const uint8_t> file_bytes, const tZoomwellSettings& settings,
                               const std::atomic<bool>* cancel, const tThread_Zoomwell::tStatus& status) {
  tMemoryView source(file_bytes);
  tThread_Zoomwell job(source, settings);
  job.DisableStatusWithBMP();
  job.SetCancelFlag(cancel);
  if (status) job.SetStatusCallback(status);
  job.Start();
  job.WaitFor();
  return job.TakeFinalResult();
}

}  // namespace paravis
