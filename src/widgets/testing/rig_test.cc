/*
 * Checks the rig helpers against real dialogs and timers. The closer answers only the first modal
 * dialog it sees, and WaitUntil returns when its condition holds, when time runs out, and after a
 * deferred deletion.
 */
#include "widgets/testing/rig.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QMessageBox>
#include <QTimer>

namespace paravis::testing {
namespace {

TEST(TestRig, ModalCloserAnswersTheNextDialogOnly) {
  {
    tModalCloser closer;
    QMessageBox box(QMessageBox::Question, "Abortion", "Stop?", QMessageBox::Yes | QMessageBox::No);
    box.exec();
    EXPECT_EQ(box.clickedButton(), nullptr);  // rejected, as by Escape
    EXPECT_FALSE(box.isVisible());
    EXPECT_TRUE(closer.answered());
    EXPECT_EQ(closer.title(), "Abortion");
    QDialog modeless;
    modeless.show();  // not modal: left alone
    QDialog second;
    QTimer::singleShot(50, &second, &QDialog::accept);
    // The closer has used its single answer, so only the 50 ms timer can end this loop.
    EXPECT_EQ(second.exec(), QDialog::Accepted);  // the timer's answer, not the closer's
  }
  // A new closer, made after the first one left scope, answers this dialog with accept.
  auto accepting = tModalCloser::Accepting();
  QDialog d;
  EXPECT_EQ(d.exec(), QDialog::Accepted);
}

TEST(TestRig, WaitUntilEndsOnTheConditionOrTheTimeOut) {
  bool fired = false;
  QTimer::singleShot(20, [&] { fired = true; });
  EXPECT_TRUE(WaitUntil([&] { return fired; }));
  EXPECT_FALSE(WaitUntil([] { return false; }, 30));
  auto* doomed = new QObject;
  QPointer<QObject> watch(doomed);
  doomed->deleteLater();
  // This holds only because WaitUntil sends the posted DeferredDelete events itself.
  EXPECT_TRUE(WaitUntil([&] { return watch.isNull(); }, 1000));
}

}  // namespace
}  // namespace paravis::testing
