#include "widgets/preview_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <filesystem>
#include <fstream>

#include "imaging/graphic_loader.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

const std::string kJpeg = PARAVIS_TESTDATA "/formats/jpeg.jpg";  // 160 x 120

// Every test starts and ends without a preview window.
class PreviewWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    main_.resize(640, 480);
    main_.show();
    QApplication::processEvents();
  }
  void TearDown() override {
    delete paravis::PreviewWindow();
    ASSERT_EQ(paravis::PreviewWindow(), nullptr);
  }
  static void Flush() {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  QWidget main_;
};

tBitmap24 Plain(uint32_t width, uint32_t height) {
  tBitmap24 b(width, height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) b.Pixel(x, y)[0] = 200;  // blue
  return b;
}

TEST_F(PreviewWindow, ShowsTheLoadedFileAtItsOwnSizeCentredOnTheMainWindow) {
  PreviewPictureFile(&main_, kJpeg);
  tFrm_Preview* window = paravis::PreviewWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), "picture preview");
  EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(window->size(), QSize(160, 120));
  EXPECT_EQ(window->frameGeometry().center(), main_.frameGeometry().center());

  // The same pixels as the generic loader gives (no turning, no scaling).
  const auto loaded = LoadGenericGraphic(kJpeg, true);
  const QImage shown = window->picture();
  ASSERT_EQ(shown.size(), QSize(160, 120));
  for (const QPoint p : {QPoint(0, 0), QPoint(159, 0), QPoint(80, 60), QPoint(0, 119), QPoint(159, 119)}) {
    const uint8_t* bgr = loaded->bitmap.Pixel(p.x(), p.y());
    EXPECT_EQ(shown.pixelColor(p), QColor(bgr[2], bgr[1], bgr[0])) << p.x() << "," << p.y();
  }
  EXPECT_EQ(window->findChild<QLabel*>("img_Preview")->toolTip(), QString::fromStdString(kJpeg));
}

TEST_F(PreviewWindow, TurnsAPictureByItsOrientationTag) {
  // Stored 160 x 120 with the Exif orientation "turn a quarter clockwise".
  PreviewPictureFile(&main_, std::string(PARAVIS_TESTDATA) + "/formats/jpeg_exif_rot6.jpg");
  tFrm_Preview* window = paravis::PreviewWindow();
  ASSERT_NE(window, nullptr);
  const QImage shown = window->picture();
  ASSERT_EQ(shown.size(), QSize(120, 160));
  // The white disc stays in the middle; the red top right corner of the
  // stored gradient is now the bottom right.
  EXPECT_GT(shown.pixelColor(60, 80).blue(), 200);
  EXPECT_GT(shown.pixelColor(118, 158).red(), 200);
  EXPECT_LT(shown.pixelColor(118, 158).green(), 60);
}

TEST_F(PreviewWindow, ReusesAnOpenWindowAndKeepsItsSize) {
  PreviewGenericGraphic(&main_, Plain(100, 50));
  tFrm_Preview* first = paravis::PreviewWindow();
  ASSERT_NE(first, nullptr);
  first->resize(300, 200);
  PreviewGenericGraphic(&main_, Plain(40, 30));
  EXPECT_EQ(paravis::PreviewWindow(), first);
  EXPECT_EQ(first->size(), QSize(300, 200));
  EXPECT_EQ(first->picture().size(), QSize(40, 30));

  // A hidden window is replaced by a new one that sizes itself again.
  first->hide();
  QPointer<tFrm_Preview> old = first;
  PreviewGenericGraphic(&main_, Plain(40, 30));
  EXPECT_TRUE(old.isNull());
  ASSERT_NE(paravis::PreviewWindow(), nullptr);
  EXPECT_EQ(paravis::PreviewWindow()->size(), QSize(40, 30));

  // Closing destroys the window and clears the reference.
  paravis::PreviewWindow()->close();
  Flush();
  EXPECT_EQ(paravis::PreviewWindow(), nullptr);
}

TEST_F(PreviewWindow, APictureLargerThanTheMainWindowScrolls) {
  main_.resize(200, 100);
  PreviewGenericGraphic(&main_, Plain(150, 400));
  tFrm_Preview* window = paravis::PreviewWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->size(), QSize(150, 92));  // width fits; height 8 less than the main window
  QApplication::processEvents();
  EXPECT_GT(window->scrollArea()->verticalScrollBar()->maximum(), 0);

  // As large as the main window counts as not smaller.
  delete window;
  PreviewGenericGraphic(&main_, Plain(200, 100));
  EXPECT_EQ(paravis::PreviewWindow()->size(), QSize(192, 92));
}

TEST_F(PreviewWindow, NothingWithoutAMainWindowOrAReadablePicture) {
  PreviewGenericGraphic(nullptr, Plain(10, 10));
  EXPECT_EQ(paravis::PreviewWindow(), nullptr);

  testing::tTempDir dir;
  const std::string text = dir.WriteFile("notes.jpg", "no picture at all").string();
  EXPECT_ANY_THROW(PreviewPictureFile(&main_, text));
  EXPECT_ANY_THROW(PreviewPictureFile(&main_, (dir.path() / "missing.jpg").string()));
  EXPECT_EQ(paravis::PreviewWindow(), nullptr);
}

TEST_F(PreviewWindow, NonUtf8FileNamesAreLoadedByTheirBytes) {
  testing::tTempDir dir;
  const std::string name = (dir.path() / "f\xe9te.jpg").string();  // Latin-1, not UTF-8
  std::filesystem::copy_file(kJpeg, name);
  PreviewPictureFile(&main_, name);
  ASSERT_NE(paravis::PreviewWindow(), nullptr);
  EXPECT_EQ(paravis::PreviewWindow()->picture().size(), QSize(160, 120));
  const QString tip = paravis::PreviewWindow()->findChild<QLabel*>("img_Preview")->toolTip();
  EXPECT_EQ(tip, QFile::decodeName(QByteArray::fromStdString(name)));  // shown, never used as the path
}

}  // namespace
}  // namespace paravis
