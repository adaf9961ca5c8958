/*
 * Keeps at most one preview window per process in a function-local QPointer and fills it with a
 * copy of a 24-bit bitmap. PreviewGenericGraphic destroys a hidden window, reuses a visible one,
 * and sizes and centres a new one after the main window, then shows it without taking the focus.
 * PreviewPictureFile loads and turns a file, flattens its transparency and passes the bitmap on.
 * Because the window deletes itself on close, the pointer then reads null.
 */
#include "widgets/preview_window.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>
#include <cstring>

#include "imaging/bmp_utils.h"
#include "imaging/graphic_loader.h"
#include "support/qt_paths.h"

namespace paravis {
namespace {

// A QPointer, so a window deleted by closing leaves null here rather than a dangling pointer.
QPointer<tFrm_Preview>& Current() {
  static QPointer<tFrm_Preview> current;
  return current;
}

// A copy of the picture (bytes blue, green, red, rows without padding).
QImage ToImage(const tBitmap24& picture) {
  // An empty bitmap gives a null image, and SetPicture then shows an empty pixmap.
  if (picture.empty()) return {};
  QImage image(static_cast<int>(picture.width()), static_cast<int>(picture.height()), QImage::Format_BGR888);
  if (image.isNull()) return image;  // too large for a QImage
  for (uint32_t y = 0; y < picture.height(); ++y)
    std::memcpy(image.scanLine(static_cast<int>(y)), picture.Row(y), picture.stride());
  return image;
}

// Design distance between the main window's size and a preview window that
// does not fit into it.
constexpr int kSmaller = 8;

}  // namespace

tFrm_Preview::tFrm_Preview(QWidget* main_window)
    : QWidget(main_window, Qt::Window | Qt::WindowStaysOnTopHint), scroll_(new QScrollArea(this)), image_(new QLabel) {
  setObjectName("Frm_Preview");
  setWindowTitle(tr("picture preview"));
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_ShowWithoutActivating);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  scroll_->setObjectName("sb_Preview");
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setMinimumSize(1, 1);  // the window takes the size of a small picture
  scroll_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  scroll_->horizontalScrollBar()->setTracking(true);
  scroll_->verticalScrollBar()->setTracking(true);
  image_->setObjectName("img_Preview");
  image_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  scroll_->setWidget(image_);
  layout->addWidget(scroll_);
}

void tFrm_Preview::SetPicture(const tBitmap24& picture, const std::string& file_name) {
  const QImage image = ToImage(picture);
  image_->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
  image_->resize(image.size());
  image_->setToolTip(QPath(file_name));
}

QImage tFrm_Preview::picture() const { return image_->pixmap().toImage(); }

tFrm_Preview* PreviewWindow() { return Current().data(); }

void PreviewGenericGraphic(QWidget* main_window, const tBitmap24& picture, const std::string& file_name) {
  if (!main_window) return;
  QPointer<tFrm_Preview>& current = Current();
  // Deleting clears the QPointer at once, so `created` below is true and the new window sizes
  // itself again.
  if (current && !current->isVisible()) delete current.data();  // clears the pointer
  const bool created = !current;
  if (created) current = new tFrm_Preview(main_window);
  tFrm_Preview* window = current.data();
  window->SetPicture(picture, file_name);
  if (created) {
    const QSize room = main_window->size();
    // Each side is the picture's only when strictly smaller, else the main window's less kSmaller.
    // In a 200 x 100 main window, 150 x 400 gives 150 x 92 and 200 x 100 gives 192 x 92.
    const QSize wanted(picture.width() < static_cast<uint32_t>(room.width()) ? static_cast<int>(picture.width())
                                                                             : room.width() - kSmaller,
                       picture.height() < static_cast<uint32_t>(room.height()) ? static_cast<int>(picture.height())
                                                                               : room.height() - kSmaller);
    // Both sides stay at least 1, for an empty picture or a main window under 9 pixels.
    window->resize(wanted.expandedTo(QSize(1, 1)));
    if (QWindow* handle = main_window->windowHandle()) {
      // winId creates the native window, so windowHandle is non-null and the screen can be set
      // before showing.
      window->winId();
      if (QWindow* own = window->windowHandle()) own->setScreen(handle->screen());
    }
    // The frame is read after the resize, so the centring uses the new size.
    QRect frame = window->frameGeometry();
    frame.moveCenter(main_window->frameGeometry().center());
    window->move(frame.topLeft());
  }
  // The active window is read before show and activated again afterwards, so the preview does not
  // keep the focus.
  QWidget* active = QApplication::activeWindow();
  window->show();
  if (active && active != window) active->activateWindow();
}

void PreviewPictureFile(QWidget* main_window, const std::string& file_name) {
  // Shown as the picture is meant to be seen: turned by its orientation.
  std::unique_ptr<tPicture> picture = LoadTurnedGraphic(file_name, true);
  // Transparency is flattened onto black before the bitmap is shown.
  EnsurePicIsBMP(*picture, tRGBColor{0, 0, 0, false});
  PreviewGenericGraphic(main_window, picture->bitmap, file_name);
}

}  // namespace paravis
