/*
 * Shows one group of a grouped thumbnail list at a time, with two of its pictures side by side and
 * their difference or overlay in a third pane, and lets the user mark one for deletion, drop it
 * from the round or move it to the end. Execute and NextGroup walk the list to the next run of
 * rows sharing a side value that has at least two existing, unmarked files, and PrepareNewRound
 * loads the first two candidates into the panes. Scaling, border removal and levelling go through
 * DoImageProcess: each pane's ScaleTo hands its bitmap to the engine and returns, the result
 * arrives through ProcessComplete, and WaitForPanes spins a local event loop until both panes
 * report Finished or time out before BuildDiffBmp rebuilds the third pane. The window's
 * processing_ flag and busy scope keep long actions from overlapping, and UpdateActions, driven by
 * a timer while the window is shown, enables the actions from that state.
 */
#include "review/quality_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <QAction>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "engine/rpc/zw_engine.h"
#include "imaging/bmp_utils.h"
#include "imaging/codecs/bmp_encoder.h"
#include "imaging/graphic_loader.h"
#include "review/compare_view.h"
#include "review/metadata_panel.h"
#include "review/thumb_delegate.h"
#include "search/grouped_thumb_list.h"
#include "support/einfmsg.h"
#include "support/file_util.h"
#include "support/settings.h"
#include "support/streams.h"
#include "support/string_lists.h"
#include "widgets/actions.h"
#include "widgets/busy.h"
#include "widgets/dialogs.h"
#include "widgets/form_position.h"
#include "widgets/language.h"
#include "widgets/progress_kelm.h"
#include "widgets/slot_guard.h"
#include "widgets/universal_wait.h"

namespace paravis {

namespace fs = std::filesystem;

namespace {

// Settings section under which the metadata toggle is read and written as "1" or "0".
constexpr char kSection[] = "Frm_QualityCheck";

// Used alone when WaitForPanes gives up on a pane after its timeout, and with the engine's reason
// appended when the connection is lost in ScaleTo or EngineLost.
QString NoAnswerText() { return Tfrm_QualityCheck::tr("Zoomwell did not answer"); }

bool FileExists(const std::string& path) {
  // The error_code overload turns a missing or unreadable path into false instead of an exception;
  // directories and other entries that are not regular files count as absent too, so NextGroup
  // leaves them out of the group.
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// Two decimals in the current locale's notation, so a factor of 70.7107 shows as 70.71 with a
// point or 70,71 with a comma.
QString Decimals(double value) { return QLocale().toString(value, 'f', 2); }

/// Copies `source` to the new file `target`; false when `target` exists
/// (nothing is replaced). The copy gets its name only once it is complete.
bool CopyToNewFile(const std::string& source, const std::string& target) {
  // O_CLOEXEC keeps the descriptor out of any child process started meanwhile; a failed open is
  // handed to ThrowFileError together with errno.
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) ThrowFileError(source, "Cannot open", errno);
  // Closes the source on every way out, including when a write or the commit throws.
  const auto close_in = qScopeGuard([in] { ::close(in); });
  tReplacementFile out(target, NewFileMode());
  // Each chunk read from the source goes straight into the replacement file, so the whole file is
  // never held in memory.
  CopyFileContents(in, source, [&](const char* data, size_t n) { out.Write(data, n); });
  return out.CommitNew();
}

}  // namespace

// ---------------------------------------------------------------------------
// Turns

tOrientation OrientationOf(const tThumb& e) {
  // Stored values at or above kOrientations are not valid enumerators, so they fall back to Normal
  // instead of being cast into an out-of-range tOrientation.
  return e.Orientation() < kOrientations ? tOrientation(e.Orientation()) : tOrientation::Normal;
}

// ---------------------------------------------------------------------------
// The pane

Tfra_QualityPreview::Tfra_QualityPreview(const QString& name, bool decisions, QWidget* parent)
    : QFrame(parent), decisions_(decisions) {
  // The object name also decides index_ below, so a pane must be given one of the three names the
  // window uses.
  setObjectName(name);
  // "fra_Left" gives 0, "fra_Middle" 1 and any other name 2; the index is what the decision
  // signals carry, and the window uses it as the position in its candidate list.
  index_ = name == "fra_Left" ? 0 : name == "fra_Middle" ? 1 : 2;
  setFrameShape(QFrame::StyledPanel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(1);

  // Header: tool buttons and the file name.
  auto* header = new QWidget(this);
  auto* header_layout = new QHBoxLayout(header);
  header_layout->setContentsMargins(0, 0, 0, 0);
  tools_ = new QToolBar(header);
  tools_->setObjectName("tb_Pane");
  tools_->setIconSize(QSize(16, 16));
  header_layout->addWidget(tools_);
  lbl_FileName = new QLabel(header);
  lbl_FileName->setObjectName("lbl_FileName");
  lbl_FileName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lbl_FileName->setMinimumWidth(20);
  // Ignored lets the label shrink below the width of its text; ElideTitle then cuts the text to
  // whatever width the layout grants.
  lbl_FileName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  header_layout->addWidget(lbl_FileName, 1);
  layout->addWidget(header);

  // The picture.
  SB = new QScrollArea(this);
  SB->setObjectName("SB");
  // The picture widget keeps the size it sets itself instead of being stretched to the viewport,
  // so the scroll bars show how far a zoomed picture exceeds the pane; dragging and synchronised
  // scrolling depend on that.
  SB->setWidgetResizable(false);
  SB->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  SB->setBackgroundRole(QPalette::Dark);
  img_QP = new tMagnifiedPicture;
  img_QP->setObjectName("img_QP");
  img_QP->setMouseTracking(true);
  // The filter handles Ctrl+wheel zooming and drag scrolling in eventFilter.
  img_QP->installEventFilter(this);
  SB->setWidget(img_QP);
  SB->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(SB, 1);
  // Either bar moving, by the user or by code, reports the new relative position so the other
  // panes can follow; ReportScroll stays silent while syncing_ is set.
  connect(SB->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { ReportScroll(); });
  connect(SB->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { ReportScroll(); });

  // A thin bar for local work: a maximum of 100 fits the percentages of auto-levelling, and
  // Greyscale sets its own maximum to the picture's height.
  PB = new tProgressKELM(this);
  PB->setObjectName("PB");
  PB->setFixedHeight(3);
  PB->SetMaximum(100);
  layout->addWidget(PB);

  // Footer: size, factor, file size, compression.
  footer_ = new QWidget(this);
  footer_->setObjectName("pnl_Footer");
  // The background colour set in PrepareFromThumb only shows because the footer fills its own
  // background.
  footer_->setAutoFillBackground(true);
  // Two lines, so that a narrow pane still shows them whole: the picture's
  // size and zoom factor, then the file's size, type and compression.
  auto* footer_layout = new QGridLayout(footer_);
  footer_layout->setContentsMargins(2, 1, 2, 1);
  footer_layout->setVerticalSpacing(0);
  lbl_Res = new QLabel(footer_);
  lbl_Res->setObjectName("lbl_Res");
  lbl_Faktor = new QLabel(footer_);
  lbl_Faktor->setObjectName("lbl_Faktor");
  lbl_FileSize = new QLabel(footer_);
  lbl_FileSize->setObjectName("lbl_FileSize");
  lbl_FileComp = new QLabel(footer_);
  lbl_FileComp->setObjectName("lbl_FileComp");
  // How a copy is shown turned to lie as the other picture, between the
  // file's size and its compression (the header has no room to spare for it
  // beside the file name in a narrow pane); it gives way first when the pane
  // is too narrow (shortened, the whole text in its tool tip).
  lbl_Turn = new QLabel(footer_);
  lbl_Turn->setObjectName("lbl_Turn");
  lbl_Turn->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lbl_Turn->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // The filter re-elides the caption each time the label's width changes.
  lbl_Turn->installEventFilter(this);
  QPalette turn_palette = lbl_Turn->palette();
  turn_palette.setColor(QPalette::WindowText, QColor(128, 0, 0));
  lbl_Turn->setPalette(turn_palette);
  lbl_Turn->setVisible(false);
  footer_layout->addWidget(lbl_Res, 0, 0);
  // Row 0 holds the size and the factor, the factor spanning both right-hand columns; row 1 holds
  // file size, turn caption and compression, and the stretch on column 1 gives all spare width to
  // the turn caption.
  footer_layout->addWidget(lbl_Faktor, 0, 1, 1, 2, Qt::AlignRight);
  footer_layout->addWidget(lbl_FileSize, 1, 0);
  footer_layout->addWidget(lbl_Turn, 1, 1);
  footer_layout->addWidget(lbl_FileComp, 1, 2, Qt::AlignRight);
  footer_layout->setColumnStretch(1, 1);
  layout->addWidget(footer_);

  // Actions: decisions, then the picture actions.
  const tActionMaker make(this);
  // Decision actions emit index_ so the window knows which candidate the user meant.
  acn_KillThis =
      make({"acn_KillThis", QT_TR_NOOP("kill this one"), QT_TR_NOOP("marks this file to be deleted"), "edit-delete"},
           [this] { Q_EMIT KillClicked(index_); });
  acn_RemoveOnly = make({"acn_RemoveOnly", QT_TR_NOOP("remove only"),
                         QT_TR_NOOP("removes this image only from the group"), "list-remove"},
                        [this] { Q_EMIT RemoveOnlyClicked(index_); });
  acn_Later =
      make({"acn_Later", QT_TR_NOOP("later"), QT_TR_NOOP("places this image at the end of the grouplist"), "go-last"},
           [this] { Q_EMIT LaterClicked(index_); });
  // The numbers 0, 1 and 2 sent with PictureActionRequested select the cases of RunPictureAction.
  acn_RemoveBorder = make(
      {"acn_RemoveBorder", QT_TR_NOOP("remove borders"), QT_TR_NOOP("removes borders from this image"), "edit-cut"},
      [this] { Q_EMIT PictureActionRequested(this, 0); });
  acn_AutoLevel = make(
      {"acn_AutoLevel", QT_TR_NOOP("autoleveling"), QT_TR_NOOP("autolevels this image"), "preferences-desktop-theme"},
      [this] { Q_EMIT PictureActionRequested(this, 1); });
  acn_SW = make(
      {"acn_SW", QT_TR_NOOP("greyscale"), QT_TR_NOOP("displays the image as greyscale"), "preferences-desktop-display"},
      [this] { Q_EMIT PictureActionRequested(this, 2); });
  // The overlay pane is built without decisions, so it hides the three decision actions and border
  // removal; auto-levelling and greyscale stay available in every pane.
  acn_KillThis->setVisible(decisions_);
  acn_RemoveOnly->setVisible(decisions_);
  acn_Later->setVisible(decisions_);
  acn_RemoveBorder->setVisible(decisions_);
  for (QAction* a : DecisionActions()) tools_->addAction(a);
  // The separator is added only when decision actions precede the picture actions.
  if (decisions_) tools_->addSeparator();
  for (QAction* a : PictureActions()) tools_->addAction(a);

  popup_ = new QMenu(this);
  popup_->setObjectName("pm_Pane");
  for (QAction* a : DecisionActions()) popup_->addAction(a);
  popup_->addSeparator();
  for (QAction* a : PictureActions()) popup_->addAction(a);
  // The menu opens at the click, mapped from the scroll area's coordinates to the screen.
  connect(SB, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { popup_->popup(SB->mapToGlobal(pos)); });
  // Puts the labels, the picture and the flags in their empty state before the pane is first used.
  Reset();
}

Tfra_QualityPreview::~Tfra_QualityPreview() = default;

QList<QAction*> Tfra_QualityPreview::DecisionActions() const { return {acn_KillThis, acn_RemoveOnly, acn_Later}; }
QList<QAction*> Tfra_QualityPreview::PictureActions() const { return {acn_RemoveBorder, acn_AutoLevel, acn_SW}; }

// Border removal needs done_, which only a finished scale job or SetDone sets, while
// auto-levelling and greyscale only need a picture; allowed is false while the window is
// processing.
void Tfra_QualityPreview::EnablePictureActions(bool allowed) {
  acn_RemoveBorder->setEnabled(done_ && allowed);
  for (QAction* a : {acn_AutoLevel, acn_SW}) a->setEnabled(!picture_.empty() && allowed);
}

// Border removal keeps the current size but goes through the engine, so it returns with done_
// false and the result arrives later; auto-levelling at the same size and greyscale run here at
// once.
void Tfra_QualityPreview::RunPictureAction(int kind) {
  const int w = int(picture_.width()), h = int(picture_.height());
  const bool was = done_;
  switch (kind) {
    case 0:  // through the engine: done when the result has arrived
      ScaleTo(w, h, false, true);
      return;
    case 1:  // the size stays: levelled here
      ScaleTo(w, h, true, false);
      break;
    default:
      Greyscale();
      break;
  }
  // Restores done_ after a local action: ScaleTo's finish step set it to true, which would
  // otherwise enable border removal on a pane that had not finished an engine job.
  done_ = was;
}

void Tfra_QualityPreview::Reset() {
  // A pending job is abandoned first, so its late result cannot overwrite the cleared pane;
  // Abandon also emits Finished for anyone still waiting.
  if (waiting_) Abandon({});
  picture_ = tBitmap24();
  img_QP->SetImage({});
  SB->horizontalScrollBar()->setValue(0);
  SB->verticalScrollBar()->setValue(0);
  lbl_Res->setText("---");
  lbl_Faktor->clear();
  lbl_FileSize->setText("-");
  lbl_FileComp->clear();
  turn_ = tOrientation::Normal;
  ShowTurnCaption();
  // A reset pane counts as not done, which disables its border removal until a new job finishes.
  done_ = false;
  error_.clear();
}

void Tfra_QualityPreview::ShowTurnCaption() {
  // The tool tip holds the whole text and the label an elided copy; the caption is shown only when
  // the picture is turned.
  const bool turned = turn_ != tOrientation::Normal;
  lbl_Turn->setToolTip(turned ? tr("shown %1").arg(OrientationText(uint8_t(turn_))) : QString());
  ElideTurnCaption();
  lbl_Turn->setVisible(turned);
}

void Tfra_QualityPreview::ElideTurnCaption() {
  // Cuts the text at the right to the label's present width; an empty tool tip leaves the label
  // empty.
  lbl_Turn->setText(lbl_Turn->fontMetrics().elidedText(lbl_Turn->toolTip(), Qt::ElideRight, lbl_Turn->width()));
}

void Tfra_QualityPreview::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  // The caption is rebuilt from OrientationText so it follows a language switch.
  if (event->type() == QEvent::LanguageChange) ShowTurnCaption();
}

void Tfra_QualityPreview::SetTitle(const QString& text) {
  title_ = text;
  // The tool tip drops the trailing space that PrepareFromThumb appends to the displayed title.
  lbl_FileName->setToolTip(text.trimmed());
  ElideTitle();
}

void Tfra_QualityPreview::ElideTitle() {
  // Long paths lose their beginning: the file name stays readable.
  lbl_FileName->setText(lbl_FileName->fontMetrics().elidedText(title_, Qt::ElideLeft, lbl_FileName->width()));
}

void Tfra_QualityPreview::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  // A new width needs a new elision of the stored full title.
  ElideTitle();
}

void Tfra_QualityPreview::PrepareFromThumb(const tThumb& e, const tThumb& other, tOrientation turn) {
  // Starts from a clean pane so no caption or picture of the previous pair survives a failed load.
  Reset();
  const std::string file = e.GetFileName();
  SetTitle(QFile::decodeName(QByteArray::fromStdString(file)).trimmed() + " ");
  QPalette size_palette = lbl_FileSize->palette();
  // Matching checksums are compared without regard to case; instead of the size the pane then
  // shows "equal CRC" in red, while a different checksum shows the size, e.g. 153600 bytes as
  // "150.00 KB" with the type name, in dark blue.
  if (QString::fromStdString(e.GetCRC()).compare(QString::fromStdString(other.GetCRC()), Qt::CaseInsensitive) == 0) {
    lbl_FileSize->setText(tr("equal CRC") + " ");
    size_palette.setColor(QPalette::WindowText, Qt::red);
  } else {
    lbl_FileSize->setText(QLocale().toString(e.GetFileSize() / 1024.0, 'f', 2) + " KB [" +
                          QString::fromUtf8(GraphicTypeName(e.GetGraphicType())) + "] ");
    size_palette.setColor(QPalette::WindowText, QColor(0, 0, 128));
  }
  lbl_FileSize->setPalette(size_palette);
  // The footer background tells whether the file is in the CRC list: reddish when it is, greenish
  // otherwise.
  lbl_FileComp->setText(Decimals(e.GetCompressionPercent()) + "% ");
  QPalette footer_palette = footer_->palette();
  footer_palette.setColor(QPalette::Window, e.IsInCrcList() ? QColor(210, 190, 190) : QColor(196, 215, 208));
  footer_->setPalette(footer_palette);

  // Runs after the try block on both paths, so the size and factor captions match whatever picture
  // and loaded size the pane ends up with.
  auto captions = qScopeGuard([this] { SetResCaption(); });
  try {
    std::unique_ptr<tPicture> picture = LoadGenericGraphic(file, true);
    EnsurePicIsBMP(*picture, tRGBColor{0, 0, 0, false});
    // The picture is turned once here; everything after it (the engine's
    // rescales, the levels, the difference) works on the turned picture,
    // and the zoom factors count against the turned size.
    if (turn != tOrientation::Normal) picture->bitmap = OrientBitmap(picture->bitmap, turn);
    turn_ = turn;
    ShowTurnCaption();
    // The loaded size is the size after turning; SetResCaption measures its factors against it and
    // FitSize takes the left pane's as the reference.
    loaded_w_ = int(picture->bitmap.width());
    loaded_h_ = int(picture->bitmap.height());
    picture_ = std::move(picture->bitmap);
    ShowPicture();
  } catch (const std::exception& err) {
    // -1 marks "nothing loaded": SetResCaption then shows no factor and FitSize falls back to the
    // bare room.
    loaded_w_ = loaded_h_ = -1;
    picture_ = tBitmap24();
    ShowPicture();
    // The error is passed on with the file name in front; PrepareNewRound collects it and shows it
    // after both panes are prepared.
    throw EInfMsg(QFile::decodeName(QByteArray::fromStdString(file)).toStdString() + ": " + err.what());
  }
}

void Tfra_QualityPreview::AssignPic(tBitmap24 bitmap) {
  picture_ = std::move(bitmap);
  ShowPicture();
}

void Tfra_QualityPreview::ShowPicture() {
  // An empty bitmap clears the display instead of wrapping a null pointer.
  if (picture_.empty()) return img_QP->SetImage({});
  // A copy of its own: the bitmap may be replaced while the copy is shown.
  img_QP->SetImage(QImage(picture_.pixels().data(), int(picture_.width()), int(picture_.height()),
                          qsizetype(picture_.stride()), QImage::Format_BGR888)
                       .copy());
}

void Tfra_QualityPreview::SetResCaption() {
  // The displayed size is the current bitmap, after any scaling by the engine.
  lbl_Res->setText(QString(" %1 x %2").arg(picture_.width()).arg(picture_.height()));
  if (loaded_w_ <= 0 || loaded_h_ <= 0) {
    lbl_Faktor->clear();
    return;
  }
  // Factors are percentages of the loaded size: a 1000 x 800 picture scaled to 700 x 560 gives
  // 70.00% x 70.00%.
  const double fx = picture_.width() * 100.0 / loaded_w_;
  const double fy = picture_.height() * 100.0 / loaded_h_;
  QString text = QString(" %1% x %2%").arg(Decimals(fx), Decimals(fy));
  // Only a positive reference size is checked, and DoImageProcess gives one only to the middle
  // pane; the ratios must differ by more than 1% of the reference ratio, e.g. 4:3 (1.333) against
  // 16:9 (1.778) differs by 0.444, well over 0.013.
  const bool other_proportions =
      reference_.width() > 0 && reference_.height() > 0 &&
      std::abs(double(loaded_w_) / loaded_h_ - double(reference_.width()) / reference_.height()) >
          0.01 * double(reference_.width()) / reference_.height();
  // A mismatch of proportions wins over the stretch note; otherwise factors more than 0.09
  // percentage points apart mean the picture was scaled unevenly.
  if (other_proportions)
    text += QString(" (%1)").arg(tr("proportions differ from the reference"));
  else if (std::abs(fx - fy) > 0.09)
    text += QString(" (%1)").arg(tr("stretched"));
  lbl_Faktor->setText(text);
  QPalette p = lbl_Faktor->palette();
  // Dark red warns that the picture is enlarged beyond its loaded size on at least one axis;
  // otherwise the pane's normal text colour is used.
  p.setColor(QPalette::WindowText, fx > 100 || fy > 100 ? QColor(128, 0, 0) : palette().color(QPalette::WindowText));
  lbl_Faktor->setPalette(p);
}

void Tfra_QualityPreview::ShowBmpSize() {
  lbl_Res->setText(QString(" %1 x %2").arg(picture_.width()).arg(picture_.height()));
  // Estimates the raw size at three bytes per pixel, without header or row padding: 800 x 600
  // gives 1,440,000 bytes, shown as 1406 KB by integer division.
  lbl_FileSize->setText(QString("%1 KB [BMP] ").arg(uint64_t(picture_.width()) * picture_.height() * 3 / 1024));
}

void Tfra_QualityPreview::Greyscale() {
  // At least 1, so the maximum is never zero for an empty picture.
  PB->SetMaximum(std::max<int64_t>(1, picture_.height()));
  for (uint32_t y = 0; y < picture_.height(); ++y) {
    uint8_t* row = picture_.Row(y);
    // Each pixel's three bytes are changed in place, so the pane's own bitmap becomes grey and a
    // later difference uses the grey version.
    for (uint32_t x = 0; x < picture_.width(); ++x) RGB2Bright(row + size_t{x} * 3);
    // The bar is moved every 32 rows only, to keep progress updates cheap on tall pictures.
    if (y % 32 == 0) PB->SetPosition(y);
  }
  PB->SetPosition(0);
  ShowPicture();
}

TZWEngine& Tfra_QualityPreview::Engine() {
  // A connection reported lost is dropped here, before the pointer is checked below.
  if (engine_ && engine_lost_) engine_->Disconnect();  // the next call creates a new object
  engine_lost_ = false;
  if (!engine_) {
    engine_ = std::make_unique<TZWEngine>();
    // Results and losses of the engine come back through these callbacks, after the calling method
    // has returned.
    engine_->OnProcessComplete = [this](TZWEngine&, const tZWProcessData& data) { ProcessComplete(data); };
    engine_->OnLost = [this](TZWEngine&, const std::string& reason) { EngineLost(reason); };
  }
  // Each new connection is checked by a handshake first; an outdated or unreachable engine is
  // disconnected and reported to the user as an EInfMsg.
  if (!engine_->Connected()) {
    tEngineHandshake found;
    Handshake(*engine_, {}, found);
    if (found.outcome == tEngineHandshake::tOutcome::kOutdated) {
      engine_->Disconnect();
      throw EInfMsg(tr("Local Zoomwell-Version is outdated!").toStdString());
    }
    if (found.outcome == tEngineHandshake::tOutcome::kNoPing) {
      engine_->Disconnect();
      throw EInfMsg(tr("Local bidirectional Zoomwell-Communication not possible!").toStdString());
    }
    // The priority boost is requested only once a handshake has passed.
    engine_->SetPriorityBoost(true);
  }
  return *engine_;
}

void Tfra_QualityPreview::ScaleTo(int w, int h, bool auto_level, bool remove_border) {
  // A new job starts with no error and not done; every path ends either in finish or in a later
  // ProcessComplete, EngineLost or Abandon.
  error_.clear();
  done_ = false;
  // The synchronous ending: marks the pane done, refreshes the captions and emits Finished, which
  // wakes WaitForPanes.
  auto finish = [this] {
    done_ = true;
    SetResCaption();
    Q_EMIT Finished();
  };
  // With nothing loaded there is nothing to scale, but the pane still reports done so a wait does
  // not hang.
  if (picture_.empty()) return finish();
  // At the present size and without border removal the engine is not needed; only auto-levelling
  // changes the pixels, done here with the bar showing progress.
  if (w == int(picture_.width()) && h == int(picture_.height()) && !remove_border) {
    if (auto_level) {
      DoAutoLeveling(picture_, [this](tProgressStage, int percent, std::string_view) { PB->SetPosition(percent); });
      PB->SetPosition(0);
      ShowPicture();
    }
    return finish();
  }
  // An engine found lost on the first call (its loss not yet reported) is
  // replaced once: the next object comes from a server started afresh.
  for (int attempt = 1;; ++attempt) {
    try {
      TZWEngine& engine = Engine();
      engine.SetMax_X(w);
      engine.SetMax_Y(h);
      engine.SetStretch(true);
      engine.SetRemoveBorder(remove_border);
      engine.SetAutoLevel(auto_level);
      // The bitmap is encoded as a complete BMP file and streamed to the engine before the job is
      // started.
      const std::vector<uint8_t> bytes = BitmapToBMPFile(picture_);
      tMemoryView view(bytes);
      BulkTransferStream(view, false, engine);
      waiting_ = true;  // from here on the job may have started
      const std::string answer = engine.Interpolate();
      // A non-empty answer from Interpolate means the job was refused; it is raised as an EInfMsg
      // and caught below like any other failure.
      if (!answer.empty()) throw EInfMsg(answer);
      // Success returns with done_ still false: the result is delivered later through
      // ProcessComplete.
      return;
    } catch (const EZWEngineError& err) {
      if (err.lost()) {
        engine_lost_ = true;
        // A retry is allowed only on the first attempt and only before any job could have started;
        // engine_lost_ makes the next Engine call drop the old connection.
        if (attempt == 1 && !waiting_) continue;
        error_ = NoAnswerText().toStdString() + " (" + err.what() + ")";
      } else {
        error_ = err.what();
      }
    } catch (const std::exception& err) {
      error_ = err.what();
    }
    // Cleared so a late callback for this failed job is ignored by ProcessComplete and EngineLost.
    waiting_ = false;
    return finish();
  }
}

void Tfra_QualityPreview::ProcessComplete(const tZWProcessData& data) {
  // A result for a job already abandoned or failed leaves the pane as it is.
  if (!waiting_) return;  // abandoned meanwhile
  waiting_ = false;
  error_ = data.ErrorText();
  if (error_.empty()) {
    try {
      tMemoryView view(data.bitmap);
      // The result arrives as image file bytes and is decoded like a file; a decoding error
      // becomes the pane's error and the old picture stays.
      std::unique_ptr<tPicture> result = LoadGenericGraphic(view, true);
      picture_ = std::move(result->bitmap);
      ShowPicture();
    } catch (const std::exception& err) {
      error_ = err.what();
    }
  }
  // Done and Finished follow in every case, with or without an error, so WaitForPanes can proceed.
  done_ = true;
  SetResCaption();
  Q_EMIT Finished();
}

void Tfra_QualityPreview::EngineLost(const std::string& reason) {
  // Marked lost even when idle, so the next Engine call opens a fresh connection.
  engine_lost_ = true;
  if (!waiting_) return;
  waiting_ = false;
  // Only a pending job turns the loss into an error; the captions are not refreshed because the
  // picture is unchanged.
  error_ = NoAnswerText().toStdString() + " (" + reason + ")";
  done_ = true;
  Q_EMIT Finished();
}

void Tfra_QualityPreview::Abandon(const std::string& reason) {
  if (engine_) engine_->Disconnect();  // releases the object: no late result
  engine_lost_ = false;
  waiting_ = false;
  // An empty reason, used when the user stops the wait, leaves no error, so DoImageProcess shows
  // no message for it.
  error_ = reason;
  done_ = true;
  Q_EMIT Finished();
}

void Tfra_QualityPreview::SynchronizeScrollBars(double vertical, double horizontal) {
  // Suppresses ReportScroll while the bars are moved here, so the move is not sent back to the
  // pane that started it.
  syncing_ = true;
  auto end = qScopeGuard([this] { syncing_ = false; });
  QScrollBar* v = SB->verticalScrollBar();
  QScrollBar* h = SB->horizontalScrollBar();
  // Fractions of each bar's maximum: 0.25 with a maximum of 400 gives 100; hidden bars are left
  // alone.
  if (v->isVisible()) v->setValue(int(std::nearbyint(v->maximum() * vertical)));
  if (h->isVisible()) h->setValue(int(std::nearbyint(h->maximum() * horizontal)));
}

void Tfra_QualityPreview::SetZoom(double factor, QPoint anchor) {
  QScrollBar* h = SB->horizontalScrollBar();
  QScrollBar* v = SB->verticalScrollBar();
  const double old = img_QP->Zoom();
  // The picture point under the anchor, in unzoomed pixels: scroll 100, anchor 50 and zoom 1.0
  // give 150.
  const double px = (h->value() + anchor.x()) / old, py = (v->value() + anchor.y()) / old;
  syncing_ = true;  // the window moves every pane alike
  auto end = qScopeGuard([this] { syncing_ = false; });
  img_QP->SetZoom(factor);
  // Scrolls so the same point stays under the anchor: with factor 2 the point lies at 300, so the
  // bar goes to 300 - 50 = 250.
  h->setValue(int(std::lround(px * factor - anchor.x())));
  v->setValue(int(std::lround(py * factor - anchor.y())));
}

double Tfra_QualityPreview::Zoom() const { return img_QP->Zoom(); }

const QImage& Tfra_QualityPreview::ShownImage() const { return img_QP->Image(); }

void Tfra_QualityPreview::ReportScroll() {
  if (syncing_) return;
  const QScrollBar* v = SB->verticalScrollBar();
  const QScrollBar* h = SB->horizontalScrollBar();
  // Positions are sent as fractions of each bar's maximum so panes with pictures of different
  // sizes scroll alike; a bar without range reports 0.
  Q_EMIT ImageDragged(this, v->maximum() > 0 ? double(v->value()) / v->maximum() : 0.0,
                      h->maximum() > 0 ? double(h->value()) / h->maximum() : 0.0);
}

bool Tfra_QualityPreview::eventFilter(QObject* watched, QEvent* event) {
  // A resize of the turn label re-elides its caption; the event still goes on to the base filter.
  if (watched == lbl_Turn && event->type() == QEvent::Resize) ElideTurnCaption();
  if (watched != img_QP) return QFrame::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Wheel: {
      auto* e = static_cast<QWheelEvent*>(event);
      // Without Ctrl the wheel is not handled here and scrolls the picture as usual.
      if (!(e->modifiers() & Qt::ControlModifier)) break;
      // Wheel deltas are summed and spent in notches of 120: three events of 40 give one step, and
      // the rest stays for the next event, with negative sums giving negative steps.
      wheel_rest_ += e->angleDelta().y();
      const int steps = wheel_rest_ / 120;
      wheel_rest_ -= steps * 120;
      // The anchor is the cursor in viewport coordinates, so the window can keep that point of the
      // picture in place when it zooms.
      if (steps != 0) Q_EMIT ZoomRequested(steps, img_QP->mapTo(SB->viewport(), e->position().toPoint()));
      return true;
    }
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() == Qt::LeftButton) {
        dragging_ = true;
        // Global coordinates are used because the picture widget itself moves while it is
        // scrolled; positions relative to it would feed back into the drag.
        drag_start_ = e->globalPosition().toPoint();
        drag_h_ = SB->horizontalScrollBar()->value();
        drag_v_ = SB->verticalScrollBar()->value();
        img_QP->setCursor(Qt::ClosedHandCursor);
        return true;
      }
      break;
    }
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (dragging_ && (e->buttons() & Qt::LeftButton)) {
        const QPoint now = e->globalPosition().toPoint();
        // The picture follows the mouse: moving the mouse 30 pixels to the right lowers the
        // horizontal value by 30.
        SB->horizontalScrollBar()->setValue(drag_h_ + drag_start_.x() - now.x());
        SB->verticalScrollBar()->setValue(drag_v_ + drag_start_.y() - now.y());
        ReportScroll();
        return true;
      }
      // Without a drag, the cursor only offers a hand when the picture is larger than the viewport
      // in some direction.
      const QSize view = SB->viewport()->size();
      const bool larger = img_QP->width() > view.width() || img_QP->height() > view.height();
      img_QP->setCursor(larger ? Qt::OpenHandCursor : Qt::ArrowCursor);
      break;
    }
    case QEvent::MouseButtonRelease:
      // The release ends the drag and reports the final position once more.
      if (dragging_) {
        dragging_ = false;
        img_QP->setCursor(Qt::OpenHandCursor);
        ReportScroll();
        return true;
      }
      break;
    default:
      break;
  }
  return QFrame::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// The window

Tfrm_QualityCheck::Tfrm_QualityCheck(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("frm_QualityCheck");
  setWindowTitle(tr("Quality check"));
  // Any change of the busy state re-evaluates which actions are enabled.
  busy_ = std::make_unique<tBusyState>(this);
  connect(busy_.get(), &tBusyState::BusyChanged, this, [this] { UpdateActions(); });
  BuildActions();
  BuildControls();
  resize(ScreenScale(900), ScreenScale(600));
  SetFormPositionSaving(this);
  update_timer_ = new QTimer(this);
  // A timer refreshes the actions three times a second while the window is shown; showEvent starts
  // it and hideEvent stops it.
  update_timer_->setInterval(333);
  connect(update_timer_, &QTimer::timeout, this, [this] { UpdateActions(); });
  UpdateActions();
}

Tfrm_QualityCheck::~Tfrm_QualityCheck() = default;

// The actions' texts follow a switch by themselves; the caption counts the
// group's pictures.
void Tfrm_QualityCheck::changeEvent(QEvent* event) {
  // The base class runs first so the actions' own texts are updated before the caption is rebuilt.
  QWidget::changeEvent(event);
  if (event->type() != QEvent::LanguageChange) return;
  if (candidates_.empty())
    setWindowTitle(tr("Quality check"));
  else
    setWindowTitle(tr("Quality check (%1 pictures in current group)").arg(candidates_.size()));
}

void Tfrm_QualityCheck::BuildActions() {
  const tActionMaker make(this);
  // Every action of the window but "back" is a new long action (a second one
  // while busy is a silent abort).
  const auto action = [&](const tActionDescription& what, std::function<void()> work) {
    // LongAction wraps each of these in a busy scope.
    return LongAction(make, what, std::move(work));
  };
  acn_SameSize = action({"acn_SameSize", QT_TR_NOOP("same size"),
                         QT_TR_NOOP("zooms both images to the greatest dimension in common"), "zoom-original"},
                        [this] { Zoom(0); });
  acn_HalfSize = action({"acn_HalfSize", QT_TR_NOOP("x 0.7"),
                         QT_TR_NOOP("zooms both images by 70.71% (bisects the amount of pixels)"), "zoom-out"},
                        [this] { Zoom(1); });
  acn_DoubleSize = action({"acn_DoubleSize", QT_TR_NOOP("x 1.41"),
                           QT_TR_NOOP("zooms both images by 141.421% (doubles the amount of pixels)"), "zoom-in"},
                          [this] { Zoom(2); });
  acn_BestFit = action({"acn_BestFit", QT_TR_NOOP("best fit"),
                        QT_TR_NOOP("zooms both images to the greatest viewable size"), "zoom-fit-best"},
                       [this] { Zoom(3); });
  acn_RemoveBorder = action({"acn_RemoveBorder", QT_TR_NOOP("crop borders"),
                             QT_TR_NOOP("removes unneccessary borders from the images"), "edit-cut"},
                            [this] {
                              // The flags are set only when DoImageProcess returns without
                              // throwing; each one disables its own action until a new round or
                              // the other process clears it.
                              DoImageProcess(true, false);
                              bordered_ = true;
                              levelled_ = false;
                            });
  acn_AutoLevel = action({"acn_AutoLevel", QT_TR_NOOP("autolevel"),
                          QT_TR_NOOP("applys color-autoleveling on both images"), "preferences-desktop-theme"},
                         [this] {
                           DoImageProcess(false, true);
                           levelled_ = true;
                           bordered_ = false;
                         });
  acn_Reset = action(
      {"acn_Reset", QT_TR_NOOP("reset"), QT_TR_NOOP("reloads the images from the original files"), "view-refresh"},
      [this] { PrepareNewRound(); });
  acn_ToggleRightPane = make.Toggle({.name = "acn_ToggleRightPane",
                                     .text = QT_TR_NOOP("difference"),
                                     .icon = "view-restore",
                                     .checkable = true,
                                     .checked = true},
                                    [this](bool on) { ToggleRightPane(on); });
  // The panel's visibility is stored under kSection and defaults to shown when no value is stored.
  acn_Metadata = make.Toggle({.name = "acn_Metadata",
                              .text = QT_TR_NOOP("metadata"),
                              .hint = QT_TR_NOOP("shows the metadata of both pictures side by side"),
                              .icon = "document-properties",
                              .checked = ReadRegValue(kSection, "Metadata", "1") != "0"},
                             [this](bool on) {
                               // Showing the panel loads the pair's metadata at once, as
                               // ShowPairMetadata skips a hidden panel.
                               pnl_Metadata->setVisible(on);
                               WriteRegValue(kSection, "Metadata", on ? "1" : "0");
                               ShowPairMetadata();
                             });
  acn_PrevGroup =
      action({"acn_PrevGroup", QT_TR_NOOP("prev. group"), QT_TR_NOOP("redisplays the previous group"), "go-previous"},
             [this] { PrevGroup(); });
  acn_NextGroup = action({"acn_NextGroup", QT_TR_NOOP("next group"), QT_TR_NOOP("skips the current group"), "go-next"},
                         [this] { NextGroup(); });
  // Closing is made without a busy scope, so it can reach closeEvent, which decides what to do
  // while a long action runs.
  acn_Exit =
      make({"acn_Exit", QT_TR_NOOP("back"), QT_TR_NOOP("closes this window"), "window-close"}, [this] { close(); });

  acn_SortBySimilarity =
      action({.name = "acn_SortBySimilarity", .text = QT_TR_NOOP("sort by similarity"), .icon = "view-sort-ascending"},
             [this] { SortBySimilarity(); });
  acn_ShowLeft = action({.name = "acn_ShowLeft", .text = QT_TR_NOOP("show as left image"), .icon = "go-first"},
                        [this] { ShowAs(0); });
  acn_ShowRight = action({.name = "acn_ShowRight", .text = QT_TR_NOOP("show as right image"), .icon = "go-last"},
                         [this] { ShowAs(1); });
  acn_CopyGroup = action({"acn_CopyGroup", QT_TR_NOOP("copy group to directory..."),
                          QT_TR_NOOP("copies all files of the current group to a choosable directory"), "edit-copy"},
                         [this] { CopyGroup(); });
  BuildCompareActions();
}

// Builds an action whose work runs inside a busy scope on the window's busy state, so the state
// changes for its whole duration.
QAction* Tfrm_QualityCheck::LongAction(const tActionMaker& make, const tActionDescription& what,
                                       std::function<void()> work) {
  return make(what, [this, work = std::move(work)] {
    tBusyScope scope(*busy_);
    work();
  });
}

void Tfrm_QualityCheck::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // The size of one thumbnail in the strip, scaled to the screen; PaintStrip and the strip's hit
  // test use the same value.
  const int s = ScreenScale(24);
  pnl_ThumbList = new QWidget(this);
  pnl_ThumbList->setObjectName("pnl_ThumbList");
  // Room for a thumbnail 2 pixels from the top and the colour line at s + 6 beneath it.
  pnl_ThumbList->setFixedHeight(s + 8);
  auto* strip_layout = new QHBoxLayout(pnl_ThumbList);
  strip_layout->setContentsMargins(0, 0, 0, 0);
  PaintBox_ThumbList = new QWidget(pnl_ThumbList);
  PaintBox_ThumbList->setObjectName("PaintBox_ThumbList");
  PaintBox_ThumbList->setMouseTracking(true);
  // PaintStrip fills the whole strip black first, so Qt need not clear it before painting.
  PaintBox_ThumbList->setAttribute(Qt::WA_OpaquePaintEvent);
  PaintBox_ThumbList->installEventFilter(this);
  PaintBox_ThumbList->setToolTip(tr("shows thumbnails of all pictures in current group"));
  strip_layout->addWidget(PaintBox_ThumbList);
  layout->addWidget(pnl_ThumbList);

  top_ = new QToolBar(this);
  top_->setObjectName("tb_Top");
  top_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  top_->setIconSize(QSize(16, 16));
  for (QAction* a : {acn_SameSize, acn_HalfSize, acn_DoubleSize, acn_BestFit}) top_->addAction(a);
  top_->addSeparator();
  for (QAction* a : {acn_RemoveBorder, acn_AutoLevel, acn_Reset, acn_ToggleRightPane, acn_Metadata}) top_->addAction(a);
  top_->addSeparator();
  for (QAction* a : {acn_FlipView, acn_SplitView, acn_SwapPanes}) top_->addAction(a);
  layout->addWidget(top_);
  auto* panes = new QWidget(this);
  auto* panes_layout = new QHBoxLayout(panes);
  panes_layout->setContentsMargins(0, 0, 0, 0);
  panes_layout->setSpacing(2);
  // Left and middle panes carry decision actions; the third pane shows only the difference or
  // overlay.
  panes_[0] = new Tfra_QualityPreview("fra_Left", true, panes);
  panes_[1] = new Tfra_QualityPreview("fra_Middle", true, panes);
  panes_[2] = new Tfra_QualityPreview("fra_Right", false, panes);
  pnl_LeftRight_Difference = new QWidget(panes);
  pnl_LeftRight_Difference->setObjectName("pnl_LeftRight_Difference");
  // A narrow strip between the middle and third panes; a click on it toggles the third pane
  // through eventFilter.
  pnl_LeftRight_Difference->setFixedWidth(5);
  pnl_LeftRight_Difference->setAutoFillBackground(true);
  QPalette p = pnl_LeftRight_Difference->palette();
  p.setColor(QPalette::Window, QColor(255, 140, 140));
  pnl_LeftRight_Difference->setPalette(p);
  pnl_LeftRight_Difference->setCursor(Qt::PointingHandCursor);
  pnl_LeftRight_Difference->installEventFilter(this);
  // The panes share the width by their stretch alone, whatever they show.
  for (Tfra_QualityPreview* pane : panes_) pane->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  panes_layout->addWidget(panes_[0], 1);
  panes_layout->addWidget(panes_[1], 1);
  panes_layout->addWidget(pnl_LeftRight_Difference);
  panes_layout->addWidget(panes_[2], 1);
  AddCompareView(layout, panes);
  // The metadata of the left and middle pictures, under their panes.
  pnl_Metadata = new tMetadataPanel(this);
  pnl_Metadata->setVisible(acn_Metadata->isChecked());
  layout->addWidget(pnl_Metadata);

  // The bottom panel: the groups at the left, back at the right.
  auto* bottom = new QWidget(this);
  bottom->setObjectName("pnl_Bottom");
  auto* bottom_layout = new QHBoxLayout(bottom);
  bottom_layout->setContentsMargins(0, 0, 0, 0);
  auto* groups = new QToolBar(bottom);
  groups->setObjectName("tb_Groups");
  auto* back = new QToolBar(bottom);
  back->setObjectName("tb_Back");
  for (QToolBar* bar : {groups, back}) {
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setIconSize(QSize(16, 16));
  }
  groups->addAction(acn_PrevGroup);
  groups->addAction(acn_NextGroup);
  back->addAction(acn_Exit);
  bottom_layout->addWidget(groups);
  bottom_layout->addStretch(1);
  bottom_layout->addWidget(back);
  layout->addWidget(bottom);

  for (int k = 0; k < 3; ++k) {
    Tfra_QualityPreview* pane = panes_[k];
    // Scrolling one pane moves the other two to the same relative position.
    connect(pane, &Tfra_QualityPreview::ImageDragged, this, [this](Tfra_QualityPreview* sender, double v, double h) {
      for (Tfra_QualityPreview* other : panes_)
        if (other != sender) other->SynchronizeScrollBars(v, h);
    });
    // The third pane has no decisions to connect.
    if (k == 2) continue;
    auto decision = [this](int kind) {
      return [this, kind](int pane) {
        // Each decision runs guarded and inside a busy scope; kind 0 marks for deletion, 1 only
        // removes and 2 moves the picture to the end.
        Guarded("Tfrm_QualityCheck.Decision", [&] {
          tBusyScope scope(*busy_);
          Decision(pane, kind);
        });
      };
    };
    connect(pane, &Tfra_QualityPreview::KillClicked, this, decision(0));
    connect(pane, &Tfra_QualityPreview::RemoveOnlyClicked, this, decision(1));
    connect(pane, &Tfra_QualityPreview::LaterClicked, this, decision(2));
  }
  for (Tfra_QualityPreview* pane : panes_) {
    // A picture action of one pane, then the user-scale step (left and
    // middle): wait for the pane, then rebuild the difference.
    connect(pane, &Tfra_QualityPreview::PictureActionRequested, this, [this](Tfra_QualityPreview* sender, int kind) {
      Guarded("Tfrm_QualityCheck.PaneAction", [&] {
        tBusyScope scope(*busy_);
        // The previous value is restored rather than cleared, so an action started while
        // processing_ is already set leaves it set.
        const bool was = processing_;
        processing_ = true;
        UpdateActions();
        auto end = qScopeGuard([&] {
          processing_ = was;
          UpdateActions();
        });
        sender->RunPictureAction(kind);
        // An action on the third pane changes only that picture; there is no difference to
        // rebuild.
        if (sender == panes_[2]) return;
        WaitForPanes({sender});
        BuildDiffBmp();
        // The difference is rebuilt before an error is reported, so the third pane matches
        // whatever the sender now shows.
        if (!sender->Error().empty()) throw EInfMsg(sender->Error());
      });
    });
  }

  strip_popup_ = new QMenu(this);
  strip_popup_->setObjectName("pm_ThumbList");
  strip_popup_->addAction(acn_SortBySimilarity);
  strip_popup_->addSeparator();
  strip_popup_->addAction(acn_ShowLeft);
  strip_popup_->addAction(acn_ShowRight);
  strip_popup_->addSeparator();
  strip_popup_->addAction(acn_CopyGroup);
}

// Without a list there are no rows.
int Tfrm_QualityCheck::Count() const { return list_ ? list_->Count() : 0; }

// Rows with equal side values that follow each other form one group; every walk through the list
// compares neighbours this way.
uint8_t Tfrm_QualityCheck::SideAt(int row) const { return list_->Objects(row)->Side(); }

void Tfrm_QualityCheck::Execute(TGroupedThumbList* list, int index) {
  list_ = list;
  // Clamps the start into the list (0 when it is empty), then walks back to the first row of the
  // group containing it: with sides A, A, B, B, B and index 3 the walk ends at 2.
  position_ = std::max(index, 0);
  if (position_ >= Count()) position_ = std::max(Count() - 1, 0);
  while (position_ > 0 && position_ < Count() && SideAt(position_ - 1) == SideAt(position_)) --position_;
  // Clearing this allows OnHidden to be reported once more when this run ends.
  hidden_reported_ = false;
  shown_first_ = previous_first_ = nullptr;
  tBusyScope scope(*busy_);
  NextGroup();
  // The window appears only when a group with two candidates was found; otherwise NextGroup has
  // already taken the hide path.
  if (candidates_.size() >= 2) {
    show();
    raise();
    activateWindow();
  }
}

void Tfrm_QualityCheck::ShowPairMetadata() {
  // A hidden panel reads no files: they are read when it is shown.
  if (pnl_Metadata->isHidden() || candidates_.size() < 2) return;
  pnl_Metadata->ShowFiles({candidates_[0]->GetFileName(), candidates_[1]->GetFileName()});
}

void Tfrm_QualityCheck::Detach() {
  // Set before hiding so hideEvent does not call OnHidden for a detach.
  hidden_reported_ = true;
  hide();
  for (Tfra_QualityPreview* p : panes_) p->Reset();
  pnl_Metadata->Clear();
  // The list is forgotten, so Count is 0 and group navigation is disabled until the next Execute.
  list_ = nullptr;
  position_ = 0;
  shown_first_ = previous_first_ = nullptr;
  group_.clear();
  candidates_.clear();
  hovered_ = -1;
}

void Tfrm_QualityCheck::NextGroup() {
  std::shared_ptr<IUniversalWait> wait = uni_Wait();
  const tThumb* first = nullptr;
  {
    wait->BeginWaitProgress(tr("Checking files..."), {}, 100, 0, false);
    auto end = qScopeGuard([&] { wait->EndWaitProgress(); });
    // Scans group by group from position_ until one holds at least two existing, unmarked files;
    // each row read advances position_, which therefore ends on the first row after the group
    // found.
    do {
      candidates_.clear();
      group_.clear();
      if (position_ >= Count()) break;
      first = list_->Objects(position_);
      const uint8_t side = SideAt(position_);
      while (position_ < Count() && SideAt(position_) == side) {
        tThumb* e = list_->Objects(position_);
        const std::string file = e->GetFileName();
        wait->SetWaitPosition(-1, QFile::decodeName(QByteArray::fromStdString(file)), -1, false);
        // Files that no longer exist are left out of the group altogether; marked ones stay in the
        // strip but are not candidates.
        if (FileExists(file)) {
          group_.push_back(e);
          if (!e->GetDeletionMark()) candidates_.push_back(e);
        }
        ++position_;
      }
    } while (candidates_.size() < 2 && position_ < Count());
  }
  hovered_ = -1;
  // The previous group's first row is kept only when a different group is actually shown.
  if (candidates_.size() >= 2 && first != shown_first_) {
    previous_first_ = shown_first_;
    shown_first_ = first;
  }
  // A group of fewer than two candidates at the end of the list hides the window.
  if (candidates_.size() >= 2)
    PrepareNewRound();
  else
    HideWindow();
}

bool Tfrm_QualityCheck::PrevGroupPossible() const {
  // position_ lies one past the current group; a previous group exists only when that group does
  // not start at row 0.
  if (!list_ || position_ <= 0 || position_ > Count()) return false;
  // With sides A, A, B, B and position 4 the walk stops at 2, so there is a group before; from
  // position 2 it reaches 0 and there is none.
  int start = position_ - 1;
  while (start > 0 && SideAt(start - 1) == SideAt(start)) --start;
  return start > 0;
}

void Tfrm_QualityCheck::PrevGroup() {
  if (!PrevGroupPossible()) return;
  int g = position_ - 1;  // first row of the current group
  while (g > 0 && SideAt(g - 1) == SideAt(g)) --g;
  // Steps back one group at a time until one has at least two unmarked rows; reaching the top sets
  // position 0, so NextGroup scans again from the start of the list.
  for (;;) {
    if (g <= 0) {
      position_ = 0;
      break;
    }
    int start = g - 1;
    while (start > 0 && SideAt(start - 1) == SideAt(start)) --start;
    // Counts unmarked rows only; whether their files still exist is checked later by NextGroup,
    // which moves on past a group that falls short.
    int unmarked = 0;
    for (int r = start; r < g; ++r)
      if (!list_->Objects(r)->GetDeletionMark()) ++unmarked;
    g = start;
    if (unmarked >= 2) {
      position_ = start;
      break;
    }
  }
  // NextGroup loads the group that starts at the new position.
  NextGroup();
}

void Tfrm_QualityCheck::PrepareNewRound() {
  const bool was = processing_;
  processing_ = true;
  UpdateActions();
  // Restores the previous value, as a round can be started from within another processing step
  // such as a decision or a pane action.
  auto end = qScopeGuard([&] {
    processing_ = was;
    UpdateActions();
  });
  // After a decision may leave fewer than two candidates, the next group is loaded, or the window
  // hides at the end of the list.
  if (candidates_.size() < 2) {
    if (list_ && position_ < Count())
      NextGroup();
    else
      HideWindow();
    return;
  }
  setWindowTitle(tr("Quality check (%1 pictures in current group)").arg(candidates_.size()));
  std::vector<std::string> errors;
  {
    std::shared_ptr<IUniversalWait> wait = uni_Wait();
    wait->BeginWaitProgress(tr("Preparing Quality Preview"), {}, 3, 1, false);
    auto end_wait = qScopeGuard([&] { wait->EndWaitProgress(); });
    // The left picture is the reference: the middle one is shown turned to
    // lie as it does when the search matched them in different orientations.
    const tOrientation turns[2] = {tOrientation::Normal,
                                   MatchingTurn(OrientationOf(*candidates_[0]), OrientationOf(*candidates_[1]))};
    for (int k = 0; k < 2; ++k) {
      try {
        // Each pane is prepared against the other picture so an equal checksum shows in both; a
        // picture that fails to load leaves its pane empty.
        panes_[k]->PrepareFromThumb(*candidates_[size_t(k)], *candidates_[size_t(1 - k)], turns[k]);
      } catch (const std::exception& err) {
        errors.push_back(err.what());
      }
      // One step per pane of the three-step progress.
      wait->StepPosition({}, false);
    }
    panes_[2]->Reset();
    // The third pane starts as an overlay of the two loaded pictures and counts as done, so its
    // border removal is enabled.
    panes_[2]->AssignPic(MergeBMPs(panes_[0]->Picture(), panes_[1]->Picture()));
    panes_[2]->SetTitle(tr("Overlay"));
    panes_[2]->ShowBmpSize();
    panes_[2]->SetDone(true);
  }
  ShowPairMetadata();
  ShowCompare();
  PaintBox_ThumbList->update();
  // A new round enables same size, border removal and auto-levelling again.
  sized_ = bordered_ = levelled_ = false;
  // A file that cannot be loaded is reported; the comparison goes on.
  for (const std::string& e : errors) Dialogs().ShowInfo(QString::fromStdString(e), true);
}

void Tfrm_QualityCheck::DoImageProcess(bool remove_border, bool auto_level) {
  // A second call while a process runs is ignored.
  if (processing_) return;
  processing_ = true;
  UpdateActions();
  auto end = qScopeGuard([&] {
    processing_ = false;
    // Even a failed run marks the pair as sized, which disables the same-size action until a new
    // round.
    sized_ = true;
    UpdateActions();
  });
  // The third pane's size is the target both pictures are scaled to; Zoom sets it before calling.
  const tBitmap24& third = panes_[2]->Picture();
  const int w = int(third.width()), h = int(third.height());
  last_target_ = QSize(w, h);
  // The middle pane compares its proportions against the left picture's loaded size.
  panes_[1]->SetReferenceSize(QSize(panes_[0]->LoadedWidth(), panes_[0]->LoadedHeight()));
  // Both jobs start before the wait, so the engine can work on both pictures while this window
  // waits.
  panes_[0]->ScaleTo(w, h, auto_level, remove_border);
  panes_[1]->ScaleTo(w, h, auto_level, remove_border);
  {
    std::shared_ptr<IUniversalWait> wait = uni_Wait();
    wait->BeginWaitProgress(tr("Scaling images..."), {}, 2, 0, false);
    auto end_wait = qScopeGuard([&] { wait->EndWaitProgress(); });
    WaitForPanes({panes_[0], panes_[1]});
    wait->SetWaitPosition(2, {}, -1, false);
    BuildDiffBmp();
  }
  // Only the first error found is reported, after the difference has been rebuilt.
  for (int k = 0; k < 2; ++k)
    if (!panes_[k]->Error().empty()) throw EInfMsg(panes_[k]->Error());
}

void Tfrm_QualityCheck::WaitForPanes(const std::vector<Tfra_QualityPreview*>& panes) {
  auto all_done = [&] { return std::all_of(panes.begin(), panes.end(), [](auto* p) { return p->Done(); }); };
  // When every pane finished synchronously, the wait and its signal are skipped.
  if (all_done()) return;
  Q_EMIT EngineWaitStarted();
  QElapsedTimer clock;
  clock.start();
  std::shared_ptr<IUniversalWait> wait = uni_Wait();
  while (!all_done()) {
    // A requested stop abandons the unfinished panes with an empty reason, so no message follows;
    // a timeout abandons them with the no-answer text.
    const bool stop = busy_->StopRequested();  // a close came in: give up the wait
    const qint64 left = engine_timeout_ms_ - clock.elapsed();
    if (stop || left <= 0) {
      for (Tfra_QualityPreview* p : panes)
        if (!p->Done()) p->Abandon(stop ? std::string() : NoAnswerText().toStdString());
      break;
    }
    // A fresh local loop each round, woken by any pane's Finished or after at most 50 ms;
    // destroying the loop also removes its connections.
    QEventLoop loop;
    for (Tfra_QualityPreview* p : panes) connect(p, &Tfra_QualityPreview::Finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(int(std::min<qint64>(left, 50)), &loop, &QEventLoop::quit);
    loop.exec();
    // The progress shows how many of the panes are done.
    wait->SetWaitPosition(std::count_if(panes.begin(), panes.end(), [](auto* p) { return p->Done(); }), {}, -1, false);
  }
}

void Tfrm_QualityCheck::BuildDiffBmp() {
  tBitmap24 diff;
  try {
    // When the difference cannot be built, the overlay of both pictures is shown instead and the
    // title says so.
    BuildDifferenceBitmap(panes_[0]->Picture(), panes_[1]->Picture(), diff, false);
    panes_[2]->AssignPic(std::move(diff));
    panes_[2]->SetTitle(tr("Difference"));
  } catch (const std::exception&) {
    panes_[2]->AssignPic(MergeBMPs(panes_[0]->Picture(), panes_[1]->Picture()));
    panes_[2]->SetTitle(tr("Overlay"));
  }
  panes_[2]->ShowBmpSize();
  ShowCompare();
}

QSize Tfrm_QualityCheck::FitSize() const {
  // The room is the smaller of the two viewports in each direction, so the fitted pictures show
  // whole in both panes.
  const QSize a = panes_[0]->ScrollBox()->maximumViewportSize();
  const QSize b = panes_[1]->ScrollBox()->maximumViewportSize();
  const QSize room(std::min(a.width(), b.width()), std::min(a.height(), b.height()));
  // The reference keeps its proportions: it fills the room as far as they
  // let it, and the copy is scaled to exactly that size, so that the
  // difference still compares like with like.
  const QSize reference(panes_[0]->LoadedWidth(), panes_[0]->LoadedHeight());
  if (reference.width() <= 0 || reference.height() <= 0 || room.isEmpty()) return room;
  // A 1600 x 1200 reference in a room of 800 x 500 becomes 666 x 500; the result is at least 1 x
  // 1.
  return reference.scaled(room, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

void Tfrm_QualityCheck::Zoom(int mode) {
  // Zooming needs a pair and no process running; modes are 0 same size, 1 smaller, 2 larger, 3
  // best fit.
  if (processing_ || candidates_.size() < 2) return;
  const tBitmap24& third = panes_[2]->Picture();
  QSize target(int(third.width()), int(third.height()));
  const double root2 = std::sqrt(2.0);
  if (mode == 1)
    target = QSize(int(std::nearbyint(target.width() / root2)), int(std::nearbyint(target.height() / root2)));
  if (mode == 2)
    target = QSize(int(std::nearbyint(target.width() * root2)), int(std::nearbyint(target.height() * root2)));
  // Same size keeps the third pane's present size as the target, so both pictures are scaled to
  // it.
  if (mode == 3) target = FitSize();
  // A target that would round below one pixel is not applied.
  if (target.width() < 1 || target.height() < 1) return;
  if (target != QSize(int(third.width()), int(third.height()))) {
    // The third pane's bitmap takes the target size (new room black).
    tBitmap24 resized(uint32_t(target.width()), uint32_t(target.height()));
    const uint32_t w = std::min(resized.width(), third.width());
    // The top-left part that fits is copied row by row, three bytes per pixel; the third pane's
    // picture now carries the target size for DoImageProcess.
    for (uint32_t y = 0; y < std::min(resized.height(), third.height()); ++y)
      std::copy_n(third.Row(y), size_t{w} * 3, resized.Row(y));
    panes_[2]->AssignPic(std::move(resized));
  }
  DoImageProcess(false, false);
}

void Tfrm_QualityCheck::Decision(int pane, int kind) {
  // The pane index doubles as the candidate position; a pane past the list end is ignored.
  if (size_t(pane) >= candidates_.size()) return;
  tThumb* c = candidates_[size_t(pane)];
  // The picture leaves the round in every case: kill also marks it, later appends it to the end,
  // and remove-only just drops it, while it stays in the group strip.
  candidates_.erase(candidates_.begin() + pane);
  if (kind == 0) SetMark(*c, true);
  if (kind == 2) candidates_.push_back(c);
  // The next two candidates take the panes, or the window moves to the next group.
  PrepareNewRound();
}

void Tfrm_QualityCheck::SetMark(tThumb& entry, bool mark) {
  const bool before = entry.GetDeletionMark();
  entry.SetDeletionMark(mark);
  // Only a real change is reported, together with the mark it had before.
  if (entry.GetDeletionMark() != before && OnMarksChanged) OnMarksChanged({{&entry, before}});
}

void Tfrm_QualityCheck::SetHovered(int entry) {
  const int old = hovered_;
  // Anything outside the group, such as a click past the last thumbnail, clears the hover.
  hovered_ = entry >= 0 && size_t(entry) < group_.size() ? entry : -1;
  const QString hint = hovered_ >= 0
                           ? QFile::decodeName(QByteArray::fromStdString(group_[size_t(hovered_)]->GetFileName()))
                           : tr("shows thumbnails of all pictures in current group");
  // When the hint changes while the cursor is over the strip, the new tool tip is shown at once.
  if (hint != PaintBox_ThumbList->toolTip()) {
    PaintBox_ThumbList->setToolTip(hint);
    if (PaintBox_ThumbList->underMouse()) QToolTip::showText(QCursor::pos(), hint, PaintBox_ThumbList);
  }
  if (old != hovered_) UpdateActions();
}

void Tfrm_QualityCheck::ShowAs(int which) {
  // Acts on the thumbnail last hovered or clicked in the strip.
  if (hovered_ < 0) return;
  tThumb* e = group_[size_t(hovered_)];
  auto it = std::find(candidates_.begin(), candidates_.end(), e);
  // A picture outside the round, marked or removed, is unmarked and appended to the candidates
  // first.
  if (it == candidates_.end()) {
    SetMark(*e, false);
    candidates_.push_back(e);
    it = candidates_.end() - 1;
  }
  // Swaps it into place: with candidates A, B, C, showing C on the left gives C, B, A; position 1
  // is the middle pane.
  if (size_t(which) < candidates_.size()) std::iter_swap(it, candidates_.begin() + which);
  PrepareNewRound();
}

void Tfrm_QualityCheck::SortBySimilarity() {
  // Two or fewer pictures have only one order worth showing.
  const size_t n = group_.size();
  if (n <= 2) return;
  {
    std::shared_ptr<IUniversalWait> wait = uni_Wait();
    wait->BeginWaitProgress(tr("Sorting..."), {}, int64_t(n - 1), 0, false);
    auto end = qScopeGuard([&] { wait->EndWaitProgress(); });
    // Greedy chaining: the first picture stays, and each next slot takes the remaining picture
    // most like the one before it, by the smallest GetDifference.
    for (size_t i = 0; i + 1 < n; ++i) {
      wait->StepPosition({}, false);
      size_t best = i + 1;
      int32_t best_diff = tThumb::GetDifference(*group_[i], *group_[best]);
      for (size_t j = i + 2; j < n; ++j) {
        const int32_t d = tThumb::GetDifference(*group_[i], *group_[j]);
        if (d < best_diff) {
          best_diff = d;
          best = j;
        }
      }
      std::swap(group_[i + 1], group_[best]);
    }
  }
  // The candidates are rebuilt from all unmarked pictures in the new order, which also brings back
  // pictures only removed from the round and drops the order made by "later".
  candidates_.clear();
  for (tThumb* e : group_)
    if (!e->GetDeletionMark()) candidates_.push_back(e);
  PrepareNewRound();
}

int Tfrm_QualityCheck::FreeGroupNumber(const std::string& dir) {
  std::set<int> taken;
  std::error_code ec;
  // An unreadable directory yields no entries, so numbering starts at 1.
  for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
    // Only names of the form "Group " plus four digits plus a space count as taken.
    const std::string name = entry.path().filename().string();
    // "Group NNNN ..."
    if (name.size() >= 11 && name.compare(0, 6, "Group ") == 0 && name[10] == ' ' &&
        std::all_of(name.begin() + 6, name.begin() + 10, [](char c) { return c >= '0' && c <= '9'; }))
      taken.insert(std::stoi(name.substr(6, 4)));
  }
  // Finds the smallest positive number not in use: with 1, 2 and 4 taken it returns 3.
  int g = 1;
  while (taken.count(g)) ++g;
  return g;
}

std::string Tfrm_QualityCheck::CopyName(int group, int k, int n, const std::string& file, std::string_view extension) {
  // The index is padded to the width of the count: group 3, index 2 of 12 and file "/x/photo.jpg"
  // with extension ".jpg" give "Group 0003 02_12 (photo).jpg".
  const int digits = int(std::to_string(n).size());
  return StrFormat("Group %04d %0*d_%d (%s)", group, digits, k, n, fs::path(file).stem().string().c_str()) +
         std::string(extension);
}

void Tfrm_QualityCheck::CopyGroup() {
  if (group_.empty()) return;
  std::string dir;
  // The folder dialog opens at the folder of the group's first file.
  const std::string start = fs::path(group_.front()->GetFileName()).parent_path().string();
  if (!Dialogs().SelectDirectory(this, tr("copy group to directory..."), dir, start) || dir.empty()) return;
  std::error_code ec;
  // A failure to create the folder is not reported here; it shows up as a failed copy of each
  // file.
  fs::create_directories(dir, ec);
  const int g = FreeGroupNumber(dir);
  const int n = int(group_.size());
  tObjectOwningStringList errors;
  // Indexes follow the positions in the group, so skipping marked files leaves gaps in the
  // numbering.
  for (int k = 1; k <= n; ++k) {
    const tThumb* e = group_[size_t(k - 1)];
    if (e->GetDeletionMark()) continue;
    const std::string source = e->GetFileName();
    const std::string target =
        (fs::path(dir) / CopyName(g, k, n, source, GraphicTypeInfo(e->GetGraphicType()).extension)).string();
    std::string line;
    try {
      // An existing file of the target name is never replaced; it is listed as an error instead.
      if (!CopyToNewFile(source, target))
        line = StrFormat("\"%s\" was not copied: \"%s\" exists already", source.c_str(), target.c_str());
    } catch (const std::exception& err) {
      line = StrFormat("\"%s\" was not copied: %s", source.c_str(), err.what());
    }
    // Each error keeps its source and target beside the text for an OnErrors handler.
    if (!line.empty())
      errors.Add(line, std::make_unique<tStringsObject>(
                           std::vector<std::string>{"Tfrm_QualityCheck.CopyGroup", source, target}));
  }
  if (errors.Count() == 0) return;
  // Without an OnErrors handler, all lines are shown in one message.
  if (OnErrors) {
    OnErrors(errors);
  } else {
    QString text;
    for (size_t i = 0; i < errors.Count(); ++i) text += QString::fromStdString(errors.Strings(i)) + "\n";
    Dialogs().ShowInfo(text.trimmed(), true);
  }
}

void Tfrm_QualityCheck::ToggleRightPane(bool on) {
  // Hiding the third pane lets the other two share its width, as their stretch is all that divides
  // the row.
  panes_[2]->setVisible(on);
  DoLayout();
}

void Tfrm_QualityCheck::DoLayout() {
  // The left and middle panes share the width equally, with the third pane
  // as wide again when shown (the layout's equal stretch gives both).
  if (QLayout* l = panes_[0]->parentWidget()->layout()) l->invalidate();
}

void Tfrm_QualityCheck::HideWindow() {
  // A visible window is hidden and hideEvent reports; a hidden one, such as after Execute found no
  // group, resets and reports here, once.
  if (isVisible())
    hide();  // hideEvent reports
  else if (!hidden_reported_) {
    for (Tfra_QualityPreview* p : panes_) p->Reset();
    hidden_reported_ = true;
    // position_ - 1 is the last row scanned.
    if (OnHidden) OnHidden(position_ - 1);
  }
}

void Tfrm_QualityCheck::closeEvent(QCloseEvent* event) {
  // When the busy state takes over the close, the event is left to it and the close does not go on
  // here.
  if (DeferCloseWhileBusy(*busy_, this, event)) return;
  QWidget::closeEvent(event);
}

void Tfrm_QualityCheck::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // The action timer runs only while the window is visible.
  update_timer_->stop();
  // A hide caused by the window system, such as minimising, keeps the pictures and reports
  // nothing.
  if (event->spontaneous()) return;
  for (Tfra_QualityPreview* p : panes_) p->Reset();
  // Resetting the panes and the comparison view drops the pictures held for the round.
  compare_->SetPictures({}, {});
  // OnHidden is called once per run; Execute clears the flag again.
  if (!hidden_reported_) {
    hidden_reported_ = true;
    if (OnHidden) OnHidden(position_ - 1);
  }
}

void Tfrm_QualityCheck::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  update_timer_->start();
  UpdateActions();
}

void Tfrm_QualityCheck::UpdateActions() {
  const bool pair = candidates_.size() >= 2;
  const tBitmap24& third = panes_[2]->Picture();
  const QSize fit = FitSize();
  const tBitmap24& left = panes_[0]->Picture();
  // The pair counts as fitted when the left picture and the third pane both have the fitted size,
  // which disables best fit.
  const bool at_fit = int(left.width()) == fit.width() && int(left.height()) == fit.height() &&
                      int(third.width()) == fit.width() && int(third.height()) == fit.height();
  acn_SameSize->setEnabled(pair && !sized_ && !processing_);
  // The zoom steps stay enabled with a pair; Zoom itself ignores them while a process runs.
  acn_HalfSize->setEnabled(pair);
  acn_DoubleSize->setEnabled(pair);
  acn_BestFit->setEnabled(pair && !processing_ && !at_fit);
  acn_RemoveBorder->setEnabled(pair && !bordered_ && !processing_);
  acn_AutoLevel->setEnabled(pair && !levelled_ && !processing_);
  acn_Reset->setEnabled(pair && !processing_);
  // Group navigation depends on the list alone, not on the processing state.
  acn_PrevGroup->setEnabled(PrevGroupPossible());
  acn_NextGroup->setEnabled(list_ && position_ < Count());
  acn_SortBySimilarity->setEnabled(group_.size() > 2);
  acn_ShowLeft->setEnabled(hovered_ >= 0);
  acn_ShowRight->setEnabled(hovered_ >= 0);
  acn_CopyGroup->setEnabled(!group_.empty());
  for (int k = 0; k < 3; ++k) {
    Tfra_QualityPreview* pane = panes_[k];
    pane->EnablePictureActions(!processing_);
    // Every pane runs this; the third pane's decision actions are hidden, so enabling them has no
    // visible effect.
    for (QAction* a : pane->DecisionActions()) a->setEnabled(pair && !processing_);
  }
  UpdateCompareActions();
}

bool Tfrm_QualityCheck::eventFilter(QObject* watched, QEvent* event) {
  // A click on the narrow strip between the panes toggles the third pane like its action.
  if (watched == pnl_LeftRight_Difference && event->type() == QEvent::MouseButtonRelease) {
    acn_ToggleRightPane->toggle();
    return true;
  }
  if (watched != PaintBox_ThumbList) return QWidget::eventFilter(watched, event);
  const int s = ScreenScale(24);
  switch (event->type()) {
    case QEvent::Paint:
      PaintStrip();
      return true;
    case QEvent::MouseMove: {
      // Thumbnails start 2 pixels in and take s + 3 pixels each: with s = 24, x = 30 gives (30 -
      // 2) / 27 = 1, the second thumbnail.
      const int x = int(static_cast<QMouseEvent*>(event)->position().x());
      SetHovered(x >= 2 ? (x - 2) / (s + 3) : -1);
      // Returning false lets the strip's own tool-tip handling still see the move.
      return false;
    }
    case QEvent::Leave:
      return false;
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      const int x = int(e->position().x());
      SetHovered(x >= 2 ? (x - 2) / (s + 3) : -1);
      // The menu's actions are updated for the thumbnail just clicked before it opens.
      UpdateActions();
      strip_popup_->popup(e->globalPosition().toPoint());
      return true;
    }
    default:
      return QWidget::eventFilter(watched, event);
  }
}

void Tfrm_QualityCheck::PaintStrip() {
  QPainter painter(PaintBox_ThumbList);
  // The whole strip is filled first, which the opaque-paint attribute relies on.
  painter.fillRect(PaintBox_ThumbList->rect(), Qt::black);
  const int s = ScreenScale(24);
  const bool pair = candidates_.size() >= 2;
  for (size_t i = 0; i < group_.size(); ++i) {
    const int x = (s + 3) * int(i) + 2;
    // Thumbnails that do not fit in the strip's width are not drawn.
    if (x >= PaintBox_ThumbList->width()) break;
    const tThumb* e = group_[i];
    // A local copy keeps the bytes alive while the QImage that wraps them is drawn.
    const tBitmap24 bmp = e->GetBMP();
    const QImage image(bmp.pixels().data(), int(bmp.width()), int(bmp.height()), qsizetype(bmp.stride()),
                       QImage::Format_BGR888);
    painter.drawImage(QRect(x, 2, s, s), image);
    const tRGB diff = e->GetDiffColor();
    // A line of the entry's difference colour under each thumbnail; a magenta line across the
    // middle marks entries in the CRC list.
    painter.setPen(QPen(QColor(diff.red, diff.green, diff.blue), 2));
    painter.drawLine(x, s + 6, x + s, s + 6);
    if (e->IsInCrcList()) {
      painter.setPen(QPen(Qt::magenta, 1));
      painter.drawLine(x, s / 2 + 2, x + s - 1, s / 2 + 2);
    }
    const bool candidate = std::find(candidates_.begin(), candidates_.end(), e) != candidates_.end();
    // A cross marks pictures outside the round: red for marked ones, green for ones only removed.
    if (e->GetDeletionMark() || !candidate) {
      painter.setPen(QPen(e->GetDeletionMark() ? Qt::red : Qt::green, 1));
      painter.drawLine(x, 2, x + s - 1, s + 1);
      painter.drawLine(x + s - 1, 2, x, s + 1);
    }
    // The two pictures in the panes get a green inner frame and a yellow outer frame.
    if (pair && (e == candidates_[0] || e == candidates_[1])) {
      painter.setBrush(Qt::NoBrush);
      painter.setPen(QPen(QColor(0, 255, 0), 1));
      painter.drawRect(QRect(QPoint(x - 1, 1), QPoint(x + s + 1, s + 3)).adjusted(0, 0, -1, -1));
      painter.setPen(QPen(Qt::yellow, 1));
      painter.drawRect(QRect(QPoint(x - 2, 0), QPoint(x + s + 2, s + 4)).adjusted(0, 0, -1, -1));
    }
  }
}

}  // namespace paravis
