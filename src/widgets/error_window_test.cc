/*
 * Tests the error protocol and the error window end to end with no person present. A polling timer
 * answers each modal window, dialogs asked through Dialogs() are scripted, and a local TCP server
 * stands in for the report address. The protocol tests check when the window shows, which entries
 * stay sendable and how many error windows its send button opens. The report tests check escaping,
 * the address rule, the posted JSON body, the time-out with retry, and saving when no address is
 * set.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <memory>
#include <stdexcept>

#include "support/program_info.h"
#include "support/settings.h"
#include "support/string_lists.h"
#include "widgets/error_message.h"
#include "widgets/error_protocol.h"
#include "widgets/testing/scripted_dialogs.h"

namespace paravis {
namespace {

using testing::tScriptedDialogs;

/// Answers every modal window that opens: `inspect` sees it first and may
/// return false to leave it open (it then acts through queued calls).
class tModalAnswerer {
 public:
  explicit tModalAnswerer(std::function<bool(QDialog*)> inspect) : inspect_(std::move(inspect)) {
    // Polled every 5 ms. The timer fires inside the modal window's own event loop, and
    // done(Rejected) ends that loop so the code under test can go on.
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (dialog && inspect_(dialog)) dialog->done(QDialog::Rejected);
    });
    timer_.start(5);
  }

 private:
  std::function<bool(QDialog*)> inspect_;
  QTimer timer_;
};

// A one-line call-stack object, which an entry needs to be offered for sending.
std::unique_ptr<tStringsObject> Stack(std::string line) {
  return std::make_unique<tStringsObject>(std::vector<std::string>{std::move(line)});
}

TEST(ErrorProtocol, ShownOnlyWithLinesAndOffersSendingOnlyEntriesWithCallStacks) {
  tScriptedDialogs no_dialogs;
  struct tSeen {
    int lines;
    bool send_offered;
  };
  std::vector<tSeen> seen;
  tModalAnswerer answer([&](QDialog* d) {
    auto* window = qobject_cast<TFrm_Fehler*>(d);
    auto* send = d->findChild<QPushButton*>("btn_ReRaise");
    seen.push_back({window->LineCount(), send && send->isVisibleTo(d)});
    return true;
  });
  TFrm_Fehler window;

  tObjectOwningStringList list;
  // An empty list, and then a null list over an empty area, both leave the window unshown.
  window.ShowIfNeccessary(&list, false);
  window.ShowIfNeccessary(nullptr, false);
  EXPECT_TRUE(seen.empty());

  list.Add("a.jpg: broken", Stack("frame a"));
  list.Add("b.jpg: unreadable");
  list.Add("c.jpg: broken", Stack("frame c"));
  window.ShowIfNeccessary(&list, true);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].lines, 3);
  EXPECT_TRUE(seen[0].send_offered);
  ASSERT_EQ(list.Count(), 2u);  // kept, without the entry that has no call stack
  EXPECT_EQ(list.Strings(1), "c.jpg: broken");
  // The call stack was moved into a new object, but its lines survive.
  EXPECT_EQ(static_cast<tStringsObject*>(list.Objects(1))->lines, std::vector<std::string>{"frame c"});

  tObjectOwningStringList plain;
  plain.Add("d.jpg: unreadable");
  // No entry has a call stack, so the line shows without a send button, and the list is emptied
  // because keep is false.
  window.ShowIfNeccessary(&plain, false);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].lines, 1);
  EXPECT_FALSE(seen[1].send_offered);
  EXPECT_TRUE(plain.Empty());

  TFrm_Fehler reduced(TFrm_Fehler::tVariant::kPlain);
  EXPECT_EQ(reduced.findChild<QPushButton*>("btn_ReRaise"), nullptr);
  std::vector<std::string> lines{"e.jpg: cannot write", "f.jpg: cannot write"};
  reduced.ShowIfNeccessary(&lines);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[2].lines, 2);
  EXPECT_TRUE(lines.empty());
  reduced.ShowIfNeccessary(&lines);  // nothing left: not shown again
  EXPECT_EQ(seen.size(), 3u);
}

/// Shows a protocol of `list`, presses its send button once and answers the
/// error windows it opens; returns what they showed (title, simple message,
/// whether detail tabs were offered).
std::vector<std::tuple<QString, QString, bool>> SendFromProtocol(tObjectOwningStringList& list) {
  std::vector<std::tuple<QString, QString, bool>> opened;
  bool pressed = false;
  tModalAnswerer answer([&](QDialog* d) {
    if (auto* protocol = qobject_cast<TFrm_Fehler*>(d)) {
      // The second sighting comes after the send button's work has returned; the protocol is then
      // closed.
      if (pressed) return true;
      pressed = true;
      // Queued, so the click runs inside the protocol's modal loop after this inspection returns.
      // The error windows it opens are answered by the same timer.
      QMetaObject::invokeMethod(protocol->findChild<QPushButton*>("btn_ReRaise"), "click", Qt::QueuedConnection);
      return false;
    }
    opened.emplace_back(d->windowTitle(), d->findChild<QLabel*>("lb_SimpleMessage")->text(),
                        d->findChild<QTabBar*>("ts_Pages")->count() == 2);
    return true;
  });
  TFrm_Fehler window;
  window.ShowIfNeccessary(&list, false);
  return opened;
}

TEST(ErrorProtocol, SendingOpensOneErrorWindowPerEntryAfterAQuestionForMore) {
  {
    // With a single entry no question is asked; this part expects no debug marker to exist yet.
    tScriptedDialogs no_question;
    tObjectOwningStringList list;
    list.Add("a.jpg: broken", Stack("frame a"));
    const auto opened = SendFromProtocol(list);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(std::get<0>(opened[0]), "Error");
    EXPECT_EQ(std::get<1>(opened[0]), "a.jpg: broken");
    EXPECT_FALSE(std::get<2>(opened[0]));  // no debug marker: simple page only
  }
  // The marker goes where DebugMarkerPresent looks in the config location.
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/KELM";
  ASSERT_TRUE(QDir().mkpath(config));
  QFile marker(config + "/Debug.Debug");
  ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
  marker.close();
  for (const bool yes : {false, true}) {
    tScriptedDialogs script;
    // First refused, then agreed; refusing opens no error window.
    script.AnswerYesNo(yes);
    tObjectOwningStringList list;
    list.Add("a.jpg: broken", Stack("frame a"));
    list.Add("b.jpg: broken", Stack("frame b"));
    const auto opened = SendFromProtocol(list);
    EXPECT_TRUE(script.shown()[0].text.startsWith("This will sequentially popup 2 error message windows"));
    ASSERT_EQ(opened.size(), yes ? 2u : 0u);
    if (yes) {
      EXPECT_EQ(std::get<1>(opened[1]), "b.jpg: broken");
      EXPECT_TRUE(std::get<2>(opened[1]));
    }
  }
  // Removed so later tests see no marker.
  QFile::remove(config + "/Debug.Debug");
}

TEST(ErrorReport, ControlCharactersAreEscapedAndTheRestKept) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"tab\tlf\ncr\r", "tab\tlf\ncr\r"},
      {"esc\x1b!", "esc#27#!"},
      {std::string("\0\x01\x1f", 3), "#0##1##31#"},
      {"del\x7f \xc3\xa4", "del\x7f \xc3\xa4"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(MakeSoapCapableString(in), out) << in;
}

TEST(ErrorReport, OnlyHttpsOrLoopbackAddressesAreUsed) {
  const std::pair<const char*, bool> cases[] = {
      {"https://reports.example.org/log", true},
      {"http://127.0.0.1:8080/log", true},
      {"http://localhost/log", true},
      {"http://[::1]/log", true},
      {"http://reports.example.org/log", false},
      {"http://192.0.2.1/log", false},
      {"ftp://127.0.0.1/log", false},
      {"", false},
  };
  for (const auto& [address, allowed] : cases)
    EXPECT_EQ(ErrorReportAddressRefusal(QUrl(address)).isEmpty(), allowed) << address;

  tScriptedDialogs no_dialogs;
  Tfrm_ErrorMessage window;
  // Set after construction, this overrides whatever the settings gave.
  window.SetAddress(QUrl("http://192.0.2.1/log"));
  const std::runtime_error e("boom");
  window.Fill("Error", UnhandledErrorText(), {}, tSendMode::kOnRequest, {"frame"}, &e);
  // Refused before any connection is made; the refusal text shows as the sending error.
  EXPECT_FALSE(window.SendReport());
  EXPECT_FALSE(window.sending());
  EXPECT_TRUE(window.SendingError().contains("only to https")) << window.SendingError().toStdString();
}

/// A local HTTP server that records the request bodies and answers 200, or
/// accepts and never answers when `silent`.
class tReportServer {
 public:
  explicit tReportServer(bool silent) {
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
    QObject::connect(&server_, &QTcpServer::newConnection, [this, silent] {
      QTcpSocket* socket = server_.nextPendingConnection();
      // Shared per connection, so the bytes of several readyRead calls add up.
      auto buffer = std::make_shared<QByteArray>();
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, silent] {
        buffer->append(socket->readAll());
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0) return;
        const QByteArray head = buffer->left(end).toLower();
        const qsizetype at = head.indexOf("content-length:");
        // 15 is the length of "content-length:". When it is the last header, the search for "\r\n"
        // gives -1, the length turns negative and mid takes the rest of the header.
        const qsizetype length =
            at < 0 ? 0 : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
        // Waits for the whole body: with the header ending at byte 100 and a length of 50, 154
        // bytes are needed.
        if (buffer->size() < end + 4 + length) return;
        headers.push_back(head);
        bodies.push_back(buffer->mid(end + 4, length));
        // A silent server has still read the request, so its body is recorded.
        if (!silent) socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      });
    });
  }
  QUrl Address() const { return QUrl(QString("http://127.0.0.1:%1/report").arg(server_.serverPort())); }
  std::vector<QByteArray> headers, bodies;

 private:
  QTcpServer server_;
};

/// Waits for the end of the current sending; its result.
bool WaitForSendEnd(Tfrm_ErrorMessage& window) {
  QEventLoop loop;
  bool ok = false;
  QObject::connect(&window, &Tfrm_ErrorMessage::SendFinished, &loop, [&](bool result) {
    ok = result;
    loop.quit();
  });
  // Guards against hanging: after 10 s the test fails and ok stays false.
  QTimer::singleShot(10000, &loop, [&] {
    ADD_FAILURE() << "sending did not end";
    loop.quit();
  });
  loop.exec();
  return ok;
}

TEST(ErrorReport, PostedReportHoldsTheTenFieldsWithEscapes) {
  tReportServer server(false);
  // Written before construction because the window reads the address only in its constructor, then
  // cleared so later windows find no address.
  WriteRegValue("ErrorReport", "Address", server.Address().toString().toStdString());
  Tfrm_ErrorMessage window;
  WriteRegValue("ErrorReport", "Address", "");
  EXPECT_EQ(window.address(), server.Address());
  const std::runtime_error e("first line\nsecond line");
  window.Fill("Error", UnhandledErrorText(), {}, tSendMode::kOnRequest, {"frame one", "esc\x1b here"}, &e, "user text");
  ASSERT_TRUE(window.SendReport());
  EXPECT_TRUE(window.sending());
  EXPECT_FALSE(window.findChild<QPushButton*>("btn_OK")->isEnabled());
  // A post is in flight, so the action is disabled.
  EXPECT_FALSE(window.SendReport());  // one sending at a time
  EXPECT_TRUE(WaitForSendEnd(window));
  EXPECT_TRUE(window.sent());
  EXPECT_TRUE(window.findChild<QPushButton*>("btn_OK")->isEnabled());
  // sent_ blocks any further sending from this window.
  EXPECT_FALSE(window.SendReport());  // once per window

  ASSERT_EQ(server.bodies.size(), 1u);
  EXPECT_TRUE(server.headers[0].startsWith("post /report"));
  EXPECT_TRUE(server.headers[0].contains("content-type: application/json"));
  const QJsonObject report = QJsonDocument::fromJson(server.bodies[0]).object();
  EXPECT_EQ(report.keys().size(), 10);
  EXPECT_EQ(report["WinUser"].toString().toStdString(), GetUserNameAsString());
  EXPECT_EQ(report["WinMachine"].toString().toStdString(), GetComputerName());
  EXPECT_EQ(report["AppVersion"].toString().toStdString(), AppVersionText());
  EXPECT_EQ(report["AppUser"].toString(), "user text");
  EXPECT_EQ(report["AdoConStr"].toString(), "");
  EXPECT_EQ(report["AppSpecific"].toString(), "");
  EXPECT_TRUE(report["Application"].isString());
  EXPECT_TRUE(report["ExceptClass"].toString().contains("runtime_error"))
      << report["ExceptClass"].toString().toStdString();
  EXPECT_EQ(report["ExceptMessage"].toString(), "first line\nsecond line");
  // The two stack lines are joined with CR LF, and the escape byte becomes #27#.
  EXPECT_EQ(report["ExceptStackTrace"].toString(), "frame one\r\nesc#27# here");
  EXPECT_EQ(window.findChild<QLabel*>("lb_SimpleMessage")->text(), "first line");
}

TEST(ErrorReport, UnansweredSendingTimesOutAndMayBeRetried) {
  tReportServer server(true);
  Tfrm_ErrorMessage window;
  window.SetAddress(server.Address());
  // 200 ms, so the time-out message reads 0.2 s.
  window.SetSendTimeout(200);
  const std::runtime_error e("boom");
  window.Fill("Error", UnhandledErrorText(), {}, tSendMode::kAtOnce, {"frame"}, &e);
  auto* send = window.findChild<QPushButton*>("btn_Send");
  EXPECT_FALSE(send->isVisibleTo(&window));
  window.show();  // sends by itself
  // The silent server never answers, so the time-out ends the post with false.
  EXPECT_FALSE(WaitForSendEnd(window));
  EXPECT_EQ(server.bodies.size(), 1u);
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(window.SendingError().startsWith("Fehler beim Versenden des Fehlerreports!"));
  EXPECT_TRUE(window.SendingError().contains("(time-out)")) << window.SendingError().toStdString();
  // After the failure the send button appears, so the user can retry.
  EXPECT_TRUE(send->isVisibleTo(&window));
  EXPECT_TRUE(send->isEnabled());
  EXPECT_TRUE(window.findChild<QPushButton*>("btn_OK")->isEnabled());
  send->click();  // retry
  EXPECT_TRUE(window.sending());
  EXPECT_FALSE(WaitForSendEnd(window));
  EXPECT_EQ(server.bodies.size(), 2u);
  window.close();
}

TEST(ErrorReport, WithoutAnAddressNothingIsSentAndTheReportCanBeSaved) {
  // Relies on the address setting being empty.
  Tfrm_ErrorMessage window;
  EXPECT_TRUE(window.address().isEmpty());
  const std::runtime_error e("boom");
  window.Fill("Error", UnhandledErrorText(), {}, tSendMode::kAtOnce, {"frame\x01"}, &e);
  window.show();
  // Runs the automatic send queued by showEvent; it finds the action disabled and does nothing.
  QCoreApplication::processEvents();
  EXPECT_FALSE(window.sending());
  EXPECT_FALSE(window.SendReport());
  EXPECT_FALSE(window.findChild<QPushButton*>("btn_Send")->isVisibleTo(&window));
  EXPECT_TRUE(window.SendingError().isEmpty());

  const std::string path = QDir::tempPath().toStdString() + "/saved-report.json";
  tScriptedDialogs script;
  script.AnswerSaveFile(path);
  window.findChild<QPushButton*>("btn_Save")->click();
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QJsonObject report = QJsonDocument::fromJson(file.readAll()).object();
  EXPECT_EQ(report.keys().size(), 10);
  // The control byte 0x01 in the stack line is escaped as #1#.
  EXPECT_EQ(report["ExceptStackTrace"].toString(), "frame#1#");
  file.remove();
  window.close();
}

}  // namespace
}  // namespace paravis
