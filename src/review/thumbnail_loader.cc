/*
 * Loads thumbnails for the rows the window names and keeps the results in memory. SetWanted fills
 * a queue under lock_, and up to two pool workers take requests from its front. Each worker reads
 * the disk cache, or else makes the thumbnail from the file, and scales it into the box it took
 * under the lock. It posts the result to Deliver in the GUI thread and then writes a newly made
 * thumbnail to the disk cache. Deliver puts the image into a byte-bounded LRU list with a key
 * index, or records a failure. queue_, running_, box_, cache_ and workers_ are shared under lock_.
 */
#include "review/thumbnail_loader.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QThread>
#include <algorithm>
#include <new>

namespace paravis {
namespace {

/// The nice value of the worker threads: below the window and a search.
constexpr int kWorkerNice = 10;

/// `bitmap` scaled into `box` with its proportions, in the format the
/// raster engine draws fastest; null for an empty bitmap.
QImage Scaled(const tBitmap24& bitmap, QSize box) {
  // A null result reaches Deliver, which records the key as failed.
  if (bitmap.empty() || box.isEmpty()) return {};
  // The view only wraps the bitmap's rows, using the bitmap's own stride, without copying them.
  const QImage view(bitmap.Row(0), int(bitmap.width()), int(bitmap.height()), int(bitmap.stride()),
                    QImage::Format_BGR888);
  // A conversion to another format always copies: nothing refers to `bitmap` afterwards.
  return view.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
}

}  // namespace

tThumbnailLoader::tThumbnailLoader(std::shared_ptr<tThumbnailCache> cache, QObject* parent)
    : QObject(parent), cache_(std::move(cache)) {
  // At most two workers, and at least one even when idealThreadCount reports zero or less.
  pool_.setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, 2));
}

tThumbnailLoader::~tThumbnailLoader() {
  {
    std::lock_guard lock(lock_);
    // With the queue empty, each running worker returns after its current request, so waitForDone
    // does not wait for the whole backlog.
    queue_.clear();
  }
  pool_.waitForDone();
}

void tThumbnailLoader::SetBox(QSize box) {
  if (box == box_) return;
  {
    std::lock_guard lock(lock_);
    box_ = box;
  }
  // The cached images were scaled for the old box. Workers already running keep the box they took,
  // and Deliver queues their results again.
  lru_.clear();
  index_.clear();
  memory_ = 0;
}

void tThumbnailLoader::SetMemoryLimit(int64_t bytes) {
  memory_limit_ = bytes;
  Evict();
}

QImage tThumbnailLoader::Find(const tThumbnailKey& key) const {
  const auto it = index_.find(Packed(key));
  if (it == index_.end()) return {};
  // Moving the entry to the front marks it most recently used; lru_ is mutable so that a const
  // lookup can reorder it.
  lru_.splice(lru_.begin(), lru_, it->second);
  return it->second->image;
}

void tThumbnailLoader::SetWanted(const std::vector<tRequest>& wanted) {
  wanted_.clear();
  std::lock_guard lock(lock_);
  queue_.clear();
  for (const tRequest& r : wanted) {
    const uint64_t key = Packed(r.key);
    // Loaded and failed keys are skipped. A key listed twice keeps its first path, because emplace
    // does not replace it.
    if (index_.count(key) || failed_.count(key) || !wanted_.emplace(key, r.path).second) continue;
    // A key being made stays in wanted_, so a stale result can be queued again, but it is not
    // queued a second time.
    if (!running_.count(key)) queue_.push_back(r);
  }
  StartWorkers();
}

void tThumbnailLoader::StartWorkers() {
  // workers_ counts workers started and not yet returned. For example, with two threads allowed
  // and one queued request, only one worker is started.
  const int needed = std::min(pool_.maxThreadCount(), int(queue_.size()));
  for (; workers_ < needed; ++workers_) pool_.start([this] { Work(); });
}

void tThumbnailLoader::Clear() {
  {
    std::lock_guard lock(lock_);
    queue_.clear();
  }
  wanted_.clear();
  lru_.clear();
  index_.clear();
  memory_ = 0;
  failed_.clear();
}

void tThumbnailLoader::SetCache(std::shared_ptr<tThumbnailCache> cache) {
  {
    std::lock_guard lock(lock_);
    cache_ = std::move(cache);
  }
  Clear();
}

std::shared_ptr<tThumbnailCache> tThumbnailLoader::Cache() const {
  std::lock_guard lock(lock_);
  return cache_;
}

int tThumbnailLoader::Outstanding() const {
  std::lock_guard lock(lock_);
  return int(queue_.size() + running_.size());
}

void tThumbnailLoader::Work() {
  // thread_local, so each pool thread renices itself once; a refusal is ignored.
  thread_local const bool niced = ::setpriority(PRIO_PROCESS, id_t(::gettid()), kWorkerNice) == 0;
  (void)niced;
  for (;;) {
    tRequest request;
    QSize box;
    std::shared_ptr<tThumbnailCache> cache;
    {
      std::lock_guard lock(lock_);
      if (queue_.empty()) {
        --workers_;
        return;
      }
      request = std::move(queue_.front());
      queue_.pop_front();
      // The key moves from queue_ to running_ under the same lock, so Outstanding never misses it
      // in between.
      running_.insert(Packed(request.key));
      // Box and cache are copied here, so a later SetBox or SetCache does not change a request
      // that is already running.
      box = box_;
      cache = cache_;
    }
    tBitmap24 thumbnail;
    bool made = false;
    QImage image;
    try {
      if (cache) thumbnail = cache->Read(request.key);
      if (thumbnail.empty()) {
        thumbnail = MakeThumbnail(request.path, request.key);
        // Only a thumbnail made from the file counts as made, so disk cache hits are never written
        // back.
        made = !thumbnail.empty();
      }
      image = Scaled(thumbnail, box);
    } catch (const std::bad_alloc&) {
      // No memory for this one: the row keeps its placeholder.
      made = false;
    }
    const uint64_t key = Packed(request.key);
    // The queued call runs Deliver in the loader's thread and carries the image by value.
    QMetaObject::invokeMethod(
        this, [this, key, box, image] { Deliver(key, box, image); }, Qt::QueuedConnection);
    // The disk write comes after the hand-over, so it does not delay the display.
    if (made && cache) {
      try {
        cache->Write(request.key, thumbnail);
      } catch (const std::bad_alloc&) {
        // Not cached: made again next time.
      }
    }
  }
}

void tThumbnailLoader::Deliver(uint64_t key, QSize box, QImage image) {
  {
    std::lock_guard lock(lock_);
    running_.erase(key);
    // Result for a box given up meanwhile; the key unpacks as the crc in the high 32 bits and the
    // size in the low 32 bits.
    if (!image.isNull() && box != box_) {
      // Made for a box given up meanwhile: again, if its row is still in view.
      if (const auto it = wanted_.find(key); it != wanted_.end()) {
        queue_.push_front({{uint32_t(key >> 32), uint32_t(key)}, it->second});
        StartWorkers();
      }
      return;
    }
  }
  // Null images, including one lost to bad_alloc, stay failed until Clear.
  if (image.isNull()) {
    failed_.insert(key);
    return;
  }
  // A result already indexed is dropped without a second Loaded signal.
  if (index_.count(key)) return;
  memory_ += image.sizeInBytes();
  lru_.push_front({key, std::move(image)});
  index_[key] = lru_.begin();
  Evict();
  Q_EMIT Loaded(quint32(key >> 32), quint32(key));
}

void tThumbnailLoader::Evict() {
  // At least one entry is kept. For example, with a 1 MiB limit, a single 2 MiB image stays in
  // memory.
  while (memory_ > memory_limit_ && lru_.size() > 1) {
    memory_ -= lru_.back().image.sizeInBytes();
    index_.erase(lru_.back().key);
    lru_.pop_back();
  }
}

}  // namespace paravis
