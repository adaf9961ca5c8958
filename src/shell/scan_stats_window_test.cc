/*
 * Checks the statistics window against ScanStatisticsLines: every caption shows its value
 * right-aligned, only the two work-counter figures and the read lines carry hints, and the stopped
 * note follows the stopped flag across repeated Fills. Further tests switch to German and expect
 * translated captions and hints, check that Open takes the caller's entries over and deletes the
 * window once OK closes it, and check that "error protocol" is enabled only with entries and that
 * Execute empties the list after the user closes the window.
 */
#include "shell/scan_stats_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>

#include "support/string_lists.h"
#include "widgets/error_protocol.h"
#include "widgets/language.h"
#include "widgets/testing/rig.h"

namespace paravis {
namespace {

// Times are in days, so adding 125/86400 puts stop 125 seconds after start, matching seconds =
// 125, which is shown as "0 day(s), 00:02:05".
tScanStatistics SampleStatistics() {
  tScanStatistics s;
  s.start = 45640.0 + 10.0 / 24.0;
  s.stop = s.start + 125.0 / 86400.0;
  s.seconds = 125;
  s.files_found = 12;
  s.picture_files = 10;
  s.failed = 2;
  s.added = 7;
  s.updated = 1;
  s.work_total = 349525 * 3 * 1024;
  return s;
}

TEST(ScanStatisticsWindow, ShowsTheLinesOfTheCommandLineRightAligned) {
  TFrm_ScanStats window;
  EXPECT_EQ(window.windowTitle(), "Scan statistics");
  const tScanStatistics s = SampleStatistics();
  // A null list is accepted; it leaves "error protocol" disabled.
  window.Fill(s, nullptr);
  for (const auto& [caption, value] : ScanStatisticsLines(s))
    EXPECT_EQ(window.Value(QString::fromStdString(caption)), QString::fromStdString(value)) << caption;
  EXPECT_EQ(window.Value("failed :"), "2");
  EXPECT_EQ(window.Value("analyzed pictures :"), "8");
  EXPECT_EQ(window.Value("Duration :"), "0 day(s), 00:02:05");
  auto* failed = window.findChild<QLabel*>("lbl_Failed");
  ASSERT_NE(failed, nullptr);
  EXPECT_TRUE(failed->alignment() & Qt::AlignRight);
  // The two figures made from the engines' work counter say so.
  for (const char* name : {"lbl_Amount", "lbl_Speed"})
    EXPECT_TRUE(window.findChild<QLabel*>(name)->toolTip().startsWith("Three times the engines' work counter")) << name;
  EXPECT_TRUE(failed->toolTip().isEmpty());

  // A stopped run is said to be stopped above its numbers.
  auto* stopped = window.findChild<QLabel*>("lbl_Stopped");
  ASSERT_NE(stopped, nullptr);
  // isVisibleTo is used because the window itself is never shown; it reports whether the label
  // would be visible within it.
  EXPECT_FALSE(stopped->isVisibleTo(&window));
  tScanStatistics halted = s;
  halted.stopped = true;
  window.Fill(halted, nullptr);
  EXPECT_TRUE(stopped->isVisibleTo(&window));
  EXPECT_TRUE(stopped->text().contains("stopped"));
  // Filling again with an unstopped run hides the note again, so a reused window does not keep an
  // old state.
  window.Fill(s, nullptr);
  EXPECT_FALSE(stopped->isVisibleTo(&window));
}

// Every caption and hint follows the language, the table's too.
TEST(ScanStatisticsWindow, CaptionsAndHintsAreTranslated) {
  ASSERT_TRUE(InstallLanguage(QStringLiteral("de")));
  // Restores English even when an assertion fails, so later tests still see the English texts.
  const auto restore = qScopeGuard([] { InstallLanguage(QStringLiteral("en")); });
  TFrm_ScanStats window;
  EXPECT_EQ(window.windowTitle(), "Einlesestatistik");
  QStringList captions;
  for (const QLabel* label : window.findChildren<QLabel*>())
    if (label->text().endsWith(" :")) captions << label->text();
  EXPECT_TRUE(captions.contains("Gefundene Dateien :")) << captions.join('|').toStdString();
  EXPECT_FALSE(captions.contains("files found :"));
  // The hint comes from the same table through Translated, so it must follow the language as well.
  EXPECT_FALSE(window.findChild<QLabel*>("lbl_Amount")->toolTip().startsWith("Three times"));
}

// Opened for a caller that does not wait: the window keeps the entries, the
// caller's list is free for the next run at once, and closing frees both.
TEST(ScanStatisticsWindow, OpenTakesTheEntriesOverAndFreesItselfOnClose) {
  QWidget owner;
  tObjectOwningStringList errors;
  errors.Add("\"/p/a.jpg\" : broken", std::make_unique<tStringsObject>(std::vector<std::string>{"at"}));
  // Allocated with new and tracked by QPointer, because the window deletes itself and the pointer
  // turns null when that happens.
  QPointer<TFrm_ScanStats> window = new TFrm_ScanStats(&owner);
  window->Open(SampleStatistics(), errors);
  EXPECT_EQ(errors.Count(), 0u);
  EXPECT_TRUE(window->isVisible());
  EXPECT_NE(window->windowModality(), Qt::NonModal);
  EXPECT_TRUE(window->ErrorProtocolAction()->isEnabled()) << "its own entries";
  window->findChild<QAction*>("acn_OK")->trigger();
  // The deletion is deferred to the event loop, so the test waits for it instead of checking at
  // once.
  EXPECT_TRUE(testing::WaitUntil([&] { return window.isNull(); }));
}

TEST(ScanStatisticsWindow, ErrorProtocolOnlyWithEntriesAndTheListIsEmptiedAfterwards) {
  TFrm_ScanStats window;
  auto* button = window.findChild<QPushButton*>("btn_ErrorProtocol");
  ASSERT_NE(button, nullptr);
  tObjectOwningStringList errors;
  window.Fill(SampleStatistics(), &errors);
  // An empty list counts as none: both the action and its button stay disabled.
  EXPECT_FALSE(window.ErrorProtocolAction()->isEnabled());
  EXPECT_FALSE(button->isEnabled());

  errors.Add("\"/p/a.jpg\" : Permission denied");
  errors.Add("Thread- 1 [JPEG] : broken {/p/b.jpg}", std::make_unique<tStringsObject>(std::vector<std::string>{"at"}));
  window.Fill(SampleStatistics(), &errors);
  EXPECT_TRUE(button->isEnabled());

  // Shown modally: the error protocol opens from it; OK closes it and the
  // list is emptied.
  QString protocol_title;
  int protocol_lines = 0;
  // Runs once Execute's exec has shown the window; a nested closer answers the protocol dialog the
  // action opens from inside it.
  testing::tModalCloser stats_closer([&](QDialog* dialog) {
    ASSERT_EQ(dialog, &window);
    testing::tModalCloser protocol_closer([&](QDialog* protocol) {
      protocol_title = protocol->windowTitle();
      if (auto* fehler = qobject_cast<TFrm_Fehler*>(protocol)) protocol_lines = fehler->LineCount();
      protocol->reject();
    });
    window.ErrorProtocolAction()->trigger();
    // The protocol keeps the entries that can become reports.
    EXPECT_EQ(errors.Count(), 1u);
    EXPECT_TRUE(window.ErrorProtocolAction()->isEnabled());
    window.findChild<QAction*>("acn_OK")->trigger();
  });
  window.Execute(SampleStatistics(), errors);
  EXPECT_TRUE(stats_closer.answered());
  EXPECT_EQ(protocol_title, "error protocol");
  EXPECT_EQ(protocol_lines, 2);
  // Execute's guard has emptied the list even though the protocol had kept one entry.
  EXPECT_EQ(errors.Count(), 0u);
}

}  // namespace
}  // namespace paravis
