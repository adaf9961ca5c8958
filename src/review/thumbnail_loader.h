#pragma once
/// tThumbnailLoader: loads the picture thumbnails of the rows in view in the
/// background and keeps the latest ones in memory, scaled for drawing.
///
/// Protocol (all members in the GUI thread):
///  - The window names the rows in view with SetWanted once scrolling has
///    stopped (and after a resize, a new list, a new zoom); the queue becomes
///    exactly those not yet loaded, not failed and not being loaded, in the
///    given order. Requests of rows scrolled away are dropped; a thumbnail
///    already being made is finished and kept.
///  - Worker threads (at most two, nice 10) take requests from the front:
///    the disk cache first, else the picture file (tThumbnailCache,
///    MakeThumbnail); the result is scaled into the box and handed to the GUI
///    thread, then a newly made thumbnail is written to the disk cache.
///  - In the GUI thread the result enters the memory LRU (bounded in bytes)
///    and Loaded(crc, size) is emitted; the window repaints the rows of that
///    content. A file that is missing, changed or unreadable is remembered as
///    failed (its rows keep their placeholder) until Clear.
///  - Find is a lookup only: drawing never loads anything.

#include <QImage>
#include <QObject>
#include <QSize>
#include <QThreadPool>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "review/thumbnail_cache.h"

namespace paravis {

class tThumbnailLoader : public QObject {
  Q_OBJECT

 public:
  struct tRequest {
    tThumbnailKey key;
    std::string path;  ///< the file of a record of that content
  };

  /// `cache` may be null: then thumbnails are made from the files every time.
  explicit tThumbnailLoader(std::shared_ptr<tThumbnailCache> cache, QObject* parent = nullptr);
  /// Drops the queue and waits for the thumbnails being made.
  ~tThumbnailLoader() override;

  /// The box a thumbnail is scaled into (device pixels), its proportions
  /// kept. A new box empties the memory.
  void SetBox(QSize box);
  QSize Box() const { return box_; }
  /// The memory's bound in bytes of pixels (default 64 MiB).
  void SetMemoryLimit(int64_t bytes);

  /// The thumbnail of `key` scaled into the box, or a null image.
  QImage Find(const tThumbnailKey& key) const;
  /// Whether `key` could not be loaded (missing, changed, unreadable).
  bool Failed(const tThumbnailKey& key) const { return failed_.count(Packed(key)) != 0; }
  /// See the protocol above.
  void SetWanted(const std::vector<tRequest>& wanted);
  /// Forgets the memory, the failures and the queue.
  void Clear();
  /// Requests queued or being made.
  int Outstanding() const;
  /// Another disk cache (null: none) for the requests from now on; forgets
  /// as Clear does.
  void SetCache(std::shared_ptr<tThumbnailCache> cache);
  std::shared_ptr<tThumbnailCache> Cache() const;

 Q_SIGNALS:
  /// The thumbnail of this content is now in memory.
  void Loaded(quint32 crc, quint32 size);

 private:
  static uint64_t Packed(const tThumbnailKey& key) { return uint64_t{key.crc} << 32 | key.size; }
  /// Starts workers for the queue (lock_ held).
  void StartWorkers();
  void Work();
  void Deliver(uint64_t key, QSize box, QImage image);
  void Evict();

  QSize box_{36, 24};
  int64_t memory_limit_ = int64_t{64} << 20;

  // GUI thread only.
  struct tEntry {
    uint64_t key;
    QImage image;
  };
  mutable std::list<tEntry> lru_;  ///< most recently used first
  std::unordered_map<uint64_t, std::list<tEntry>::iterator> index_;
  int64_t memory_ = 0;
  std::unordered_set<uint64_t> failed_;
  /// The rows in view as last named, by content.
  std::unordered_map<uint64_t, std::string> wanted_;

  // Shared with the workers.
  mutable std::mutex lock_;
  std::shared_ptr<tThumbnailCache> cache_;
  std::deque<tRequest> queue_;
  std::unordered_set<uint64_t> running_;
  int workers_ = 0;
  QThreadPool pool_;
};

}  // namespace paravis
