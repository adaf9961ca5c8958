// The private session bus of the test run: connected, and an object
// registered on it answers a call through the bus.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QDeadlineTimer>
#include <QObject>

namespace {

class tEcho : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "com.kelm.Test.Echo")

 public Q_SLOTS:
  QString Echo(const QString& text) { return "echo: " + text; }
};

TEST(SessionBus, RegisteredObjectAnswersACall) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  ASSERT_TRUE(bus.isConnected()) << bus.lastError().message().toStdString();

  const QString service = "com.kelm.Test.Bus" + QString::number(QCoreApplication::applicationPid());
  ASSERT_TRUE(bus.registerService(service)) << bus.lastError().message().toStdString();
  tEcho echo;
  ASSERT_TRUE(bus.registerObject("/echo", &echo, QDBusConnection::ExportAllSlots));
  EXPECT_TRUE(bus.interface()->isServiceRegistered(service).value());

  // A second connection, so the call really goes through the bus daemon.
  QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "other");
  ASSERT_TRUE(other.isConnected());
  // The answer comes from this thread's event loop: call without blocking it.
  QDBusMessage call = QDBusMessage::createMethodCall(service, "/echo", "com.kelm.Test.Echo", "Echo");
  call << QString("hello");
  QDBusPendingReply<QString> reply = other.asyncCall(call);
  QDeadlineTimer deadline(10000);
  while (!reply.isFinished() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_TRUE(reply.isFinished()) << "no answer within 10 s";
  ASSERT_FALSE(reply.isError()) << reply.error().message().toStdString();
  EXPECT_EQ(reply.value(), "echo: hello");

  bus.unregisterObject("/echo");
  EXPECT_TRUE(bus.unregisterService(service));
  QDBusConnection::disconnectFromBus("other");
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication app(argc, argv);
  return RUN_ALL_TESTS();
}

#include "session_bus_test.moc"
