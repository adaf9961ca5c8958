#pragma once
/// The quality check: the groups of a result list, two members at a time,
/// side by side at full resolution, with their overlay or difference in a
/// third pane. The user marks the inferior copy ("kill this one"), drops one
/// from the comparison or sends it to the back; nothing is deleted here, the
/// decisions only set deletion marks. When the search matched the pair in
/// different orientations, the middle picture is shown turned to lie as the
/// left one (the reference) does.
///
/// Each pane (Tfra_QualityPreview) has an engine object of its own, created
/// on its first rescale. Every wait for an engine ends: a result, an error
/// text, a lost engine, or no answer within the engine time-out (60 s) — then
/// "Zoomwell did not answer" is shown, the pane keeps its picture and the
/// window stays usable. Waits run a local event loop; closing the window
/// while one runs is deferred until the wait has unwound (busy protocol).

#include <QFrame>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/bitmap.h"
#include "search/pattern_variants.h"

class QAction;
class QBoxLayout;
class QLabel;
class QMenu;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QToolBar;

namespace paravis {

class TGroupedThumbList;
class TZWEngine;
class tActionMaker;
struct tActionDescription;
class tCompareView;
class tMagnifiedPicture;
class tBusyState;
class tMetadataPanel;
class tObjectOwningStringList;
class tProgressKELM;
class tThumb;
struct tZWProcessData;

/// An entry's orientation (an unknown value counts as none).
tOrientation OrientationOf(const tThumb& e);

/// One pane: a scrollable picture with a header (file name, tool buttons)
/// and a footer (size, zoom factor, file size, compression).
class Tfra_QualityPreview : public QFrame {
  Q_OBJECT

 public:
  /// `decisions`: the left and middle panes show the decision and picture
  /// actions; the third pane shows none.
  Tfra_QualityPreview(const QString& name, bool decisions, QWidget* parent = nullptr);
  ~Tfra_QualityPreview() override;

  /// Loads entry `e`'s file and fills the captions (`other` decides the
  /// "equal CRC" text). The picture is shown turned by `turn` (the file stays
  /// as it is; the loaded size is the turned one), and the header says so.
  /// A file that cannot be loaded leaves the pane empty (loaded size -1 x -1)
  /// and throws after the captions are filled.
  void PrepareFromThumb(const tThumb& e, const tThumb& other, tOrientation turn = tOrientation::Normal);
  /// Brings the picture to w x h: locally when the size stays and no border
  /// is removed, otherwise through the pane's engine (Done() turns true when
  /// the result, an error or the loss of the engine has arrived).
  void ScaleTo(int w, int h, bool auto_level, bool remove_border);
  /// Takes `bitmap` as the displayed picture.
  void AssignPic(tBitmap24 bitmap);
  void Reset();
  void SetTitle(const QString& text);
  void SetResCaption();
  void ShowBmpSize();
  /// Sets the scroll positions to range x fraction for each visible bar.
  void SynchronizeScrollBars(double vertical, double horizontal);
  /// Magnifies the shown picture by `factor` on the screen (no larger bitmap
  /// is made), keeping the picture point under `anchor` (coordinates of the
  /// scroll box's viewport) in place.
  void SetZoom(double factor, QPoint anchor);
  double Zoom() const;
  /// The picture as shown (shares its pixels; empty when none).
  const QImage& ShownImage() const;
  void Greyscale();
  /// Runs picture action `kind` (see PictureActionRequested); the done flag
  /// stays as it was except for the border removal, which the engine does.
  void RunPictureAction(int kind);

  /// The title as set (the label may show it shortened).
  const QString& Title() const { return title_; }
  const tBitmap24& Picture() const { return picture_; }
  /// How the shown picture is turned against its file.
  tOrientation Turn() const { return turn_; }
  int LoadedWidth() const { return loaded_w_; }
  int LoadedHeight() const { return loaded_h_; }
  /// The loaded size of the picture this one is compared with: where the
  /// proportions differ (a crop), the footer says so instead of "stretched".
  void SetReferenceSize(QSize size) { reference_ = size; }
  bool Done() const { return done_; }
  void SetDone(bool done) { done_ = done; }
  /// The error of the last rescale (empty when none); cleared by ScaleTo.
  const std::string& Error() const { return error_; }
  /// Gives up the running rescale: the engine object is released (a late
  /// result can no longer arrive), the pane counts as done with `reason`.
  void Abandon(const std::string& reason);
  QScrollArea* ScrollBox() const { return SB; }
  QLabel* FileSizeLabel() const { return lbl_FileSize; }
  QLabel* FactorLabel() const { return lbl_Faktor; }
  QLabel* ResLabel() const { return lbl_Res; }
  QLabel* TitleLabel() const { return lbl_FileName; }
  QLabel* TurnLabel() const { return lbl_Turn; }
  QWidget* Footer() const { return footer_; }
  tProgressKELM* ProgressBar() const { return PB; }
  QList<QAction*> DecisionActions() const;
  QList<QAction*> PictureActions() const;
  /// Enables the picture actions that apply to the pane's picture, none
  /// unless `allowed`.
  void EnablePictureActions(bool allowed);

 Q_SIGNALS:
  void KillClicked(int pane);
  void RemoveOnlyClicked(int pane);
  void LaterClicked(int pane);
  /// A picture action was asked for: 0 remove borders, 1 autoleveling,
  /// 2 greyscale (the window runs it with RunPictureAction).
  void PictureActionRequested(Tfra_QualityPreview* pane, int kind);
  /// The pane was scrolled by a drag or a scroll bar: fractions to copy.
  void ImageDragged(Tfra_QualityPreview* pane, double vertical, double horizontal);
  /// A rescale has ended (Done() is true).
  void Finished();
  /// Ctrl + wheel over the picture: `steps` zoom steps at `anchor`
  /// (viewport coordinates).
  void ZoomRequested(int steps, QPoint anchor);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void ElideTitle();
  void ShowTurnCaption();
  void ElideTurnCaption();
  TZWEngine& Engine();
  void ProcessComplete(const tZWProcessData& data);
  void EngineLost(const std::string& reason);
  void ShowPicture();
  void ReportScroll();

  int index_ = 0;
  bool decisions_;
  QString title_;
  tBitmap24 picture_;
  tOrientation turn_ = tOrientation::Normal;
  int loaded_w_ = 0, loaded_h_ = 0;
  QSize reference_;
  bool done_ = true;
  bool waiting_ = false;  // a job of the engine is asked for and not yet delivered
  std::string error_;
  std::unique_ptr<TZWEngine> engine_;
  bool engine_lost_ = false;
  QPoint drag_start_;
  int drag_h_ = 0, drag_v_ = 0;
  bool dragging_ = false;
  bool syncing_ = false;

  QLabel* lbl_FileName = nullptr;
  QLabel* lbl_Turn = nullptr;
  QScrollArea* SB = nullptr;
  tMagnifiedPicture* img_QP = nullptr;
  int wheel_rest_ = 0;
  tProgressKELM* PB = nullptr;
  QWidget* footer_ = nullptr;
  QLabel *lbl_Res = nullptr, *lbl_Faktor = nullptr, *lbl_FileSize = nullptr, *lbl_FileComp = nullptr;
  QToolBar* tools_ = nullptr;
  QMenu* popup_ = nullptr;
  QAction *acn_KillThis = nullptr, *acn_RemoveOnly = nullptr, *acn_Later = nullptr;
  QAction *acn_RemoveBorder = nullptr, *acn_AutoLevel = nullptr, *acn_SW = nullptr;
};

class Tfrm_QualityCheck : public QWidget {  // object name "frm_QualityCheck"
  Q_OBJECT

 public:
  explicit Tfrm_QualityCheck(QWidget* parent = nullptr);
  ~Tfrm_QualityCheck() override;

  /// Opens on `list` (not owned; it must outlive the window's use) at row
  /// `index`: the whole group of that row first. Shows the window when a
  /// group with two or more candidates is found, otherwise runs the hide
  /// handler without showing.
  void Execute(TGroupedThumbList* list, int index);
  /// The list is going away: hides the window without the hide handler and
  /// forgets the list and its entries.
  void Detach();

  /// Told when the window hides: the row before the current position (the
  /// last row of the group shown last), or -1.
  std::function<void(int row)> OnHidden;
  /// Receives the error lines of "copy group to directory..." (the error
  /// protocol); without it they are shown in a message.
  std::function<void(tObjectOwningStringList& errors)> OnErrors;
  /// Told after each decision that changed marks ("kill this one", "keep this
  /// one", a marked picture shown again): every entry changed, with the mark
  /// it had before. One call is one step to undo.
  std::function<void(const std::vector<std::pair<tThumb*, bool>>& changed)> OnMarksChanged;
  /// Takes back the last step of the result window's undo stack (Ctrl+Z here
  /// undoes there: one stack for both windows).
  std::function<void()> OnUndo;
  /// What Ctrl+Z would take back (`step`, empty: nothing) and whether the
  /// owner allows it now; the owner tells every change.
  void SetUndo(bool allowed, const std::string& step);

  /// How long a rescale may wait for the engines (default 60 s).
  void SetEngineTimeout(int ms) { engine_timeout_ms_ = ms; }

  // State, for tests and shots.
  const std::vector<tThumb*>& Candidates() const { return candidates_; }
  const std::vector<tThumb*>& GroupList() const { return group_; }
  int Position() const { return position_; }
  bool Processing() const { return processing_; }
  Tfra_QualityPreview* Pane(int i) const { return panes_[i]; }
  tBusyState& Busy() const { return *busy_; }
  tMetadataPanel* MetadataPanel() const { return pnl_Metadata; }
  /// Sets the hovered entry of the thumb strip (-1: none).
  void SetHovered(int entry);
  void UpdateActions();
  /// The flip and split view (shown instead of the panes while one is on).
  tCompareView* CompareView() const { return compare_; }
  /// The target size the zoom actions ask the panes for.
  QSize LastTarget() const { return last_target_; }
  /// The first free group number in `dir` and the copy's file name.
  static int FreeGroupNumber(const std::string& dir);
  static std::string CopyName(int group, int k, int n, const std::string& file, std::string_view extension);

 Q_SIGNALS:
  /// Both panes were asked to rescale; the wait for their results begins.
  void EngineWaitStarted();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildActions();
  /// An action whose work is a long action: it holds the busy state (a
  /// second one while busy is a silent abort).
  QAction* LongAction(const tActionMaker& make, const tActionDescription& what, std::function<void()> work);
  void BuildControls();
  int Count() const;
  uint8_t SideAt(int row) const;

  void NextGroup();
  void PrevGroup();
  bool PrevGroupPossible() const;
  void PrepareNewRound();
  void DoImageProcess(bool remove_border, bool auto_level);
  void WaitForPanes(const std::vector<Tfra_QualityPreview*>& panes);
  void BuildDiffBmp();
  void Zoom(int mode);
  void Decision(int pane, int kind);
  /// Sets or takes off `entry`'s mark and tells OnMarksChanged.
  void SetMark(tThumb& entry, bool mark);
  void ShowAs(int which);
  void SortBySimilarity();
  void CopyGroup();
  void ToggleRightPane(bool on);
  /// The metadata of the shown pair, when the panel is shown.
  void ShowPairMetadata();
  void DoLayout();
  void PaintStrip();
  QSize FitSize() const;
  void HideWindow();

  // The flip and split view and the keys of the review (quality_check_compare.cc).
  void BuildCompareActions();
  /// Puts the panes and the compare view into one stack in `layout`.
  void AddCompareView(QBoxLayout* layout, QWidget* panes);
  /// 0: the panes, 1: flip, 2: split.
  void SetCompareMode(int mode);
  /// Gives the compare view the pictures of the left and the middle pane.
  void ShowCompare();
  void UpdateCompareActions();
  void SwapPanes();
  void KeepLeft();
  /// Ctrl+Z: runs OnUndo, then shows what the step left. A step that changed
  /// marks of the current group or of the group shown before it starts that
  /// group anew; any other step only refreshes the window.
  void Undo();
  /// The first row of the group holding `row`.
  int GroupStart(int row) const;
  /// The row of `entry` in the list, -1 when it is not there.
  int RowOf(const tThumb* entry) const;
  /// The next (1) or previous (-1) candidate in the middle pane.
  void StepPicture(int direction);
  /// In (1), out (-1) or fit (0), at the mouse when it is over a picture:
  /// the panes and the compare view magnify alike.
  void ZoomKey(int kind);
  /// The compare view's zoom has changed: the panes follow.
  void FollowZoom(double factor, QPoint anchor);

  TGroupedThumbList* list_ = nullptr;
  int position_ = 0;
  std::vector<tThumb*> group_;
  std::vector<tThumb*> candidates_;
  bool processing_ = false;
  bool sized_ = false, bordered_ = false, levelled_ = false;
  int hovered_ = -1;
  int engine_timeout_ms_ = 60000;
  QSize last_target_;
  bool hidden_reported_ = true;
  // The first entries of the group shown and of the one shown before it
  // (kept by address: an undone "remove group" moves rows).
  const tThumb* shown_first_ = nullptr;
  const tThumb* previous_first_ = nullptr;
  bool undo_allowed_ = false;
  std::string undo_step_;
  std::unique_ptr<tBusyState> busy_;

  Tfra_QualityPreview* panes_[3] = {};
  QWidget* pnl_ThumbList = nullptr;
  QWidget* PaintBox_ThumbList = nullptr;
  QWidget* pnl_LeftRight_Difference = nullptr;
  tMetadataPanel* pnl_Metadata = nullptr;
  QToolBar* top_ = nullptr;
  QMenu* strip_popup_ = nullptr;
  QTimer* update_timer_ = nullptr;

  QAction *acn_SameSize = nullptr, *acn_HalfSize = nullptr, *acn_DoubleSize = nullptr, *acn_BestFit = nullptr;
  QAction *acn_RemoveBorder = nullptr, *acn_AutoLevel = nullptr, *acn_Reset = nullptr;
  QAction *acn_ToggleRightPane = nullptr, *acn_PrevGroup = nullptr, *acn_NextGroup = nullptr, *acn_Exit = nullptr;
  QAction *acn_SortBySimilarity = nullptr, *acn_ShowLeft = nullptr, *acn_ShowRight = nullptr;
  QAction* acn_CopyGroup = nullptr;
  QAction* acn_Metadata = nullptr;

  QStackedWidget* stack_ = nullptr;
  tCompareView* compare_ = nullptr;
  QAction *acn_FlipView = nullptr, *acn_SplitView = nullptr, *acn_SwapPanes = nullptr;
  QAction *acn_ZoomIn = nullptr, *acn_ZoomOut = nullptr, *acn_ZoomFit = nullptr;
  QAction *acn_KeepThis = nullptr, *acn_KillCopy = nullptr, *acn_NextPicture = nullptr, *acn_PrevPicture = nullptr;
  QAction* acn_ReviewKeys = nullptr;
  QAction* acn_Undo = nullptr;
};

}  // namespace paravis
