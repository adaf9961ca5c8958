/*
 * Builds a frameless top-level window with a status row (percent bar, status text, close button)
 * above a black scroll area that shows a picture centred. Fortschritt turns a job's report into
 * the shown picture, the phase text and the bar position. Closing clears the picture and emits
 * Closed, and activation switches the window between maximized and normal size.
 */
#include "scaler/ui/progress_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstring>

#include "widgets/action_icons.h"
#include "widgets/form_position.h"
#include "widgets/slot_guard.h"

namespace paravis::scaler_ui {

TFrm_Progress::TFrm_Progress(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("Frm_Progress"));
  setWindowTitle(tr("Progress"));
  // Black behind the picture; the status row keeps the normal colours.
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  black.setColor(QPalette::Base, Qt::black);

  // The status row along the top: the percent bar, the text, the close button.
  auto* status_row = new QWidget(this);
  status_row->setObjectName(QStringLiteral("StatBar"));
  status_row->setAutoFillBackground(true);
  auto* row = new QHBoxLayout(status_row);
  row->setContentsMargins(2, 1, 2, 1);
  bar_ = new QProgressBar(status_row);
  bar_->setObjectName(QStringLiteral("PB_Progress"));
  bar_->setRange(0, 100);
  bar_->setValue(0);
  bar_->setTextVisible(false);
  bar_->setFixedWidth(ScreenScale(150));
  status_ = new QLabel(status_row);
  status_->setObjectName(QStringLiteral("lbl_Status"));
  status_->setFrameShape(QFrame::Panel);
  status_->setFrameShadow(QFrame::Sunken);
  status_->setMinimumWidth(ScreenScale(200));
  auto* close = new QToolButton(status_row);
  close->setObjectName(QStringLiteral("SB_Close"));
  close->setAutoRaise(true);
  close->setIcon(ActionIcon(QStringLiteral("window-close")));
  close->setToolTip(tr("closes the progress form"));
  connect(close, &QToolButton::clicked, this, [this] { Guarded("TFrm_Progress.SB_Close", [&] { this->close(); }); });
  row->addWidget(bar_);
  row->addWidget(status_, 1);
  row->addWidget(close);

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("sb_Process"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setPalette(black);
  scroll_->setBackgroundRole(QPalette::Window);
  scroll_->setAutoFillBackground(true);
  scroll_->viewport()->setPalette(black);
  scroll_->viewport()->setAutoFillBackground(true);
  picture_ = new QLabel;
  picture_->setObjectName(QStringLiteral("Img_Process"));
  picture_->setPalette(black);
  scroll_->setWidget(picture_);
  scroll_->setAlignment(Qt::AlignCenter);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(status_row);
  layout->addWidget(scroll_, 1);

  resize(ScreenScale(480), ScreenScale(360));
  // Centres the window on the primary screen's free area; with no primary screen it stays where it
  // was placed.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void TFrm_Progress::SetStatus(const QString& text) {
  status_->setText(text);
  // repaint draws at once instead of scheduling an update, so the text shows even before control
  // returns to the event loop.
  status_->repaint();
}

QString TFrm_Progress::Status() const { return status_->text(); }

int TFrm_Progress::BarPosition() const { return bar_->value(); }

void TFrm_Progress::Fortschritt(int phase, const tBitmap24* bitmap, int percent) {
  if (bitmap && !bitmap->empty()) {
    // Each row copies stride bytes into the image's scan line, which QImage reads as blue, green,
    // red per pixel. A null image, as when allocation fails, leaves the previous picture shown.
    QImage image(static_cast<int>(bitmap->width()), static_cast<int>(bitmap->height()), QImage::Format_BGR888);
    if (!image.isNull()) {
      for (uint32_t y = 0; y < bitmap->height(); ++y)
        std::memcpy(image.scanLine(static_cast<int>(y)), bitmap->Row(y), bitmap->stride());
      picture_->setPixmap(QPixmap::fromImage(image));
      // adjustSize fits the label to the pixmap so that the scroll area can scroll it.
      picture_->adjustSize();
    }
  }
  QString text;
  switch (phase) {
    case 0:
      text = tr("loading");
      break;
    case 1:
      text = tr("removing borders");
      break;
    case 2:
      text = tr("scaling");
      break;
    default:
      break;
  }
  // Example: a report of 37 leaves the bar alone, 40 moves it to 40, a negative value is ignored,
  // and 101 clears the text and resets the bar to 0.
  if (percent > 100) {
    text.clear();
    if (bar_->value() != 0) bar_->setValue(0);
  } else if (percent != bar_->value() && percent % 5 == 0 && percent >= 0) {
    bar_->setValue(percent);
  }
  // The text is set on every report, and it is empty for unknown phases.
  SetStatus(text);
}

QImage TFrm_Progress::Picture() const { return picture_->pixmap().toImage(); }

void TFrm_Progress::ClearPicture() {
  picture_->clear();
  // Shrinking the label to nothing leaves the scroll area nothing to scroll.
  picture_->resize(0, 0);
}

void TFrm_Progress::closeEvent(QCloseEvent* event) {
  ClearPicture();
  QWidget::closeEvent(event);
  Q_EMIT Closed();
}

void TFrm_Progress::changeEvent(QEvent* event) {
  // Active it fills the screen; in the background it takes its normal size.
  if (event->type() == QEvent::ActivationChange) {
    // The isMaximized checks make each switch happen once, rather than calling show again when the
    // window is already in that state.
    if (isActiveWindow() && !isMaximized())
      showMaximized();
    else if (!isActiveWindow() && isMaximized())
      showNormal();
  }
  QWidget::changeEvent(event);
}

}  // namespace paravis::scaler_ui
