// The picture view. A load runs as a task of Qt's thread pool: it opens the
// file read-only, decodes it with the generic loader and turns the picture
// into a QImage, reporting progress through its promise. The view watches
// the task with a QFutureWatcher (a child of the view), so nothing of the task
// ever touches the view: when the view goes away during a load the watcher
// goes with it and the task ends on its own (cancelled at its next progress
// report). Every load carries a generation number; a result whose
// generation is no longer current is dropped.
#include "review/picture_view.h"

#include <QFutureWatcher>
#include <QMouseEvent>
#include <QPainter>
#include <QPromise>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/bmp_utils.h"
#include "imaging/graphic_loader.h"
#include "support/streams.h"
#include "widgets/slot_guard.h"

namespace paravis {

namespace {

constexpr double kMinZoom = 5;
constexpr double kMaxZoom = 1600;
constexpr double kZoomStep = 1.25;
constexpr int kSquare = 8;
const QColor kLightSquare(204, 204, 204);
const QColor kDarkSquare(153, 153, 153);

/// Thrown from the loader's progress report when the load was abandoned.
struct tAbandoned {};

/// The picture as a QImage: BGR rows as they are, or ARGB when the picture
/// has transparency. A null image when Qt cannot hold it.
QImage ToImage(const tPicture& pic) {
  const tBitmap24& b = pic.bitmap;
  const int w = int(b.width()), h = int(b.height());
  if (pic.alpha.empty()) {
    QImage img(w, h, QImage::Format_BGR888);
    if (img.isNull()) return img;
    for (int y = 0; y < h; ++y) std::memcpy(img.scanLine(y), b.Row(uint32_t(y)), b.stride());
    return img;
  }
  QImage img(w, h, QImage::Format_ARGB32);
  if (img.isNull()) return img;
  const uint8_t* alpha = pic.alpha.data();
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = b.Row(uint32_t(y));
    auto* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x, src += 3) dst[x] = qRgba(src[2], src[1], src[0], *alpha++);
  }
  return img;
}

/// The work of one load, in a pool thread. Never throws; a failure gives a
/// null image.
void LoadTask(QPromise<QImage>& promise, const std::string& path, int scale) {
  promise.setProgressRange(0, 100);
  try {
    TFileStreamWithStoredFileName file(path, tFileMode::Read);
    auto progress = [&promise](tProgressStage, int percent, std::string_view) {
      if (promise.isCanceled()) throw tAbandoned{};
      promise.setProgressValue(std::clamp(percent, 0, 100));
    };
    std::unique_ptr<tPicture> pic = LoadGenericGraphic(file, true, scale, progress);
    if (pic && !pic->bitmap.empty() && !promise.isCanceled()) {
      // Decoders stop reporting short of the end.
      promise.setProgressValue(100);
      promise.addResult(ToImage(*pic));
      return;
    }
  } catch (...) {
    // Unreadable, undecodable, too large or abandoned: the view stays blank.
  }
  promise.addResult(QImage());
}

int JpegScaleIndex(int jpeg_scale) {
  switch (jpeg_scale) {
    case 2:
      return 1;
    case 4:
      return 2;
    case 8:
      return 3;
    default:
      return 0;
  }
}

}  // namespace

struct tPictureView::tState {
  std::string path;
  QImage image;
  double zoom = 100;
  bool wheel_zooms = false;
  bool fit_by_default = true;
  bool fitted = false;
  /// Counts loads and blanks; a load's result is taken only while current.
  uint64_t generation = 0;
  QFutureWatcher<QImage>* watcher = nullptr;
  bool dragging = false;
  QPoint drag_from;
  /// Wheel turns below one notch (fine-grained wheels and touchpads).
  int wheel_rest = 0;

  /// Cancels the running load, if any, and forgets its watcher.
  void Abandon() {
    if (!watcher) return;
    watcher->disconnect();
    watcher->cancel();
    watcher->deleteLater();
    watcher = nullptr;
  }
};

tPictureView::tPictureView(QWidget* parent) : QAbstractScrollArea(parent), d_(std::make_unique<tState>()) {
  viewport()->setCursor(Qt::OpenHandCursor);
}

// A running task goes on without the view; cancelling makes it end early.
tPictureView::~tPictureView() { d_->Abandon(); }

void tPictureView::Load(const std::string& path, int jpeg_scale) {
  d_->Abandon();
  const uint64_t generation = ++d_->generation;
  d_->path = path;
  auto* watcher = new QFutureWatcher<QImage>(this);
  d_->watcher = watcher;
  connect(watcher, &QFutureWatcher<QImage>::progressValueChanged, this, [this, generation](int percent) {
    Guarded("tPictureView::Progress", [&] {
      if (generation == d_->generation) Q_EMIT Progress(percent);
    });
  });
  connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, generation] {
    Guarded("tPictureView::Load", [&] {
      if (generation != d_->generation) return;
      d_->watcher = nullptr;
      watcher->deleteLater();
      QImage image = watcher->future().resultCount() > 0 ? watcher->result() : QImage();
      const bool ok = !image.isNull();
      d_->image = std::move(image);
      if (!ok) d_->path.clear();
      d_->zoom = 100;
      d_->fitted = false;
      if (ok && d_->fit_by_default) ApplyFit();
      UpdateScrollBars();
      horizontalScrollBar()->setValue(0);
      verticalScrollBar()->setValue(0);
      viewport()->update();
      Q_EMIT Loaded(ok);
    });
  });
  watcher->setFuture(QtConcurrent::run(LoadTask, path, JpegScaleIndex(jpeg_scale)));
}

void tPictureView::Blank() {
  d_->Abandon();
  ++d_->generation;
  d_->path.clear();
  d_->image = QImage();
  UpdateScrollBars();
  viewport()->update();
}

bool tPictureView::IsEmpty() const { return d_->image.isNull(); }
bool tPictureView::IsLoading() const { return d_->watcher != nullptr; }
const std::string& tPictureView::Path() const { return d_->path; }
double tPictureView::Zoom() const { return d_->zoom; }

void tPictureView::SetZoom(double percent) {
  d_->fitted = false;
  const QPoint centre = viewport()->rect().center();
  ZoomAround(percent, centre);
}

void tPictureView::SetFitByDefault(bool fit) { d_->fit_by_default = fit; }
bool tPictureView::FitByDefault() const { return d_->fit_by_default; }
bool tPictureView::Fitted() const { return d_->fitted; }

void tPictureView::FitToView() {
  if (d_->image.isNull()) return;
  ApplyFit();
  UpdateScrollBars();
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
  viewport()->update();
}

double tPictureView::FitZoom() const {
  if (d_->image.isNull()) return 100;
  const QSize port = viewport()->size();
  const double f = std::min(double(port.width()) / d_->image.width(), double(port.height()) / d_->image.height());
  return std::clamp(f * 100, kMinZoom, 100.0);
}

void tPictureView::ApplyFit() {
  d_->fitted = true;
  d_->zoom = FitZoom();
}

void tPictureView::SetWheelZooms(bool zooms) { d_->wheel_zooms = zooms; }
bool tPictureView::WheelZooms() const { return d_->wheel_zooms; }

void tPictureView::AutoLevel() {
  if (d_->image.isNull()) return;
  const uint64_t generation = d_->generation;
  const qint64 shown = d_->image.cacheKey();
  const QImage& src = d_->image;
  const bool alpha = src.hasAlphaChannel();
  const uint32_t w = uint32_t(src.width()), h = uint32_t(src.height());
  tBitmap24 bitmap(w, h, tBitmap24::kUninitialised);
  QImage rgb = alpha ? src.convertToFormat(QImage::Format_ARGB32) : src.convertToFormat(QImage::Format_BGR888);
  for (uint32_t y = 0; y < h; ++y) {
    uint8_t* row = bitmap.Row(y);
    if (alpha) {
      const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(int(y)));
      for (uint32_t x = 0; x < w; ++x, row += 3) {
        row[0] = uint8_t(qBlue(line[x]));
        row[1] = uint8_t(qGreen(line[x]));
        row[2] = uint8_t(qRed(line[x]));
      }
    } else {
      std::memcpy(row, rgb.constScanLine(int(y)), bitmap.stride());
    }
  }
  DoAutoLeveling(bitmap, [this](tProgressStage, int percent, std::string_view) { Q_EMIT Progress(percent); });
  // A receiver of the progress may have processed events meanwhile: a load
  // may have started or ended, or the view been blanked.
  if (generation != d_->generation || d_->image.cacheKey() != shown) return;
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* row = bitmap.Row(y);
    if (alpha) {
      auto* line = reinterpret_cast<QRgb*>(rgb.scanLine(int(y)));
      for (uint32_t x = 0; x < w; ++x, row += 3) line[x] = qRgba(row[2], row[1], row[0], qAlpha(line[x]));
    } else {
      std::memcpy(rgb.scanLine(int(y)), row, bitmap.stride());
    }
  }
  d_->image = std::move(rgb);
  viewport()->update();
}

QImage tPictureView::Image() const { return d_->image; }

QSize tPictureView::ShownSize() const {
  if (d_->image.isNull()) return {};
  const double f = d_->zoom / 100;
  return {std::max(1, int(std::lround(d_->image.width() * f))), std::max(1, int(std::lround(d_->image.height() * f)))};
}

void SetScrollRanges(QAbstractScrollArea& area, QSize shown) {
  const QSize port = area.viewport()->size();
  area.horizontalScrollBar()->setPageStep(port.width());
  area.verticalScrollBar()->setPageStep(port.height());
  area.horizontalScrollBar()->setSingleStep(20);
  area.verticalScrollBar()->setSingleStep(20);
  area.horizontalScrollBar()->setRange(0, std::max(0, shown.width() - port.width()));
  area.verticalScrollBar()->setRange(0, std::max(0, shown.height() - port.height()));
}

void tPictureView::UpdateScrollBars() { SetScrollRanges(*this, ShownSize()); }

void tPictureView::ZoomAround(double percent, QPoint anchor) {
  percent = std::clamp(percent, kMinZoom, kMaxZoom);
  if (d_->image.isNull()) {
    d_->zoom = percent;
    return;
  }
  // The picture point under the anchor stays where it is.
  const double old_factor = d_->zoom / 100;
  const double px = (horizontalScrollBar()->value() + anchor.x()) / old_factor;
  const double py = (verticalScrollBar()->value() + anchor.y()) / old_factor;
  d_->zoom = percent;
  UpdateScrollBars();
  const double factor = percent / 100;
  horizontalScrollBar()->setValue(int(std::lround(px * factor - anchor.x())));
  verticalScrollBar()->setValue(int(std::lround(py * factor - anchor.y())));
  viewport()->update();
}

void tPictureView::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  const QRect port = viewport()->rect();
  const QRect picture(QPoint(-horizontalScrollBar()->value(), -verticalScrollBar()->value()), ShownSize());
  // The chessboard where the picture leaves the viewport uncovered, and
  // under pictures with transparency.
  QRegion board(port);
  if (!d_->image.isNull() && !d_->image.hasAlphaChannel()) board -= picture;
  if (!board.isEmpty()) {
    QPixmap tile(2 * kSquare, 2 * kSquare);
    tile.fill(kLightSquare);
    {
      QPainter t(&tile);
      t.fillRect(kSquare, 0, kSquare, kSquare, kDarkSquare);
      t.fillRect(0, kSquare, kSquare, kSquare, kDarkSquare);
    }
    p.setClipRegion(board);
    p.fillRect(port, QBrush(tile));
    p.setClipping(false);
  }
  if (d_->image.isNull()) return;
  p.setRenderHint(QPainter::SmoothPixmapTransform, d_->zoom < 100);
  p.drawImage(picture, d_->image);
}

void tPictureView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  if (d_->fitted) ApplyFit();
  UpdateScrollBars();
}

void tPictureView::scrollContentsBy(int, int) { viewport()->update(); }

void tPictureView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  d_->dragging = true;
  d_->drag_from = event->position().toPoint();
  viewport()->setCursor(Qt::ClosedHandCursor);
  event->accept();
}

void tPictureView::mouseMoveEvent(QMouseEvent* event) {
  if (!d_->dragging) return QAbstractScrollArea::mouseMoveEvent(event);
  const QPoint at = event->position().toPoint();
  const QPoint delta = at - d_->drag_from;
  d_->drag_from = at;
  horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta.x());
  verticalScrollBar()->setValue(verticalScrollBar()->value() - delta.y());
  event->accept();
}

void tPictureView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !d_->dragging) return QAbstractScrollArea::mouseReleaseEvent(event);
  d_->dragging = false;
  viewport()->setCursor(Qt::OpenHandCursor);
  event->accept();
}

void tPictureView::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() == Qt::LeftButton && !d_->image.isNull()) Q_EMIT DoubleClicked();
}

void tPictureView::wheelEvent(QWheelEvent* event) {
  if (!d_->wheel_zooms) return QAbstractScrollArea::wheelEvent(event);
  event->accept();
  d_->wheel_rest += event->angleDelta().y();
  const int steps = d_->wheel_rest / 120;
  d_->wheel_rest -= steps * 120;
  if (steps == 0 || d_->image.isNull()) return;
  d_->fitted = false;
  ZoomAround(d_->zoom * std::pow(kZoomStep, steps), event->position().toPoint());
}

}  // namespace paravis
