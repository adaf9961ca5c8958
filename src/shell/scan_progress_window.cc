/*
 * A tool window for scan progress: a thread table showing a shared tScanProgress through
 * tAddProgressModel, four counter panels and an overall bar with a time estimate. NoteChange
 * throttles change reports with the single-shot pending_ timer, so Refresh runs at most once per
 * kRefreshInterval. Refresh updates the model and calls RefreshPanels, which also keeps the 100 ms
 * panels_ timer running so the counters update between changes. SetTotalKnown and SetStopped
 * switch the bar between its busy, filling and stopped forms.
 */
#include "shell/scan_progress_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "shell/add_progress_model.h"
#include "widgets/form_position.h"

namespace paravis {

TFrm_AddProgress::TFrm_AddProgress(tScanProgress& progress, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), progress_(progress) {
  setObjectName("Frm_AddProgress");
  setWindowTitle(tr("Scan progress"));
  setMinimumSize(ScreenScale(620), ScreenScale(150));
  resize(ScreenScale(760), ScreenScale(230));

  view_model_ = new tAddProgressModel(progress_, this);
  lv_threads_ = new QTreeView(this);
  lv_threads_->setObjectName("lv_Threads");
  lv_threads_->setRootIsDecorated(false);
  lv_threads_->setUniformRowHeights(true);
  lv_threads_->setSelectionMode(QAbstractItemView::NoSelection);
  lv_threads_->setFocusPolicy(Qt::NoFocus);
  lv_threads_->setTextElideMode(Qt::ElideLeft);  // the end of a path says most
  lv_threads_->setModel(view_model_);
  QHeaderView* header = lv_threads_->header();
  header->setStretchLastSection(false);
  // These are base widths per column, scaled to the screen. The 0 is the file column's entry, and
  // that column stretches instead.
  const int widths[] = {56, 150, 56, 64, 0, 56, 64};
  for (int c = 0; c < tAddProgressModel::kColumnCount; ++c) {
    if (c == tAddProgressModel::kFile) {
      header->setSectionResizeMode(c, QHeaderView::Stretch);
    } else {
      header->resizeSection(c, ScreenScale(widths[c]));
    }
  }

  auto* sb = new QStatusBar(this);
  sb->setObjectName("SB");
  // Adds a caption and a right-aligned value label to the status bar, and returns the value label
  // so the counters can be set later.
  auto add_pair = [this, sb](const QString& caption, const char* name) {
    auto* label = new QLabel(caption, this);
    auto* value = new QLabel(this);
    value->setObjectName(name);
    value->setMinimumWidth(ScreenScale(56));
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sb->addWidget(label);
    sb->addWidget(value);
    return value;
  };
  scanned_ = add_pair(tr("Scanned :"), "SB_Scanned");
  queued_ = add_pair(tr("Queued :"), "SB_Queued");
  processed_ = add_pair(tr("Processed :"), "SB_Processed");
  stack_ = add_pair(tr("Stack :"), "SB_Stack");
  sb->addWidget(new QLabel(this), 1);  // the empty panel

  // The overall progress above the engines.
  auto* overall = new QWidget(this);
  auto* overall_row = new QHBoxLayout(overall);
  overall_row->setContentsMargins(ScreenScale(6), ScreenScale(4), ScreenScale(6), ScreenScale(4));
  overall_ = new QLabel(overall);
  overall_->setObjectName("lbl_Overall");
  overall_row->addWidget(overall_);
  overall_bar_ = new QProgressBar(overall);
  overall_bar_->setObjectName("pb_Overall");
  // A 0..0 range shows the bar as a busy indicator until RefreshOverall gives it a total.
  overall_bar_->setRange(0, 0);
  overall_row->addWidget(overall_bar_, 1);
  remaining_ = new QLabel(overall);
  remaining_->setObjectName("lbl_Remaining");
  overall_row->addWidget(remaining_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(overall);
  layout->addWidget(lv_threads_, 1);
  layout->addWidget(sb);

  // It is single-shot, so one deferred refresh covers a whole burst of changes within one
  // interval.
  pending_.setSingleShot(true);
  connect(&pending_, &QTimer::timeout, this, [this] { Refresh(); });
  // "Scanned :" also counts files that change nothing else.
  panels_.setInterval(100);
  connect(&panels_, &QTimer::timeout, this, [this] { RefreshPanels(); });
  since_refresh_.start();
  since_start_.start();
  SetFormPositionSaving(this);
}

TFrm_AddProgress::~TFrm_AddProgress() = default;

void TFrm_AddProgress::NoteChange() {
  // With 30 ms: a change 12 ms after the last refresh starts the timer for 18 ms. Later changes
  // find the timer active and add nothing.
  if (since_refresh_.elapsed() >= kRefreshInterval) {
    Refresh();
  } else if (!pending_.isActive()) {
    pending_.start(int(kRefreshInterval - since_refresh_.elapsed()));
  }
}

void TFrm_AddProgress::Refresh() {
  pending_.stop();
  since_refresh_.restart();
  ++refresh_count_;
  view_model_->Refresh();
  RefreshPanels();
}

void TFrm_AddProgress::RefreshPanels() {
  if (!isVisible()) return;  // a hidden window shows empty panels
  auto set = [](QLabel* l, int32_t v) {
    const QString text = QString::number(v);
    // A label is set only when its text differs, so the 100 ms repeat leaves unchanged panels
    // alone.
    if (l->text() != text) l->setText(text);
  };
  set(scanned_, progress_.scanned);
  set(queued_, progress_.queued);
  set(processed_, progress_.processed);
  set(stack_, progress_.stack);
  RefreshOverall();
  // Starts the repeating panel timer on the first visible refresh; hideEvent stops it.
  if (!panels_.isActive()) panels_.start();
}

void TFrm_AddProgress::SetTotalKnown() {
  total_known_ = true;
  RefreshPanels();
}

void TFrm_AddProgress::SetStopped() {
  stopped_ = true;
  RefreshPanels();
}

void TFrm_AddProgress::RefreshOverall() {
  // A negative queued count reads as 0, and processed is clamped into 0..total, so the value never
  // exceeds the bar's maximum.
  const int32_t total = std::max(progress_.queued, 0);
  const int32_t done = std::clamp(progress_.processed, 0, total);
  if (!total_known_ && !stopped_) {
    // Files are still being found: a moving bar, no estimate.
    overall_bar_->setRange(0, 0);
    overall_->setText(tr("%1 files handled, %2 found so far; still looking for files").arg(done).arg(total));
    remaining_->clear();
    return;
  }
  // With nothing queued, the range is 0..1 and the value is 1: a full bar instead of the busy
  // indicator.
  overall_bar_->setRange(0, std::max(total, 1));
  overall_bar_->setValue(total > 0 ? done : 1);
  if (stopped_) {
    overall_->setText(tr("stopped: %1 of %2 files handled").arg(done).arg(total));
    remaining_->clear();
    return;
  }
  overall_->setText(tr("%1 of %2 files").arg(done).arg(total));
  remaining_->setText(RemainingText(done, total, double(since_start_.elapsed()) / 1000.0));
}

QString TFrm_AddProgress::RemainingText(int64_t done, int64_t total, double elapsed_seconds) {
  // No estimate is given below 5 files or 5 seconds, or once done reaches total. Both thresholds
  // also keep the rate below nonzero.
  if (done < kEstimateAfterFiles || elapsed_seconds < kEstimateAfterSeconds || done >= total) return {};
  const double rate = double(done) / elapsed_seconds;
  // The remaining files are divided by the average rate: 10 of 100 in 10 s is 1 file per second,
  // so 90 s are left.
  return tr("remaining time: %1").arg(FormatRemaining(double(total - done) / rate));
}

QString TFrm_AddProgress::FormatRemaining(double seconds) {
  if (seconds < 60) return tr("less than a minute");
  // Rounds to whole minutes and switches to hours from 90 minutes on: 5940 s is 99 minutes, shown
  // as "1 h 39 min" with the minutes padded to two digits.
  const long minutes = std::lround(seconds / 60);
  if (minutes < 90) return tr("about %1 min").arg(minutes);
  return tr("about %1 h %2 min").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

void TFrm_AddProgress::closeEvent(QCloseEvent* event) {
  // An ignored close event keeps the window open, so close() returns false.
  if (!close_permission_) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void TFrm_AddProgress::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The panels are filled on show because RefreshPanels does nothing while the window is hidden.
  Refresh();
}

void TFrm_AddProgress::hideEvent(QHideEvent* event) {
  panels_.stop();
  for (QLabel* l : {scanned_, queued_, processed_, stack_, overall_, remaining_}) l->clear();
  QWidget::hideEvent(event);
}

}  // namespace paravis
