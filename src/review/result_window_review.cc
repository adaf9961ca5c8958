// The result window's undo stack and the stored review: the parts of
// TFrm_Result that take steps back and keep the review across restarts.

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFile>
#include <QItemSelectionModel>
#include <QListView>
#include <QSignalBlocker>
#include <QThreadPool>
#include <QToolBar>
#include <cstdio>
#include <filesystem>

#include "database/crc_repository.h"
#include "database/operations_journal.h"
#include "database/pvi_types.h"
#include "database/undo.h"
#include "review/result_model.h"
#include "review/result_window.h"
#include "search/review_file.h"
#include "support/einfmsg.h"
#include "widgets/actions.h"
#include "widgets/busy.h"
#include "widgets/dialogs.h"
#include "widgets/slot_guard.h"

namespace paravis {
namespace {

/// How often the review file is written at most while the review changes (ms).
constexpr int kReviewInterval = 1000;

// Turns the bytes of an exception message into a QString with Qt's file-name decoding, so
// OfferReview can show a message that may carry a path in the local file-name encoding.
QString Decoded(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

/// How many blocks (runs of equal side) `list` holds.
int64_t Runs(const TGroupedThumbList& list) {
  // A new run starts at row 0 and wherever the side differs from the row before: sides 1,1,0,0,1
  // give 3 runs, and an empty list gives 0.
  int64_t runs = 0;
  for (int32_t i = 0; i < list.Count(); ++i)
    if (i == 0 || list.Objects(i)->Side() != list.Objects(i - 1)->Side()) ++runs;
  return runs;
}

}  // namespace

// Sets up the undo action and the timed, single-threaded saving of the review; the undo stack and
// review_timer_ are used by the rest of this file only after this has run.
void TFrm_Result::BuildReviewState() {
  const tActionMaker make(this);
  acn_Undo = make({.name = "acn_Undo",
                   .text = QT_TR_NOOP("undo"),
                   .hint = QT_TR_NOOP("takes back the last mark, delete, move or copy"),
                   .icon = "edit-undo",
                   .shortcut = QKeySequence(Qt::CTRL | Qt::Key_Z)},
                  [this] { UndoExecute(); });
  // Ctrl+Z works anywhere in this window, not only while the list has the focus.
  acn_Undo->setShortcutContext(Qt::WindowShortcut);
  // Without a tb_Top tool bar the action still works through the window's own action list below.
  if (auto* top = findChild<QToolBar*>("tb_Top")) top->insertAction(acn_Minimize, acn_Undo);
  addAction(acn_Undo);
  // Each push or pop on the stack refreshes the action, so its enabled state and its text (such as
  // "undo: toggle marks (1)") follow the top step.
  undo_.SetChanged([this] { UpdateActions(); });

  // Single shot together with ReviewChanged's isActive check: a burst of changes starting at t = 0
  // ms gives one save at t = 1000 ms, not one per change.
  review_timer_.setSingleShot(true);
  review_timer_.setInterval(kReviewInterval);
  connect(&review_timer_, &QTimer::timeout, this, [this] { Guarded("TFrm_Result.SaveReview", [&] { SaveReview(); }); });
  // One thread at most, so snapshots are written one after another in the order they were taken,
  // and no two writes of the review file overlap.
  review_writer_ = new QThreadPool(this);
  review_writer_->setMaxThreadCount(1);
}

// ---- undo ----

void TFrm_Result::UndoExecute() {
  // Nothing happens while a file operation or a search runs, since the steps change the same
  // records and lists.
  if (!undo_.CanUndo() || operations_ > 0 || !idle_) return;
  // Said first: a step that reports (files restored, a group not put back)
  // says so over it.
  SetStatusText(tr("undone: %1").arg(QString::fromStdString(undo_.Text())));
  // Runs the top step's closure and takes it off the stack; its text was read above, before the
  // step is gone.
  undo_.Undo();
}

// A snapshot of every record's deletion mark, in database order; empty when no database is open.
// Callers take it before changing marks and hand it to PushMarks afterwards.
std::vector<bool> TFrm_Result::MarksNow() const {
  std::vector<bool> marks;
  if (!db_) return marks;
  marks.reserve(size_t(db_->GetCount()));
  for (const auto& item : db_->Items()) marks.push_back(item->deletion_mark);
  return marks;
}

void TFrm_Result::PushMarks(const std::vector<bool>& before, const QString& what) {
  // A size that no longer matches means records were added or removed since the snapshot;
  // positions would not line up, so no step is pushed.
  if (!db_ || before.size() != size_t(db_->GetCount())) return;
  // The records keep their addresses while the database is open, whatever
  // the sort does to their order.
  std::vector<std::pair<tPVItem*, bool>> changed;
  // Only records whose mark differs from the snapshot go into the step, each with its mark from
  // before.
  for (size_t i = 0; i < before.size(); ++i)
    if (tPVItem* item = db_->Items()[i].get(); item->deletion_mark != before[i]) changed.emplace_back(item, before[i]);
  PushChangedMarks(std::move(changed), what);
}

void TFrm_Result::PushChangedMarks(std::vector<std::pair<tPVItem*, bool>> changed, const QString& what) {
  // A change that altered no mark pushes no empty step.
  if (changed.empty()) return;
  const int n = int(changed.size());
  // The step owns the list of changed records and writes their old marks back; `what` gets the
  // count, e.g. "toggle marks (%1)" with one record gives "toggle marks (1)".
  PushUndo(what.arg(n).toStdString(), [this, changed = std::move(changed)] {
    for (const auto& [item, mark] : changed) item->deletion_mark = mark;
    RepaintList();
  });
}

// Takes the quality check's changed entries, each with its mark from before, as one undo step on
// this window's stack and schedules a review save.
void TFrm_Result::QualityCheckMarked(const std::vector<std::pair<tThumb*, bool>>& changed) {
  std::vector<std::pair<tPVItem*, bool>> items;
  for (const auto& [entry, before] : changed) items.emplace_back(entry->Item(), before);
  // "unmark" only when exactly one entry changed and it was marked before; keeping one picture of
  // three marks two and reads "quality check: mark (2)".
  const bool unmark = changed.size() == 1 && changed.front().second;
  PushChangedMarks(std::move(items), unmark ? tr("quality check: unmark (%1)") : tr("quality check: mark (%1)"));
  ReviewChanged();
}

// `at` is the row where the removed rows began in `list`, `rows` their content; the step puts them
// back there.
void TFrm_Result::PushRemovedGroup(TGroupedThumbList& list, int32_t at, tRemovedRows rows) {
  if (rows.empty()) return;
  const int n = int(rows.size());
  // The step puts the rows back only into the list as it left it: the same
  // count, the same row at their place and no regrouping since.
  const int32_t count = list.Count();
  // The row that followed the removed group, or null when the group was last; compared again when
  // the step runs.
  const tThumb* next = at < count ? list.Objects(at) : nullptr;
  // grouped_computations_ grows with each regrouping, so a different number means the grouped list
  // was built anew since.
  const int computations = grouped_computations_;
  // Held through a shared pointer, so the closure carries only the pointer; the rows are moved out
  // of it when the step runs.
  auto kept = std::make_shared<tRemovedRows>(std::move(rows));
  PushUndo(tr("remove group (%1 rows)").arg(n).toStdString(), [=, this, list = &list] {
    // A list that is neither the current search list nor the grouped list (a new search began
    // since) is not touched through the stale pointer.
    const bool known = list == search_list_.get() || list == grouped_list_.get();
    if (!known || list->Count() != count || (at < count ? list->Objects(at) : nullptr) != next ||
        computations != grouped_computations_) {
      SetStatusText(tr("The list changed since the group was removed: it is not put back"));
      return;
    }
    // Removing the group flipped the sides of the rows after it to keep blocks alternating;
    // flipping them again first restores the sides they had before. E.g. sides 1,0,1: after
    // removing the middle block the last is 0, and flipping it back gives 1 next to the reinserted
    // 0.
    for (int32_t i = at; i < count; ++i) list->Objects(i)->ToggleLeftRight();
    for (size_t k = 0; k < kept->size(); ++k)
      list->Insert(at + int32_t(k), std::move((*kept)[k].first), std::move((*kept)[k].second));
    // Drops the moved-from entries once their content is back in the list.
    kept->clear();
    // The model is reloaded only when this list is on screen; the first row put back becomes the
    // current one.
    if (list == shown_) {
      last_shown_ = -1;
      model_->Reload();
      lb_Result->selectionModel()->setCurrentIndex(model_->index(at), QItemSelectionModel::ClearAndSelect);
    }
    ReviewChanged();
    UpdateActions();
  });
}

// -1 when no journal is installed, 0 when it is empty, else the number of its newest operation.
// Callers read it before a file operation and pass it to PushFileOperations afterwards.
int64_t TFrm_Result::LastJournalNumber() const {
  const tOperationsJournal* journal = OperationsJournal();
  if (!journal) return -1;
  const std::vector<tJournalOperation> ops = journal->Read();
  return ops.empty() ? 0 : ops.back().number;
}

void TFrm_Result::PushFileOperations(int64_t before) {
  // A move gives records new paths: the next save makes the rows anew.
  review_last_ = {};
  const tOperationsJournal* journal = OperationsJournal();
  // before < 0 means there was no journal when the number was read, so nothing is known to be new.
  if (!journal || before < 0) return;
  for (const tJournalOperation& op : journal->Read()) {
    // Only entries added after `before` that can be undone become steps, one per journal entry, in
    // journal order, so the newest ends on top.
    if (op.number <= before || !op.Undoable()) continue;
    const int n = int(op.files.size());
    QString text;
    // Links and any other kind share the last text; a trash of one file gives "delete 1 file".
    switch (op.kind) {
      case tJournalKind::Trash:
        text = n == 1 ? tr("delete 1 file") : tr("delete %1 files").arg(n);
        break;
      case tJournalKind::Move:
        text = n == 1 ? tr("move 1 file") : tr("move %1 files").arg(n);
        break;
      case tJournalKind::Copy:
        text = n == 1 ? tr("copy 1 file") : tr("copy %1 files").arg(n);
        break;
      default:
        text = n == 1 ? tr("link 1 file") : tr("link %1 files").arg(n);
        break;
    }
    // The step keeps only the journal number; UndoFileOperation looks the entry up again when it
    // runs.
    PushUndo(text.toStdString(), [this, number = op.number] { UndoFileOperation(number); });
  }
}

void TFrm_Result::UndoFileOperation(int64_t number) {
  tOperationsJournal* journal = OperationsJournal();
  if (!journal || !db_) return;
  tPVI& db = *db_;
  // The host counts as busy for as long as the undo runs.
  tBusyScope busy(host_.Busy());
  tUndoOptions options;
  options.repository = CRCRepository();
  options.database = &db;
  const tUndoReport report = UndoOperation(*journal, number, options);
  // The CRC repository is written back only if the undo changed it.
  if (tCRCList* repository = CRCRepository(); repository && repository->Modified()) repository->WriteBack();
  // Files restored elsewhere and files restored in place both count as back, e.g. "1 of 1 files
  // restored".
  const int back = report.Count(tUndoOutcome::Restored) + report.Count(tUndoOutcome::InPlace);
  SetStatusText(tr("%1 of %2 files restored").arg(back).arg(report.files.size()));
  RepaintList();
  UpdateActions();
  // The report's lines go to the error protocol only when some file was not restored or some file
  // had no database record.
  if (!report.Complete() || !report.without_record.empty()) {
    for (const std::string& line : report.Lines()) db.ErrorList().Add(line);
    host_.ShowErrorProtocol(db.ErrorList());
  }
}

// ---- the stored review ----

void TFrm_Result::ReviewChanged() {
  // Without a review file there is nothing to keep; while the timer runs, the save it leads to
  // covers this change too.
  if (!review_file_.empty() && !review_timer_.isActive()) review_timer_.start();
}

void TFrm_Result::SaveReview() {
  // Only a search result with an open database and search list is kept as a review.
  if (review_file_.empty() || !db_ || !search_mode_ || !search_list_) return;
  if (!idle_ || operations_ > 0) {
    // The lists are being written: try again when they rest.
    review_timer_.start();
    return;
  }
  tReviewSource source;
  source.stamp = StampOf(*db_);
  source.grouped_shown = shown_ && shown_ == grouped_list_.get();
  // checkedId gives -1 when no order button is checked, which is stored as order 0.
  source.sort = std::max(0, order_buttons_->checkedId());
  source.blocks = search_list_.get();
  source.db = db_;
  // The grouped list is stored only once it has been computed.
  source.groups = grouped_done_ ? grouped_list_.get() : nullptr;
  // Only what changed since the last save is copied here (while the lists
  // keep their rows: the marks); the writer thread makes the text, syncs and
  // renames.
  auto snapshot = std::make_shared<tReviewSnapshot>(TakeReviewSnapshot(source, &review_last_));
  // What this save wrote becomes the base that the next snapshot is compared against.
  review_last_.blocks = snapshot->blocks;
  review_last_.groups = snapshot->groups;
  // The file name is copied into the closure, so the write goes to the file that was current when
  // the snapshot was taken.
  review_writer_->start([file = review_file_, snapshot] {
    try {
      WriteReviewFile(file, *snapshot);
    } catch (const std::exception& e) {
      // A failed write is only reported on standard error; the window goes on.
      std::fprintf(stderr, "Paravis: the review was not saved: %s\n", e.what());
    }
  });
}

// Runs a pending save at once and waits for the writer, so after this returns the last change is
// on disk.
void TFrm_Result::FlushReview() {
  if (review_timer_.isActive()) {
    review_timer_.stop();
    SaveReview();
  }
  review_writer_->waitForDone();
  // The rows refer to entries that may go after this.
  review_last_ = {};
}

// E.g. 3 rows with 1 marked gives "...\n3 rows, 1 of them marked."
QString TFrm_Result::ResumeQuestion(int64_t rows, int64_t marked) {
  return tr("Resume the last review of this database?\n%1 rows, %2 of them marked.").arg(rows).arg(marked);
}

// kNone when there is no review file path, no stored review or a damaged file; kSearchAgain or
// kDeclined when the database changed since; otherwise kResumed or kDeclined after the question.
TFrm_Result::tReviewOffer TFrm_Result::OfferReview(tPVI& db) {
  const std::string file = ReviewFilePath(db.FileName());
  if (file.empty()) return tReviewOffer::kNone;
  std::optional<tReview> review;
  try {
    review = ReadReviewFile(file);
  } catch (const std::exception& e) {
    // Set aside, so that it is reported once and the next review can be kept.
    std::error_code ec;
    // The error_code overload keeps a failed rename from throwing; once renamed, the next call
    // finds no file and asks nothing.
    std::filesystem::rename(file, file + ".damaged", ec);
    Dialogs().ShowInfo(tr("The last review of this database cannot be resumed:\n%1").arg(Decoded(e.what())), true);
    return tReviewOffer::kNone;
  }
  if (!review) return tReviewOffer::kNone;
  // A stamp other than the database's current one (e.g. after a record was added) means the stored
  // rows may no longer fit, so only a new search is offered.
  if (review->stamp != StampOf(db))
    return Dialogs().YesNoQuestion({},
                                   tr("The database changed since its last review, which cannot be resumed.\n"
                                      "Do you want to search again?"),
                                   true)
               ? tReviewOffer::kSearchAgain
               : tReviewOffer::kDeclined;
  int64_t marked = 0;
  // Sums the marked flag of each row: three rows with one marked give 1.
  for (const tReviewRow& row : review->blocks) marked += row.marked;
  if (!Dialogs().YesNoQuestion({}, ResumeQuestion(int64_t(review->blocks.size()), marked), true))
    return tReviewOffer::kDeclined;
  ResumeReview(db, *review);
  return tReviewOffer::kResumed;
}

// Rebuilds the search state from a stored review: BeginSearch starts it, RestoreReview fills the
// search list (and the grouped list when stored), and EndSearch shows it.
void TFrm_Result::ResumeReview(tPVI& db, const tReview& review) {
  BeginSearch(db);
  int32_t missing = 0;
  // `missing` counts stored rows whose records are no longer in the database.
  RestoreReview(db, review, *search_list_, grouped_list_.get(), missing);
  if (review.groups) {
    grouped_done_ = true;
    // The grouped view's message is made from its runs and rows, as after a regrouping.
    grouped_message_ = GroupsMessage(Runs(*grouped_list_), grouped_list_->Count());
  }
  // The sort is restored only when a button with the stored id exists.
  if (QAbstractButton* button = order_buttons_->button(review.sort)) button->setChecked(true);
  // One block of three rows gives "1 groups (3 files)" as status.
  EndSearch(search_list_.get(), GroupsMessage(Runs(*search_list_), search_list_->Count()));
  if (review.grouped_shown && review.groups) {
    // Signals of acn_Grouping are blocked, so checking it does not run its own handler; the
    // restored grouped list is shown directly instead.
    const QSignalBlocker block(acn_Grouping);
    acn_Grouping->setChecked(true);
    Show(grouped_list_.get());
    SetStatusText(SearchStatus(true));
  }
  // %n takes the plural from `missing`.
  if (missing > 0)
    SetStatusText(StatusText() + "; " + tr("%n row(s) of the review are no longer in the database", "", missing));
  UpdateActions();
}

}  // namespace paravis
