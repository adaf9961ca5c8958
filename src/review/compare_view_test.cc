// The flip and split view of the quality check: the pixels on screen before
// and after a flip are those of the other picture at the same place, at
// 100 % and 400 % and for a copy shown turned; the split shows the copy left
// of its divider and the reference right of it; a zoom keeps the point under
// the mouse; and the keys of the review drive the window.
#include "review/compare_view.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QWheelEvent>
#include <filesystem>
#include <memory>

#include "database/testing/pvi_builder.h"
#include "imaging/codecs/bmp_encoder.h"
#include "imaging/crc32.h"
#include "review/quality_check.h"
#include "search/grouped_thumb_list.h"
#include "search/pattern_variants.h"
#include "testsupport/program_runner.h"
#include "widgets/testing/scripted_dialogs.h"

namespace paravis {
namespace {

namespace fs = std::filesystem;

/// A picture whose pixels differ from place to place and from seed to seed.
tBitmap24 Pattern(uint32_t w, uint32_t h, uint8_t seed) {
  tBitmap24 b(w, h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = b.Row(y) + size_t{x} * 3;
      p[0] = uint8_t(x * 7 + seed * 31);
      p[1] = uint8_t(y * 13 + seed * 17);
      p[2] = uint8_t((x ^ y) * 5 + seed * 59);
    }
  return b;
}

QImage ImageOf(const tBitmap24& b) {
  return QImage(b.pixels().data(), int(b.width()), int(b.height()), qsizetype(b.stride()), QImage::Format_BGR888)
      .copy();
}

/// How many probes of `area` of `port` (a viewport scrolled to `offset`) do
/// not show `want` at the place `zoom` puts it; the first mismatch in
/// `first`.
int Mismatches(QWidget& port, QPoint offset, double zoom, const QImage& want, QRect area, std::string& first) {
  const QImage shot = port.grab().toImage().convertToFormat(QImage::Format_RGB32);
  int bad = 0, probes = 0;
  for (int vy = area.top() + 1; vy < area.bottom(); vy += 7)
    for (int vx = area.left() + 1; vx < area.right(); vx += 9) {
      const int px = int((vx + offset.x()) / zoom), py = int((vy + offset.y()) / zoom);
      if (px >= want.width() || py >= want.height()) continue;
      ++probes;
      if (shot.pixel(vx, vy) == want.pixel(px, py)) continue;
      if (bad++ == 0) first = "at " + std::to_string(vx) + "," + std::to_string(vy);
    }
  EXPECT_GT(probes, 50) << "the picture covers the area probed";
  return bad;
}

int Mismatches(tCompareView& view, const QImage& want, QRect area, std::string& first) {
  return Mismatches(*view.viewport(), QPoint(view.horizontalScrollBar()->value(), view.verticalScrollBar()->value()),
                    view.Zoom(), want, area, first);
}

TEST(CompareView, SplitShowsTheCopyLeftOfTheDividerAndZoomKeepsThePointUnderTheMouse) {
  tCompareView view;
  view.resize(300, 240);
  view.show();
  const QImage reference = ImageOf(Pattern(400, 300, 1)), copy = ImageOf(Pattern(400, 300, 2));
  view.SetPictures(reference, copy);
  view.SetMode(tCompareView::tMode::kSplit);
  std::string first;
  const int h = view.viewport()->height();
  for (double divider : {0.5, 0.2}) {
    view.SetDivider(divider);
    const int x = view.DividerX();
    EXPECT_EQ(Mismatches(view, copy, QRect(0, 0, x - 4, h), first), 0) << first;
    EXPECT_EQ(Mismatches(view, reference, QRect(x + 5, 0, view.viewport()->width() - x - 5, h), first), 0) << first;
  }
  // The divider follows the mouse that grabbed it.
  QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(view.DividerX(), 20));
  QTest::mouseMove(view.viewport(), QPoint(210, 20));
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(210, 20));
  EXPECT_EQ(view.DividerX(), 210);
  EXPECT_EQ(Mismatches(view, copy, QRect(0, 0, 205, h), first), 0) << first;

  // Ctrl + wheel at a point: the picture point under it stays there.
  const QPoint at(100, 70);
  for (int notches : {1, 1, 2, -1}) {
    const double before_x = (view.horizontalScrollBar()->value() + at.x()) / view.Zoom();
    const double before_y = (view.verticalScrollBar()->value() + at.y()) / view.Zoom();
    QWheelEvent wheel(at, view.viewport()->mapToGlobal(at), {}, QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &wheel);
    EXPECT_NEAR((view.horizontalScrollBar()->value() + at.x()) / view.Zoom(), before_x, 1.0 / view.Zoom() + 1e-9);
    EXPECT_NEAR((view.verticalScrollBar()->value() + at.y()) / view.Zoom(), before_y, 1.0 / view.Zoom() + 1e-9);
  }
  EXPECT_DOUBLE_EQ(view.Zoom(), 3) << "1 -> 1.5 -> 2 -> 4 -> 3";
  EXPECT_EQ(Mismatches(view, copy, QRect(0, 0, 205, h), first), 0) << first;
  // Fit: the whole picture in view.
  view.ZoomToFit();
  EXPECT_LE(400 * view.Zoom(), view.viewport()->width());
  EXPECT_LE(300 * view.Zoom(), view.viewport()->height());
  EXPECT_TRUE(400 * view.Zoom() > view.viewport()->width() - 1 || 300 * view.Zoom() > view.viewport()->height() - 1);
}

/// The quality check over one block of two BMP files: the reference and a
/// copy that lies turned against it.
class CompareInQualityCheckTest : public ::testing::Test {
 protected:
  /// `files`: name -> bitmap written pixel for pixel; `turns`: how each
  /// lies against the block's first.
  void Make(const std::vector<std::pair<std::string, tBitmap24>>& files, const std::vector<tOrientation>& turns) {
    window_.reset();
    list_.reset();
    db_.reset();
    std::vector<testing::tTestRecord> records;
    for (const auto& [name, bitmap] : files) {
      const std::vector<uint8_t> bytes = BitmapToBMPFile(bitmap);
      testing::WriteBytes(dir_.path() / name, bytes);
      testing::tTestRecord r;
      r.path = (dir_.path() / name).string();
      r.file_size = uint32_t(bytes.size());
      r.crc = CalcCRC(bytes.data(), bytes.size());
      r.info = {TGraphicType::BMP, bitmap.width(), bitmap.height(), 24};
      records.push_back(r);
    }
    const std::string db_file = (dir_.path() / ("compare" + std::to_string(++databases_) + ".pvi")).string();
    testing::CreateDatabase(db_file, records);
    db_ = std::make_unique<tPVI>(db_file);
    list_ = std::make_unique<TGroupedThumbList>();
    for (size_t i = 0; i < files.size(); ++i) {
      tPVItem& item = db_->Item(db_->ItemIndexOfFileName((dir_.path() / files[i].first).string()));
      list_->Add(item.GetFN(), std::make_unique<tThumb>(&item, 1, 100, uint8_t(turns[i])));
    }
    window_ = std::make_unique<Tfrm_QualityCheck>();
    window_->resize(900, 600);
    window_->Execute(list_.get(), 0);
    ASSERT_TRUE(window_->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }
  bool Marked(const std::string& name) {
    return db_->Item(db_->ItemIndexOfFileName((dir_.path() / name).string())).deletion_mark;
  }
  std::string Name(size_t candidate) const {
    return fs::path(window_->Candidates()[candidate]->GetFileName()).filename().string();
  }
  QAction* Action(const char* name) { return window_->findChild<QAction*>(name, Qt::FindDirectChildrenOnly); }
  /// A key typed into the window (whatever has the focus there).
  void Key(Qt::Key key) {
    QWidget* target = window_->focusWidget() ? window_->focusWidget() : window_.get();
    QTest::keyClick(target, key);
  }

  testing::tTempDir dir_;
  std::unique_ptr<tPVI> db_;
  std::unique_ptr<TGroupedThumbList> list_;
  std::unique_ptr<Tfrm_QualityCheck> window_;
  int databases_ = 0;
};

TEST_F(CompareInQualityCheckTest, FlipShowsTheOtherPictureAtTheSamePlaceAlsoForATurnedCopy) {
  const tBitmap24 reference = Pattern(400, 300, 1), copy = Pattern(400, 300, 2);
  for (tOrientation turn : {tOrientation::Normal, tOrientation::Turn90, tOrientation::Mirrored}) {
    SCOPED_TRACE(OrientationName(turn));
    // The copy's file lies turned; shown, it lies as the reference does.
    Make({{"r.bmp", reference}, {"c.bmp", OrientBitmap(copy, turn)}}, {tOrientation::Normal, turn});
    Key(Qt::Key_F);
    tCompareView* view = window_->CompareView();
    ASSERT_TRUE(view->isVisible());
    ASSERT_EQ(view->Mode(), tCompareView::tMode::kFlip);
    const QRect area = view->viewport()->rect();
    std::string first;
    for (double zoom : {1.0, 4.0}) {
      SCOPED_TRACE(zoom);
      view->ZoomAround(zoom, {});
      view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum() / 3);
      view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
      EXPECT_EQ(Mismatches(*view, ImageOf(reference), area, first), 0) << first;
      // Held by the key, then by the mouse button; released, the first again.
      QTest::keyPress(view, Qt::Key_Space);
      EXPECT_EQ(Mismatches(*view, ImageOf(copy), area, first), 0) << first;
      QTest::keyRelease(view, Qt::Key_Space);
      EXPECT_EQ(Mismatches(*view, ImageOf(reference), area, first), 0) << first;
      QTest::mousePress(view->viewport(), Qt::LeftButton, {}, QPoint(40, 40));
      EXPECT_EQ(Mismatches(*view, ImageOf(copy), area, first), 0) << first;
      QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, QPoint(40, 40));
      EXPECT_EQ(Mismatches(*view, ImageOf(reference), area, first), 0) << first;
    }
  }
}

// The panes magnify as the compare view does, all alike: Ctrl + wheel over
// one pane keeps the point under the mouse, and the others follow.
TEST_F(CompareInQualityCheckTest, PanesZoomTogetherAtTheMouse) {
  const tBitmap24 reference = Pattern(400, 300, 1), copy = Pattern(400, 300, 2);
  Make({{"r.bmp", reference}, {"c.bmp", OrientBitmap(copy, tOrientation::Turn270)}},
       {tOrientation::Normal, tOrientation::Turn270});
  QScrollArea* left = window_->Pane(0)->ScrollBox();
  QScrollArea* middle = window_->Pane(1)->ScrollBox();
  QWidget* picture = left->widget();
  const QPoint at(60, 50);  // in the left pane's viewport
  for (int notches : {2, 1}) {
    const QPoint offset(left->horizontalScrollBar()->value(), left->verticalScrollBar()->value());
    const double zoom = window_->Pane(0)->Zoom();
    const QPointF before = (QPointF(offset) + at) / zoom;
    const QPoint on_picture = picture->mapFrom(left->viewport(), at);
    QWheelEvent wheel(on_picture, picture->mapToGlobal(on_picture), {}, QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(picture, &wheel);
    const QPoint now(left->horizontalScrollBar()->value(), left->verticalScrollBar()->value());
    const double z = window_->Pane(0)->Zoom();
    EXPECT_NEAR((now.x() + at.x()) / z, before.x(), 1 / z + 1e-9);
    EXPECT_NEAR((now.y() + at.y()) / z, before.y(), 1 / z + 1e-9);
  }
  EXPECT_DOUBLE_EQ(window_->Pane(0)->Zoom(), 3) << "1 -> 1.5 -> 2 -> 3";
  EXPECT_DOUBLE_EQ(window_->Pane(1)->Zoom(), 3);
  EXPECT_DOUBLE_EQ(window_->CompareView()->Zoom(), 3);
  EXPECT_EQ(picture->size(), QSize(1200, 900)) << "the widget, not a bitmap, grows";
  std::string first;
  const auto offset = [](QScrollArea* box) {
    return QPoint(box->horizontalScrollBar()->value(), box->verticalScrollBar()->value());
  };
  EXPECT_EQ(Mismatches(*left->viewport(), offset(left), 3, ImageOf(reference), left->viewport()->rect(), first), 0)
      << first;
  EXPECT_EQ(Mismatches(*middle->viewport(), offset(middle), 3, ImageOf(copy), middle->viewport()->rect(), first), 0)
      << "the turned copy, magnified: " << first;
  // 0 fits the left picture into its pane.
  Key(Qt::Key_0);
  EXPECT_LE(400 * window_->Pane(0)->Zoom(), left->maximumViewportSize().width());
  EXPECT_LE(300 * window_->Pane(0)->Zoom(), left->maximumViewportSize().height());
}

TEST_F(CompareInQualityCheckTest, KeysSwitchViewsSwapStepAndKeep) {
  const tBitmap24 a = Pattern(120, 90, 1), b = Pattern(120, 90, 2), c = Pattern(120, 90, 3);
  Make({{"a.bmp", a}, {"b.bmp", b}, {"c.bmp", c}}, {tOrientation::Normal, tOrientation::Normal, tOrientation::Normal});
  auto* stack = window_->findChild<QStackedWidget*>("stk_Panes");
  Key(Qt::Key_S);
  EXPECT_EQ(stack->currentWidget(), window_->CompareView());
  EXPECT_EQ(window_->CompareView()->Mode(), tCompareView::tMode::kSplit);
  Key(Qt::Key_F);
  EXPECT_EQ(window_->CompareView()->Mode(), tCompareView::tMode::kFlip);
  EXPECT_FALSE(Action("acn_SplitView")->isChecked());
  // The swap exchanges the pictures, in the view too.
  Key(Qt::Key_X);
  EXPECT_EQ(Name(0) + Name(1), "b.bmpa.bmp");
  EXPECT_EQ(window_->CompareView()->Reference(), ImageOf(b));
  EXPECT_EQ(window_->CompareView()->Copy(), ImageOf(a));
  // Right and Left walk the group through the right pane.
  Key(Qt::Key_Right);
  EXPECT_EQ(Name(0) + Name(1), "b.bmpc.bmp");
  Key(Qt::Key_Left);
  EXPECT_EQ(Name(0) + Name(1), "b.bmpa.bmp");
  Key(Qt::Key_F);
  EXPECT_EQ(stack->currentIndex(), 0) << "flip off: the panes again";
  // Keep the left one: the others are marked, the only group is done.
  Key(Qt::Key_K);
  EXPECT_FALSE(Marked("b.bmp"));
  EXPECT_TRUE(Marked("a.bmp"));
  EXPECT_TRUE(Marked("c.bmp"));
  EXPECT_FALSE(window_->isVisible());
}

}  // namespace
}  // namespace paravis
