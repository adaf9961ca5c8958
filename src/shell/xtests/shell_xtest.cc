// The Paravis windows on a real X server with a window manager, on a
// 1600 x 1000 screen at scale 2 (set by main below and the CTest entry): what
// the offscreen platform cannot show (frames, stacking order).
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <string>
#include <vector>

#include "review/quality_check.h"
#include "shell/main_window.h"
#include "shell/options_window.h"
#include "support/settings.h"
#include "widgets/application.h"
#include "widgets/error_protocol.h"
#include "widgets/testing/rig.h"
#include "widgets/universal_wait.h"
#include "widgets/wait_window.h"

namespace paravis {
namespace {

using testing::WaitUntil;

// How long the window manager may take to frame and raise a window.
constexpr int kFramed = 20000;

void Settle() {
  WaitUntil([] { return false; }, 400);
}

/// The client windows from bottom to top, as the window manager stacks them.
std::vector<WId> Stacking() {
  QProcess xprop;
  xprop.start("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
  xprop.waitForFinished(5000);
  const QString out = QString::fromLatin1(xprop.readAllStandardOutput());
  std::vector<WId> ids;
  for (const QString& part : out.mid(out.indexOf('#') + 1).split(',', Qt::SkipEmptyParts))
    ids.push_back(WId(part.trimmed().toULongLong(nullptr, 16)));
  return ids;
}

int Level(const QWidget& w) {
  const auto ids = Stacking();
  for (size_t i = 0; i < ids.size(); ++i)
    if (ids[i] == w.winId()) return int(i);
  return -1;
}

// The frame as the window manager reports it. QWidget::frameGeometry() keeps
// the margins it saw when the window was shown (none, before the window
// manager framed it) until the window moves; the platform window reads them
// again once the frame extents change.
QRect Frame(const QWidget& w) { return w.windowHandle() ? w.windowHandle()->frameGeometry() : w.frameGeometry(); }

std::string Describe(const QWidget& w) {
  const QRect f = Frame(w);
  const QRect area = w.screen()->availableGeometry();
  return QString("%1: frame %2,%3 %4x%5, minimum %6x%7, screen area %8,%9 %10x%11")
      .arg(w.objectName())
      .arg(f.left())
      .arg(f.top())
      .arg(f.width())
      .arg(f.height())
      .arg(w.minimumWidth())
      .arg(w.minimumHeight())
      .arg(area.left())
      .arg(area.top())
      .arg(area.width())
      .arg(area.height())
      .toStdString();
}

// Every window opens whole on the screen, title bar included, at scale 2 on
// a 1600 x 1000 screen (800 x 500 in the windows' pixels).
TEST(Screen, WindowsOpenInsideTheAvailableArea) {
  OpenApplicationSettings()->clear();
  ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(800, 500)) << "not the screen of the test";
  TFrm_Main main;
  TFrm_Options options(&main);
  auto* quality = new Tfrm_QualityCheck(main.ResultWindow());
  for (QWidget* w : std::vector<QWidget*>{&main, main.ResultWindow(), &options, quality}) {
    w->show();
    // The frame is known once the window manager has framed the window; on
    // a loaded machine it now and then misses a window mapped at once after
    // another: shown again, it is framed.
    const auto framed = [&] {
      return w->windowHandle() && w->windowHandle()->isExposed() && Frame(*w).height() > w->geometry().height();
    };
    if (!WaitUntil(framed)) {
      w->hide();
      w->show();
    }
    ASSERT_TRUE(WaitUntil(framed, kFramed)) << Describe(*w);
    Settle();
    EXPECT_TRUE(w->screen()->availableGeometry().contains(Frame(*w))) << Describe(*w);
    EXPECT_GE(w->width(), w->minimumWidth());
    EXPECT_GE(w->height(), w->minimumHeight());
    w->hide();
  }
}

// A wait window (what "best fit", "same size" and "kill this one" show)
// leaves the windows in the order the user left them: the main window stays
// behind the maximised quality check and behind an error protocol.
TEST(Stacking, TheMainWindowStaysBehindTheWindowTheUserWorksIn) {
  OpenApplicationSettings()->clear();
  TFrm_Main main;
  InstallWaitWindow(&main);
  main.show();
  ASSERT_TRUE(WaitUntil([&] { return Level(main) >= 0; }, kFramed));
  auto* quality = new Tfrm_QualityCheck(main.ResultWindow());
  quality->setWindowModality(Qt::WindowModal);
  auto* protocol = new TFrm_Fehler(TFrm_Fehler::tVariant::kWithReports, &main);
  for (QWidget* front : std::vector<QWidget*>{quality, protocol}) {
    SCOPED_TRACE(front->objectName().toStdString());
    if (front == quality)
      front->showMaximized();
    else
      front->show();
    front->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return Level(*front) > Level(main) && front->isActiveWindow(); }, kFramed));
    {
      auto wait = uni_Wait();
      wait->BeginWaitProgress("Scaling images...", {}, 2, 0, false);
      Settle();
      wait->EndWaitProgress();
    }
    Settle();
    EXPECT_GT(Level(*front), Level(main)) << "the main window came to the front";
    front->hide();
  }
  delete protocol;
  delete quality;
  RemoveWaitWindow();
}

}  // namespace
}  // namespace paravis

int main(int argc, char** argv) {
  // The platform comes from the environment (xcb under the wrapper script);
  // the scale is the test's own.
  qputenv("QT_SCALE_FACTOR", "2");
  ::testing::InitGoogleTest(&argc, argv);
  paravis::tApplication app(argc, argv);
  paravis::tApplication::setApplicationName("Paravis");
  return RUN_ALL_TESTS();
}
