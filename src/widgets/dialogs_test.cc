/*
 * Tests the scripted dialogs that other tests rely on, and one path of the Qt dialogs. A
 * tScriptedDialogs installs itself as Dialogs() while it lives and restores the previous one when
 * it goes out of scope. Its answers are queued and consumed in the order the dialogs appear, and
 * each dialog shown is recorded. Wrong, extra or unused answers are reported as nonfatal gtest
 * failures, which the second test captures with EXPECT_NONFATAL_FAILURE.
 */
#include "widgets/dialogs.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDialog>

#include "widgets/testing/rig.h"
#include "widgets/testing/scripted_dialogs.h"

namespace paravis {
namespace {

using testing::tDialogKind;
using testing::tScriptedDialogs;

TEST(ScriptedDialogs, AnswersInOrderAndRecordsWhatWasShown) {
  tDialogs* qt = &Dialogs();
  {
    tScriptedDialogs script;
    script.AnswerYesNo(true)
        .AcknowledgeInfo()
        .AnswerDirectory("/pics/\xff")
        .AnswerOpenFile(std::nullopt)
        .AnswerInput(QString("nas:47020"));
    ASSERT_EQ(&Dialogs(), &script);
    // The yes_default of false is recorded as the flag of the first shown entry.
    EXPECT_TRUE(Dialogs().YesNoQuestion({}, "Delete?", false));
    Dialogs().ShowInfo("Done", true, "Scan");
    std::string path = "old";
    EXPECT_TRUE(Dialogs().SelectDirectory(nullptr, "Folder", path));
    EXPECT_EQ(path, "/pics/\xff");  // byte paths pass unchanged
    // The nullopt answer makes OpenFile return false, as a cancelled dialog does.
    EXPECT_FALSE(Dialogs().OpenFile(nullptr, "Open", "*.pvi", path));
    QString host = "*";
    EXPECT_TRUE(Dialogs().InputQuery(nullptr, {}, "Host", host));
    EXPECT_EQ(host, "nas:47020");
    EXPECT_EQ(script.pending(), 0u);
    ASSERT_EQ(script.shown().size(), 5u);
    EXPECT_EQ(script.shown()[0].caption, "Paravis");  // no caption: the application title
    EXPECT_FALSE(script.shown()[0].flag);             // No is the default
    EXPECT_EQ(script.shown()[1].caption, "Scan");
    // For ShowInfo the flag records `warning`.
    EXPECT_TRUE(script.shown()[1].flag);
  }
  EXPECT_EQ(&Dialogs(), qt);
}

TEST(ScriptedDialogs, UnexpectedOrMissingDialogsFailTheTest) {
  EXPECT_NONFATAL_FAILURE(
      {
        tScriptedDialogs script;
        EXPECT_FALSE(Dialogs().YesNoQuestion({}, "Really?", true));
      },
      "unexpected yes/no question \"Really?\" (no answer left)");
  EXPECT_NONFATAL_FAILURE(
      {
        tScriptedDialogs script;
        script.AnswerYesNo(true);
        Dialogs().ShowInfo("Hello", false, {});
        EXPECT_TRUE(Dialogs().YesNoQuestion({}, "Go on?", false));
      },
      "expected a yes/no question");
  // An answer that is never used fails the test when the script is destroyed at the end of the
  // statement.
  EXPECT_NONFATAL_FAILURE({ tScriptedDialogs{}.AnswerSaveFile("/x"); }, "save-file dialog was never shown");
}

}  // namespace
}  // namespace paravis

namespace paravis {
namespace {

// A question too long for a message box (many paths) is shown in a
// scrollable box; Yes and No answer it as in a message box.
TEST(QtDialogs, ALongQuestionScrolls) {
  // Forty repetitions make the text far longer than the limit for a message box.
  const QString question = "Following paths will be deleted: " + QString("/home/anna/Pictures/2026/, ").repeated(40);
  for (const bool yes : {true, false}) {
    QString shown;
    // The closer answers whichever modal dialog opens and records its object name, which tells the
    // scrollable dialog from a message box.
    testing::tModalCloser closer([&](QDialog* dialog) {
      shown = dialog->objectName();
      yes ? dialog->accept() : dialog->reject();
    });
    EXPECT_EQ(tQtDialogs().YesNoQuestion({}, question, false, tQuestionIcon::kWarning), yes);
    EXPECT_EQ(shown, "dlg_LongQuestion");
  }
}

}  // namespace
}  // namespace paravis
