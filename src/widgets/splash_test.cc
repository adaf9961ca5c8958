#include "widgets/splash.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QPointer>
#include <QTimer>

#include "support/program_info.h"

namespace paravis {
namespace {

// Every test takes its own marker: the real one belongs to the programs.
std::string FreshMarker(const char* what) { return "kelm.SplashTest." + std::to_string(::getpid()) + "." + what; }

QImage Grab(QWidget& w) { return w.grab().toImage(); }

// Runs the event loop until `removed` is set or `ms` have passed.
bool WaitFor(const bool& removed, int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (removed) loop.quit();
  });
  poll.start(10);
  loop.exec();
  return removed;
}

TEST(Splash, StepsAdvanceTheBarAndItsPaintedPart) {
  TFrm_Splash splash;
  splash.SetSteps(4);
  splash.Step("main form");
  EXPECT_EQ(splash.Position(), 1);
  EXPECT_EQ(splash.StatusText(), "main form");
  EXPECT_FALSE(splash.Full());

  // Probes in the middle of the bar's height: the first quarter is done, the
  // rest is open.
  const QRect bar = splash.BarRect();
  ASSERT_FALSE(bar.isEmpty());
  const int y = bar.center().y();
  QImage shot = Grab(splash);
  EXPECT_EQ(QColor(shot.pixel(bar.left() + bar.width() / 8, y)), TFrm_Splash::BarDoneColor());
  EXPECT_EQ(QColor(shot.pixel(bar.left() + bar.width() * 3 / 4, y)), TFrm_Splash::BarOpenColor());

  splash.Step();  // a step without text clears the status line
  EXPECT_EQ(splash.StatusText(), "");
  for (int i = 0; i < 5; ++i) splash.Step("starting execution");
  EXPECT_EQ(splash.Position(), 4);  // never beyond the maximum
  EXPECT_TRUE(splash.Full());
  shot = Grab(splash);
  EXPECT_EQ(QColor(shot.pixel(bar.left() + bar.width() * 3 / 4, y)), TFrm_Splash::BarDoneColor());

  splash.SetSteps(0, 5);  // a maximum below one counts as one
  EXPECT_EQ(splash.Maximum(), 1);
  EXPECT_TRUE(splash.Full());
}

TEST(Splash, RemovalTimerWaitsFirstThenLooksUntilTheBarIsFull) {
  QPointer<TFrm_Splash> splash = new TFrm_Splash;
  int removed = 0;
  bool gone = false;
  QObject::connect(splash.data(), &TFrm_Splash::Removed, [&] { gone = ++removed == 1; });
  splash->SetSteps(2);
  splash->ShowStartUp(FreshMarker("rule"));
  EXPECT_FALSE(splash->Shortened());
  EXPECT_TRUE(splash->RemovalTimer().isActive());
  EXPECT_EQ(splash->RemovalTimer().interval(), TFrm_Splash::kFirstRemovalMs);

  // Not full yet: the window stays and the timer looks again after 100 ms.
  splash->Step("one");
  splash->RemovalTick();
  EXPECT_TRUE(splash->isVisible());
  EXPECT_TRUE(splash->RemovalTimer().isActive());
  EXPECT_EQ(splash->RemovalTimer().interval(), TFrm_Splash::kNextRemovalMs);
  EXPECT_EQ(removed, 0);

  // Full: the next look (the timer's own, 100 ms later) fades it out and it
  // deletes itself.
  splash->Step();
  ASSERT_TRUE(WaitFor(gone, 5000));
  EXPECT_TRUE(splash.isNull() || !splash->isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(splash.isNull());
}

TEST(Splash, HeldMarkerShortensTheStartUp) {
  const std::string marker = FreshMarker("marker");
  TFrm_Splash first, second;
  first.setAttribute(Qt::WA_DeleteOnClose, false);
  second.setAttribute(Qt::WA_DeleteOnClose, false);
  first.ShowStartUp(marker);
  second.ShowStartUp(marker);  // as a second program of the family would
  EXPECT_FALSE(first.Shortened());
  EXPECT_EQ(first.RemovalTimer().interval(), TFrm_Splash::kFirstRemovalMs);
  EXPECT_TRUE(second.Shortened());
  EXPECT_EQ(second.RemovalTimer().interval(), TFrm_Splash::kNextRemovalMs);
  // Shortened, but still not removed before the start-up is done.
  second.SetSteps(3, 1);
  second.RemovalTick();
  EXPECT_TRUE(second.isVisible());
}

TEST(Splash, AboutBoxIsModalWithVersionAndWithoutBar) {
  EXPECT_EQ(TFrm_Splash::VersionText(), QString::fromStdString("Version: " + AppVersionText()));
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<TFrm_Splash*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    seen = true;
    EXPECT_EQ(box->windowTitle(), "Info");
    EXPECT_EQ(box->Mode(), TFrm_Splash::tMode::About);
    EXPECT_TRUE(box->BarRect().isEmpty());
    box->accept();
  });
  ShowAboutBox();
  EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace paravis
