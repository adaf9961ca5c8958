/*
 * Tests of the options window and the stored options, each run against settings that SetUp clears
 * first. Most tests build a TFrm_Options, drive it through Run, whose callback acts inside the
 * shown modal window, and then check the rows, the status-bar labels and what was stored. Stored
 * hosts are read back through GetZWSERVERs and through the command-line program's engine list,
 * which reads the same settings. The engine tests start real listening servers and a silent socket
 * to cover answered, refused, remapped and timed-out hosts.
 */
#include "shell/options_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTabWidget>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "support/einfmsg.h"
#include "support/settings.h"
#include "testsupport/program_runner.h"
#include "widgets/action_icons.h"
#include "widgets/testing/rig.h"
#include "widgets/testing/scripted_dialogs.h"

namespace paravis {
namespace {

namespace fs = std::filesystem;
using K = tHostTestResult::tKind;

class OptionsWindowTest : public ::testing::Test {
 protected:
  // Sets ZOOMWELL_EXE to the built zoomwell program before any window exists in the test.
  void SetUp() override {
    ::setenv("ZOOMWELL_EXE", testing::BuiltProgram("src/scaler/zoomwell").c_str(), 1);
    // Every test starts without stored settings.
    auto s = OpenApplicationSettings();
    // Clearing and then syncing means neither stored options nor stored hosts carry over from an
    // earlier test, so default values such as a row pre-lock of 8 can be expected.
    s->clear();
    s->sync();
  }

  static QAction* Action(QWidget& w, const char* name) {
    // Actions are found by object name, so these names must match the ones the window gives its
    // actions.
    QAction* a = w.findChild<QAction*>(name);
    EXPECT_NE(a, nullptr) << name;
    return a;
  }
  // Triggers an action once the window has brought its actions up to date.
  static void Trigger(QWidget& w, const char* name) {
    QCoreApplication::processEvents();
    QAction* a = Action(w, name);
    // A failed ASSERT here leaves only this helper, and the calling test then goes on; the message
    // names the action that was missing or disabled.
    ASSERT_TRUE(a && a->isEnabled()) << name;
    a->trigger();
  }
  static QTreeWidget* Rows(QWidget& w) { return w.findChild<QTreeWidget*>("lv_Threads"); }
  static QString Cell(QWidget& w, int row, int column) { return Rows(w)->topLevelItem(row)->text(column); }
  static QString Label(QWidget& w, const char* name) { return w.findChild<QLabel*>(name)->text(); }

  // Runs Execute() with `inside` acting in the shown window; a window still
  // open afterwards is cancelled. True when "apply" ended it.
  static bool Run(TFrm_Options& w, const std::function<void(TFrm_Options&)>& inside) {
    // The closer's callback receives the shown dialog while Execute() is blocked in its modal
    // loop, so `inside` sees the window as a user would.
    testing::tModalCloser closer([&](QDialog* d) {
      inside(w);
      // Apply and cancel already hide the window; the reject only ends windows that `inside` left
      // open, so Execute() always returns.
      if (d->isVisible()) d->reject();
    });
    return w.Execute();
  }

  // Selects the row of `host`.
  static void Select(QWidget& w, const QString& host) {
    for (int i = 0; i < Rows(w)->topLevelItemCount(); ++i)
      if (Rows(w)->topLevelItem(i)->text(0) == host) Rows(w)->setCurrentItem(Rows(w)->topLevelItem(i));
  }

  // `paravis-cli engines list` on this test's settings.
  static std::string EnginesList() {
    testing::tProgramOptions o;
    // The program is given the parent of this test's XDG_CONFIG_HOME as its home root, so it reads
    // the same settings file the window wrote.
    o.home_root = fs::path(std::getenv("XDG_CONFIG_HOME")).parent_path();
    const auto r = testing::RunProgram({testing::BuiltProgram("src/cli/paravis-cli").string(), "engines", "list"}, o);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
  }

  const std::string me_ = ThisComputerName();
};

TEST_F(OptionsWindowTest, WithoutStoredHostsListsThisComputerAndAppliesItAsStar) {
  TFrm_Options w;
  EXPECT_EQ(w.objectName(), "Frm_Options");
  EXPECT_EQ(w.windowTitle(), "Options");
  // Before Execute() the record already holds what the constructor loaded, which with cleared
  // settings are the defaults.
  EXPECT_EQ(Options().row_pre_lock, 8);
  EXPECT_FALSE(Options().move_failed_files);
  EXPECT_FALSE(Options().restore_password);
  EXPECT_EQ(Options().thumb_zoom, 1.0);
  EXPECT_EQ(Options().failed_files_dir, DefaultFailedFilesDir());

  const bool applied = Run(w, [&](TFrm_Options& w) {
    ASSERT_EQ(Rows(w)->topLevelItemCount(), 1);
    EXPECT_EQ(Cell(w, 0, 0).toStdString(), me_);
    // With no stored hosts the single row is this computer with 2 threads, and it is stored back
    // as "*" rather than by its name.
    EXPECT_EQ(Cell(w, 0, 1), "2");
    EXPECT_FALSE(Action(w, "acn_delete")->isEnabled());  // nothing selected
    Trigger(w, "acn_Apply");
  });
  EXPECT_TRUE(applied);
  EXPECT_EQ(Rows(w)->topLevelItemCount(), 0);  // emptied after closing
  EXPECT_EQ(GetZWSERVERs(), (std::vector<tZWServer>{{"*", 2, {}, {}}}));
  // Each listed host is one tab-separated line of host, count and token; here the token field is
  // empty.
  EXPECT_EQ(EnginesList(), "*\t2\t\n");
  EXPECT_EQ(ReadRegValue("Options/Memory", "RowPreLock", ""), "8");
  EXPECT_EQ(ReadRegValue("Options/Protection", "PwOnRestore", ""), "0");
}

TEST_F(OptionsWindowTest, AddingAndCountingThreadsStaysWithinZeroToTen) {
  TFrm_Options w;
  // The first call creates the row with 2 - 1 = 1 and raises it to 2; each later call with the
  // same name in another case adds one, giving 3 and then 4.
  w.AddThread("Alpha", 2);
  // Naming a listed host once more, in any letter case, adds one thread.
  w.AddThread("ALPHA", 2);
  w.AddThread("alpha", 7);
  ASSERT_EQ(Rows(w)->topLevelItemCount(), 1);
  EXPECT_EQ(Cell(w, 0, 1), "4");

  struct {
    int delta;
    int times;
    const char* expected;
  } const steps[] = {{+1, 6, "10"}, {+1, 1, "10"}, {-1, 10, "0"}, {-1, 1, "0"}, {+1, 1, "1"}};
  for (const auto& s : steps) {
    for (int i = 0; i < s.times; ++i) w.IncThreadCount(s.delta);
    EXPECT_EQ(Cell(w, 0, 1), s.expected) << s.delta << " x " << s.times;
  }
  // From 1, a step of 9 lands exactly on 10, which is still within range, so it is taken.
  w.IncThreadCount(9);
  w.AddThread("Alpha", 2);  // at 10 it stays at 10
  EXPECT_EQ(Cell(w, 0, 1), "10");

  // New hosts get n threads; counts outside 0...10 are clamped; rows sort by text.
  w.AddThread("beta", 0);
  w.AddThread("Gamma", 12);
  ASSERT_EQ(Rows(w)->topLevelItemCount(), 3);
  // Rows sort by QString order, where upper case comes before lower case, so "Gamma" sorts before
  // "beta".
  EXPECT_EQ(Cell(w, 1, 0), "Gamma");
  EXPECT_EQ(Cell(w, 1, 1), "10");
  EXPECT_EQ(Cell(w, 2, 0), "beta");
  EXPECT_EQ(Cell(w, 2, 1), "0");
  EXPECT_EQ(w.HostList(), (std::vector<tZWServer>{{"Alpha", 10, {}, {}}, {"Gamma", 10, {}, {}}, {"beta", 0, {}, {}}}));
}

TEST_F(OptionsWindowTest, CancelChangesNothing) {
  // The remote host carries a token file and a CA file, so the test also checks that cancelling
  // leaves these access files untouched.
  SetZWSERVERs({{"*", 3, {}, {}}, {"far:47020", 1, "/t/token", "/t/ca.pem"}});
  const auto hosts = GetZWSERVERs();
  TFrm_Options w;
  const tOptions before = Options();
  const bool applied = Run(w, [&](TFrm_Options& w) {
    w.findChild<QCheckBox*>("cb_MoveFailedFiles")->setChecked(true);
    w.findChild<QCheckBox*>("cb_RestorePwProtection")->setChecked(true);
    w.findChild<QSlider*>("tb_MemPreLock")->setValue(20);
    w.AddThread("newhost", 2);
    Select(w, "far:47020");
    Trigger(w, "acn_delete");
    Trigger(w, "acn_Cancel");
  });
  EXPECT_FALSE(applied);
  EXPECT_EQ(GetZWSERVERs(), hosts);
  EXPECT_EQ(Options(), before);
  // Cancelling writes nothing: the key stays absent, so the fallback "none" comes back.
  EXPECT_EQ(ReadRegValue("Options/Memory", "RowPreLock", "none"), "none");
}

TEST_F(OptionsWindowTest, ApplyStoresOptionsAndKeepsTheHostsAccessFiles) {
  SetZWSERVERs({{"far:47020", 1, "/t/token", "/t/ca.pem"}, {"*", 4, {}, {}}});
  TFrm_Options w;
  testing::tScriptedDialogs dialogs;
  // The answers are used in the order the dialogs open: the folder for browse, then the host name
  // for acn_AddName, then the name for acn_add, and then the message that refuses it.
  dialogs.AnswerDirectory(std::string("/pics/faulty"));
  dialogs.AnswerInput(QString("Near:47021"));
  dialogs.AnswerInput(QString("bad host name"));
  dialogs.AcknowledgeInfo();
  const bool applied = Run(w, [&](TFrm_Options& w) {
    w.findChild<QCheckBox*>("cb_MoveFailedFiles")->setChecked(true);
    w.findChild<QCheckBox*>("cb_RestorePwProtection")->setChecked(true);
    w.findChild<QSlider*>("tb_MemPreLock")->setValue(23);
    Trigger(w, "acn_BrowseFailedDir");
    // The chosen folder gets a trailing '/', as tOptions keeps it.
    EXPECT_EQ(w.findChild<QLineEdit*>("edt_FailedDirectory")->text(), "/pics/faulty/");
    Trigger(w, "acn_AddName");  // a new remote host takes the listed token
    Trigger(w, "acn_add");      // refused with a message
    Select(w, QString::fromStdString(me_));
    // With this computer's row selected, acn_down lowers its count from 4 to 3, which is the count
    // expected below.
    Trigger(w, "acn_down");
    Trigger(w, "acn_Apply");
  });
  EXPECT_TRUE(applied);
  EXPECT_EQ(dialogs.pending(), 0u);
  ASSERT_EQ(dialogs.shown().size(), 4u);
  EXPECT_EQ(dialogs.shown()[1].caption, "Define Zoomwell-Server");
  EXPECT_EQ(dialogs.shown()[1].text, "Enter machinename or IP address :");
  // The fourth dialog is the info message, which quotes the refused name.
  EXPECT_TRUE(dialogs.shown()[3].text.contains("bad host name"));

  // Near:47021 gets 2 threads and the token and CA files of the listed remote host.
  std::vector<tZWServer> expected = {
      {"Near:47021", 2, "/t/token", "/t/ca.pem"}, {"far:47020", 1, "/t/token", "/t/ca.pem"}, {"*", 3, {}, {}}};
  // Rows sort by text, so this computer's place depends on its name.
  std::sort(expected.begin(), expected.end(), [&](const tZWServer& a, const tZWServer& b) {
    // "*" is replaced by this computer's name before comparing, so the expected order matches the
    // rows' shown text.
    return QString::fromStdString(a.host == "*" ? me_ : a.host) < QString::fromStdString(b.host == "*" ? me_ : b.host);
  });
  EXPECT_EQ(GetZWSERVERs(), expected);
  EXPECT_NE(EnginesList().find("far:47020\t1\t/t/token\n"), std::string::npos);

  const tOptions stored = ReadStoredOptions();
  // After apply the process-wide record equals what ReadStoredOptions() reads back from the
  // settings.
  EXPECT_EQ(stored, Options());
  EXPECT_TRUE(stored.move_failed_files);
  EXPECT_TRUE(stored.restore_password);
  EXPECT_EQ(stored.failed_files_dir, "/pics/faulty/");
  EXPECT_EQ(stored.row_pre_lock, 23);

  // Opened again, the window shows what was applied.
  TFrm_Options again;
  Run(again, [&](TFrm_Options& w) {
    EXPECT_TRUE(w.findChild<QCheckBox*>("cb_MoveFailedFiles")->isChecked());
    EXPECT_EQ(w.findChild<QSlider*>("tb_MemPreLock")->value(), 23);
    EXPECT_EQ(Rows(w)->topLevelItemCount(), 3);
  });
}

TEST_F(OptionsWindowTest, APathMapIsShownEditedAndStoredWithItsHost) {
  SetZWSERVERs({{"far:47020", 1, "/t/token", {}, {"/home/me/Pictures", "/mnt/pictures"}}, {"*", 2, {}, {}}});
  TFrm_Options w;
  Run(w, [&](TFrm_Options& w) {
    QTreeWidgetItem* far = Rows(w)->findItems("far:47020", Qt::MatchExactly).value(0);
    ASSERT_TRUE(far);
    // Column 3 shows a path map as "from:to".
    EXPECT_EQ(far->text(3), "/home/me/Pictures:/mnt/pictures");
    auto map_of_far = [&] {
      for (const tZWServer& s : w.HostList())
        if (s.host == "far:47020") return s.map;
      return tPathMap{};
    };
    // Surrounding spaces and a trailing '/' are stripped, so " /data/:/srv/data " becomes
    // {"/data", "/srv/data"}.
    far->setText(3, " /data/:/srv/data ");
    EXPECT_EQ(map_of_far(), (tPathMap{"/data", "/srv/data"}));
    far->setText(3, "data");
    // A map text without a ':' cannot be split into from and to, so HostList() throws instead of
    // returning a list.
    EXPECT_THROW(w.HostList(), EInfMsg);
    far->setText(3, "");
    EXPECT_TRUE(map_of_far().empty());
    // From the keyboard: F2 edits the current row's map; this computer has none.
    auto editor = [&] { return Rows(w)->findChild<QLineEdit*>(); };
    // Key clicks reach the tree only in the active window, and only after switching to tab 1,
    // where the host list is shown.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.findChild<QTabWidget*>("pc_Options")->setCurrentIndex(1);
    Select(w, "*");
    Rows(w)->setFocus();
    QTest::keyClick(Rows(w), Qt::Key_F2);
    // F2 on the "*" row opens no line editor, because this computer has no path map.
    EXPECT_EQ(editor(), nullptr);
    Select(w, "far:47020");
    QTest::keyClick(Rows(w), Qt::Key_F2);
    QLineEdit* edit = editor();
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, "/data:/srv/data");
    QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::processEvents();  // the editor hands its text over queued
    EXPECT_EQ(far->text(3), "/data:/srv/data");
    Trigger(w, "acn_Apply");
  });
  EXPECT_EQ(GetZWSERVERs().front().map, (tPathMap{"/data", "/srv/data"}));
  EXPECT_NE(EnginesList().find("far:47020\t1\t/t/token\t/data:/srv/data\n"), std::string::npos);
}

TEST_F(OptionsWindowTest, StoredValuesOutOfRangeFallBackToDefaults) {
  struct {
    const char* row_pre_lock;
    const char* zoom;
    int32_t expected_lock;
    double expected_zoom;
  } const cases[] = {
      {"24", "0", 8, 1.0}, {"-1", "-2", 8, 1.0}, {"x", "nan", 8, 1.0}, {"0", "2.5", 0, 2.5}, {"23", "0.5", 23, 0.5}};
  for (const auto& c : cases) {
    WriteRegValue("Options/Memory", "RowPreLock", c.row_pre_lock);
    WriteRegValue("Options/View", "ThumbZoom", c.zoom);
    const tOptions o = ReadStoredOptions();
    EXPECT_EQ(o.row_pre_lock, c.expected_lock) << c.row_pre_lock;
    EXPECT_EQ(o.thumb_zoom, c.expected_zoom) << c.zoom;
  }
  SetThumbZoom(1.75);
  EXPECT_EQ(ReadStoredOptions().thumb_zoom, 1.75);
  EXPECT_EQ(Options().thumb_zoom, 1.75);
}

TEST_F(OptionsWindowTest, TotalsCountOnlyHostsThatAnsweredOk) {
  // 1073741824 bytes / 1024 = 1,048,576 KB, written with thousands separators.
  EXPECT_EQ(OkText(2000, 1073741824), "O.k. - 2000 MHz / 1,048,576 KB");
  EXPECT_EQ(OkText(3600, 1536), "O.k. - 3600 MHz / 2 KB");  // 1.5 rounds to even
  // 2560 / 1024 = 2.5 also rounds to the even 2, as 1.5 does above.
  EXPECT_EQ(OkText(3600, 2560), "O.k. - 3600 MHz / 2 KB");

  TFrm_Options w;
  w.AddThread("a", 2);
  w.AddThread("b", 3);
  w.AddThread("c", 1);
  w.SetRowTestResult(0, {K::kOk, OkText(2000, 1073741824), 2000, 1073741824});
  w.SetRowTestResult(1, {K::kOk, OkText(2000, 1073741824), 2000, 1073741824});
  w.SetRowTestResult(2, {K::kOutdated, "outdated version!", 2000, 1073741824});
  // The outdated row c is left out of the totals: 2 machines, 2 + 3 = 5 threads, 2000 + 2000 MHz =
  // 4.00 GHz and 2 × 1 GiB = 2.00 GB.
  EXPECT_EQ(Label(w, "lbl_Machines"), "2");
  EXPECT_EQ(Label(w, "lbl_Threads"), "5");
  EXPECT_EQ(Label(w, "lbl_Speed"), "4.00 GHz");
  EXPECT_EQ(Label(w, "lbl_RAM"), "2.00 GB");
  w.SetRowTestResult(0, {K::kOk, "", 1'500'000, int64_t(2000) << 30});
  // The sums are now 1,500,000 + 2000 = 1,502,000 MHz, shown as 1,502.00 GHz, and 2000 + 1 GiB =
  // 2,001.00 GB.
  EXPECT_EQ(Label(w, "lbl_Speed"), "1,502.00 GHz");
  EXPECT_EQ(Label(w, "lbl_RAM"), "2,001.00 GB");
}

TEST_F(OptionsWindowTest, EngineTestReachesLocalAndRemoteEnginesWithoutFreezing) {
  testing::tTempDir dir;
  const std::string token = dir.WriteFile("token", "options-token").string();
  testing::tListeningZoomwell remote(
      {"-listen", "127.0.0.1:0", "--token-file", token, "--allow-read", dir.path().string()});
  // A port nobody listens on: bind one, then close it.
  QTcpServer probe;
  // Binding a free port and then closing it gives an address where a connection is refused, so
  // that row ends with an error.
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
  const QString closed = QString("127.0.0.1:%1").arg(probe.serverPort());
  probe.close();

  // The host reads a file below its path map when asked; a second row of
  // the same host (by its IPv4-mapped address: no name to resolve) maps to
  // a folder it does not allow.
  fs::create_directories(dir.path() / "pictures");
  testing::WriteBytes(dir.path() / "pictures" / "a.jpg", {0xFF, 0xD8, 0xFF});
  const std::string pictures = (dir.path() / "pictures").string();
  const std::string other_name =
      "[::ffff:127.0.0.1]:" + remote.loopback_host().substr(remote.loopback_host().rfind(':') + 1);
  SetZWSERVERs({{"*", 2, {}, {}},
                {remote.loopback_host(), 1, token, {}, {pictures, pictures}},
                {other_name, 1, token, {}, {pictures, "/srv/pictures"}},
                {closed.toStdString(), 1, {}, {}},
                {"idle.invalid", 0, {}, {}}});
  TFrm_Options w;
  Run(w, [&](TFrm_Options& w) {
    ASSERT_EQ(Rows(w)->topLevelItemCount(), 5);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    // The timer only counts; the ticks show that events were handled while the hosts were being
    // tested.
    ticker.start(0);  // ticks whenever the event loop runs
    Trigger(w, "acn_test");
    EXPECT_TRUE(w.TestRunning());
    EXPECT_FALSE(Action(w, "acn_test")->isEnabled());
    auto row = [&](const QString& host) {
      for (int i = 0; i < Rows(w)->topLevelItemCount(); ++i)
        if (Rows(w)->topLevelItem(i)->text(0) == host) return i;
      return -1;
    };
    const int local = row(QString::fromStdString(me_)), far = row(QString::fromStdString(remote.loopback_host())),
              other = row(QString::fromStdString(other_name)), refused = row(closed), idle = row("idle.invalid");
    EXPECT_EQ(Cell(w, local, 2), "Connecting...");
    EXPECT_EQ(Cell(w, idle, 2), "");  // a host without threads is not tested
    ASSERT_TRUE(testing::WaitUntil([&] { return !w.TestRunning(); }, 30000));
    EXPECT_GT(ticks, 0);  // the window's event loop kept running
    EXPECT_TRUE(Cell(w, local, 2).startsWith("O.k. - ")) << Cell(w, local, 2).toStdString();
    EXPECT_TRUE(Cell(w, far, 2).startsWith("O.k. - ")) << Cell(w, far, 2).toStdString();
    // Whether a scan lets the host read the files: this computer's all, the
    // other host's below its path map.
    EXPECT_TRUE(Cell(w, local, 2).endsWith(" KB, reads files: yes")) << Cell(w, local, 2).toStdString();
    EXPECT_TRUE(Cell(w, far, 2).endsWith(" KB, reads files: yes (below " + QString::fromStdString(pictures) + ")"))
        << Cell(w, far, 2).toStdString();
    // A map the host refuses: the scan would upload, and the row says so
    // with a warning sign instead of the check mark.
    EXPECT_TRUE(Cell(w, other, 2).endsWith(": pictures are uploaded")) << Cell(w, other, 2).toStdString();
    EXPECT_TRUE(Cell(w, other, 2)
                    .contains("reads files: yes, but not through its path map (The engine host may not "
                              "read \"/srv/pictures/a.jpg\""))
        << Cell(w, other, 2).toStdString();
    const auto sign = [&](int row) { return Rows(w)->topLevelItem(row)->icon(2).pixmap(16).toImage(); };
    EXPECT_EQ(sign(other), ActionIcon("dialog-warning").pixmap(16).toImage());
    EXPECT_EQ(sign(far), ActionIcon("emblem-default").pixmap(16).toImage());
    EXPECT_FALSE(Cell(w, refused, 2).isEmpty());
    EXPECT_FALSE(Cell(w, refused, 2).startsWith("O.k.")) << Cell(w, refused, 2).toStdString();
    EXPECT_EQ(Cell(w, idle, 2), "");
    // Three rows answered o.k.: this computer, the remote host and the remapped one, which counts
    // despite its warning sign. Their threads add up to 2 + 1 + 1 = 4, while the refused row and
    // the idle row add nothing.
    EXPECT_EQ(Label(w, "lbl_Machines"), "3");
    EXPECT_EQ(Label(w, "lbl_Threads"), "4");
    EXPECT_TRUE(Action(w, "acn_test")->isEnabled());
  });
}

TEST_F(OptionsWindowTest, SilentHostEndsAtTheDeadlineAndClosingDuringATestIsSafe) {
  // Accepts connections and never answers.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  const std::string host = "127.0.0.1:" + std::to_string(silent.serverPort());
  SetZWSERVERs({{host, 1, {}, {}}});
  {
    TFrm_Options w;
    // A 300 ms deadline ends the test long before the 5 s wait below runs out; the row reports it
    // as 1 second.
    w.SetTestDeadline(300);
    Run(w, [&](TFrm_Options& w) {
      Trigger(w, "acn_test");
      EXPECT_EQ(Cell(w, 0, 2), "Connecting...");
      ASSERT_TRUE(testing::WaitUntil([&] { return !w.TestRunning(); }, 5000));
      EXPECT_EQ(Cell(w, 0, 2), "no answer within 1 seconds");
      EXPECT_EQ(Label(w, "lbl_Machines"), "0");
      // A second test while the first worker still waits, then cancel at once.
      Trigger(w, "acn_test");
      EXPECT_TRUE(w.TestRunning());
    });
    // Closing the window ends the running test.
    EXPECT_FALSE(w.TestRunning());
  }  // destroyed while its workers still wait for the silent host
  // Results that arrive now find no window.
  testing::WaitUntil([] { return false; }, 300);
}

}  // namespace
}  // namespace paravis
