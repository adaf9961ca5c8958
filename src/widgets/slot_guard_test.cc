#include "widgets/slot_guard.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <filesystem>
#include <stdexcept>

#include "support/einfmsg.h"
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
      fault_ = {true, e != nullptr, e ? e->what() : "", where};
    });
  }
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
    fault_ = {};
    EXPECT_FALSE(Guarded("open", [] { throw 42; }));
    EXPECT_TRUE(fault_.called);
    EXPECT_FALSE(fault_.has_exception);
  }
}

TEST_F(SlotGuard, DefaultFaultHandlerWritesAnErrorLogAndSaysWhere) {
  SetFaultHandler(nullptr);
  tScriptedDialogs script;
  script.AcknowledgeInfo();
  Guarded("open", [] { throw std::logic_error("index out of range"); });
  ASSERT_EQ(script.shown().size(), 1u);
  const QString text = script.shown()[0].text;
  EXPECT_TRUE(script.shown()[0].flag);  // a warning
  EXPECT_TRUE(text.contains("index out of range"));
  const qsizetype open = text.lastIndexOf('"', text.size() - 2);
  const std::string log = text.mid(open + 1, text.size() - open - 2).toStdString();
  EXPECT_TRUE(log.ends_with(".ErrLog")) << log;
  EXPECT_TRUE(std::filesystem::exists(log)) << log;
}

class tThrowingObject : public QObject {
 public:
  bool event(QEvent* e) override {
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
  EXPECT_FALSE(QCoreApplication::sendEvent(&object, &user));
  ASSERT_EQ(script.shown().size(), 1u);
  EXPECT_EQ(script.shown()[0].text, "The database is in read-only mode and cannot be modified!");

  QCoreApplication::postEvent(&object, new QEvent(QEvent::Type(QEvent::User + 1)));
  QCoreApplication::processEvents();
  EXPECT_EQ(fault_.message, "fault in an event");
  EXPECT_EQ(fault_.where, "notify");
}

}  // namespace
}  // namespace paravis
