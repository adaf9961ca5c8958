// The windows of Paravis and Zoomwell on a Wayland compositor (headless
// weston, run by scripts/run-under-weston.sh): they open, are shown by the
// compositor and close again without a protocol error; a window's remembered
// size is restored, its position is not (a Wayland client cannot place
// itself).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <string>
#include <vector>

#include "review/result_window.h"
#include "scaler/ui/main_window.h"
#include "shell/main_window.h"
#include "shell/options_window.h"
#include "support/settings.h"
#include "widgets/application.h"
#include "widgets/form_position.h"
#include "widgets/testing/rig.h"

// The Wayland client library keeps a few small blocks of the display
// connection to the end of the process (Qt's platform plugin never frees
// them): not ours, so the leak checker of the sanitizer build leaves them out.
extern "C" const char* __lsan_default_suppressions() { return "leak:libwayland-client.so\n"; }

namespace paravis {
namespace {

using testing::WaitUntil;

/// Warnings and errors of Qt's Wayland platform seen so far (a protocol
/// error, a lost connection, a buffer the compositor refused).
std::vector<std::string>& WaylandComplaints() {
  static std::vector<std::string> complaints;
  return complaints;
}

void CollectWaylandComplaints(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  const std::string category = context.category ? context.category : "";
  if (type != QtDebugMsg && type != QtInfoMsg && category.find("wayland") != std::string::npos)
    WaylandComplaints().push_back(category + ": " + message.toStdString());
  std::fprintf(stderr, "%s: %s\n", category.c_str(), message.toLocal8Bit().constData());
}

/// Shows `w` and waits until the compositor has mapped it.
bool ShowAndExpose(QWidget* w) {
  w->show();
  return WaitUntil([&] { return w->windowHandle() && w->windowHandle()->isExposed(); }, 10000);
}

TEST(Wayland, ThePlatformIsWayland) { ASSERT_EQ(QGuiApplication::platformName(), "wayland"); }

TEST(Wayland, TheMainWindowsTheResultWindowAndADialogOpenAndClose) {
  OpenApplicationSettings()->clear();
  {
    TFrm_Main paravis_main;
    ASSERT_TRUE(ShowAndExpose(&paravis_main)) << "the Paravis window was not mapped";
    ASSERT_TRUE(ShowAndExpose(paravis_main.ResultWindow())) << "the result window was not mapped";
    auto* options = new TFrm_Options(&paravis_main);
    ASSERT_TRUE(ShowAndExpose(options)) << "the options dialog was not mapped";
    options->close();
    delete options;

    scaler_ui::TFrm_Main zoomwell_main;
    ASSERT_TRUE(ShowAndExpose(&zoomwell_main)) << "the Zoomwell window was not mapped";
    zoomwell_main.close();
    paravis_main.ResultWindow()->close();
    paravis_main.close();
    WaitUntil([] { return false; }, 300);
  }
  WaitUntil([] { return false; }, 300);
  EXPECT_TRUE(WaylandComplaints().empty()) << WaylandComplaints().front();
}

TEST(Wayland, TheSizeIsRestoredThePositionIsNot) {
  OpenApplicationSettings()->clear();
  const QRect stored(300, 200, 640, 420);
  {
    QWidget a;
    a.setObjectName("sized");
    a.setGeometry(stored);
    SaveFormPosition(&a);
  }
  QWidget b;
  b.setObjectName("sized");
  b.resize(200, 150);
  LoadFormPosition(&b, false);
  ASSERT_TRUE(ShowAndExpose(&b));
  EXPECT_EQ(b.size(), stored.size());
  // Qt never asks the compositor for a place: the window stays where the
  // toolkit keeps unplaced windows.
  EXPECT_NE(b.pos(), stored.topLeft());
  EXPECT_TRUE(WaylandComplaints().empty()) << WaylandComplaints().front();
}

}  // namespace
}  // namespace paravis

int main(int argc, char** argv) {
  // The platform comes from the environment (wayland under the wrapper script).
  qInstallMessageHandler(paravis::CollectWaylandComplaints);
  ::testing::InitGoogleTest(&argc, argv);
  paravis::tApplication app(argc, argv);
  paravis::tApplication::setApplicationName("Paravis");
  return RUN_ALL_TESTS();
}
