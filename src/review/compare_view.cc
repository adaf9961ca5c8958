/*
 * Shows two pictures magnified over the reference's area without ever building a magnified bitmap.
 * DrawMagnified maps a clip rectangle back to whole source pixels and draws only those, and both
 * tMagnifiedPicture and tCompareView paint through it. tCompareView keeps the zoom, scroll
 * position, mode, flip state and divider. Every zoom change runs through ZoomAround, which resizes
 * the scroll ranges, keeps the anchor's picture point in place and then emits Scrolled and Zoomed.
 * The syncing_ flag holds back Scrolled while the scroll bars are set in code, and drag_ ties a
 * press to its moves and release.
 */
#include "review/compare_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "review/picture_view.h"

namespace paravis {

namespace {

/// The zoom steps of +/- and the wheel: exact factors, so that 100 %, 200 %
/// and 400 % map picture pixels onto whole screen pixels.
constexpr double kZoomSteps[] = {1.0 / 16, 1.0 / 8, 1.0 / 6, 1.0 / 4, 1.0 / 3, 1.0 / 2, 2.0 / 3, 1,  1.5,
                                 2,        3,       4,       6,       8,       12,      16,      24, 32};
// ZoomAround clamps to the table's ends, so ZoomSteps and free factors share one range.
constexpr double kMinZoom = kZoomSteps[0];
constexpr double kMaxZoom = std::end(kZoomSteps)[-1];
/// How near (pixels) the mouse must be to grab the divider.
constexpr int kGrip = 6;

}  // namespace

void DrawMagnified(QPainter& painter, const QImage& image, QPoint origin, QSize shown, const QRect& clip) {
  if (image.isNull() || shown.isEmpty()) return;
  // The visible part in shown coordinates, then the picture pixels under it
  // (whole pixels, so that a magnified pixel is drawn whole or clipped).
  const QRect visible = clip.translated(-origin) & QRect(QPoint(0, 0), shown);
  if (visible.isEmpty()) return;
  // Picture pixels per shown pixel. For a 400 wide picture shown 1600 wide, sx is 0.25, and
  // visible columns 10..29 read pixels floor(2.5)=2 to ceil(30*0.25)=8. Those are drawn from x 8
  // to 32 before clipping.
  const double sx = double(image.width()) / shown.width();
  const double sy = double(image.height()) / shown.height();
  const int x0 = std::max(0, int(std::floor(visible.left() * sx)));
  const int y0 = std::max(0, int(std::floor(visible.top() * sy)));
  const int x1 = std::min(image.width(), int(std::ceil((visible.right() + 1) * sx)));
  const int y1 = std::min(image.height(), int(std::ceil((visible.bottom() + 1) * sy)));
  const QRectF source(x0, y0, x1 - x0, y1 - y0);
  const QRectF target(x0 / sx + origin.x(), y0 / sy + origin.y(), (x1 - x0) / sx, (y1 - y0) / sy);
  painter.save();
  painter.setClipRect(clip);
  // Smoothing is used only when shrinking, so magnified pixels stay sharp blocks.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, sx > 1 || sy > 1);
  painter.drawImage(target, image, source);
  painter.restore();
}

tMagnifiedPicture::tMagnifiedPicture(QWidget* parent) : QWidget(parent) {}

void tMagnifiedPicture::SetImage(QImage image) {
  image_ = std::move(image);
  Fit();
  update();
}

void tMagnifiedPicture::SetZoom(double factor) {
  zoom_ = factor;
  Fit();
  update();
}

void tMagnifiedPicture::Fit() {
  // A null picture gives an empty widget.
  if (image_.isNull()) return resize(0, 0);
  // At least 1x1, the same rounding as ShownSize, so a tiny picture at 1/16 still has a size.
  resize(std::max(1, int(std::lround(image_.width() * zoom_))), std::max(1, int(std::lround(image_.height() * zoom_))));
}

void tMagnifiedPicture::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  DrawMagnified(painter, image_, {}, size(), event->rect());
}

tCompareView::tCompareView(QWidget* parent) : QAbstractScrollArea(parent) {
  setObjectName("cv_Compare");
  setFocusPolicy(Qt::StrongFocus);
  setBackgroundRole(QPalette::Dark);
  viewport()->setMouseTracking(true);
  // Each bar change reports unless syncing_ is set.
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { ReportScroll(); });
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { ReportScroll(); });
}

void tCompareView::SetPictures(QImage reference, QImage copy) {
  reference_ = std::move(reference);
  copy_ = std::move(copy);
  UpdateScrollBars();
  viewport()->update();
}

void tCompareView::SetMode(tMode mode) {
  mode_ = mode;
  // A mode switch starts on the reference and emits FlipChanged if the flip was held.
  SetFlipped(false);
  viewport()->setCursor(Qt::ArrowCursor);
  viewport()->update();
}

void tCompareView::SetFlipped(bool flipped) {
  // An unchanged state emits nothing, so repeated presses do not repeat the signal.
  if (flipped_ == flipped) return;
  flipped_ = flipped;
  viewport()->update();
  Q_EMIT FlipChanged(flipped);
}

void tCompareView::SetDivider(double fraction) {
  divider_ = std::clamp(fraction, 0.0, 1.0);
  viewport()->update();
}

// For example, 0.2 of a 300 wide viewport gives x = 60.
int tCompareView::DividerX() const { return int(std::lround(divider_ * viewport()->width())); }

QSize tCompareView::ShownSize() const {
  // The copy is stretched onto this same size, so a scene point lies at one place in both
  // pictures.
  if (reference_.isNull()) return {};
  return {std::max(1, int(std::lround(reference_.width() * zoom_))),
          std::max(1, int(std::lround(reference_.height() * zoom_)))};
}

// The ranges follow the reference's shown size, so this must run after any zoom, picture or size
// change.
void tCompareView::UpdateScrollBars() { SetScrollRanges(*this, ShownSize()); }

void tCompareView::ZoomAround(double factor, QPoint anchor) {
  factor = std::clamp(factor, kMinZoom, kMaxZoom);
  // The picture point under the anchor stays where it is.
  const double px = (horizontalScrollBar()->value() + anchor.x()) / zoom_;
  const double py = (verticalScrollBar()->value() + anchor.y()) / zoom_;
  zoom_ = factor;
  syncing_ = true;  // one report after both bars have moved
  // The ranges must grow before setValue, or the new value would be cut to the old maximum.
  UpdateScrollBars();
  horizontalScrollBar()->setValue(int(std::lround(px * factor - anchor.x())));
  verticalScrollBar()->setValue(int(std::lround(py * factor - anchor.y())));
  syncing_ = false;
  // A hidden view follows the panes' scroll position, it does not lead it.
  if (isVisible()) ReportScroll();
  viewport()->update();
  Q_EMIT Zoomed(factor, anchor);
}

void tCompareView::ZoomSteps(int steps, QPoint anchor) {
  // The next step above (or below) the zoom now, however it was reached.
  const double* begin = std::begin(kZoomSteps);
  const double* end = std::end(kZoomSteps);
  // The tolerance lets a zoom that equals a step match it.
  const double* at = std::lower_bound(begin, end, zoom_ - 1e-9);  // first step >= zoom
  std::ptrdiff_t i = at - begin;
  if (steps > 0) {
    // From 1 (index 7), +1 gives 1.5 and -1 gives 2/3. From 1.25, lower_bound finds 1.5: +1 gives
    // 1.5 and -1 gives 1.
    if (at != end && std::abs(*at - zoom_) < 1e-9) ++i;
    i += steps - 1;
  } else {
    i += steps;
  }
  // Steps past either end stop at the first or last factor.
  ZoomAround(kZoomSteps[std::clamp<std::ptrdiff_t>(i, 0, std::size(kZoomSteps) - 1)], anchor);
}

void tCompareView::ZoomToFit() {
  if (reference_.isNull()) return;
  // Capped at 1 so that a small picture is never enlarged; the scroll then returns to the top
  // left.
  const QSize port = maximumViewportSize();  // without scroll bars: none are needed at the fit
  const double fit = std::min(double(port.width()) / reference_.width(), double(port.height()) / reference_.height());
  ZoomAround(std::min(fit, 1.0), {});
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
}

QPoint tCompareView::KeyAnchor() const {
  const QPoint mouse = viewport()->mapFromGlobal(QCursor::pos());
  // A mouse outside the viewport falls back to the centre.
  return viewport()->rect().contains(mouse) ? mouse : viewport()->rect().center();
}

void tCompareView::SynchronizeScrollBars(double vertical, double horizontal) {
  syncing_ = true;
  QScrollBar* v = verticalScrollBar();
  QScrollBar* h = horizontalScrollBar();
  // Fractions are scaled by each bar's own maximum, so views with different ranges line up
  // proportionally.
  v->setValue(int(std::nearbyint(v->maximum() * vertical)));
  h->setValue(int(std::nearbyint(h->maximum() * horizontal)));
  syncing_ = false;
}

void tCompareView::ReportScroll() {
  if (syncing_) return;
  const QScrollBar* v = verticalScrollBar();
  const QScrollBar* h = horizontalScrollBar();
  // An empty range reports 0, not a division by zero.
  Q_EMIT Scrolled(v->maximum() > 0 ? double(v->value()) / v->maximum() : 0.0,
                  h->maximum() > 0 ? double(h->value()) / h->maximum() : 0.0);
}

void tCompareView::DrawPart(QPainter& painter, const QImage& image, const QRect& clip) const {
  const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
  // The origin is the negated scroll offset, which moves the picture as the bars move.
  DrawMagnified(painter, image, -offset, ShownSize(), clip);
}

void tCompareView::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  const QRect port = viewport()->rect();
  p.fillRect(port, palette().color(QPalette::Dark));
  if (reference_.isNull()) return;
  if (mode_ == tMode::kFlip) {
    DrawPart(p, flipped_ ? copy_ : reference_, port);
    return;
  }
  const int x = DividerX();
  // Both parts share one ShownSize, so the copy left of the divider meets the reference right of
  // it seamlessly.
  DrawPart(p, copy_, QRect(0, 0, x, port.height()));
  DrawPart(p, reference_, QRect(x, 0, port.width() - x, port.height()));
  // The divider: a light line with a dark edge, and a grip in the middle.
  p.fillRect(QRect(x - 1, 0, 1, port.height()), QColor(0, 0, 0, 160));
  p.fillRect(QRect(x, 0, 1, port.height()), QColor(255, 255, 255, 220));
  const int grip_h = 24;
  p.fillRect(QRect(x - 3, port.height() / 2 - grip_h / 2, 7, grip_h), QColor(255, 255, 255, 220));
  p.setPen(QColor(0, 0, 0, 160));
  p.drawRect(QRect(x - 3, port.height() / 2 - grip_h / 2, 6, grip_h - 1));
}

void tCompareView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

// Painting reads the bar values itself, so a repaint is all a scroll needs.
void tCompareView::scrollContentsBy(int, int) { viewport()->update(); }

// Only the split mode has a divider; the grab zone is 6 pixels to either side.
bool tCompareView::NearDivider(int x) const { return mode_ == tMode::kSplit && std::abs(x - DividerX()) <= kGrip; }

void tCompareView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  event->accept();
  drag_from_ = event->position().toPoint();
  // A grab of the divider wins over scrolling.
  if (NearDivider(drag_from_.x())) {
    drag_ = tDrag::kDivider;
    return;
  }
  drag_ = tDrag::kScroll;
  viewport()->setCursor(Qt::ClosedHandCursor);
  // In flip mode a left press both scrolls and holds the flip until release.
  if (mode_ == tMode::kFlip) SetFlipped(true);
}

void tCompareView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  switch (drag_) {
    case tDrag::kDivider:
      // A zero-width viewport leaves the divider centred.
      SetDivider(viewport()->width() > 0 ? double(at.x()) / viewport()->width() : 0.5);
      break;
    case tDrag::kScroll: {
      const QPoint delta = at - drag_from_;
      // Moves are counted from the last position, so each event scrolls only its own delta.
      drag_from_ = at;
      horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta.x());
      verticalScrollBar()->setValue(verticalScrollBar()->value() - delta.y());
      break;
    }
    case tDrag::kNone:
      // Hovering shows the split cursor near the divider.
      viewport()->setCursor(NearDivider(at.x()) ? Qt::SplitHCursor : Qt::ArrowCursor);
      return QAbstractScrollArea::mouseMoveEvent(event);
  }
  event->accept();
}

void tCompareView::mouseReleaseEvent(QMouseEvent* event) {
  // A release with no drag of ours goes to the base class.
  if (event->button() != Qt::LeftButton || drag_ == tDrag::kNone) return QAbstractScrollArea::mouseReleaseEvent(event);
  event->accept();
  drag_ = tDrag::kNone;
  viewport()->setCursor(Qt::ArrowCursor);
  if (mode_ == tMode::kFlip) SetFlipped(false);
}

void tCompareView::wheelEvent(QWheelEvent* event) {
  if (!(event->modifiers() & Qt::ControlModifier)) return QAbstractScrollArea::wheelEvent(event);
  event->accept();
  // Small deltas from fine wheels add up. Three deltas of 40 make one step; -200 makes -1 step and
  // keeps -80, since integer division truncates toward zero.
  wheel_rest_ += event->angleDelta().y();
  const int steps = wheel_rest_ / 120;
  wheel_rest_ -= steps * 120;
  if (steps != 0) ZoomSteps(steps, event->position().toPoint());
}

void tCompareView::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Space || event->modifiers() != Qt::NoModifier)
    return QAbstractScrollArea::keyPressEvent(event);
  event->accept();
  // Auto-repeats are ignored, so holding Space keeps the flip steady.
  if (!event->isAutoRepeat() && mode_ == tMode::kFlip) SetFlipped(true);
}

void tCompareView::keyReleaseEvent(QKeyEvent* event) {
  // The release is taken whatever the modifiers, so a flip held with Space always ends.
  if (event->key() != Qt::Key_Space) return QAbstractScrollArea::keyReleaseEvent(event);
  event->accept();
  if (!event->isAutoRepeat() && mode_ == tMode::kFlip) SetFlipped(false);
}

void tCompareView::focusOutEvent(QFocusEvent* event) {
  // A release that goes to another window would leave the copy shown.
  QAbstractScrollArea::focusOutEvent(event);
  // During a drag the coming release resets the flip instead.
  if (drag_ == tDrag::kNone) SetFlipped(false);
}

}  // namespace paravis
