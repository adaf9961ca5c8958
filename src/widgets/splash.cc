/*
 * Builds one dialog for two uses: a frameless start-up splash with a step bar and status line that
 * removes itself, and a modal about box with an OK button. During start-up the caller advances the
 * bar with Step, which paints at once and processes pending non-input events. ShowStartUp checks
 * the running marker to choose the first removal delay. The removal timer then polls Full(), and
 * only a full bar starts the fade-out. At the end of the fade-out the window hides and emits
 * Removed, and the splash deletes itself.
 */
#include "widgets/splash.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include "support/program_info.h"
#include "widgets/run_once.h"

namespace paravis {
namespace {

// The window's design, in logical pixels (Qt scales them with the screen).
constexpr int kWidth = 480;
constexpr int kHeight = 260;
constexpr int kMargin = 24;
constexpr int kPicture = 128;
constexpr int kBarTop = 196;
constexpr int kBarHeight = 14;

const QColor kFrame(0x1f, 0x3b, 0x5c);

QString PictureResource() {
  // Compared without regard to case, so "zoomwell" or "ZOOMWELL" also gets that picture; every
  // other name gets the other one.
  return QApplication::applicationName().compare("Zoomwell", Qt::CaseInsensitive) == 0 ? ":/kelm/zoomwell.svg"
                                                                                       : ":/kelm/paravis.svg";
}

// Window opacity exists on X11 only (Wayland and the offscreen platform
// refuse it with a warning): elsewhere the window appears and goes at once.
bool CanFade() { return QGuiApplication::platformName() == "xcb"; }

}  // namespace

TFrm_Splash::TFrm_Splash(tMode mode, QWidget* parent) : QDialog(parent), mode_(mode) {
  setObjectName(mode == tMode::StartUp ? "Frm_Splash" : "Frm_About");
  // Fixed at the design size that the constants above assume.
  setFixedSize(kWidth, kHeight);
  // Repeating: RemovalTick keeps polling until the bar is full, then stops the timer itself.
  removal_.setSingleShot(false);
  connect(&removal_, &QTimer::timeout, this, &TFrm_Splash::RemovalTick);
  if (mode == tMode::StartUp) {
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Only the splash deletes itself after fading out; the about box lives on the caller's stack
    // in ShowAboutBox.
    setAttribute(Qt::WA_DeleteOnClose);
  } else {
    setWindowTitle(tr("Info"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    // The stretch pushes the OK button to the bottom, leaving the painted picture and text above
    // it.
    layout->addStretch();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setObjectName("btn_Ok");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
  }
}

void TFrm_Splash::SetSteps(int maximum, int position) {
  // A maximum of at least 1 keeps paintEvent's division away from zero. For example, SetSteps(0,
  // 5) stores maximum 1 and position 1, which is full.
  maximum_ = std::max(maximum, 1);
  position_ = std::clamp(position, 0, maximum_);
  update();
}

void TFrm_Splash::Step(const QString& text) {
  // Extra steps at the maximum only change the text, so Full() stays true.
  if (position_ < maximum_) ++position_;
  status_ = text;
  if (isVisible()) {
    repaint();
    // Lets the window appear and the fade-in go on while the start-up works.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
}

void TFrm_Splash::ShowStartUp(const std::string& marker) {
  // A held marker means another splash is already up, or this process took the marker before. The
  // first removal look then comes after 100 ms instead of 2000 ms.
  shortened_ = IsAlreadyRunning(marker);
  removing_ = false;
  // Starts transparent so the fade-in animates from 0; without fading, the window appears at full
  // opacity.
  if (CanFade()) setWindowOpacity(0.0);
  show();
  Fade(1.0);
  removal_.start(shortened_ ? kNextRemovalMs : kFirstRemovalMs);
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFrm_Splash::RemovalTick() {
  // Not full yet: look again every kNextRemovalMs, so the fade-out begins within about 100 ms of
  // the last step.
  if (!Full()) {
    removal_.setInterval(kNextRemovalMs);
    return;
  }
  removal_.stop();
  // Prevents a second fade-out; ShowStartUp resets the flag.
  if (removing_) return;
  removing_ = true;
  Fade(0.0);
}

void TFrm_Splash::Fade(qreal to) {
  // Stops a running fade-in so two animations never drive the opacity at once. fade_ becomes null
  // after an animation has deleted itself.
  if (fade_) fade_->stop();
  const auto faded_out = [this] {
    hide();
    Q_EMIT Removed();
    if (testAttribute(Qt::WA_DeleteOnClose)) deleteLater();
  };
  // Without fading, a fade-in has nothing to do and a fade-out hides the window at once.
  if (!CanFade()) {
    if (to <= 0.0) faded_out();
    return;
  }
  auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
  fade_ = fade;
  fade->setDuration(kFadeMs);
  // Starts from the current opacity, so a fade-out that interrupts a fade-in goes on from where
  // that one stood.
  fade->setStartValue(windowOpacity());
  fade->setEndValue(to);
  if (to <= 0.0) connect(fade, &QPropertyAnimation::finished, this, faded_out);
  fade->start(QAbstractAnimation::DeleteWhenStopped);
}

QString TFrm_Splash::VersionText() { return tr("Version: %1").arg(QString::fromStdString(AppVersionText())); }

QRect TFrm_Splash::BarRect() const {
  // The about box has no bar; the empty rect makes paintEvent stop before drawing one.
  if (mode_ != tMode::StartUp) return {};
  return {kMargin, kBarTop, width() - 2 * kMargin, kBarHeight};
}

QColor TFrm_Splash::BarDoneColor() { return kFrame; }
QColor TFrm_Splash::BarOpenColor() { return Qt::white; }

void TFrm_Splash::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient background(0, 0, 0, height());
  background.setColorAt(0, QColor(0xf7, 0xfb, 0xff));
  background.setColorAt(1, QColor(0xcf, 0xe6, 0xf7));
  p.fillRect(rect(), background);
  if (mode_ == tMode::StartUp) {
    p.setPen(QPen(kFrame, 2));
    // Inset by one pixel so the 2-pixel pen stays inside the window.
    p.drawRect(rect().adjusted(1, 1, -1, -1));
  }

  QSvgRenderer picture(PictureResource());
  picture.render(&p, QRectF(kMargin, kMargin, kPicture, kPicture));

  // The text column starts right of the picture: 24 + 128 + 24 = 176.
  const int text_left = kMargin + kPicture + kMargin;
  QFont title = font();
  title.setPointSizeF(title.pointSizeF() * 2);
  title.setBold(true);
  p.setFont(title);
  p.setPen(kFrame);
  const QRect title_box(text_left, kMargin + 8, width() - text_left - kMargin, QFontMetrics(title).height());
  p.drawText(title_box, Qt::AlignLeft | Qt::AlignVCenter, QApplication::applicationDisplayName());
  p.setFont(font());
  p.drawText(QRect(text_left, title_box.bottom() + 8, title_box.width(), fontMetrics().height()),
             Qt::AlignLeft | Qt::AlignVCenter, VersionText());

  const QRect bar = BarRect();
  if (bar.isEmpty()) return;
  // The two-colour step bar: the done part filled, the rest open.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillRect(bar, BarOpenColor());
  // Widened to long long so width times position cannot overflow. For example, a 432-pixel bar
  // (480 - 2 x 24) at 3 of 8 steps gives 1296 / 8 = 162 done pixels.
  const int done = static_cast<int>(static_cast<long long>(bar.width()) * position_ / maximum_);
  if (done > 0) p.fillRect(QRect(bar.left(), bar.top(), done, bar.height()), BarDoneColor());
  p.setPen(kFrame);
  p.setBrush(Qt::NoBrush);
  // Shrunk by one so the outline's right and bottom edges fall inside the bar rect.
  p.drawRect(bar.adjusted(0, 0, -1, -1));
  p.drawText(QRect(bar.left(), bar.bottom() + 6, bar.width(), fontMetrics().height()), Qt::AlignLeft | Qt::AlignVCenter,
             status_);
}

void TFrm_Splash::mousePressEvent(QMouseEvent* event) {
  // A click closes the about box; the start-up splash waits for its steps.
  if (mode_ == tMode::About) accept();
  // In both modes the press is still passed on to QDialog.
  QDialog::mousePressEvent(event);
}

void ShowAboutBox(QWidget* parent) {
  // Lives on the stack; exec blocks until the OK button or a click accepts the box.
  TFrm_Splash box(TFrm_Splash::tMode::About, parent);
  box.exec();
}

}  // namespace paravis
