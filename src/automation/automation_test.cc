// The automation service on the private session bus of the test run, with
// the main window as host and real engine processes. Clients are further
// connections of this process (each its own unique bus name) or gdbus
// processes.
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QXmlStreamReader>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "automation/pv_engine.h"
#include "database/pvi.h"
#include "engine/testing/photo_maker.h"
#include "shell/main_window.h"
#include "support/qt_paths.h"
#include "testsupport/program_runner.h"
#include "widgets/busy.h"
#include "widgets/desktop_registration.h"
#include "widgets/testing/rig.h"
#include "widgets/testing/scripted_dialogs.h"

namespace paravis {
namespace {

namespace fs = std::filesystem;
using testing::BuiltProgram;
using testing::tModalCloser;
using testing::tTempDir;
using testing::WaitUntil;

struct tAnswer {
  bool finished = false;
  QString error_name;  // empty: success
  QString message;
};

/// A client of the service: a connection of its own to the session bus.
class tClient {
 public:
  explicit tClient(const QString& name)
      : name_(name), bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)) {}
  ~tClient() { Leave(); }
  QString UniqueName() const { return bus_.baseService(); }
  /// Closes the connection (the last reference to it goes).
  void Leave() {
    if (left_) return;
    bus_ = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(name_);
    left_ = true;
  }
  QDBusPendingCall Send(const char* method, const std::optional<QString>& file = std::nullopt) {
    QDBusMessage call = QDBusMessage::createMethodCall(kPVEngineService, kPVEngineObject, kPVEngineInterface, method);
    if (file) call << *file;
    return bus_.asyncCall(call, 120000);
  }
  static tAnswer Wait(QDBusPendingCall pending, int timeout_ms = 60000) {
    tAnswer answer;
    answer.finished = WaitUntil([&] { return pending.isFinished(); }, timeout_ms);
    if (answer.finished && pending.isError()) {
      answer.error_name = pending.error().name();
      answer.message = pending.error().message();
    }
    return answer;
  }
  tAnswer Call(const char* method, const std::optional<QString>& file = std::nullopt) {
    return Wait(Send(method, file));
  }
  /// EndAdditions; the statistics window that follows is closed once the
  /// reply has arrived (it must come before the window).
  tAnswer End() {
    QDBusPendingCall pending = Send("EndAdditions");
    bool replied_before_statistics = false;
    tModalCloser statistics([&](QDialog* dialog) {
      replied_before_statistics = WaitUntil([&] { return pending.isFinished(); }, 10000);
      dialog->accept();
    });
    tAnswer answer = Wait(pending);
    if (answer.error_name.isEmpty()) {
      EXPECT_TRUE(WaitUntil([&] { return statistics.answered(); }, 10000)) << "no statistics";
      EXPECT_EQ(statistics.title(), "Scan statistics");
      EXPECT_TRUE(replied_before_statistics) << "the statistics came before the reply";
    }
    return answer;
  }

 private:
  QString name_;
  QDBusConnection bus_;
  bool left_ = false;
};

void ExpectSuccess(const tAnswer& a, const char* what) {
  EXPECT_TRUE(a.finished) << what << ": no answer";
  EXPECT_EQ(a.error_name, "") << what << ": " << a.message.toStdString();
}
void ExpectError(const tAnswer& a, const char* name, const char* message, const char* what) {
  EXPECT_TRUE(a.finished) << what << ": no answer";
  EXPECT_EQ(a.error_name, name) << what;
  EXPECT_EQ(a.message, message) << what;
}

/// The main window as host, recording the statistics of every end.
class tRecordingHost : public tPVEngineHost {
 public:
  explicit tRecordingHost(TFrm_Main& w) : w_(w) {}
  tBusyState& Busy() override { return w_.Busy(); }
  tPVI* CurrentDatabase() override { return w_.CurrentDatabase(); }
  void SelectDatabase() override { w_.SelectDatabase(); }
  std::unique_ptr<tHostAdditions> BeginHostAdditions(tPVI& db) override { return w_.BeginHostAdditions(db); }
  void HostAdditionsEnded(tPVI& db, const tScanStatistics& stats) override {
    ended.push_back(stats);
    w_.HostAdditionsEnded(db, stats);
  }
  std::vector<tScanStatistics> ended;

 private:
  TFrm_Main& w_;
};

class AutomationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("ZOOMWELL_EXE", BuiltProgram("src/scaler/zoomwell").c_str(), 1);
    const fs::path pics = dir_.path() / "pics";
    fs::create_directories(pics);
    for (int i = 1; i <= 4; ++i) {
      const fs::path file = pics / ("p" + std::to_string(i) + ".jpg");
      testing::WriteBytes(file, testing::MakePhotoLikeJPEG(64, 48, uint64_t(i)));
      pictures_.push_back(QFile::decodeName(file.c_str()));
    }
    db_file_ = (dir_.path() / "auto.pvi").string();
    OpenWindow();
  }
  void TearDown() override { CloseWindow(); }
  /// The main window on a new database, with the service.
  void OpenWindow(bool with_database = true) {
    window_ = std::make_unique<TFrm_Main>();
    if (with_database) {
      window_->DatenbankLaden(db_file_, false, false);
      ASSERT_NE(window_->Database(), nullptr);
    }
    host_ = std::make_unique<tRecordingHost>(*window_);
    service_ = std::make_unique<tPVEngineService>(*host_, QDBusConnection::sessionBus());
    std::string why;
    ASSERT_TRUE(service_->Register(why)) << why;
    window_->SetAutomation(service_.get());
  }
  void CloseWindow() {
    service_.reset();
    host_.reset();
    window_.reset();
  }
  int32_t Records() const { return window_->Database() ? window_->Database()->GetCount() : -1; }

  tTempDir dir_;
  std::vector<QString> pictures_;
  std::string db_file_;
  std::unique_ptr<TFrm_Main> window_;
  std::unique_ptr<tRecordingHost> host_;
  std::unique_ptr<tPVEngineService> service_;
};

TEST_F(AutomationTest, RefusalsAndMissingFiles) {
  tClient client("refusals");
  const QString missing = QFile::decodeName((dir_.path() / "not-there.jpg").c_str());
  const char* failed = kPVEngineFailed;
  ExpectError(client.Call("ProcessFile", pictures_[0]), failed, "Database is not in addition-mode!", "before begin");
  ExpectError(client.Call("EndAdditions"), failed, "Database is not in addition-mode!", "end before begin");
  ExpectSuccess(client.Call("ProcessFile", missing), "a missing file outside addition mode");

  ExpectSuccess(client.Call("BeginAdditions"), "begin");
  EXPECT_TRUE(window_->IsBusy()) << "no user operation starts while a client holds addition mode";
  window_->UpdateActions();
  EXPECT_FALSE(window_->Action("acn_Einlesen")->isEnabled());
  ExpectError(client.Call("BeginAdditions"), failed, "Database is already in addition-mode!", "begin twice");
  for (const char* relative : {"pics/a.jpg", "", "./a.jpg"})
    ExpectError(client.Call("ProcessFile", QString(relative)), kPVEngineInvalidArgs,
                QString("Only full paths can be added: \"%1\"").arg(relative).toUtf8().constData(), relative);
  ExpectSuccess(client.Call("ProcessFile", missing), "a missing file");
  EXPECT_EQ(service_->AcceptedCount(client.UniqueName()), 0) << "a missing file is not counted";
  ExpectSuccess(client.End(), "end");
  EXPECT_FALSE(service_->InAdditionMode());
  EXPECT_FALSE(window_->IsBusy());
  EXPECT_EQ(Records(), 0);
  ASSERT_EQ(host_->ended.size(), 1u);
  EXPECT_EQ(host_->ended[0].files_found, 0);

  // A database opened read-only refuses addition mode.
  window_->DatenbankLaden(db_file_, true, false);
  ASSERT_NE(window_->Database(), nullptr);
  ExpectError(client.Call("BeginAdditions"), failed, "The database is in read-only mode and cannot be modified!",
              "read-only");
  EXPECT_FALSE(window_->IsBusy());
}

// A name longer than any path (PATH_MAX bytes and more, also as multi-byte
// characters) is refused at once with a short reply, and the service goes on
// answering after a huge one.
TEST_F(AutomationTest, OverlongPathsAreRefusedAndTheServiceGoesOn) {
  tClient client("overlong");
  ExpectSuccess(client.Call("BeginAdditions"), "begin");
  const QString longest = "/" + QString(PATH_MAX - 2, 'a');
  ExpectSuccess(client.Call("ProcessFile", longest), "the longest path (a missing file)");
  const QString refused[] = {"/" + QString(PATH_MAX - 1, 'a'), "/" + QString(PATH_MAX / 2, QChar(0xE4)),
                             "/" + QString(100 << 20, 'a')};
  for (const QString& path : refused) {
    SCOPED_TRACE(path.size());
    const tAnswer answer = client.Call("ProcessFile", path);
    EXPECT_TRUE(answer.finished) << "no answer";
    EXPECT_EQ(answer.error_name, kPVEngineInvalidArgs);
    EXPECT_TRUE(answer.message.startsWith(QString("The path is too long (at most %1 bytes): \"/").arg(PATH_MAX - 1)))
        << answer.message.left(200).toStdString();
    EXPECT_LT(answer.message.size(), 200);
  }
  ExpectSuccess(client.Call("ProcessFile", pictures_[0]), "a file after them");
  ExpectSuccess(client.End(), "end");
  EXPECT_EQ(Records(), 1);
}

// With no database open, BeginAdditions lets the user open one first.
TEST_F(AutomationTest, BeginWithoutDatabaseShowsTheOpenDialog) {
  for (const bool choose : {false, true}) {
    SCOPED_TRACE(choose ? "chosen" : "cancelled");
    CloseWindow();
    OpenWindow(false);
    tClient client(choose ? "open-chosen" : "open-cancelled");
    testing::tScriptedDialogs script;
    script.AnswerOpenDatabase(choose ? std::optional<std::string>(db_file_) : std::nullopt);
    const tAnswer begin = client.Call("BeginAdditions");
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].text, "Select Paravis database :");
    // Not Paravis's working folder ("/" when D-Bus started it), but the
    // user's pictures folder: nothing was chosen before in this window.
    EXPECT_EQ(script.shown()[0].start, DefaultPicturesFolder());
    if (!choose) {
      ExpectError(begin, kPVEngineFailed, "No Paravis database loaded!", "cancelled");
      EXPECT_FALSE(service_->InAdditionMode());
      continue;
    }
    ExpectSuccess(begin, "chosen");
    ASSERT_NE(window_->Database(), nullptr);
    ExpectSuccess(client.Call("ProcessFile", pictures_[0]), "add");
    ExpectSuccess(client.End(), "end");
    EXPECT_EQ(Records(), 1);
    // The next dialog starts in the folder of the database chosen.
    window_->UpdateActions();
    window_->Action("acn_CloseDB")->trigger();
    ASSERT_EQ(window_->Database(), nullptr);
    script.AnswerOpenDatabase(std::nullopt);
    ExpectError(client.Call("BeginAdditions"), kPVEngineFailed, "No Paravis database loaded!", "cancelled");
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[1].start, fs::path(db_file_).parent_path().string());
  }
}

// The count of accepted names belongs to the client and is not reset by a new
// addition mode; every client's count is its own, while all of them add to
// the one database.
TEST_F(AutomationTest, CountsPerClientAcrossRuns) {
  tClient a("client-a"), b("client-b");
  ExpectSuccess(a.Call("BeginAdditions"), "a begins");
  ExpectSuccess(a.Call("ProcessFile", pictures_[0]), "a adds");
  ExpectSuccess(b.Call("ProcessFile", pictures_[1]), "b adds to the same addition mode");
  ExpectSuccess(a.End(), "a ends");
  ASSERT_EQ(host_->ended.size(), 1u);
  EXPECT_EQ(host_->ended[0].files_found, 1) << "a's own count";
  EXPECT_EQ(host_->ended[0].picture_files, 2);
  EXPECT_EQ(Records(), 2);

  ExpectSuccess(a.Call("BeginAdditions"), "a begins again");
  ExpectSuccess(a.Call("ProcessFile", pictures_[2]), "a adds again");
  ExpectSuccess(a.End(), "a ends again");
  ASSERT_EQ(host_->ended.size(), 2u);
  EXPECT_EQ(host_->ended[1].files_found, 2) << "the names of both runs";
  EXPECT_EQ(service_->AcceptedCount(a.UniqueName()), 2);
  EXPECT_EQ(service_->AcceptedCount(b.UniqueName()), 1);

  // Sent without waiting for the answers: served one after the other, in
  // order, so the end finds the file queued.
  QDBusPendingCall begin = b.Send("BeginAdditions");
  QDBusPendingCall add = b.Send("ProcessFile", pictures_[3]);
  ExpectSuccess(b.End(), "b ends");
  ExpectSuccess(tClient::Wait(begin), "b begins");
  ExpectSuccess(tClient::Wait(add), "b adds");
  ASSERT_EQ(host_->ended.size(), 3u);
  EXPECT_EQ(host_->ended[2].files_found, 2) << "b's names of both addition modes";
  EXPECT_EQ(host_->ended[2].picture_files, 1);
  EXPECT_EQ(Records(), 4);
}

// A client that leaves the bus between Begin and End (a crash) leaves no
// addition mode behind: what it queued is processed, and the window is free.
TEST_F(AutomationTest, ClientLeavingEndsItsAdditionMode) {
  service_->SetLeaveGrace(100);
  tClient client("leaving");
  const QString name = client.UniqueName();
  ExpectSuccess(client.Call("BeginAdditions"), "begin");
  ExpectSuccess(client.Call("ProcessFile", pictures_[0]), "add");
  tModalCloser statistics = tModalCloser::Accepting();
  client.Leave();
  EXPECT_TRUE(WaitUntil([&] { return !service_->InAdditionMode(); }, 30000));
  EXPECT_TRUE(WaitUntil([&] { return statistics.answered(); }, 10000)) << "the user sees what was added";
  EXPECT_FALSE(window_->IsBusy());
  EXPECT_EQ(Records(), 1);
  EXPECT_EQ(service_->AcceptedCount(name), 0) << "its count went with it";
}

/// The scan statistics window on the screen, or null.
QDialog* StatisticsWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "Frm_ScanStats" && w->isVisible()) return qobject_cast<QDialog*>(w);
  return nullptr;
}

// The statistics of one client's addition mode stay on the screen while the
// next client's calls are served: the user reads them at leisure.
TEST_F(AutomationTest, CallsAreServedWhileTheStatisticsAreShown) {
  tClient a("first"), b("second");
  // Shown inside the serving of a call, the window would hold the call's
  // nested wait here: it is closed after a while, so that the test fails
  // instead of hanging.
  QObject timeout;
  QTimer::singleShot(15000, &timeout, [] {
    if (QDialog* w = StatisticsWindow()) w->accept();
  });
  ExpectSuccess(a.Call("BeginAdditions"), "a begins");
  ExpectSuccess(a.Call("ProcessFile", pictures_[0]), "a adds");
  ExpectSuccess(a.Call("EndAdditions"), "a ends");
  ASSERT_TRUE(WaitUntil([] { return StatisticsWindow() != nullptr; }, 10000)) << "no statistics";
  QPointer<QDialog> first = StatisticsWindow();
  EXPECT_NE(first->windowModality(), Qt::NonModal);

  QDBusPendingCall begin = b.Send("BeginAdditions");
  const bool served = WaitUntil([&] { return begin.isFinished(); }, 10000);
  const bool shown_meanwhile = first && first->isVisible();
  if (first) first->accept();  // lets a stalled queue go on
  EXPECT_TRUE(served) << "the call waited for the user to close the statistics";
  EXPECT_TRUE(shown_meanwhile);
  ExpectSuccess(tClient::Wait(begin), "b begins");
  EXPECT_TRUE(WaitUntil([&] { return first.isNull(); })) << "the closed window frees itself";
  if (!service_->InAdditionMode()) return;
  ExpectSuccess(b.Call("ProcessFile", pictures_[1]), "b adds");
  ExpectSuccess(b.End(), "b ends");
  EXPECT_EQ(Records(), 2);
}

// A client that leaves the bus while its call waits in the queue (its caller
// gave up) is not served afterwards.
TEST_F(AutomationTest, TheWaitingCallsOfAClientThatLeftAreDropped) {
  service_->SetLeaveGrace(60000);
  tClient client("impatient");
  {
    tBusyScope search(window_->Busy());
    client.Send("BeginAdditions");
    ASSERT_TRUE(WaitUntil([&] { return service_->QueuedCalls() == 1; }));
    client.Leave();
    EXPECT_TRUE(WaitUntil([&] { return service_->QueuedCalls() == 0; }));
  }
  WaitUntil([] { return false; }, 300);
  EXPECT_FALSE(service_->InAdditionMode()) << "served for a client that had gone";
  EXPECT_EQ(StatisticsWindow(), nullptr);
}

/// Runs gdbus as a separate client process; the event loop of this process
/// keeps serving meanwhile.
tAnswer Gdbus(const QStringList& call) {
  QProcess gdbus;
  gdbus.start("gdbus", QStringList{"call", "--session", "--dest", kPVEngineService, "--object-path", kPVEngineObject,
                                   "--timeout", "120", "--method"} +
                           call);
  tAnswer answer;
  answer.finished = WaitUntil([&] { return gdbus.state() == QProcess::NotRunning; }, 60000);
  if (gdbus.exitCode() != 0) answer.error_name = "gdbus", answer.message = gdbus.readAllStandardError().trimmed();
  return answer;
}

// Every call from a new process, as a shell script makes them: the addition
// mode outlives each caller for the grace period, and a gdbus process that
// ends after BeginAdditions alone leaves no addition mode behind.
TEST_F(AutomationTest, OneProcessPerCall) {
  if (QStandardPaths::findExecutable("gdbus").isEmpty()) GTEST_SKIP() << "gdbus is not installed";
  const QString method = QString(kPVEngineInterface) + ".";
  ExpectSuccess(Gdbus({method + "BeginAdditions"}), "begin");
  for (int i = 0; i < 3; ++i) ExpectSuccess(Gdbus({method + "ProcessFile", pictures_[size_t(i)]}), "add");
  const tAnswer relative = Gdbus({method + "ProcessFile", "pics/a.jpg"});
  EXPECT_TRUE(relative.message.contains("Only full paths can be added")) << relative.message.toStdString();
  {
    tModalCloser statistics = tModalCloser::Accepting();
    ExpectSuccess(Gdbus({method + "EndAdditions"}), "end");
    WaitUntil([&] { return statistics.answered(); }, 10000);
  }
  EXPECT_EQ(Records(), 3);

  service_->SetLeaveGrace(100);
  tModalCloser statistics = tModalCloser::Accepting();
  ExpectSuccess(Gdbus({method + "BeginAdditions"}), "begin alone");
  EXPECT_TRUE(WaitUntil([&] { return !service_->InAdditionMode(); }, 30000));
  EXPECT_FALSE(window_->IsBusy());
}

// A call that arrives while a user operation runs is served after it, never
// inside one of its progress reports (which let events in).
TEST_F(AutomationTest, CallDuringAUserOperationIsAnsweredAfterIt) {
  tClient client("patient");
  const QString missing = QFile::decodeName((dir_.path() / "not-there.jpg").c_str());
  std::optional<QDBusPendingCall> pending;
  {
    tBusyScope search(window_->Busy());
    pending = client.Send("BeginAdditions");
    QElapsedTimer running;
    running.start();
    while (running.elapsed() < 500) {
      bool abort = false;
      window_->PVIprogress(3, abort, running.elapsed(), 1000);
      ASSERT_FALSE(service_->InAdditionMode()) << "served inside a progress report";
    }
    EXPECT_FALSE(pending->isFinished());
    bool abort = false;
    window_->PVIprogress(3, abort, 0, 0);
  }
  ExpectSuccess(tClient::Wait(*pending), "begin after the operation");
  EXPECT_TRUE(service_->InAdditionMode());
  ExpectSuccess(client.End(), "end");
}

// Closing the window while a client holds addition mode: the user may end it
// now, or the window closes once the client has ended it. "stop process"
// offers the same end and leaves the window open.
TEST_F(AutomationTest, ClosingWaitsForTheClientsAdditionMode) {
  enum tAction { kClose, kStop };
  struct tCase {
    tAction action;
    bool end_now;
    const char* name;
    size_t records;
  };
  for (const tCase& c : {tCase{kClose, false, "close, wait", 2}, tCase{kClose, true, "close, end now", 1},
                         tCase{kStop, true, "stop, end now", 1}}) {
    SCOPED_TRACE(c.name);
    if (!window_) OpenWindow();
    tClient client(c.name);
    window_->show();
    ExpectSuccess(client.Call("BeginAdditions"), "begin");
    ExpectSuccess(client.Call("ProcessFile", pictures_[0]), "add");
    {
      testing::tScriptedDialogs script;
      script.AnswerYesNo(c.end_now);
      tModalCloser statistics = tModalCloser::Accepting();
      if (c.action == kClose) {
        window_->close();
      } else {
        window_->UpdateActions();
        window_->Action("acn_WantBreak")->trigger();
      }
      ASSERT_EQ(script.shown().size(), 1u);
      EXPECT_TRUE(script.shown()[0].text.contains("Another program is adding pictures"));
      EXPECT_EQ(WaitUntil([&] { return statistics.answered(); }, c.action == kStop ? 5000 : 300), c.action == kStop)
          << "statistics only when the window stays";
    }
    if (c.end_now) {
      EXPECT_FALSE(service_->InAdditionMode());
      EXPECT_FALSE(window_->IsBusy());
      ExpectError(client.Call("EndAdditions"), kPVEngineFailed,
                  c.action == kStop ? "Database is not in addition-mode!" : "No Paravis database loaded!",
                  "the client's end afterwards");
    } else {
      QApplication::processEvents();
      EXPECT_TRUE(window_->isVisible());
      ASSERT_NE(window_->Database(), nullptr);
      ExpectSuccess(client.Call("ProcessFile", pictures_[1]), "add while the close waits");
      ExpectSuccess(client.End(), "end");
      EXPECT_TRUE(WaitUntil([&] { return !window_->isVisible(); }, 10000)) << "closed after the end";
    }
    EXPECT_EQ(window_->isVisible(), c.action == kStop);
    EXPECT_EQ(window_->Database() != nullptr, c.action == kStop);
    CloseWindow();
    // The files handed over before the end are in the database file.
    const auto list = testing::RunProgram({BuiltProgram("src/cli/paravis-cli").string(), "list", db_file_});
    EXPECT_EQ(list.exit_code, 0) << list.err;
    EXPECT_EQ(size_t(std::count(list.out.begin(), list.out.end(), '\n')), c.records) << list.out;
    fs::remove(db_file_);
  }
}

// A second service (another program holding the name) cannot take the bus
// name; the first one keeps answering.
TEST_F(AutomationTest, ASecondRegistrationIsRefused) {
  QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "second-paravis");
  {
    tPVEngineService second(*host_, other);
    std::string why;
    EXPECT_FALSE(second.Register(why));
    EXPECT_NE(why.find("is taken"), std::string::npos) << why;
  }
  tClient client("after-second");
  ExpectError(client.Call("EndAdditions"), kPVEngineFailed, "Database is not in addition-mode!", "first service");
  other = QDBusConnection(QString());
  QDBusConnection::disconnectFromBus("second-paravis");
}

/// The methods of `interface` with their arguments, from introspection XML.
std::vector<std::string> Methods(const QString& xml, const QString& interface) {
  std::vector<std::string> methods;
  QXmlStreamReader reader(xml);
  bool inside = false;
  while (!reader.atEnd()) {
    reader.readNext();
    if (reader.isStartElement() && reader.name() == u"interface")
      inside = reader.attributes().value("name") == interface;
    else if (inside && reader.isStartElement() && reader.name() == u"method")
      methods.push_back(reader.attributes().value("name").toString().toStdString());
    else if (inside && reader.isStartElement() && reader.name() == u"arg")
      methods.back() += " " + reader.attributes().value("name").toString().toStdString() + ":" +
                        reader.attributes().value("type").toString().toStdString() + ":" +
                        reader.attributes().value("direction").toString().toStdString();
  }
  EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
  return methods;
}

TEST_F(AutomationTest, IntrospectionMatchesTheInterfaceFile) {
  QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "introspection");
  const QDBusMessage call = QDBusMessage::createMethodCall(kPVEngineService, kPVEngineObject,
                                                           "org.freedesktop.DBus.Introspectable", "Introspect");
  QDBusPendingReply<QString> reply = bus.asyncCall(call);
  ASSERT_TRUE(WaitUntil([&] { return reply.isFinished(); }, 10000));
  ASSERT_FALSE(reply.isError()) << reply.error().message().toStdString();
  QFile file(PARAVIS_INTERFACE_XML);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const auto described = Methods(QString::fromUtf8(file.readAll()), kPVEngineInterface);
  EXPECT_EQ(described, (std::vector<std::string>{"BeginAdditions", "ProcessFile Filename:s:in", "EndAdditions"}));
  EXPECT_EQ(Methods(reply.value(), kPVEngineInterface), described);
  QDBusConnection::disconnectFromBus("introspection");
}

// The activation file the program writes starts it on a session bus that
// reads the user's data folder, and the started program answers.
TEST(Activation, TheRegisteredFileStartsParavis) {
  for (const char* tool : {"dbus-run-session", "dbus-daemon", "gdbus"})
    if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool << " is not installed";
  tTempDir dir;
  const fs::path data = dir.path() / "data";
  ASSERT_TRUE(RegisterFileTypes({tDesktopProgram::Paravis, BuiltProgram("src/shell/paravis").string(), data.string()}));
  ASSERT_TRUE(fs::is_regular_file(data / "dbus-1/services/com.kelm.Paravis.service"));
  const std::string picture = (fs::path(PARAVIS_TESTDATA) / "formats/jpeg.jpg").string();
  // The call, then the started program's process id; the program is ended
  // before the bus goes (it would outlive it, holding this test's output).
  const std::string script =
      "gdbus call --session --dest com.kelm.Paravis --object-path /PVEngine --timeout 90"
      " --method com.kelm.Paravis.PVEngine.ProcessFile '" +
      picture +
      "'; echo \"exit $?\"; pid=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus"
      " --method org.freedesktop.DBus.GetConnectionUnixProcessID com.kelm.Paravis | tr -dc 0-9 | cut -c3-);"
      " echo \"pid $pid\"; [ -n \"$pid\" ] && kill $pid && while kill -0 $pid 2>/dev/null; do sleep 0.1; done";
  testing::tProgramOptions options;
  options.home_root = dir.path();
  options.env = {{"XDG_DATA_HOME", data.string()},
                 {"QT_QPA_PLATFORM", "offscreen"},
                 {"ZOOMWELL_EXE", BuiltProgram("src/scaler/zoomwell").string()}};
  const auto run = testing::RunProgram(
      {QStandardPaths::findExecutable("dbus-run-session").toStdString(), "--", "sh", "-c", script}, options);
  EXPECT_NE(run.err.find("No Paravis database loaded!"), std::string::npos) << run.out << run.err;
  EXPECT_NE(run.out.find("exit 1"), std::string::npos) << run.out;
  EXPECT_EQ(run.exit_code, 0) << "the started program had the bus name and was ended: " << run.out << run.err;
}

}  // namespace
}  // namespace paravis
