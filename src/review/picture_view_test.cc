// The picture view: loading in a worker (scales, failures, abandoned and
// overtaken loads, the view destroyed during a load), automatic levels, the
// wheel's two modes, dragging and the chessboard behind the picture.
#include "review/picture_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QThreadPool>
#include <QWheelEvent>
#include <algorithm>
#include <memory>
#include <utility>

#include "imaging/codecs/jpeg_encoder.h"
#include "imaging/graphic_detect.h"
#include "testsupport/program_runner.h"
#include "widgets/testing/rig.h"

namespace paravis {
namespace {

using testing::WaitUntil;

// At JPEG scales 2, 4 and 8 this picture decodes to 80 x 60, 40 x 30 and 20 x 15.
const std::string kJpeg = PARAVIS_TESTDATA "/formats/jpeg.jpg";  // 160 x 120
const std::string kPng = PARAVIS_TESTDATA "/formats/png.png";    // 160 x 120

class PictureView : public ::testing::Test {
 protected:
  // Each test starts from a shown 300 x 200 view; processing events lets the show and resize reach
  // the viewport before anything is measured.
  void SetUp() override {
    view_.resize(300, 200);
    view_.show();
    QApplication::processEvents();
  }
  /// A 100 x 80 view of the loaded picture at 1:1 (larger than the view),
  /// scrolled to its top-left corner.
  void ShowTopLeftAtOneToOne() {
    // In a 100 x 80 view the 160 x 120 picture at 100 % is larger than the viewport, so both
    // scroll bars get a range the wheel and drag tests can move.
    view_.resize(100, 80);
    QApplication::processEvents();
    // SetZoom also clears the fitted state, so later resizes leave the zoom at 100.
    view_.SetZoom(100);
    view_.horizontalScrollBar()->setValue(0);
    view_.verticalScrollBar()->setValue(0);
  }
  /// Loads and waits for the end; returns the Loaded signals seen.
  QList<bool> LoadAndWait(const std::string& path, int jpeg_scale) {
    QSignalSpy loaded(&view_, &tPictureView::Loaded);
    view_.Load(path, jpeg_scale);
    // Load sets the watcher before returning, so IsLoading is true at once, before the worker has
    // run.
    EXPECT_TRUE(view_.IsLoading());
    EXPECT_TRUE(WaitUntil([&] { return !loaded.isEmpty(); }));
    // Settling after the first Loaded gives a stray second Loaded the chance to arrive, so the
    // returned list would show it.
    Settle();
    QList<bool> seen;
    for (const auto& args : loaded) seen.push_back(args.at(0).toBool());
    return seen;
  }
  /// Lets late results and events arrive.
  static void Settle() {
    // Waiting for the global pool lets every load task end, even abandoned ones; the two event
    // rounds then deliver the watchers' signals and whatever their handlers post in turn.
    QThreadPool::globalInstance()->waitForDone();
    QApplication::processEvents();
    QApplication::processEvents();
  }
  /// A big picture, slow enough to decode that a load is still running when
  /// the test acts.
  std::string BigJpeg() {
    // 3000 x 2000 pixels, each with one channel (picked by y % 3) set from x and y, so the JPEG
    // carries detail and decodes slowly enough.
    tBitmap24 b(3000, 2000);
    for (uint32_t y = 0; y < b.height(); ++y)
      for (uint32_t x = 0; x < b.width(); ++x) b.Pixel(x, y)[y % 3] = uint8_t(x * 7 + y);
    const auto path = dir_.path() / "big.jpg";
    testing::WriteBytes(path, EncodeJPEGFile(b, 90, false));
    return path.string();
  }
  QImage Shot() { return view_.viewport()->grab().toImage(); }

  testing::tTempDir dir_;
  tPictureView view_;
};

TEST_F(PictureView, LoadsAtTheJpegScaleAndBlanksOnFailure) {
  // A file that cannot be decoded: its load must end with Loaded(false) and a blank view.
  const std::string garbage = dir_.WriteFile("garbage.jpg", "\xFF\xD8\xFF\xE0 not really a picture").string();
  // Scale 3 is not 1, 2, 4 or 8 and so decodes at full size; the PNG case shows the JPEG scale
  // leaves other formats whole; the last two cases fail to decode and to open.
  const struct {
    std::string path;
    int scale;
    QSize size;  // empty: the load fails
  } cases[] = {
      {kJpeg, 1, {160, 120}}, {kJpeg, 8, {20, 15}}, {kJpeg, 4, {40, 30}},        {kJpeg, 3, {160, 120}},
      {kPng, 8, {160, 120}},  {garbage, 1, {}},     {kJpeg + ".missing", 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " at " + std::to_string(c.scale));
    // Every load starts from a zoomed and scrolled picture.
    view_.Load(kJpeg, 1);
    ASSERT_TRUE(WaitUntil([&] { return !view_.IsLoading(); }));
    // At 400 % the picture is 640 x 480, wider than the view, so the bar can move and the next
    // check proves each load resets it to 0.
    view_.SetZoom(400);
    view_.horizontalScrollBar()->setValue(50);
    ASSERT_GT(view_.horizontalScrollBar()->value(), 0);

    const bool ok = !c.size.isEmpty();
    EXPECT_EQ(LoadAndWait(c.path, c.scale), QList<bool>{ok});
    EXPECT_FALSE(view_.IsLoading());
    EXPECT_EQ(view_.IsEmpty(), !ok);
    EXPECT_EQ(view_.Image().size(), ok ? c.size : QSize(0, 0));
    EXPECT_EQ(view_.Path(), ok ? c.path : std::string());
    // Every case ends at 100 %: a failed load sets 100 and skips fitting, and these small pictures
    // fit the view above 100 %, which the fit clamps to 100.
    EXPECT_EQ(view_.Zoom(), 100);
    EXPECT_EQ(view_.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(view_.verticalScrollBar()->value(), 0);
  }
}

TEST_F(PictureView, ABigPictureFitsTheViewUntilItIsZoomed) {
  const std::string big = BigJpeg();  // 3000 x 2000
  // True when the picture at the current zoom lies inside the viewport and fills it on at least
  // one side, allowing one pixel for rounding.
  auto fits = [this] {
    const QSize port = view_.viewport()->size();
    const double f = view_.Zoom() / 100;
    const int w = int(std::lround(3000 * f)), h = int(std::lround(2000 * f));
    return w <= port.width() && h <= port.height() && (w >= port.width() - 1 || h >= port.height() - 1);
  };
  EXPECT_EQ(LoadAndWait(big, 1), QList<bool>{true});
  EXPECT_TRUE(view_.Fitted());
  EXPECT_TRUE(fits()) << view_.Zoom();
  // Fitted, the shown width is at most the viewport's, so the range max(0, shown − port) is 0.
  EXPECT_EQ(view_.horizontalScrollBar()->maximum(), 0) << "the whole picture is in view";
  // While fitted, resizeEvent reapplies the fit, so the zoom follows the larger view.
  view_.resize(600, 450);
  QApplication::processEvents();
  EXPECT_TRUE(fits()) << "a fitted picture follows the view's size: " << view_.Zoom();
  view_.SetZoom(100);  // 1:1
  EXPECT_FALSE(view_.Fitted());
  // SetZoom cleared the fitted flag, so shrinking the view keeps 100 %.
  view_.resize(300, 200);
  QApplication::processEvents();
  EXPECT_EQ(view_.Zoom(), 100);
  view_.FitToView();
  EXPECT_TRUE(fits());
  // Small pictures are never enlarged; without fitting a load shows 100 %.
  EXPECT_EQ(LoadAndWait(kJpeg, 1), QList<bool>{true});
  // The fit would be about 300 / 160 = 1.87, that is 187 %, which FitZoom clamps to 100.
  EXPECT_EQ(view_.Zoom(), 100);
  view_.SetFitByDefault(false);
  EXPECT_EQ(LoadAndWait(big, 1), QList<bool>{true});
  EXPECT_EQ(view_.Zoom(), 100);
  EXPECT_FALSE(view_.Fitted());
}

TEST_F(PictureView, PicturesAboveThePixelLimitStayBlank) {
  const uint64_t limit = PixelLimit();
  // 160 x 120 = 19200 pixels exceeds 100 x 100 = 10000, so the load fails; the limit is global and
  // is restored before the next load and the other tests.
  SetPixelLimit(100 * 100);
  EXPECT_EQ(LoadAndWait(kJpeg, 1), QList<bool>{false});
  EXPECT_TRUE(view_.IsEmpty());
  SetPixelLimit(limit);
  EXPECT_EQ(LoadAndWait(kJpeg, 1), QList<bool>{true});
}

TEST_F(PictureView, LoadProgressReachesTheWindow) {
  QSignalSpy progress(&view_, &tPictureView::Progress);
  // Each progress value from the worker passes the generation check and is re-emitted by the view.
  ASSERT_EQ(LoadAndWait(BigJpeg(), 1), QList<bool>{true});
  ASSERT_FALSE(progress.isEmpty());
  int last = -1;
  for (const auto& args : progress) {
    const int p = args.at(0).toInt();
    // Progress never goes back and ends at 100, which LoadTask sets itself after decoding, since
    // decoders stop reporting short of the end.
    EXPECT_GE(p, last);
    EXPECT_LE(p, 100);
    last = p;
  }
  EXPECT_EQ(last, 100);
}

TEST_F(PictureView, OnlyTheLatestLoadIsShown) {
  const std::string big = BigJpeg();
  // Overtaken: the first result is dropped, one Loaded for the second.
  view_.Load(big, 1);
  // The path is taken at Load, before the decode ends.
  EXPECT_EQ(view_.Path(), big);
  // This load abandons the big one; its 20 x 15 result is the only one shown, and the settling in
  // LoadAndWait would catch a late Loaded from the first.
  EXPECT_EQ(LoadAndWait(kJpeg, 8), QList<bool>{true});
  EXPECT_EQ(view_.Image().size(), QSize(20, 15));
  EXPECT_EQ(view_.Path(), kJpeg);

  // Blanked during a load: no Loaded at all, and the view stays blank.
  QSignalSpy loaded(&view_, &tPictureView::Loaded);
  view_.Load(big, 1);
  // Blank disconnects and cancels the watcher and bumps the generation, so the running task's
  // result reaches nobody.
  view_.Blank();
  EXPECT_FALSE(view_.IsLoading());
  Settle();
  EXPECT_TRUE(loaded.isEmpty());
  EXPECT_TRUE(view_.IsEmpty());
  EXPECT_EQ(view_.Path(), "");
}

TEST_F(PictureView, DestroyedDuringALoad) {
  const std::string big = BigJpeg();
  // Destroying at once, after 20 ms and after 100 ms meets the task at different points of its
  // decode; a never-true WaitUntil serves as a timed delay.
  for (int delay_ms : {0, 20, 100}) {
    auto view = std::make_unique<tPictureView>();
    view->Load(big, 1);
    if (delay_ms) WaitUntil([] { return false; }, delay_ms);
    // The destructor cancels the watcher; the task throws at its next progress report and ends
    // with a null result that is never read.
    view.reset();
    // The task runs to its (cancelled) end without the view.
    Settle();
  }
  // The view used for the other tests still works.
  EXPECT_EQ(LoadAndWait(kPng, 1), QList<bool>{true});
}

TEST_F(PictureView, AutoLevelStretchesALowContrastPicture) {
  QSignalSpy progress(&view_, &tPictureView::Progress);
  view_.AutoLevel();  // blank: nothing
  EXPECT_TRUE(progress.isEmpty());
  EXPECT_TRUE(view_.IsEmpty());

  // Red spans 100..139, green 110..139, and blue is 120 everywhere: low contrast, with one flat
  // channel.
  QImage dull(64, 48, QImage::Format_RGB888);
  for (int y = 0; y < dull.height(); ++y)
    for (int x = 0; x < dull.width(); ++x) dull.setPixel(x, y, qRgb(100 + x % 40, 110 + y % 30, 120));
  const std::string path = (dir_.path() / "dull.png").string();
  ASSERT_TRUE(dull.save(QString::fromStdString(path)));
  ASSERT_EQ(LoadAndWait(path, 1), QList<bool>{true});

  progress.clear();
  view_.AutoLevel();
  EXPECT_FALSE(progress.isEmpty());
  const QImage levelled = view_.Image();
  ASSERT_EQ(levelled.size(), dull.size());
  int lo = 255, hi = 0;
  for (int y = 0; y < levelled.height(); ++y)
    for (int x = 0; x < levelled.width(); ++x) {
      const int r = qRed(levelled.pixel(x, y));
      lo = std::min(lo, r);
      hi = std::max(hi, r);
    }
  EXPECT_EQ(lo, 0);
  EXPECT_GE(hi, 250);
  // A one-value channel becomes black.
  EXPECT_EQ(qBlue(levelled.pixel(5, 5)), 0);
  // The view paints the levelled picture.
  EXPECT_EQ(Shot().pixel(5, 5), levelled.pixel(5, 5));

  // A load that ends while the levels are computed wins.
  view_.Load(kPng, 1);
  bool waited = false;
  // On the first progress report this waits for the load to end; the load bumped the generation
  // before AutoLevel read it, so its finished handler replaces the image, and AutoLevel, seeing a
  // different cache key, drops its own result.
  QObject::connect(&view_, &tPictureView::Progress, [&](int) {
    if (!std::exchange(waited, true)) WaitUntil([this] { return !view_.IsLoading(); });
  });
  view_.AutoLevel();
  EXPECT_TRUE(waited);
  // 160 x 120 is the freshly loaded PNG, not the 64 x 48 levelled picture.
  EXPECT_EQ(view_.Image().size(), QSize(160, 120));
}

TEST_F(PictureView, WheelScrollsOrZoomsAroundTheCursor) {
  ASSERT_EQ(LoadAndWait(kJpeg, 1), QList<bool>{true});
  ShowTopLeftAtOneToOne();
  // The event goes straight to the viewport with a vertical angle delta; 120 is one notch.
  auto wheel = [this](QPoint at, int delta) {
    QWheelEvent ev(at, view_.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(view_.viewport(), &ev);
  };

  EXPECT_FALSE(view_.WheelZooms());
  // Wheel zoom is off by default, so a notch down scrolls instead of zooming.
  wheel({10, 10}, -120);
  EXPECT_EQ(view_.Zoom(), 100);
  EXPECT_GT(view_.verticalScrollBar()->value(), 0);
  view_.verticalScrollBar()->setValue(0);

  view_.SetWheelZooms(true);
  const QPoint at(40, 30);
  wheel(at, 120);
  EXPECT_DOUBLE_EQ(view_.Zoom(), 125);
  // The picture point under the cursor (40, 30) stays there: 50, 37.5.
  EXPECT_EQ(view_.horizontalScrollBar()->value(), 10);
  // The vertical value is 30 × 1.25 − 30 = 7.5, which lround makes 8, hence the half-pixel
  // tolerance.
  EXPECT_NEAR(view_.verticalScrollBar()->value(), 7.5, 0.51);
  // One notch back: 125 / 1.25 = 100 exactly, so EXPECT_DOUBLE_EQ holds.
  wheel(at, -120);
  EXPECT_DOUBLE_EQ(view_.Zoom(), 100);
  // Half notches add up; limits hold.
  wheel(at, 60);
  EXPECT_DOUBLE_EQ(view_.Zoom(), 100);
  wheel(at, 60);
  EXPECT_DOUBLE_EQ(view_.Zoom(), 125);
  // 1.25 to the 30th power is far above 16, so the clamp stops at 1600; sixty notches down
  // likewise reach the 5 % floor.
  for (int i = 0; i < 30; ++i) wheel(at, 120);
  EXPECT_DOUBLE_EQ(view_.Zoom(), 1600);
  for (int i = 0; i < 60; ++i) wheel(at, -120);
  EXPECT_DOUBLE_EQ(view_.Zoom(), 5);
}

TEST_F(PictureView, DragScrollsAndDoubleClickIsReported) {
  ASSERT_EQ(LoadAndWait(kJpeg, 1), QList<bool>{true});
  ShowTopLeftAtOneToOne();
  auto mouse = [this](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent ev(type, at, view_.viewport()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(view_.viewport(), &ev);
  };
  mouse(QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton);
  // Dragging from (50, 50) to (30, 20) moves the content by (−20, −30), so the scroll values go
  // from 0 to 20 and 30.
  mouse(QEvent::MouseMove, {30, 20}, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, {30, 20}, Qt::NoButton);
  EXPECT_EQ(view_.horizontalScrollBar()->value(), 20);
  EXPECT_EQ(view_.verticalScrollBar()->value(), 30);

  QSignalSpy double_clicked(&view_, &tPictureView::DoubleClicked);
  mouse(QEvent::MouseButtonDblClick, {30, 20}, Qt::LeftButton);
  EXPECT_EQ(double_clicked.count(), 1);
  // Blank clears the image, and a double-click on a blank view emits nothing.
  view_.Blank();
  mouse(QEvent::MouseButtonDblClick, {30, 20}, Qt::LeftButton);
  EXPECT_EQ(double_clicked.count(), 1);
}

TEST_F(PictureView, ChessboardWhereThePictureLeavesTheViewUncovered) {
  // The board colour at a viewport point: 8-pixel squares, light where column plus row of squares
  // is even, e.g. (200, 10) gives 25 + 1 = 26, light.
  auto square = [](int x, int y) { return (x / 8 + y / 8) % 2 == 0 ? qRgb(204, 204, 204) : qRgb(153, 153, 153); };
  // Points beyond the 160 x 120 picture, on both sides of square edges: (208, 10) gives 26 + 1 =
  // 27, dark, next to the light (200, 10).
  const QPoint outside[] = {{200, 10}, {208, 10}, {250, 150}, {10, 130}, {17, 190}};
  QImage shot = Shot();
  for (QPoint p : outside) EXPECT_EQ(shot.pixel(p), square(p.x(), p.y())) << p.x() << "," << p.y();

  ASSERT_EQ(LoadAndWait(kPng, 1), QList<bool>{true});
  shot = Shot();
  // Converting to RGB32 lets the picture's pixels be compared directly with the grabbed shot's.
  const QImage picture = view_.Image().convertToFormat(QImage::Format_RGB32);
  for (QPoint p : outside) EXPECT_EQ(shot.pixel(p), square(p.x(), p.y())) << p.x() << "," << p.y();
  for (QPoint p : {QPoint(0, 0), QPoint(80, 60), QPoint(159, 119)}) EXPECT_EQ(shot.pixel(p), picture.pixel(p));

  // Transparent pixels show the board through.
  QImage clear(40, 40, QImage::Format_ARGB32);
  // A fully transparent picture is kept with its alpha, so the view paints the board under it and
  // every shot pixel shows the board.
  clear.fill(Qt::transparent);
  const std::string path = (dir_.path() / "clear.png").string();
  ASSERT_TRUE(clear.save(QString::fromStdString(path)));
  ASSERT_EQ(LoadAndWait(path, 1), QList<bool>{true});
  shot = Shot();
  for (QPoint p : {QPoint(3, 3), QPoint(12, 3), QPoint(30, 30)}) EXPECT_EQ(shot.pixel(p), square(p.x(), p.y()));
}

}  // namespace
}  // namespace paravis
