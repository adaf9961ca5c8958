#pragma once
/// The automation service of Paravis on the session bus: service
/// "com.kelm.Paravis", object "/PVEngine", interface
/// "com.kelm.Paravis.PVEngine" (com.kelm.Paravis.PVEngine.xml) with
/// BeginAdditions, ProcessFile(s Filename) and EndAdditions. Other programs
/// feed picture files into the database that is open in the main window, as
/// if the user had scanned them.
///
/// How calls are served:
/// - Every call gets a delayed reply and joins one queue; the calls are
///   served one after the other in the GUI thread, so a ProcessFile never
///   meets an EndAdditions half-way, and calls that wait (the open dialog,
///   the end of addition mode) keep the window working.
/// - While a user operation holds the host's busy flag (a search, a scan),
///   the queue waits until the operation has unwound: a call is never served
///   inside its progress report.
/// - While a client holds addition mode the service holds the busy flag
///   itself, so no user operation starts on the database meanwhile, and
///   closing the database or the window is deferred (or the user ends the
///   addition mode first).
/// - Errors are error replies carrying the message the user would see.
/// - Addition mode ends when every client that took part in it has left the
///   bus (a client that crashed), after a grace period that lets a script
///   make each call from a new connection (gdbus call). The calls a client
///   left waiting in the queue are dropped: nobody waits for their answers.

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "imaging/graphic_types.h"
#include "scan/esp.h"

class QDBusServiceWatcher;
class QTimer;

namespace paravis {

class tBusyScope;
class tBusyState;
class tPVI;

inline constexpr char kPVEngineService[] = "com.kelm.Paravis";
inline constexpr char kPVEngineObject[] = "/PVEngine";
inline constexpr char kPVEngineInterface[] = "com.kelm.Paravis.PVEngine";
/// The error name of a failed call; its message is the user's text.
inline constexpr char kPVEngineFailed[] = "com.kelm.Paravis.Error.Failed";
/// The error name of a refused argument (a relative path).
inline constexpr char kPVEngineInvalidArgs[] = "com.kelm.Paravis.Error.InvalidPath";

/// One addition mode of the host's database (with its progress window).
class tHostAdditions {
 public:
  /// Ends a running addition mode with cancel.
  virtual ~tHostAdditions() = default;
  /// Queues one file (a full path) with its picture info.
  virtual void AddFile(const std::string& path, const TGraphicInfo& info) = 0;
  /// Waits until the queue is worked off and ends addition mode.
  virtual tScanStatistics EndAdditions(int32_t files_found) = 0;
};

/// What the service asks of the program's main window.
class tPVEngineHost {
 public:
  virtual ~tPVEngineHost() = default;
  /// The busy protocol of the main window.
  virtual tBusyState& Busy() = 0;
  /// The open database, or null.
  virtual tPVI* CurrentDatabase() = 0;
  /// Lets the user open a database (the "open database" dialog).
  virtual void SelectDatabase() = 0;
  /// Switches addition mode on for `db`; throws the user's message.
  virtual std::unique_ptr<tHostAdditions> BeginHostAdditions(tPVI& db) = 0;
  /// Addition mode of `db` has ended (and the client has its reply): shows
  /// the scan statistics without waiting for the user, so that the calls
  /// that follow are served while they are on the screen.
  virtual void HostAdditionsEnded(tPVI& db, const tScanStatistics& stats) = 0;
};

class tPVEngineService : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "com.kelm.Paravis.PVEngine")

 public:
  /// `host` must outlive the service.
  tPVEngineService(tPVEngineHost& host, QDBusConnection bus, QObject* parent = nullptr);
  /// Answers the calls not served yet with an error and ends a running
  /// addition mode with cancel.
  ~tPVEngineService() override;

  /// Exports the object and takes the bus name. False, with the reason in
  /// `error`, when there is no bus or the name is held by another process.
  bool Register(std::string& error);

  /// A client holds the database in addition mode.
  bool InAdditionMode() const { return bool(mode_); }
  /// A call is being served (it cannot be ended from outside).
  bool Serving() const { return serving_; }
  /// Files accepted from `client` (a unique bus name) while it is connected.
  int32_t AcceptedCount(const QString& client) const;
  /// Calls waiting to be served.
  size_t QueuedCalls() const { return calls_.size(); }
  /// Ends addition mode at once, the queued files processed (the user ends
  /// it); the host shows the statistics when `show_statistics` (not when the
  /// window is closing). False while a call is being served. A client's
  /// later calls get "Database is not in addition-mode!".
  bool EndAdditionsNow(bool show_statistics);
  /// How long addition mode outlives the last client that took part in it.
  void SetLeaveGrace(int milliseconds);

 public Q_SLOTS:
  void BeginAdditions();
  void ProcessFile(const QString& Filename);
  void EndAdditions();

 private:
  enum class tKind { kBegin, kProcess, kEnd, kClientsLeft };
  struct tCall {
    tKind kind;
    QString file;
    QDBusMessage message;
    QDBusConnection connection{QString()};
    QString client;
  };

  void Enqueue(tKind kind, const QString& file = {});
  void SchedulePump();
  void Pump();
  void Serve(tCall& call);
  void ServeBegin(tCall& call);
  void ServeProcess(tCall& call);
  void ServeEnd(tCall& call);
  void ServeClientsLeft();
  tPVI& CheckForPVI(bool with_dialog);
  tScanStatistics FinishMode(int32_t files_found);
  void ClientLeft(const QString& client);
  void GraceOver();

  tPVEngineHost& host_;
  QDBusConnection bus_;
  QDBusServiceWatcher* watcher_ = nullptr;
  QTimer* grace_ = nullptr;
  std::deque<tCall> calls_;
  bool serving_ = false;
  bool pump_posted_ = false;
  bool idle_requested_ = false;
  bool registered_ = false;

  std::unique_ptr<tBusyScope> scope_;     // held while addition mode is on
  std::unique_ptr<tHostAdditions> mode_;  // the addition mode of db_
  tPVI* db_ = nullptr;
  int32_t mode_accepted_ = 0;          // files accepted in this addition mode
  std::set<QString> participants_;     // clients that took part, still on the bus
  std::map<QString, int32_t> counts_;  // per client, while it is on the bus
};

}  // namespace paravis
