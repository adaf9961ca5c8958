#include "widgets/busy.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>
#include <stdexcept>
#include <string>
#include <vector>

#include "widgets/slot_guard.h"
#include "widgets/testing/scripted_dialogs.h"

namespace paravis {
namespace {

// A long action in the GUI thread: every progress report processes pending
// events, as the real ones do.
void LongAction(tBusyState& busy, int reports, const std::function<void(int)>& on_report = {}) {
  tBusyScope scope(busy);
  for (int i = 0; i < reports; ++i) {
    if (on_report) on_report(i);
    QCoreApplication::processEvents();
    if (busy.StopRequested()) return;
  }
}

class tWindow : public QWidget {
 public:
  explicit tWindow(tBusyState& busy) : busy_(busy) {}
  int closes_refused = 0;

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (DeferCloseWhileBusy(busy_, this, event)) ++closes_refused;
  }

 private:
  tBusyState& busy_;
};

TEST(Busy, SecondStartFromInsideAProgressReportIsASilentAbort) {
  testing::tScriptedDialogs no_dialog;  // a silent abort shows nothing
  bool fault = false;
  auto previous = SetFaultHandler([&](const std::exception*, const char*) { fault = true; });
  tBusyState busy;
  std::vector<bool> changes;
  QObject::connect(&busy, &tBusyState::BusyChanged, [&](bool b) { changes.push_back(b); });

  int second_ran = 0;
  bool second_result = true;
  EXPECT_TRUE(Guarded("first", [&] {
    LongAction(busy, 3, [&](int i) {
      if (i != 0) return;
      // A click on the same command, delivered by the next report.
      QTimer::singleShot(0, [&] {
        second_result = Guarded("second", [&] {
          LongAction(busy, 1);
          ++second_ran;
        });
      });
    });
  }));
  EXPECT_FALSE(second_result);
  EXPECT_EQ(second_ran, 0);
  EXPECT_FALSE(busy.IsBusy());
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));

  // An action that ends with an error leaves the flag cleared as well.
  EXPECT_FALSE(Guarded("failing", [&] {
    tBusyScope scope(busy);
    throw std::runtime_error("broken record");
  }));
  EXPECT_TRUE(fault);
  EXPECT_FALSE(busy.IsBusy());
  // A step of the running action joins it instead of aborting.
  {
    tBusyScope outer(busy);
    tBusyScope step(busy, tBusyScope::kJoin);
    EXPECT_TRUE(busy.IsBusy());
  }
  EXPECT_FALSE(busy.IsBusy());
  SetFaultHandler(previous);
}

TEST(Busy, CloseRequestedWhileBusyHappensAfterTheActionEnds) {
  tBusyState busy;
  tWindow window(busy);
  window.show();
  std::vector<std::string> log;
  LongAction(busy, 100, [&](int i) {
    log.push_back("report");
    if (i == 0) QTimer::singleShot(0, &window, [&] { window.close(); });
  });
  // The close, delivered by the first report, asked the action to stop.
  EXPECT_EQ(log.size(), 1u);
  EXPECT_EQ(window.closes_refused, 1);
  EXPECT_FALSE(busy.StopRequested());
  // Not inside the action's frames, but from the event loop.
  EXPECT_TRUE(window.isVisible());
  QCoreApplication::processEvents();
  EXPECT_FALSE(window.isVisible());

  // Deferred work waits for the outermost scope, and for an action that
  // started before the queued run came.
  int runs = 0;
  {
    tBusyScope outer(busy);
    {
      tBusyScope step(busy, tBusyScope::kJoin);
      busy.RunWhenIdle([&] { ++runs; });
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);
  }
  {
    tBusyScope next(busy);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(runs, 1);
  busy.RunWhenIdle([&] { ++runs; });  // idle: at once
  EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace paravis
