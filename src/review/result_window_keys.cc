// The result window's keys for a review without the mouse: between groups,
// keep one picture of a group, zoom, and the list of keys. The keys
// themselves come from the one table of review/review_keys.h.
#include <QAction>
#include <QListView>
#include <algorithm>

#include "review/picture_view.h"
#include "review/result_model.h"
#include "review/result_window.h"
#include "review/review_keys.h"
#include "widgets/actions.h"

namespace paravis {

namespace {

constexpr double kKeyZoomStep = 1.25;

}  // namespace

void TFrm_Result::BuildReviewKeys() {
  const tActionMaker make(this);
  acn_NextGroup =
      make({.name = "acn_NextGroup", .text = QT_TR_NOOP("next group"), .icon = "go-down"}, [this] { StepGroup(1); });
  acn_PrevGroup =
      make({.name = "acn_PrevGroup", .text = QT_TR_NOOP("previous group"), .icon = "go-up"}, [this] { StepGroup(-1); });
  acn_KeepThis = make({.name = "acn_KeepThis",
                       .text = QT_TR_NOOP("keep this one"),
                       .hint = QT_TR_NOOP("marks the other pictures of the group to be deleted")},
                      [this] { KeepThisExecute(); });
  make({.name = "acn_ZoomIn", .text = QT_TR_NOOP("zoom in"), .icon = "zoom-in"},
       [this] { IEV->SetZoom(IEV->Zoom() * kKeyZoomStep); });
  make({.name = "acn_ZoomOut", .text = QT_TR_NOOP("zoom out"), .icon = "zoom-out"},
       [this] { IEV->SetZoom(IEV->Zoom() / kKeyZoomStep); });
  make({.name = "acn_ZoomFit", .text = QT_TR_NOOP("zoom to fit"), .icon = "zoom-fit-best"}, [this] {
    if (acn_FitPicture->isChecked())
      IEV->FitToView();
    else
      acn_FitPicture->setChecked(true);
  });
  make({.name = "acn_ReviewKeys", .text = QT_TR_NOOP("keys"), .icon = "help-keyboard-shortcuts"},
       [this] { ShowReviewKeys(this, kInResultWindow); });
  BindReviewKeys(*this, kInResultWindow);
  UpdateActions();
}

void TFrm_Result::UpdateReviewKeys(bool searching_idle) {
  if (!acn_NextGroup) return;  // still being built
  // A disabled action leaves its key to the list.
  for (QAction* a : {acn_NextGroup, acn_PrevGroup, acn_KeepThis}) a->setEnabled(searching_idle);
}

void TFrm_Result::StepGroup(int direction) {
  const int32_t rows = RowCount();
  if (rows == 0) return;
  const QModelIndex index = lb_Result->currentIndex();
  const int32_t current = index.isValid() && index.row() < rows ? index.row() : -1;
  auto side = [this](int32_t row) { return model_->Entry(row)->Side(); };
  auto group_start = [&](int32_t row) {
    while (row > 0 && side(row - 1) == side(row)) --row;
    return row;
  };
  int32_t target;
  if (current < 0 || !lb_Result->selectionModel()->isSelected(index)) {
    // Nothing chosen yet (the list puts its current row on the first when
    // it gets the focus): the group of the current row.
    target = group_start(std::max(current, 0));
  } else if (direction > 0) {
    target = current;
    while (target < rows && side(target) == side(current)) ++target;
    if (target >= rows) return;  // the last group
  } else {
    const int32_t start = group_start(current);
    if (start == 0) return;
    target = group_start(start - 1);
  }
  lb_Result->selectionModel()->setCurrentIndex(model_->index(target), QItemSelectionModel::ClearAndSelect);
  lb_Result->scrollTo(model_->index(target));
  ShowSelected();
}

void TFrm_Result::KeepThisExecute() {
  if (!search_mode_ || !idle_ || operations_ > 0) return;
  const QModelIndex current = lb_Result->currentIndex();
  tThumb* keep = current.isValid() ? model_->Entry(current.row()) : nullptr;
  if (!keep) return;
  const std::vector<bool> before = MarksNow();
  const int32_t rows = RowCount();
  int32_t first = current.row(), last = current.row();
  while (first > 0 && model_->Entry(first - 1)->Side() == keep->Side()) --first;
  while (last + 1 < rows && model_->Entry(last + 1)->Side() == keep->Side()) ++last;
  for (int32_t row = first; row <= last; ++row) {
    tThumb* e = model_->Entry(row);
    // A reference picture is never marked.
    if (e != keep && !IsReference(*e)) e->SetDeletionMark(true);
  }
  keep->SetDeletionMark(false);
  PushMarks(before, tr("keep one (%1 marks)"));
  RepaintList();
  StepGroup(1);
}

}  // namespace paravis
