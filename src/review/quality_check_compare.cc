// The quality check's flip and split view, the swap of the two pictures and
// the keys of a review without the mouse. The compare view shows the
// pictures of the left and the middle pane as they are (the middle one
// already turned to lie as the left one does, rescaled or levelled with
// them), so everything the panes do carries over.
#include <QAction>
#include <QBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <algorithm>
#include <utility>

#include "review/compare_view.h"
#include "review/quality_check.h"
#include "review/review_keys.h"
#include "search/grouped_thumb_list.h"
#include "widgets/actions.h"
#include "widgets/busy.h"

namespace paravis {

void Tfrm_QualityCheck::BuildCompareActions() {
  const tActionMaker make(this);
  const auto action = [&](const tActionDescription& what, std::function<void()> work) {
    return LongAction(make, what, std::move(work));
  };
  acn_FlipView = make({.name = "acn_FlipView",
                       .text = QT_TR_NOOP("flip"),
                       .hint = QT_TR_NOOP("one picture in one pane: hold Space or the mouse button to see the other "
                                          "at the same place"),
                       .icon = "object-flip-horizontal",
                       .checkable = true},
                      [this] { SetCompareMode(acn_FlipView->isChecked() ? 1 : 0); });
  acn_SplitView = make({.name = "acn_SplitView",
                        .text = QT_TR_NOOP("split"),
                        .hint = QT_TR_NOOP("the right picture left of the divider, the left picture right of it; "
                                           "drag the divider"),
                        .icon = "view-split-left-right",
                        .checkable = true},
                       [this] { SetCompareMode(acn_SplitView->isChecked() ? 2 : 0); });
  acn_SwapPanes = action({.name = "acn_SwapPanes",
                          .text = QT_TR_NOOP("swap"),
                          .hint = QT_TR_NOOP("exchanges the left and the right picture"),
                          .icon = "object-flip-vertical"},
                         [this] { SwapPanes(); });
  // The zoom keys hand on to the zoom actions of the panes, which take the
  // busy state themselves.
  acn_ZoomIn = make({.name = "acn_ZoomIn", .text = QT_TR_NOOP("zoom in"), .icon = "zoom-in"}, [this] { ZoomKey(1); });
  acn_ZoomOut =
      make({.name = "acn_ZoomOut", .text = QT_TR_NOOP("zoom out"), .icon = "zoom-out"}, [this] { ZoomKey(-1); });
  acn_ZoomFit =
      make({.name = "acn_ZoomFit", .text = QT_TR_NOOP("zoom to fit"), .icon = "zoom-fit-best"}, [this] { ZoomKey(0); });
  acn_KeepThis = action({.name = "acn_KeepThis",
                         .text = QT_TR_NOOP("keep the left picture"),
                         .hint = QT_TR_NOOP("marks the other pictures of the group to be deleted")},
                        [this] { KeepLeft(); });
  acn_KillCopy =
      action({.name = "acn_KillCopy", .text = QT_TR_NOOP("mark the right picture")}, [this] { Decision(1, 0); });
  acn_NextPicture = action({.name = "acn_NextPicture", .text = QT_TR_NOOP("next picture")}, [this] { StepPicture(1); });
  acn_PrevPicture =
      action({.name = "acn_PrevPicture", .text = QT_TR_NOOP("previous picture")}, [this] { StepPicture(-1); });
  acn_Undo = action({.name = "acn_Undo",
                     .text = QT_TR_NOOP("undo"),
                     .hint = QT_TR_NOOP("takes back the last step of the result window"),
                     .icon = "edit-undo"},
                    [this] { Undo(); });
  acn_ReviewKeys = make({.name = "acn_ReviewKeys", .text = QT_TR_NOOP("keys"), .icon = "help-keyboard-shortcuts"},
                        [this] { ShowReviewKeys(this, kInQualityCheck); });
  BindReviewKeys(*this, kInQualityCheck);
}

void Tfrm_QualityCheck::AddCompareView(QBoxLayout* layout, QWidget* panes) {
  stack_ = new QStackedWidget(this);
  stack_->setObjectName("stk_Panes");
  compare_ = new tCompareView(stack_);
  stack_->addWidget(panes);
  stack_->addWidget(compare_);
  layout->addWidget(stack_, 1);
  // One scroll position and one zoom for all: the panes follow the compare
  // view and the other way round.
  for (Tfra_QualityPreview* pane : panes_) {
    connect(compare_, &tCompareView::Scrolled, pane, &Tfra_QualityPreview::SynchronizeScrollBars);
    connect(pane, &Tfra_QualityPreview::ImageDragged, compare_,
            [this](Tfra_QualityPreview*, double v, double h) { compare_->SynchronizeScrollBars(v, h); });
    connect(pane, &Tfra_QualityPreview::ZoomRequested, compare_, &tCompareView::ZoomSteps);
  }
  connect(compare_, &tCompareView::Zoomed, this, &Tfrm_QualityCheck::FollowZoom);
}

namespace {

/// The scroll position of `box` as fractions of its ranges.
std::pair<double, double> Fractions(const QAbstractScrollArea& box) {
  const QScrollBar* v = box.verticalScrollBar();
  const QScrollBar* h = box.horizontalScrollBar();
  return {v->maximum() > 0 ? double(v->value()) / v->maximum() : 0.0,
          h->maximum() > 0 ? double(h->value()) / h->maximum() : 0.0};
}

}  // namespace

void Tfrm_QualityCheck::FollowZoom(double factor, QPoint anchor) {
  for (Tfra_QualityPreview* pane : panes_) pane->SetZoom(factor, anchor);
  // The view shown leads the scroll position; the hidden one takes it when
  // it is shown (SetCompareMode).
  if (stack_->currentIndex() == 1) return;
  const auto [v, h] = Fractions(*panes_[0]->ScrollBox());
  compare_->SynchronizeScrollBars(v, h);
}

void Tfrm_QualityCheck::SetCompareMode(int mode) {
  acn_FlipView->setChecked(mode == 1);
  acn_SplitView->setChecked(mode == 2);
  if (mode == 0) {
    if (stack_->currentIndex() == 0) return;
    stack_->setCurrentIndex(0);
    const auto [v, h] = Fractions(*compare_);
    for (Tfra_QualityPreview* pane : panes_) pane->SynchronizeScrollBars(v, h);
    return;
  }
  compare_->SetMode(mode == 1 ? tCompareView::tMode::kFlip : tCompareView::tMode::kSplit);
  const bool entering = stack_->currentIndex() == 0;
  stack_->setCurrentIndex(1);
  ShowCompare();
  if (entering) {
    // Where the left pane was scrolled to.
    const auto [v, h] = Fractions(*panes_[0]->ScrollBox());
    compare_->SynchronizeScrollBars(v, h);
  }
  compare_->setFocus();
}

void Tfrm_QualityCheck::ShowCompare() {
  if (!stack_ || stack_->currentIndex() != 1) return;
  // The panes' own images, shared: no copy is made.
  compare_->SetPictures(panes_[0]->ShownImage(), panes_[1]->ShownImage());
}

void Tfrm_QualityCheck::UpdateCompareActions() {
  if (!acn_FlipView) return;
  const bool pair = candidates_.size() >= 2;
  const bool free = pair && !processing_;
  for (QAction* a : {acn_SwapPanes, acn_KeepThis, acn_KillCopy}) a->setEnabled(free);
  acn_NextPicture->setEnabled(free && candidates_.size() > 2);
  acn_PrevPicture->setEnabled(free && candidates_.size() > 2);
  acn_Undo->setEnabled(undo_allowed_ && !undo_step_.empty() && !processing_ && !busy_->IsBusy());
  acn_Undo->setText(undo_step_.empty() ? tr("undo") : tr("undo: %1").arg(QString::fromStdString(undo_step_)));
  // The tool bar's button keeps its short name; its tool tip says what
  // would be undone.
  acn_Undo->setIconText(tr("undo"));
  acn_Undo->setToolTip(acn_Undo->text());
}

void Tfrm_QualityCheck::SetUndo(bool allowed, const std::string& step) {
  undo_allowed_ = allowed;
  undo_step_ = step;
  UpdateCompareActions();
}

int Tfrm_QualityCheck::GroupStart(int row) const {
  while (row > 0 && SideAt(row - 1) == SideAt(row)) --row;
  return row;
}

int Tfrm_QualityCheck::RowOf(const tThumb* entry) const {
  for (int r = 0; r < Count(); ++r)
    if (list_->Objects(r) == entry) return r;
  return -1;
}

void Tfrm_QualityCheck::Undo() {
  if (!OnUndo || !list_ || !undo_allowed_ || undo_step_.empty()) return;
  // The rows from the group shown before to the end of the current one, with
  // their marks. Entries are kept by address: the step may put removed rows
  // back into the list.
  const int end = std::min(position_, Count());
  int from = end > 0 ? GroupStart(end - 1) : 0;
  if (const int previous = previous_first_ ? RowOf(previous_first_) : -1; previous >= 0 && previous < from)
    from = previous;
  std::vector<std::pair<tThumb*, bool>> before;
  for (int r = from; r < end; ++r) before.emplace_back(list_->Objects(r), list_->Objects(r)->GetDeletionMark());
  const tThumb* next = end < Count() ? list_->Objects(end) : nullptr;
  const int count = Count();

  OnUndo();

  if (!list_) return;  // the list went away with the step
  // The last of these groups the step changed is started anew: its unmarked
  // pictures are the candidates again.
  for (auto it = before.rbegin(); it != before.rend(); ++it) {
    if (it->first->GetDeletionMark() == it->second) continue;
    if (const int row = RowOf(it->first); row >= 0) {
      position_ = GroupStart(row);
      NextGroup();
      return;
    }
  }
  if (Count() != count) {
    if (const int row = next ? RowOf(next) : Count(); row >= 0) position_ = row;
  }
  PaintBox_ThumbList->update();
  UpdateActions();
}

void Tfrm_QualityCheck::SwapPanes() {
  if (candidates_.size() < 2) return;
  std::swap(candidates_[0], candidates_[1]);
  PrepareNewRound();
}

void Tfrm_QualityCheck::KeepLeft() {
  if (candidates_.size() < 2) return;
  std::vector<std::pair<tThumb*, bool>> changed;
  for (size_t i = 1; i < candidates_.size(); ++i) {
    if (!candidates_[i]->GetDeletionMark()) changed.emplace_back(candidates_[i], false);
    candidates_[i]->SetDeletionMark(true);
  }
  if (!changed.empty() && OnMarksChanged) OnMarksChanged(changed);
  candidates_.resize(1);
  PrepareNewRound();  // one candidate left: on to the next group
}

void Tfrm_QualityCheck::StepPicture(int direction) {
  if (candidates_.size() <= 2) return;
  // The candidates after the left one form a ring; the middle pane shows
  // its first.
  if (direction > 0)
    std::rotate(candidates_.begin() + 1, candidates_.begin() + 2, candidates_.end());
  else
    std::rotate(candidates_.begin() + 1, candidates_.end() - 1, candidates_.end());
  PrepareNewRound();
}

void Tfrm_QualityCheck::ZoomKey(int kind) {
  const bool compare = stack_->currentIndex() == 1;
  if (kind == 0) {
    if (compare) return compare_->ZoomToFit();
    // The left picture whole in its pane, never enlarged.
    const QSize room = panes_[0]->ScrollBox()->maximumViewportSize();
    if (panes_[0]->Picture().empty() || room.isEmpty()) return;
    const double fit = std::min({1.0, double(room.width()) / panes_[0]->Picture().width(),
                                 double(room.height()) / panes_[0]->Picture().height()});
    compare_->ZoomAround(fit, {});
    return;
  }
  // At the mouse when it is over a picture, else at the view's centre.
  QWidget* port = compare ? compare_->viewport() : panes_[0]->ScrollBox()->viewport();
  QPoint anchor = port->rect().center();
  for (Tfra_QualityPreview* pane : panes_) {
    QWidget* p = compare ? compare_->viewport() : pane->ScrollBox()->viewport();
    const QPoint mouse = p->mapFromGlobal(QCursor::pos());
    if (p->isVisible() && p->rect().contains(mouse)) anchor = mouse;
  }
  compare_->ZoomSteps(kind, anchor);
}

}  // namespace paravis
