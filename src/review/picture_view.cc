// Placeholder: the view stays blank until the real view lands.
#include "review/picture_view.h"

#include <QPainter>

namespace paravis {

struct tPictureView::tState {
  std::string path;
  QImage image;
  double zoom = 100;
  bool wheel_zooms = false;
};

tPictureView::tPictureView(QWidget* parent) : QAbstractScrollArea(parent), d_(std::make_unique<tState>()) {}
tPictureView::~tPictureView() = default;

void tPictureView::Load(const std::string& path, int) {
  d_->path = path;
  d_->image = QImage();
  Q_EMIT Loaded(false);
}
void tPictureView::Blank() {
  d_->path.clear();
  d_->image = QImage();
  viewport()->update();
}
bool tPictureView::IsEmpty() const { return d_->image.isNull(); }
bool tPictureView::IsLoading() const { return false; }
const std::string& tPictureView::Path() const { return d_->path; }
double tPictureView::Zoom() const { return d_->zoom; }
void tPictureView::SetZoom(double percent) { d_->zoom = percent; }
void tPictureView::SetWheelZooms(bool zooms) { d_->wheel_zooms = zooms; }
bool tPictureView::WheelZooms() const { return d_->wheel_zooms; }
void tPictureView::AutoLevel() {}
QImage tPictureView::Image() const { return d_->image; }
void tPictureView::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  p.fillRect(viewport()->rect(), palette().base());
}

}  // namespace paravis
