/*
 * Tests how Guarded and the application's event handling sort exceptions into silence, a user
 * message or a fault. The fixture installs a recording fault handler in SetUp and puts the
 * previous handler back in TearDown, so faults are captured instead of opening windows. Dialog
 * calls go to tScriptedDialogs, whose shown() list the tests inspect. One test returns to the
 * default handler and answers the real error window from a timer running inside its modal loop.
 */
#include "widgets/slot_guard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <filesystem>
#include <stdexcept>

#include "support/einfmsg.h"
#include "widgets/error_message.h"
#include "widgets/testing/scripted_dialogs.h"

namespace paravis {
namespace {

using testing::tDialogKind;
using testing::tScriptedDialogs;

struct tRecordedFault {
  bool called = false;
  bool has_exception = false;
  std::string message, where;
};

class SlotGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = SetFaultHandler([this](const std::exception* e, const char* where) {
      // Only the last fault is kept. The message and place are copied into strings because the
      // exception is gone once the handler returns.
      fault_ = {true, e != nullptr, e ? e->what() : "", where};
    });
  }
  // Restores the handler that was active before SetUp, also after a test replaced it with nullptr.
  void TearDown() override { SetFaultHandler(previous_); }
  tRecordedFault fault_;
  tFaultHandler previous_;
};

TEST_F(SlotGuard, EachKindOfExceptionTakesItsWay) {
  {
    tScriptedDialogs script;
    script.AcknowledgeInfo();
    EXPECT_FALSE(Guarded("slot", [] { throw EInfMsg("No picture selected."); }));
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].text, "No picture selected.");
    EXPECT_FALSE(script.shown()[0].flag);
  }
  {
    tScriptedDialogs none;  // any dialog fails
    EXPECT_FALSE(Guarded("slot", [] { throw tSilentAbort(); }));
    EXPECT_TRUE(Guarded("slot", [] {}));
    EXPECT_FALSE(fault_.called);
    EXPECT_FALSE(Guarded("open", [] { throw std::runtime_error("broken record"); }));
    EXPECT_TRUE(fault_.called);
    EXPECT_TRUE(fault_.has_exception);
    EXPECT_EQ(fault_.message, "broken record");
    EXPECT_EQ(fault_.where, "open");
    // Cleared so the next checks prove that a fresh call arrived, this time with a null exception,
    // because an int is not a std::exception.
    fault_ = {};
    EXPECT_FALSE(Guarded("open", [] { throw 42; }));
    EXPECT_TRUE(fault_.called);
    EXPECT_FALSE(fault_.has_exception);
  }
}

TEST_F(SlotGuard, DefaultFaultHandlerWritesAnErrorLogAndOpensTheErrorWindow) {
  // An empty handler brings back DefaultFaultHandler for this test only; TearDown reinstalls the
  // saved one.
  SetFaultHandler(nullptr);
  tScriptedDialogs no_dialogs;
  QString title, message, first_stack_line;
  QTimer answer;
  // The error window runs its own modal loop, so the answer must come from a timer firing inside
  // it. Until the window is the active modal widget, the timer ticks pass without acting.
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* window = qobject_cast<Tfrm_ErrorMessage*>(QApplication::activeModalWidget());
    if (!window) return;
    title = window->windowTitle();
    message = window->findChild<QLabel*>("lb_SimpleMessage")->text();
    first_stack_line = window->findChild<QPlainTextEdit*>("memo_StackTrace")->toPlainText().section('\n', 0, 0);
    window->accept();
  });
  // Repeating every 5 ms, so a tick is sure to come after the window has opened.
  answer.start(5);
  Guarded("open", [] { throw std::logic_error("index out of range"); });
  EXPECT_EQ(title, "Error");
  EXPECT_EQ(message, "index out of range");
  ASSERT_TRUE(first_stack_line.startsWith("Error log: ")) << first_stack_line.toStdString();
  // 11 is the length of "Error log: ", so the rest of the line is the log path the handler put
  // there.
  const std::string log = first_stack_line.mid(11).toStdString();
  EXPECT_TRUE(log.ends_with(".ErrLog")) << log;
  EXPECT_TRUE(std::filesystem::exists(log)) << log;
}

class tThrowingObject : public QObject {
 public:
  bool event(QEvent* e) override {
    // Thrown straight out of event(), so the exception leaves the object and reaches the
    // application's own handling.
    if (e->type() == QEvent::User) throw EInfMsg("The database is in read-only mode and cannot be modified!");
    if (e->type() == QEvent::User + 1) throw std::runtime_error("fault in an event");
    return QObject::event(e);
  }
};

TEST_F(SlotGuard, ApplicationCatchesWhatEscapesAnEvent) {
  tThrowingObject object;
  tScriptedDialogs script;
  script.AcknowledgeInfo();
  QEvent user(QEvent::User);
  // sendEvent reports false once the escaped EInfMsg has been handled and shown as a plain
  // message.
  EXPECT_FALSE(QCoreApplication::sendEvent(&object, &user));
  ASSERT_EQ(script.shown().size(), 1u);
  EXPECT_EQ(script.shown()[0].text, "The database is in read-only mode and cannot be modified!");

  QCoreApplication::postEvent(&object, new QEvent(QEvent::Type(QEvent::User + 1)));
  // The posted event is delivered only here, and the fault it throws arrives with "notify" as its
  // place.
  QCoreApplication::processEvents();
  EXPECT_EQ(fault_.message, "fault in an event");
  EXPECT_EQ(fault_.where, "notify");
}

}  // namespace
}  // namespace paravis
