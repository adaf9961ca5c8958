#pragma once
/// The result window: the rows of a search's result (or of the whole
/// database in the overview) as thumb rows, the selected picture at full
/// size, and the actions to review, mark and delete duplicates.
///
/// Ownership of the rows: the search's list (shared with the search driver,
/// which keeps writing to it while the search runs) is the ungrouped view
/// and owns its entries; the grouped view is a second list owned by the
/// window, with entries of its own. Only the shown list is bound to the
/// model. Closing the window during a search unbinds and drops the window's
/// share; the list lives on until the driver drops its share.

#include <QDateTime>
#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/file_operations.h"
#include "database/pvi.h"
#include "review/result_host.h"
#include "review/undo_stack.h"
#include "search/duplicate_search.h"
#include "search/grouped_thumb_list.h"
#include "search/review_file.h"

class QAction;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QListView;
class QSlider;
class QThreadPool;
class QToolButton;

namespace paravis {

struct tReview;
class tLiveSearch;
class tLiveToleranceBar;
class tPictureView;
class tMetadataPanel;
class tProgressKELM;
class tResultModel;
class tThumbDelegate;
class tThumbnailCache;
class tThumbnailLoader;
class Tfrm_QualityCheck;
struct tKeepOptions;
enum class tLinkKind;

class TFrm_Result : public QMainWindow {  // object name "Frm_Result"
  Q_OBJECT

 public:
  using tFileOperationsFactory = std::function<std::unique_ptr<tFileOperations>()>;

  explicit TFrm_Result(tResultHost& host, QWidget* parent = nullptr);
  ~TFrm_Result() override;

  /// Search mode: shows the window (caption "Duplicates", not idle, sort
  /// selector on its fourth entry, picture blanked, nothing selected) and
  /// returns the list the search fills, bound to the window's model. The
  /// window keeps a share; the driver keeps its own.
  /// `compared_as` (its tolerances and options) is how the grouped view
  /// measures the members of a group.
  std::shared_ptr<TGroupedThumbList> BeginSearch(tPVI& db, const tSearchParams& compared_as = {});
  /// How many pairs declared not duplicates the search left out (said in
  /// the status bar with the search's message).
  void SetHiddenPairs(int64_t hidden) { hidden_pairs_ = hidden; }
  /// The search that filled `list` has ended with `message`: idle, message
  /// in status panel 0. Ignored when the window has dropped that list
  /// meanwhile (closed during the search).
  void EndSearch(const TGroupedThumbList* list, const std::string& message);
  /// After EndSearch, for a result searched "up to" a tolerance: the window
  /// keeps `live` and shows its colour and disturbance sliders at the
  /// tolerance the result shows; moving them regroups the rows at once
  /// (live_tolerance_bar.h). A new search or the window's clean-up drops it.
  void SetLiveSearch(std::unique_ptr<tLiveSearch> live, int32_t color, int32_t disturbance);
  tLiveToleranceBar& LiveBar() const { return *live_bar_; }
  /// The database overview, modal; returns when the window is closed (then
  /// cleaned up, the database's default thumbs freed). BeginOverview is the
  /// non-blocking half (tests, shots).
  void ShowOverview(tPVI& db);
  void BeginOverview(tPVI& db);
  /// The main window's progress display while this window is visible
  /// (remaining time).
  void SetMainProgress(int64_t maximum, int64_t position);
  void SetStatusText(const QString& text);  // status panel 0
  void CleanUp();
  bool SearchMode() const { return search_mode_; }
  bool Idle() const { return idle_; }

  /// The file operations of delete, move and copy (default: tDbFileOperations).
  void SetFileOperationsFactory(tFileOperationsFactory factory) { file_operations_ = std::move(factory); }

  // For tests and shots.
  tResultModel& Model() const { return *model_; }
  QListView& List() const;
  tThumbDelegate& Delegate() const { return *delegate_; }
  /// The picture thumbnails of the rows (on or off, the loader stays).
  tThumbnailLoader& Thumbnails() const { return *thumbnails_; }
  /// Another thumbnail cache (tests, shots); the rows in view are asked for anew.
  void SetThumbnailCache(std::shared_ptr<tThumbnailCache> cache);
  /// The rows the list shows now, first to last (last < first: none).
  void RowsInView(int& first, int& last) const;
  /// The list shown now (null in the overview or when cleaned up).
  TGroupedThumbList* ShownList() const { return shown_; }
  /// How often the grouped view was computed since the last search.
  int GroupedComputations() const { return grouped_computations_; }
  QString StatusText() const;
  /// Re-evaluates the enabled state of every action.
  void UpdateActions();
  /// "mark by rule": in the grouped view (switched to first), plans the
  /// marks of `options` with the database's reference folders (the quality
  /// read with progress; "stop process" ends it and nothing is marked), says
  /// how many pictures in how many groups will be marked, and marks them
  /// when the user agrees. True when marked.
  bool MarkByRules(tKeepOptions options);
  /// Whether the row's picture lies below a reference folder of the database.
  bool IsReference(const tThumb& entry) const;
  /// The quality check window (null until first opened).
  Tfrm_QualityCheck* QualityCheck() const { return quality_; }

  // ---- undo and the stored review ----
  /// The window's undo stack (Ctrl+Z): marks and file operations in the
  /// order they were done. Other parts of the window push their own steps.
  tUndoStack& UndoStack() { return undo_; }
  /// Adds a step to the undo stack; `text` completes "undo: ..."
  /// ("delete 3 files"), `undo` takes the step back.
  void PushUndo(std::string text, std::function<void()> undo) { undo_.Push(std::move(text), std::move(undo)); }
  /// Takes back the last step (the undo action).
  void UndoExecute();
  /// What OfferReview did.
  enum class tReviewOffer { kNone, kResumed, kDeclined, kSearchAgain };
  /// Looks for a stored review of `db` (just opened): when its database is
  /// unchanged, offers to resume it and, when the user agrees, shows it; when
  /// the database changed, says so and asks whether to search again
  /// (kSearchAgain: the caller starts the search). A damaged file is set
  /// aside with a message.
  tReviewOffer OfferReview(tPVI& db);
  /// The question OfferReview asks before resuming a review.
  static QString ResumeQuestion(int64_t rows, int64_t marked);
  /// Shows `review` over `db` as a finished search would have left it.
  void ResumeReview(tPVI& db, const tReview& review);
  /// Writes a pending change of the review now and waits until it is on
  /// disk (closing, tests).
  void FlushReview();
  /// The file the review of the shown database goes to (empty: none).
  const std::string& ReviewFile() const { return review_file_; }

 Q_SIGNALS:
  /// The window was closed (or hidden) and cleaned up.
  void Closed();
  /// The live tolerance was moved beyond the searched range and the user
  /// asked for a new search at it.
  void LiveSearchRequested(int color, int disturbance);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildActions();
  void BuildControls();
  /// A window action whose caption and hint (English source texts, null for
  /// none) follow the language.

  /// Shows `list` in the model (bound to it); null shows nothing.
  void Show(TGroupedThumbList* list);
  IThumbListAccessor* Source() const;
  int32_t RowCount() const;
  std::string SelectedName() const;
  void SelectByName(const std::string& name);
  SortOrderType SelectedOrder() const;

  void ShowSelected();
  void PictureLoaded(bool ok);
  /// Shows the metadata of row `row` and of its GroupPartner when the panel
  /// is shown (no such row: empties it).
  void ShowMetadata(int row);
  /// The entry whose metadata is shown beside row `row`'s: its group's first
  /// member, or the second when `row` is the first; none outside a search.
  tThumb* GroupPartner(int row) const;
  void ThumbSizeChanged(int position);
  /// Picture thumbnails on or off (remembered in the settings).
  void ThumbnailsToggled(bool on);
  /// Names the rows in view to the thumbnail loader (after scrolling stops).
  void RequestThumbnails();
  /// Repaints the rows in view of that content.
  void ThumbnailLoaded(quint32 crc, quint32 size);
  void OrderClicked(int index);
  void GroupingToggled(bool on);
  void RegroupInto(SortOrderType order);
  void OverkillExecute();
  /// The actions of the rules and of the links, and their places.
  void BuildRuleActions();
  void UpdateRuleActions(bool searching_idle_list);
  void MarkByRuleExecute();
  /// Replaces the marked exact copies by links to the kept copy of their group.
  void LinkExecute(tLinkKind kind);
  void MarkFileExecute();
  void UnMarkExecute();
  void RemoveGroupExecute();
  void ExportExecute();
  void NotDuplicateExecute();
  QString SearchStatus(bool grouped) const;
  void FileOperation(tFileOperationMode mode, bool permanent);
  void RemoveFromCrcExecute();
  void HideImageExecute();
  /// Blanks the picture and its information line and progress.
  void ForgetShownPicture();
  void QualityCheckExecute();
  void QualityCheckHidden(int row);
  void JpegSize(int scale);
  void SetPriority(int priority);
  void Closing();
  void RepaintList();
  /// The rows as a new search at the tolerance would give them (within the
  /// range of live_); the grouped view follows when it is shown.
  void LiveRegroup(int color, int disturbance);

  // ---- the keys of the review (result_window_keys.cc) ----
  void BuildReviewKeys();
  /// Selects the first row of the next (1) or previous (-1) group alone.
  void StepGroup(int direction);
  /// Marks the other pictures of the current row's group, unmarks the row's
  /// own, and goes on to the next group.
  void KeepThisExecute();
  /// The group keys work in the search's list only (elsewhere Page Up and
  /// Page Down page the list as usual).
  void UpdateReviewKeys(bool searching_idle);

  // ---- undo and the stored review ----
  void BuildReviewState();
  /// The marks of every record of the database, to compare after a change.
  std::vector<bool> MarksNow() const;
  /// Pushes the undo step of a change of marks since `before` (none when no
  /// mark changed).
  void PushMarks(const std::vector<bool>& before, const QString& what);
  /// Pushes the undo step of marks changed from their values in `changed`.
  void PushChangedMarks(std::vector<std::pair<tPVItem*, bool>> changed, const QString& what);
  /// The quality check changed a mark (it was `before`): an undo step.
  void QualityCheckMarked(const std::vector<std::pair<tThumb*, bool>>& changed);
  /// Rows taken out of a list, with their strings.
  using tRemovedRows = std::vector<std::pair<std::string, std::unique_ptr<tThumb>>>;
  /// Pushes the undo step of "remove group": `rows` were taken out of
  /// `list` at `at` and the sides after them turned.
  void PushRemovedGroup(TGroupedThumbList& list, int32_t at, tRemovedRows rows);
  /// The last journal number before a file operation.
  int64_t LastJournalNumber() const;
  /// Pushes the undo steps of the journal entries written since `before`.
  void PushFileOperations(int64_t before);
  void UndoFileOperation(int64_t number);
  /// Something the review file holds changed: written within a second.
  void ReviewChanged();
  void SaveReview();

  tResultHost& host_;
  tPVI* db_ = nullptr;
  bool search_mode_ = false;
  bool idle_ = true;
  std::shared_ptr<TGroupedThumbList> search_list_;
  std::unique_ptr<TGroupedThumbList> grouped_list_;
  bool grouped_done_ = false;
  int grouped_computations_ = 0;
  TGroupedThumbList* shown_ = nullptr;
  std::string search_message_, grouped_message_;
  tSearchParams compared_as_;
  int64_t hidden_pairs_ = 0;
  int last_shown_ = -1;
  bool key_held_ = false;
  int jpeg_scale_ = 1;
  /// Delete, move or copy running: the entries they work on must stay.
  int operations_ = 0;
  bool cleanup_pending_ = false;
  QDateTime estimate_start_, last_estimate_;
  QString status_before_load_;
  tFileOperationsFactory file_operations_;

  tResultModel* model_ = nullptr;
  tThumbDelegate* delegate_ = nullptr;
  tThumbnailLoader* thumbnails_ = nullptr;
  /// Restarted by every scroll, resize and change of the rows: the rows in
  /// view are named to the loader once it runs out.
  QTimer thumbnail_timer_;
  Tfrm_QualityCheck* quality_ = nullptr;
  QListView* lb_Result = nullptr;
  tPictureView* IEV = nullptr;
  QLabel* lbl_Info1 = nullptr;
  tMetadataPanel* pnl_Metadata = nullptr;
  QSlider* tb_ThumbSize = nullptr;
  QGroupBox* rg_Order = nullptr;
  QButtonGroup* order_buttons_ = nullptr;
  QLabel* status0_ = nullptr;
  tProgressKELM* pb_Picture_ = nullptr;
  tProgressKELM* pb_Main_ = nullptr;
  QToolButton* delete_button_ = nullptr;
  QToolButton* priority_button_ = nullptr;

  QAction *acn_Grouping = nullptr, *acn_QualityCheck = nullptr, *acn_UnMark = nullptr, *acn_Overkill = nullptr;
  QAction *acn_Delete = nullptr, *acn_DeletePermanently = nullptr, *acn_Move = nullptr, *acn_Copy = nullptr;
  QAction *acn_RemoveFromCRC = nullptr, *acn_MarkFile = nullptr, *acn_RemoveGroup = nullptr;
  QAction* acn_NotDuplicate = nullptr;
  QAction *acn_MarkByRule = nullptr, *acn_LinkHard = nullptr, *acn_LinkSymbolic = nullptr;
  QAction *acn_Thumbnails = nullptr, *acn_Metadata = nullptr;
  QAction *acn_ExportResult = nullptr, *acn_SelectAll = nullptr, *acn_HideImage = nullptr;
  QAction *acn_1 = nullptr, *acn_2 = nullptr, *acn_4 = nullptr, *acn_8 = nullptr;
  QAction *acn_ZoomOnScroll = nullptr, *acn_AutoLevel = nullptr, *acn_SavePic = nullptr;
  QAction *acn_FitPicture = nullptr, *acn_ActualSize = nullptr;
  QAction *acn_OpenExtern = nullptr, *acn_Minimize = nullptr, *acn_StopProcess = nullptr, *acn_Leave = nullptr;
  QAction* acn_Priority = nullptr;
  QAction* priority_actions_[5] = {};

  std::unique_ptr<tLiveSearch> live_;
  tLiveToleranceBar* live_bar_ = nullptr;

  tUndoStack undo_;
  QAction* acn_Undo = nullptr;
  QAction *acn_NextGroup = nullptr, *acn_PrevGroup = nullptr, *acn_KeepThis = nullptr;
  /// Runs at most once a second while the review changes.
  QTimer review_timer_;
  /// One writer thread: the files are written in the order they were made.
  QThreadPool* review_writer_ = nullptr;
  std::string review_file_;
  /// The rows of the last save: the next one copies only the marks of a
  /// list that still holds them.
  tReviewSnapshot review_last_;
};

}  // namespace paravis
