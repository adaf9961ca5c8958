#include "widgets/wait_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "support/debug_log.h"
#include "widgets/progress_kelm.h"
#include "widgets/testing/rig.h"
#include "widgets/testing/scripted_dialogs.h"

namespace paravis {
namespace {

using testing::tScriptedDialogs;

TEST(UniversalWait, AThreadWithoutImplementationGetsTheDoNothingOne) {
  auto installed = std::make_shared<tUniWaitWrapper>();
  SetUniWait(installed);
  std::thread([] {
    std::shared_ptr<IUniversalWait> w = uni_Wait();
    EXPECT_NE(dynamic_cast<tDummyWait*>(w.get()), nullptr);  // the main thread's choice stays there
    w->BeginWaitProgress("Copying", "a.jpg", 10, 2, true);
    w->AddSubProgress(5);
    EXPECT_FALSE(w->StepPosition("b.jpg", true));
    EXPECT_FALSE(w->SetWaitPosition(3, "", 0, true));
    EXPECT_FALSE(w->IsInWaitProgress());
    EXPECT_EQ(w->GetSubProgressDepth(), 0);
    EXPECT_EQ(w->GetCurrentStatText(), "?");
    EXPECT_EQ(uni_Wait(), w);  // created once per thread
  }).join();
  EXPECT_EQ(uni_Wait(), installed);
  SetUniWait(nullptr);

  std::vector<std::string> lines;
  GetDebugOutputBuffer(lines);
  const auto has = [&](const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != l.npos; });
  };
  EXPECT_TRUE(has("W| tDummyWait.BeginWaitProgress (2/10) \"Copying\" / \"a.jpg\"; Cancel: True"));
  EXPECT_TRUE(has("W| tDummyWait.StepPosition \"b.jpg\""));
  EXPECT_TRUE(has("D| Unregistered new UniversalWait interface for thread #"));
}

class WaitWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    wait_ = std::make_shared<tUniWaitWrapper>();
    wait_->SetMessageInterval(-1);  // every check processes events
    SetUniWait(wait_);
  }
  void TearDown() override {
    SetUniWait(nullptr);
    wait_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  /// The shown wait window, found among the top-level windows by name.
  static QWidget* Shown() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "Frm_Wait" && w->isVisible()) return w;
    return nullptr;
  }
  static tProgressKELM* Bar(const char* name) {
    QWidget* w = Shown();
    return w ? w->findChild<tProgressKELM*>(name) : nullptr;
  }
  static QString Label(const char* name) { return Shown()->findChild<QLabel*>(name)->text(); }
  static void PressEscape() {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(Shown(), &press);
  }

  std::shared_ptr<tUniWaitWrapper> wait_;
};

TEST_F(WaitWindow, PositionsMaximaAndTexts) {
  tScriptedDialogs no_questions;
  IUniversalWait& w = *uni_Wait();
  EXPECT_FALSE(w.IsInWaitProgress());
  w.BeginWaitProgress("Loading the pictures", "Start", 10, 0, false);
  ASSERT_NE(Shown(), nullptr);
  EXPECT_TRUE(w.IsInWaitProgress());
  EXPECT_EQ(Label("lbl_Info"), "Loading the pictures");
  EXPECT_TRUE(Shown()->findChild<QPushButton*>("SB_Cancel")->isHidden());
  struct tStep {
    int64_t pos;
    const char* stat;
    int64_t max;
    int64_t want_pos, want_max;
    const char* want_stat;
  };
  const tStep steps[] = {
      {-1, "", -1, 1, 10, "Start"},
      {-1, "", 0, 2, 10, "Start"},
      {-1, "", -1, 3, 10, "Start"},
      {-2, "", -1, 3, 10, "Start"},
      {-7, "", -1, 3, 10, "Start"},
      {7, "Next", 0, 7, 10, "Next"},
      {0, "", 20, 0, 20, "Next"},
      {-1, "Next", -1, 1, 20, "Next"},
      {500'000'000'000, "", 500'000'000'000, 500'000'000'000, 500'000'000'000, "Next"},
  };
  for (const tStep& s : steps) {
    EXPECT_FALSE(w.SetWaitPosition(s.pos, s.stat, s.max, true));
    EXPECT_EQ(Bar("PB_Orig")->position(), s.want_pos) << s.pos << " " << s.max;
    EXPECT_EQ(Bar("PB_Orig")->maximum(), s.want_max) << s.pos << " " << s.max;
    EXPECT_EQ(w.GetCurrentStatText(), s.want_stat);
  }
  EXPECT_FALSE(w.StepPosition("", true));
  EXPECT_EQ(Bar("PB_Orig")->position(), 500'000'000'001);

  // Without cancel checks Escape changes nothing, no question comes, and the
  // service leaves event processing to its caller.
  PressEscape();
  bool delivered = false;
  QMetaObject::invokeMethod(
      Shown(), [&] { delivered = true; }, Qt::QueuedConnection);
  EXPECT_FALSE(w.StepPosition("", true));
  EXPECT_FALSE(delivered);
  QCoreApplication::processEvents();
  EXPECT_TRUE(delivered);
  EXPECT_FALSE(Shown()->close());  // refused while the progress runs
  ASSERT_NE(Shown(), nullptr);

  w.EndWaitProgress();
  EXPECT_EQ(Shown(), nullptr);
  EXPECT_FALSE(w.IsInWaitProgress());
  EXPECT_EQ(wait_->window(), nullptr);  // closed: the next call creates a new window
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  w.BeginWaitProgress("Again", "", 5, 1, false);
  EXPECT_EQ(Bar("PB_Orig")->position(), 1);
  w.EndWaitProgress();
}

TEST_F(WaitWindow, AbortAsksAtTheNextCheckAndNoContinues) {
  struct tCase {
    bool by_escape;
    bool yes;
  };
  for (const tCase c : {tCase{false, false}, tCase{true, false}, tCase{false, true}, tCase{true, true}}) {
    SCOPED_TRACE(std::string(c.by_escape ? "Escape" : "Abort") + (c.yes ? ", yes" : ", no"));
    tScriptedDialogs dialogs;
    IUniversalWait& w = *uni_Wait();
    w.BeginWaitProgress("Comparing", "", 100, 0, true);
    QPushButton* abort = Shown()->findChild<QPushButton*>("SB_Cancel");
    EXPECT_FALSE(abort->isHidden());
    EXPECT_FALSE(w.StepPosition("", true));
    if (c.by_escape)
      PressEscape();
    else
      abort->click();
    EXPECT_FALSE(w.StepPosition("", false));  // without a check the request waits
    dialogs.AnswerYesNo(c.yes);
    EXPECT_EQ(w.StepPosition("", true), c.yes);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, "Abortion");
    EXPECT_EQ(dialogs.shown()[0].text, "Do you really want to abort this process?");
    // Later checks repeat the outcome without asking again.
    EXPECT_EQ(w.SetWaitPosition(5, "", -1, true), c.yes);
    EXPECT_EQ(w.StepPosition("", true), c.yes);
    EXPECT_EQ(Bar("PB_Orig")->position(), 6);  // the operation went on meanwhile
    if (c.yes) {
      w.ResetCancelFlag();
      // A click that arrives while the operation runs is seen by the check
      // that processes it, and asked about at the following one.
      QMetaObject::invokeMethod(abort, &QPushButton::click, Qt::QueuedConnection);
      EXPECT_FALSE(w.StepPosition("", true));
      dialogs.AnswerYesNo(true);
      EXPECT_TRUE(w.StepPosition("", true));
      w.BeginWaitProgress("Next", "", 10, 0, true);  // a new begin forgets the abort
      EXPECT_FALSE(w.StepPosition("", true));
    }
    w.EndWaitProgress();
  }
}

TEST_F(WaitWindow, SubProgressNestsRestoresTextsAndGrowsOnlyPastTheHighWaterMark) {
  tScriptedDialogs no_questions;
  IUniversalWait& w = *uni_Wait();
  w.BeginWaitProgress("Quality check", "A", 10, 4, false);
  const int base = Shown()->height();
  const int step = Bar("PB_Orig")->height() + 1;

  w.AddSubProgress(5);
  EXPECT_EQ(w.GetSubProgressDepth(), 1);
  ASSERT_NE(Bar("PB_Sub1"), nullptr);
  EXPECT_EQ(Bar("PB_Sub1")->maximum(), 5);
  EXPECT_EQ(Bar("PB_Sub1")->y(), Bar("PB_Orig")->y() + step);
  EXPECT_EQ(Shown()->height(), base + step);
  w.SetWaitPosition(3, "B", -1, false);  // moves the newest bar only
  EXPECT_EQ(Bar("PB_Sub1")->position(), 3);
  EXPECT_EQ(Bar("PB_Orig")->position(), 4);

  w.AddSubProgress(7);
  w.StepPosition("C", false);
  EXPECT_EQ(Bar("PB_Sub2")->position(), 1);
  EXPECT_EQ(Shown()->height(), base + 2 * step);

  w.ReleaseSubProgress();
  EXPECT_EQ(Bar("PB_Sub2"), nullptr);
  EXPECT_EQ(w.GetCurrentStatText(), "B");
  w.StepPosition("", false);
  EXPECT_EQ(Bar("PB_Sub1")->position(), 4);
  w.ReleaseSubProgress();
  EXPECT_EQ(w.GetCurrentStatText(), "A");
  EXPECT_EQ(w.GetSubProgressDepth(), 0);
  w.StepPosition("", false);
  EXPECT_EQ(Bar("PB_Orig")->position(), 5);
  w.ReleaseSubProgress();  // nothing left to release
  EXPECT_EQ(w.GetCurrentStatText(), "A");

  EXPECT_EQ(Shown()->height(), base + 2 * step);  // no shrinking meanwhile
  w.AddSubProgress(3);
  EXPECT_EQ(Shown()->height(), base + 2 * step);  // below the high-water mark: no growth

  // A new begin removes the bars and restores the base height.
  w.BeginWaitProgress("Quality check", "D", 10, 0, false);
  EXPECT_EQ(w.GetSubProgressDepth(), 0);
  EXPECT_EQ(Bar("PB_Sub1"), nullptr);
  EXPECT_EQ(Shown()->height(), base);
  w.EndWaitProgress();
}

// The wait window belongs to the window the user works in, so that the
// window manager, which keeps a tool window with its owner, does not bring
// the main window to the front over it; without an active window it belongs
// to the installed owner.
TEST(WaitWindowOwner, TheActiveWindowOwnsTheWaitWindow) {
  QWidget main, other;
  main.show();
  other.show();
  tUniWaitWrapper wait(&main);
  for (QWidget* active : {&other, &main}) {
    active->activateWindow();
    ASSERT_TRUE(testing::WaitUntil([&] { return QApplication::activeWindow() == active; }));
    wait.BeginWaitProgress("Scaling images...", {}, 2, 0, false);
    ASSERT_NE(wait.window(), nullptr);
    EXPECT_EQ(wait.window()->parentWidget(), active);
    wait.EndWaitProgress();
  }
  other.hide();
  main.hide();
  QApplication::setActiveWindow(nullptr);
  wait.BeginWaitProgress("Sorting...", {}, 2, 0, false);
  EXPECT_EQ(wait.window()->parentWidget(), &main);
  wait.EndWaitProgress();
}

}  // namespace
}  // namespace paravis
