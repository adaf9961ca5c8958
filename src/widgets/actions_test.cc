/*
 * Tests for tActionMaker and ActionLogName. The fixture installs a fault handler that records each
 * reported exception as "log name: message". This lets the tests check which handler failures get
 * logged. TearDown restores the previous handler and the English language, so no test leaks either
 * into the next.
 */
#include "widgets/actions.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QWidget>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/einfmsg.h"
#include "widgets/error_message.h"
#include "widgets/language.h"
#include "widgets/slot_guard.h"
#include "widgets/testing/scripted_dialogs.h"

namespace paravis {
namespace {

class ActionMaker : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = SetFaultHandler([this](const std::exception* e, const char* where) {
      faults_.push_back(std::string(where) + ": " + (e ? e->what() : "?"));
    });
  }
  void TearDown() override {
    SetFaultHandler(previous_);
    // Restores English because the second test installs German, which would otherwise change the
    // texts seen by later tests.
    InstallLanguage(QStringLiteral("en"));
  }
  std::vector<std::string> faults_;
  tFaultHandler previous_;
};

TEST_F(ActionMaker, LogNamesAreTheOwnersClassWithoutNamespacesAndTheObjectName) {
  QWidget plain;
  Tfrm_ErrorMessage window;
  EXPECT_EQ(ActionLogName(&plain, "acn_Open"), "QWidget.acn_Open");
  EXPECT_EQ(ActionLogName(&window, "acn_Open"), "Tfrm_ErrorMessage.acn_Open");
  // A fault of a handler is logged under that name; the action stays usable.
  const tActionMaker make(&window);
  // The handler fails on every run. The maker catches the exception and reports it, so trigger()
  // itself does not throw here.
  QAction* open = make({.name = "acn_Open"}, [] { throw std::runtime_error("broken"); });
  EXPECT_EQ(ActionLogName(open), "Tfrm_ErrorMessage.acn_Open");
  open->trigger();
  // The second trigger shows the action still runs its handler after a fault: there is one log
  // entry per trigger.
  open->trigger();
  EXPECT_EQ(faults_,
            (std::vector<std::string>{"Tfrm_ErrorMessage.acn_Open: broken", "Tfrm_ErrorMessage.acn_Open: broken"}));
  // A message for the user is shown, not logged.
  testing::tScriptedDialogs script;
  script.AcknowledgeInfo();
  // An EInfMsg goes to the scripted info dialog, not to the fault handler, so the fault count
  // stays at the two recorded above.
  make({.name = "acn_Say"}, [] { throw EInfMsg("No picture selected."); })->trigger();
  ASSERT_EQ(script.shown().size(), 1u);
  EXPECT_EQ(script.shown()[0].text, "No picture selected.");
  EXPECT_EQ(faults_.size(), 2u);
}

TEST_F(ActionMaker, SpecAndTogglesAndTextsThatFollowTheLanguage) {
  QWidget window;
  // The context selects the translation context for the texts. status_tips puts the hint into the
  // status tip as well as the tool tip.
  const tActionMaker make(&window, {.context = "paravis::Language", .status_tips = true});
  std::vector<bool> toggles;
  QAction* german = make.Toggle({.name = "acn_German",
                                 .text = "System Default",
                                 .hint = "Switch translation to German",
                                 .icon = "document-open",
                                 .shortcut = QKeySequence(Qt::CTRL | Qt::Key_G),
                                 .checked = true},
                                [&](bool on) {
                                  toggles.push_back(on);
                                  if (!on) throw std::runtime_error("off");
                                });
  EXPECT_EQ(german->parent(), &window);
  EXPECT_EQ(german->objectName(), "acn_German");
  EXPECT_TRUE(german->isCheckable());
  EXPECT_TRUE(german->isChecked()) << "checked as made, without running the handler";
  EXPECT_FALSE(german->icon().isNull());
  EXPECT_EQ(german->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
  EXPECT_EQ(german->statusTip(), "Switch translation to German");
  // A toggle's handler runs also when the program sets the check mark.
  german->setChecked(false);
  german->trigger();
  EXPECT_EQ(toggles, (std::vector<bool>{false, true}));
  EXPECT_EQ(faults_, std::vector<std::string>{"QWidget.acn_German: off"});

  ASSERT_TRUE(InstallLanguage(QStringLiteral("de")));
  // Installing German retranslates the texts of already made actions under their context.
  EXPECT_EQ(german->text(), "Systemsprache");
  EXPECT_NE(german->toolTip(), "Switch translation to German");
  EXPECT_EQ(german->toolTip(), german->statusTip());
  // Without status tips the hint is the tool tip only.
  QAction* plain = tActionMaker(
      &window, {.context = "paravis::Language"})({.name = "acn_Plain", .hint = "Switch translation to German"});
  // Same context and hint, so the tool tip is the same translation as the toggle's.
  EXPECT_EQ(plain->toolTip(), german->toolTip());
  EXPECT_TRUE(plain->statusTip().isEmpty());
}

}  // namespace
}  // namespace paravis
