/*
 * Keeps one table of review keys and derives from it both the shortcuts of the windows' actions
 * and the rows of a dialog that lists the keys. BindReviewKeys finds each named action among the
 * window's children and gives it the row's keys as window shortcuts. MakeReviewKeysDialog lists
 * the rows of one window kind with native key texts, and ShowReviewKeys keeps at most one such
 * dialog per parent. Rows with a null action are listed but never bound. The windows field is a
 * bit mask tested against the window kind.
 */
#include "review/review_keys.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>
#include <string>

namespace paravis {

namespace {

// Fills an unused second slot; a default QKeyCombination has the key Qt::Key_unknown, which
// Sequences skips.
constexpr QKeyCombination kNone{};

// Rows appear in the dialog in this order. "acn_KeepThis" appears twice with the masks 1 and 2, so
// each window binds it once and shows its own text.
constexpr tReviewKey kKeys[] = {
    {"acn_NextGroup", {Qt::Key_PageDown, kNone}, QT_TRANSLATE_NOOP("ReviewKeys", "next group"), kInBoth},
    {"acn_PrevGroup", {Qt::Key_PageUp, kNone}, QT_TRANSLATE_NOOP("ReviewKeys", "previous group"), kInBoth},
    {nullptr, {Qt::Key_Down, Qt::Key_Up}, QT_TRANSLATE_NOOP("ReviewKeys", "next / previous picture"), kInResultWindow},
    {"acn_NextPicture",
     {Qt::Key_Right, kNone},
     QT_TRANSLATE_NOOP("ReviewKeys", "compare the next picture of the group with the left one"),
     kInQualityCheck},
    {"acn_PrevPicture",
     {Qt::Key_Left, kNone},
     QT_TRANSLATE_NOOP("ReviewKeys", "compare the previous picture of the group with the left one"),
     kInQualityCheck},
    {"acn_KeepThis",
     {Qt::Key_K, Qt::Key_Return},
     QT_TRANSLATE_NOOP("ReviewKeys", "keep this one: mark the others of the group, go to the next group"),
     kInResultWindow},
    {"acn_KeepThis",
     {Qt::Key_K, Qt::Key_Return},
     QT_TRANSLATE_NOOP("ReviewKeys", "keep the left picture: mark the others of the group, go to the next group"),
     kInQualityCheck},
    {nullptr,
     {Qt::Key_Delete, kNone},
     QT_TRANSLATE_NOOP("ReviewKeys", "mark / unmark the selected pictures"),
     kInResultWindow},
    {"acn_KillCopy",
     {Qt::Key_Delete, kNone},
     QT_TRANSLATE_NOOP("ReviewKeys", "mark the right picture"),
     kInQualityCheck},
    {nullptr,
     {Qt::Key_Space, kNone},
     QT_TRANSLATE_NOOP("ReviewKeys", "hold: show the right picture in the flip view"),
     kInQualityCheck},
    {"acn_FlipView", {Qt::Key_F, kNone}, QT_TRANSLATE_NOOP("ReviewKeys", "flip view on / off"), kInQualityCheck},
    {"acn_SplitView", {Qt::Key_S, kNone}, QT_TRANSLATE_NOOP("ReviewKeys", "split view on / off"), kInQualityCheck},
    {"acn_SwapPanes", {Qt::Key_X, kNone}, QT_TRANSLATE_NOOP("ReviewKeys", "swap the two pictures"), kInQualityCheck},
    {"acn_ZoomIn", {Qt::Key_Plus, Qt::Key_Equal}, QT_TRANSLATE_NOOP("ReviewKeys", "zoom in"), kInBoth},
    {"acn_ZoomOut", {Qt::Key_Minus, kNone}, QT_TRANSLATE_NOOP("ReviewKeys", "zoom out"), kInBoth},
    {"acn_ZoomFit", {Qt::Key_0, kNone}, QT_TRANSLATE_NOOP("ReviewKeys", "zoom to fit"), kInBoth},
    {"acn_NotDuplicate",
     {Qt::Key_N, kNone},
     QT_TRANSLATE_NOOP("ReviewKeys", "the selected pictures are not duplicates"),
     kInResultWindow},
    {"acn_Undo", {Qt::CTRL | Qt::Key_Z, kNone}, QT_TRANSLATE_NOOP("ReviewKeys", "undo"), kInBoth},
    {"acn_Delete",
     {Qt::CTRL | Qt::Key_Delete, kNone},
     QT_TRANSLATE_NOOP("ReviewKeys", "delete the marked files (to the trash)"),
     kInResultWindow},
    {"acn_ReviewKeys", {Qt::Key_F1, Qt::Key_Question}, QT_TRANSLATE_NOOP("ReviewKeys", "this list of keys"), kInBoth},
};

// Gives one sequence per filled slot: {Key_K, Key_Return} yields two sequences, while
// {Key_PageDown, kNone} yields one.
QList<QKeySequence> Sequences(const tReviewKey& key) {
  QList<QKeySequence> list;
  for (QKeyCombination k : key.keys)
    if (k.key() != Qt::Key_unknown) list.push_back(QKeySequence(k));
  return list;
}

}  // namespace

std::span<const tReviewKey> ReviewKeys() { return kKeys; }

// The native form is used by the dialog; the portable form, joined by ", ", is what the manual
// must contain, e.g. "+, =" for zoom in.
QString ReviewKeyText(const tReviewKey& key, bool native) {
  QStringList texts;
  for (const QKeySequence& s : Sequences(key))
    texts << s.toString(native ? QKeySequence::NativeText : QKeySequence::PortableText);
  return texts.join(native ? QStringLiteral(" / ") : QStringLiteral(", "));
}

void BindReviewKeys(QWidget& window, tReviewWindow which) {
  for (const tReviewKey& key : kKeys) {
    // With which = kInBoth (mask 3), every row that names an action is bound; with
    // kInResultWindow, the rows masked 2 are skipped.
    if (!key.action || !(key.windows & which)) continue;
    auto* action = window.findChild<QAction*>(key.action);
    // Throwing leaves the rows before this one already bound.
    if (!action) throw std::logic_error(std::string(window.metaObject()->className()) + " has no action " + key.action);
    action->setShortcuts(Sequences(key));
    // A window shortcut fires whichever child of the window has the focus.
    action->setShortcutContext(Qt::WindowShortcut);
    // The contains check keeps a second binding of the same window from adding the action twice.
    if (!window.actions().contains(action)) window.addAction(action);
  }
}

// The dialog is owned by parent; with a null parent, as in the shots, the caller owns it.
QDialog* MakeReviewKeysDialog(QWidget* parent, tReviewWindow which) {
  auto* dialog = new QDialog(parent);
  dialog->setObjectName("dlg_ReviewKeys");
  dialog->setWindowTitle(QCoreApplication::translate("ReviewKeys", "Keys"));
  auto* layout = new QVBoxLayout(dialog);
  auto* table = new QTableWidget(dialog);
  table->setObjectName("tbl_Keys");
  table->setColumnCount(2);
  table->setHorizontalHeaderLabels(
      {QCoreApplication::translate("ReviewKeys", "Key"), QCoreApplication::translate("ReviewKeys", "What it does")});
  table->verticalHeader()->hide();
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionMode(QAbstractItemView::NoSelection);
  table->setFocusPolicy(Qt::NoFocus);
  table->setShowGrid(false);
  table->setWordWrap(false);
  for (const tReviewKey& key : kKeys) {
    // Rows are appended in table order, skipping rows whose mask shares no bit with which.
    if (!(key.windows & which)) continue;
    const int row = table->rowCount();
    table->insertRow(row);
    table->setItem(row, 0, new QTableWidgetItem(ReviewKeyText(key, true)));
    table->setItem(row, 1, new QTableWidgetItem(QCoreApplication::translate("ReviewKeys", key.what)));
  }
  table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table->resizeColumnsToContents();
  table->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(table);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  layout->addWidget(buttons);
  // Wide enough for every row, as high as the rows need.
  int width = table->frameWidth() * 2 + 8;
  for (int c = 0; c < 2; ++c) width += table->columnWidth(c);
  // The header height and the frames are added so the rows fit without a vertical scroll bar.
  int height = table->horizontalHeader()->sizeHint().height() + table->frameWidth() * 2 + 4;
  for (int r = 0; r < table->rowCount(); ++r) height += table->rowHeight(r);
  // Height is capped at 520, so a longer list scrolls; width is never capped.
  table->setMinimumSize(width, std::min(height, 520));
  return dialog;
}

void ShowReviewKeys(QWidget* parent, tReviewWindow which) {
  // parent is dereferenced here, so it must not be null. If a dialog is already open, it is raised
  // and the which of this call is ignored.
  if (auto* open = parent->findChild<QDialog*>("dlg_ReviewKeys", Qt::FindDirectChildrenOnly)) {
    open->raise();
    open->activateWindow();
    return;
  }
  QDialog* dialog = MakeReviewKeysDialog(parent, which);
  // Deleting the dialog on close lets findChild miss it, so the next call builds a fresh one.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->show();
}

}  // namespace paravis
