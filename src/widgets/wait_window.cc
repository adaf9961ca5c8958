/*
 * Shows the main thread's progress window and adapts it to IUniversalWait. tUniWaitWrapper creates
 * a tFrm_Wait on the first call that needs one. BeginWaitProgress shows it and resets its cancel
 * state, and SetWaitPosition moves the newest bar and may run CancelCheck. EndWaitProgress makes
 * the window closable and closes it, which frees it. The Abort button and Escape only set
 * cancel_requested_; CancelCheck turns that into the question and keeps the answer in cancelled_.
 * Sub-progress bars and their saved status texts are two stacks of equal length.
 */
#include "widgets/wait_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QPushButton>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "support/debug_log.h"
#include "widgets/dialogs.h"
#include "widgets/form_position.h"
#include "widgets/progress_kelm.h"

namespace paravis {
namespace {

// Layout at 96 dpi: client 392 x 170, the bar 6 pixels high along the bottom.
constexpr int kClientWidth = 392;
constexpr int kClientHeight = 170;
constexpr int kBarHeight = 6;

void SetBold(QWidget* w, int pixel_size = 0) {
  QFont f = w->font();
  f.setBold(true);
  if (pixel_size > 0) f.setPixelSize(pixel_size);
  w->setFont(f);
}

// A large grey hourglass: two glass triangles between two plates.
QPixmap HourglassPicture(int w, int h) {
  QPixmap picture(w, h);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor grey(128, 128, 128);
  // Plates are a twelfth of the height but at least 2 pixels: a 64-pixel picture gets 5-pixel
  // plates.
  const int plate = std::max(2, h / 12);
  p.fillRect(0, 0, w, plate, grey);
  p.fillRect(0, h - plate, w, plate, grey);
  p.setPen(QPen(grey, std::max(1, w / 20)));
  p.setBrush(QColor(200, 200, 200));
  // Glass runs from m = w/8 to w - m at the plates and narrows to a neck w/8 wide; for w = 40 that
  // is 5..35 and 17.5..22.5.
  const double m = w / 8.0, c = w / 2.0, top = plate, bottom = h - plate, mid = h / 2.0;
  p.drawPolygon(QPolygonF({{m, top}, {w - m, top}, {c + w / 16.0, mid}, {c - w / 16.0, mid}}));
  p.drawPolygon(QPolygonF({{c - w / 16.0, mid}, {c + w / 16.0, mid}, {w - m, bottom}, {m, bottom}}));
  return picture;
}

}  // namespace

bool IsRemoteSession() {
  const char* ssh = std::getenv("SSH_CONNECTION");
  if (ssh && *ssh) return true;
  // X11 displays: ":0" and "unix:0" are local, "host:0" is not.
  const char* display = std::getenv("DISPLAY");
  if (display && *display && *display != ':' && std::strncmp(display, "unix:", 5) != 0) return true;
  return false;
}

tFrm_Wait::tFrm_Wait(QWidget* owner) : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("Frm_Wait");
  setWindowTitle(tr("Please Wait ..."));
  // Closing frees the window, so the wrapper tracks it through a QPointer and IsClosed.
  setAttribute(Qt::WA_DeleteOnClose);
  if (owner) setWindowModality(Qt::WindowModal);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  pal.setColor(QPalette::WindowText, Qt::black);
  setPalette(pal);
  // 224/255 leaves it about 88 percent opaque; over a remote display it stays fully opaque.
  if (!IsRemoteSession()) setWindowOpacity(224 / 255.0);

  const int w = ScreenScale(kClientWidth);
  const int bar_h = ScreenScale(kBarHeight);
  base_height_ = ScreenScale(kClientHeight);

  auto* hourglass = new QLabel(this);
  hourglass->setObjectName("lbl_Hourglass");
  hourglass->setPixmap(HourglassPicture(ScreenScale(40), ScreenScale(64)));
  hourglass->setAlignment(Qt::AlignCenter);
  hourglass->setGeometry(ScreenScale(8), ScreenScale(24), ScreenScale(72), ScreenScale(96));

  info_ = new QLabel(this);
  info_->setObjectName("lbl_Info");
  SetBold(info_, ScreenScale(13));
  info_->setWordWrap(true);
  info_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  info_->setGeometry(ScreenScale(88), ScreenScale(36), w - ScreenScale(96), ScreenScale(76));

  stat_ = new QLabel(this);
  stat_->setObjectName("lbl_Stat");
  SetBold(stat_);
  stat_->setAlignment(Qt::AlignCenter);
  stat_->setGeometry(ScreenScale(8), ScreenScale(128), w - ScreenScale(16), ScreenScale(28));

  cancel_button_ = new QPushButton(tr("Abort"), this);
  cancel_button_->setObjectName("SB_Cancel");
  cancel_button_->setFocusPolicy(Qt::NoFocus);  // Escape and the button only request
  cancel_button_->setGeometry(w - ScreenScale(84), ScreenScale(4), ScreenScale(80), ScreenScale(26));
  cancel_button_->hide();
  connect(cancel_button_, &QPushButton::clicked, this, [this] { RequestCancel(); });

  own_bar_ = new tProgressKELM(this);
  own_bar_->setObjectName("PB_Orig");
  own_bar_->SetMaximum(100);
  own_bar_->SetColors(palette().color(QPalette::Highlight), QColor(224, 224, 224));
  own_bar_->setGeometry(0, base_height_ - bar_h, w, bar_h);

  setFixedSize(w, base_height_);
  last_processing_.start();
}

// Every position and maximum change goes to this bar: the newest sub-progress bar, or the own bar
// when none is nested.
tProgressKELM* tFrm_Wait::CurrentBar() const { return sub_bars_.empty() ? own_bar_ : sub_bars_.back(); }

QString tFrm_Wait::StatText() const { return stat_->text(); }

void tFrm_Wait::BeginWaitProgress(const QString& info, const QString& stat, int64_t max, int64_t init,
                                  bool with_cancel) {
  cancel_mode_ = with_cancel;
  cancelled_ = false;
  cancel_requested_ = false;
  cancel_button_->setVisible(with_cancel);
  RemoveAllSubProgress();
  info_->setText(info);
  stat_->setText(stat);
  // Without cancel checks no events are processed: the bar paints itself.
  own_bar_->SetRepaintAtOnce(!with_cancel);
  own_bar_->SetMaximum(max);
  own_bar_->SetPosition(init);
  closable_ = false;
  closed_ = false;
  if (QWidget* owner = parentWidget()) move(owner->frameGeometry().center() - rect().center());
  show();
  raise();
  activateWindow();
  // Painted at once because the caller may not return to the event loop before its first steps.
  repaint();
}

void tFrm_Wait::EndWaitProgress() {
  info_->clear();
  stat_->clear();
  CurrentBar()->SetMaximum(100);
  CurrentBar()->SetPosition(0);
  hide();
  RemoveAllSubProgress();
  // Set before close(), which closeEvent would otherwise ignore; the accepted close marks closed_
  // and, through WA_DeleteOnClose, frees the window.
  closable_ = true;
  close();
}

bool tFrm_Wait::SetWaitPosition(int64_t pos, const QString& stat, int64_t max, bool cancel_check) {
  tProgressKELM* bar = CurrentBar();
  if (max > 0) bar->SetMaximum(max);
  // Only a new, non-empty text replaces the status; it is repainted at once unless this call runs
  // a cancel check in cancel mode.
  if (!stat.isEmpty() && stat != stat_->text()) {
    stat_->setText(stat);
    if (!(cancel_check && cancel_mode_)) stat_->repaint();
  }
  // Example: at position 3, pos -1 gives 4, pos 7 gives 7, and pos -2 or -7 leave 3.
  const int64_t before = bar->position();
  if (pos >= 0)
    bar->SetPosition(pos);
  else if (pos == -1)
    bar->SetPosition(before + 1);
  // In cancel mode the bar does not repaint itself, so a call without a check repaints it when it
  // moved.
  if (bar->position() != before && cancel_mode_ && !cancel_check) bar->repaint();
  // Without a check the result is false even after a confirmed abort; the request waits for the
  // next checking call.
  return cancel_check ? CancelCheck() : false;
}

bool tFrm_Wait::CancelCheck() {
  // Outside cancel mode nothing is asked; once an abort is confirmed, every later check returns
  // true without asking again.
  if (!cancel_mode_ || cancelled_) return cancelled_;
  if (cancel_requested_) {
    if (Dialogs().YesNoQuestion(tr("Abortion"), tr("Do you really want to abort this process?"), false)) {
      cancelled_ = true;
      return true;
    }
    cancel_requested_ = false;
    return false;
  }
  // Events, including Abort clicks and Escape, are processed at most once per interval: with 50
  // ms, checks within 50 ms of the last pass return at once. A request seen during this pass is
  // asked about at the following check.
  if (message_interval_ < 0 || last_processing_.elapsed() >= message_interval_) {
    QCoreApplication::processEvents();
    last_processing_.restart();
  }
  return false;
}

void tFrm_Wait::SetNewInfoText(const QString& info) {
  info_->setText(info);
  info_->repaint();
}

void tFrm_Wait::AddSubProgress(int64_t max) {
  tProgressKELM* current = CurrentBar();
  auto* bar = new tProgressKELM(this);
  bar->setObjectName(QString("PB_Sub%1").arg(sub_bars_.size() + 1));
  bar->SetRepaintAtOnce(current->repaintAtOnce());
  bar->SetColors(current->barColor(), current->backgroundColor());
  bar->SetMaximum(max);
  bar->SetPosition(0);
  bar->setGeometry(current->x(), current->y() + current->height() + 1, current->width(), current->height());
  bar->show();
  // Restored by the matching ReleaseSubProgress; saved_texts_ and sub_bars_ grow and shrink
  // together.
  saved_texts_.push_back(stat_->text());
  sub_bars_.push_back(bar);
  // The window grows only past the deepest nesting reached: with 6-pixel bars, depth 2 makes it
  // base_height_ + 14, and nesting again below that keeps the size.
  if (static_cast<int>(sub_bars_.size()) > high_water_) {
    high_water_ = static_cast<int>(sub_bars_.size());
    setFixedSize(width(), base_height_ + high_water_ * (own_bar_->height() + 1));
    repaint();
  }
}

void tFrm_Wait::ReleaseSubProgress() {
  if (sub_bars_.empty()) return;
  stat_->setText(saved_texts_.back());
  stat_->repaint();
  saved_texts_.pop_back();
  tProgressKELM* bar = sub_bars_.back();
  sub_bars_.pop_back();
  bar->SetPosition(0);
  delete bar;
}

void tFrm_Wait::RemoveAllSubProgress() {
  while (!sub_bars_.empty()) ReleaseSubProgress();
  high_water_ = 0;
  setFixedSize(width(), base_height_);
}

void tFrm_Wait::ResetCancelFlag() {
  cancelled_ = false;
  cancel_requested_ = false;
}

void tFrm_Wait::RequestCancel() { cancel_requested_ = true; }

void tFrm_Wait::keyPressEvent(QKeyEvent* event) {
  // Handled here so that QDialog does not turn Escape into reject; with modifiers the key goes on
  // as usual.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    RequestCancel();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void tFrm_Wait::reject() {
  if (closable_) QDialog::reject();
}

void tFrm_Wait::closeEvent(QCloseEvent* event) {
  if (!closable_) {
    event->ignore();
    return;
  }
  closed_ = true;
  QDialog::closeEvent(event);
}

tUniWaitWrapper::~tUniWaitWrapper() {
  // Widgets may only be freed while the application object lives.
  if (QCoreApplication::instance()) delete Live();
}

// QPointer becomes null once the window is deleted; IsClosed covers the time between the close and
// that deletion.
tFrm_Wait* tUniWaitWrapper::Live() const { return window_ && !window_->IsClosed() ? window_.data() : nullptr; }

tFrm_Wait& tUniWaitWrapper::Window() {
  if (!Live()) {
    QWidget* owner = QApplication::activeWindow();
    // The active window owns the wait window unless there is none, or it is a wait window, hidden
    // or a popup. Then the installed owner does, which may be null.
    if (!owner || qobject_cast<tFrm_Wait*>(owner) || !owner->isVisible() || (owner->windowType() == Qt::Popup))
      owner = owner_;
    // Created hidden; only BeginWaitProgress shows it.
    window_ = new tFrm_Wait(owner);
  }
  return *window_;
}

void tUniWaitWrapper::BeginWaitProgress(const QString& InfoText, const QString& StatText, int64_t MaxPos,
                                        int64_t InitPos, bool WithCancelCheck) {
  tFrm_Wait& w = Window();
  // Set on every begin: the override if any, else 500 ms over a remote display and 50 ms locally.
  w.SetMessageInterval(interval_override_.value_or(IsRemoteSession() ? 500 : 50));
  w.BeginWaitProgress(InfoText, StatText, MaxPos, InitPos, WithCancelCheck);
}
void tUniWaitWrapper::EndWaitProgress() {
  if (tFrm_Wait* w = Live()) w->EndWaitProgress();
}
bool tUniWaitWrapper::IsInWaitProgress() {
  tFrm_Wait* w = Live();
  return w && w->isVisible();
}
bool tUniWaitWrapper::SetWaitPosition(int64_t NewPos, const QString& NewStatText, int64_t NewMaxPos, bool CancelCheck) {
  return Window().SetWaitPosition(NewPos, NewStatText, NewMaxPos, CancelCheck);
}
bool tUniWaitWrapper::StepPosition(const QString& NewStatText, bool CancelCheck) {
  return SetWaitPosition(-1, NewStatText, -1, CancelCheck);
}
void tUniWaitWrapper::SetNewInfoText(const QString& InfoText) { Window().SetNewInfoText(InfoText); }
void tUniWaitWrapper::AddSubProgress(int64_t NewMax) { Window().AddSubProgress(NewMax); }
void tUniWaitWrapper::ReleaseSubProgress() { Window().ReleaseSubProgress(); }
void tUniWaitWrapper::ResetCancelFlag() { Window().ResetCancelFlag(); }
int tUniWaitWrapper::GetSubProgressDepth() { return Window().SubProgressDepth(); }
QString tUniWaitWrapper::GetCurrentStatText() { return Window().StatText(); }

void InstallWaitWindow(QWidget* owner) {
  SetUniWait(std::make_shared<tUniWaitWrapper>(owner));
  OutputDebugStrF(kDebugLevel, true, 0, "Form_Wait: Registered as global UniversalWait-Handler for thread #%d",
                  CurrentThreadId());
}

void RemoveWaitWindow() {
  OutputDebugStr(kDebugLevel, "Finalize Form_Wait");
  SetUniWait(nullptr);
}

}  // namespace paravis
