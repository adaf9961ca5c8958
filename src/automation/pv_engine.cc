#include "automation/pv_engine.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QFile>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "imaging/graphic_detect.h"
#include "support/debug_log.h"
#include "support/einfmsg.h"
#include "widgets/busy.h"
#include "widgets/slot_guard.h"

namespace paravis {
namespace {

QString Tr(const char* text) { return QCoreApplication::translate("PVEngine", text); }

// The texts of the addition mode of the scan core.
constexpr char kAlreadyInAdditionMode[] = "Database is already in addition-mode!";
constexpr char kNotInAdditionMode[] = "Database is not in addition-mode!";

/// A refused argument: answered with the invalid-arguments error.
class tInvalidArgument : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Long enough for a shell script that starts a new gdbus for every call.
constexpr int kDefaultLeaveGraceMs = 5000;

/// How much of a refused overlong path its error reply shows.
constexpr int kShownPathStart = 64;

/// libdbus stops reading a connection while the messages it has read and
/// not yet freed exceed a limit (63 MiB by default), and resumes from the
/// thread that frees them, the GUI thread here; QtDBus cannot re-enable its
/// socket notifier from there, so one huge call would leave the service deaf
/// for good. The limit is raised above what the bus may have queued for us
/// (1 GB on a session bus) plus one message of the protocol's largest size
/// (128 MiB), so that it is never reached. QtDBus does not offer the call;
/// libdbus is loaded with it, so the function is looked up there.
constexpr long kMaxReceivedBytes = long{2} << 30;

void RaiseReceiveLimit(const QDBusConnection& bus) {
  using tSetMaxReceivedSize = void (*)(void* connection, long size);
  static const auto set_max =
      reinterpret_cast<tSetMaxReceivedSize>(::dlsym(RTLD_DEFAULT, "dbus_connection_set_max_received_size"));
  if (set_max && bus.internalPointer()) {
    set_max(bus.internalPointer(), kMaxReceivedBytes);
    return;
  }
  OutputDebugStr(1, "PVEngine: the bus connection's receive limit cannot be raised; a call above 63 MiB stops it");
}

}  // namespace

tPVEngineService::tPVEngineService(tPVEngineHost& host, QDBusConnection bus, QObject* parent)
    : QObject(parent), host_(host), bus_(std::move(bus)) {
  setObjectName("PVEngine");
  watcher_ = new QDBusServiceWatcher(this);
  watcher_->setConnection(bus_);
  watcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
  connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this,
          [this](const QString& client) { Guarded("PVEngine::ClientLeft", [&] { ClientLeft(client); }); });
  grace_ = new QTimer(this);
  grace_->setSingleShot(true);
  grace_->setInterval(kDefaultLeaveGraceMs);
  connect(grace_, &QTimer::timeout, this, [this] { Guarded("PVEngine::GraceOver", [&] { GraceOver(); }); });
}

tPVEngineService::~tPVEngineService() {
  for (tCall& call : calls_)
    if (call.message.type() == QDBusMessage::MethodCallMessage)
      call.connection.send(
          call.message.createErrorReply(kPVEngineFailed, Tr(QT_TRANSLATE_NOOP("PVEngine", "Paravis has ended."))));
  // The progress window goes with the addition mode, then the busy flag.
  mode_.reset();
  scope_.reset();
  if (registered_) {
    bus_.unregisterService(kPVEngineService);
    bus_.unregisterObject(kPVEngineObject);
  }
}

bool tPVEngineService::Register(std::string& error) {
  if (!bus_.isConnected()) {
    error = "no session bus: " + bus_.lastError().message().toStdString();
    return false;
  }
  if (!bus_.registerObject(kPVEngineObject, this, QDBusConnection::ExportAllSlots)) {
    error = "the object " + std::string(kPVEngineObject) + " cannot be registered";
    return false;
  }
  if (!bus_.registerService(kPVEngineService)) {
    bus_.unregisterObject(kPVEngineObject);
    error = "the bus name " + std::string(kPVEngineService) +
            " is taken (another Paravis runs): " + bus_.lastError().message().toStdString();
    return false;
  }
  RaiseReceiveLimit(bus_);
  registered_ = true;
  return true;
}

int32_t tPVEngineService::AcceptedCount(const QString& client) const {
  const auto it = counts_.find(client);
  return it == counts_.end() ? 0 : it->second;
}

void tPVEngineService::SetLeaveGrace(int milliseconds) { grace_->setInterval(milliseconds); }

// ---- arrival: every call waits in the queue ----

void tPVEngineService::BeginAdditions() { Enqueue(tKind::kBegin); }
void tPVEngineService::ProcessFile(const QString& Filename) {
  // A name no file can have is refused at once, before it is converted,
  // queued or written to a log line: a huge argument costs one reply.
  if (calledFromDBus() && (Filename.size() >= PATH_MAX || QFile::encodeName(Filename).size() >= PATH_MAX)) {
    const QString text = Tr(QT_TRANSLATE_NOOP("PVEngine", "The path is too long (at most %1 bytes): \"%2...\""))
                             .arg(PATH_MAX - 1)
                             .arg(Filename.left(kShownPathStart));
    OutputDebugStr(1, "PVEngine: " + text.toStdString());
    sendErrorReply(kPVEngineInvalidArgs, text);
    return;
  }
  Enqueue(tKind::kProcess, Filename);
}
void tPVEngineService::EndAdditions() { Enqueue(tKind::kEnd); }

void tPVEngineService::Enqueue(tKind kind, const QString& file) {
  tCall call{kind, file, {}, QDBusConnection(QString()), {}};
  if (calledFromDBus()) {
    setDelayedReply(true);
    call.message = message();
    call.connection = connection();
    call.client = message().service();
    // The client takes part in the addition mode (now or the one it begins)
    // until it leaves the bus.
    if (!call.client.isEmpty()) {
      if (!counts_.count(call.client)) {
        counts_[call.client] = 0;
        watcher_->addWatchedService(call.client);
      }
      participants_.insert(call.client);
      grace_->stop();
    }
  }
  calls_.push_back(std::move(call));
  SchedulePump();
}

void tPVEngineService::SchedulePump() {
  if (pump_posted_) return;
  pump_posted_ = true;
  QTimer::singleShot(0, this, [this] {
    pump_posted_ = false;
    Guarded("PVEngine::Pump", [&] { Pump(); });
  });
}

void tPVEngineService::Pump() {
  if (serving_) return;  // the call being served drains the queue afterwards
  serving_ = true;
  const auto reset = qScopeGuard([this] { serving_ = false; });
  while (!calls_.empty()) {
    // What was deferred until an addition mode ended (closing the window or
    // the database) runs before the next call may begin another one.
    if (!scope_ && !host_.Busy().IsBusy() && host_.Busy().deferred() > 0) {
      SchedulePump();
      return;
    }
    // A user operation is running: the calls wait until it has unwound.
    if (host_.Busy().IsBusy() && !scope_) {
      if (!idle_requested_) {
        idle_requested_ = true;
        host_.Busy().RunWhenIdle([self = QPointer<tPVEngineService>(this)] {
          if (!self) return;
          self->idle_requested_ = false;
          self->SchedulePump();
        });
      }
      return;
    }
    tCall call = std::move(calls_.front());
    calls_.pop_front();
    Serve(call);
  }
}

// ---- serving ----

void tPVEngineService::Serve(tCall& call) {
  QString error_name = kPVEngineFailed;
  QString error;
  try {
    switch (call.kind) {
      case tKind::kBegin:
        ServeBegin(call);
        break;
      case tKind::kProcess:
        ServeProcess(call);
        break;
      case tKind::kEnd:
        ServeEnd(call);
        break;
      case tKind::kClientsLeft:
        ServeClientsLeft();
        break;
    }
    return;
  } catch (const tInvalidArgument& e) {
    error_name = kPVEngineInvalidArgs;
    error = QString::fromUtf8(e.what());
  } catch (const tSilentAbort&) {
    error = Tr(QT_TRANSLATE_NOOP("PVEngine", "Paravis is busy."));
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  } catch (...) {
    error = Tr(QT_TRANSLATE_NOOP("PVEngine", "Unexpected error."));
  }
  OutputDebugStr(1, "PVEngine: " + error.toStdString());
  if (call.message.type() == QDBusMessage::MethodCallMessage)
    call.connection.send(call.message.createErrorReply(error_name, error));
}

tPVI& tPVEngineService::CheckForPVI(bool with_dialog) {
  tPVI* db = host_.CurrentDatabase();
  if (!db && with_dialog) {
    host_.SelectDatabase();
    db = host_.CurrentDatabase();
  }
  if (!db) throw EInfMsg(Tr(QT_TRANSLATE_NOOP("PVEngine", "No Paravis database loaded!")).toStdString());
  return *db;
}

void tPVEngineService::ServeBegin(tCall& call) {
  // The open dialog runs before the busy flag is taken: opening holds it.
  tPVI& db = CheckForPVI(true);
  if (mode_) throw std::runtime_error(kAlreadyInAdditionMode);
  auto scope = std::make_unique<tBusyScope>(host_.Busy(), tBusyScope::kJoin);
  mode_ = host_.BeginHostAdditions(db);
  scope_ = std::move(scope);
  db_ = &db;
  mode_accepted_ = 0;
  call.connection.send(call.message.createReply());
}

void tPVEngineService::ServeProcess(tCall& call) {
  const std::string path = QFile::encodeName(call.file).toStdString();
  if (path.empty() || path.front() != '/')
    throw tInvalidArgument(
        Tr(QT_TRANSLATE_NOOP("PVEngine", "Only full paths can be added: \"%1\"")).arg(call.file).toStdString());
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) {
    const tBusyScope busy(host_.Busy(), tBusyScope::kJoin);
    CheckForPVI(false);
    if (!mode_) throw std::runtime_error(kNotInAdditionMode);
    const TGraphicInfo info = GetGraphicType(path);
    mode_->AddFile(path, info);
    ++mode_accepted_;
    if (const auto it = counts_.find(call.client); it != counts_.end()) ++it->second;
  }
  // A name of a file that does not exist is accepted and ignored.
  call.connection.send(call.message.createReply());
}

void tPVEngineService::ServeEnd(tCall& call) {
  const tBusyScope busy(host_.Busy(), tBusyScope::kJoin);
  tPVI& db = CheckForPVI(false);
  if (!mode_) throw std::runtime_error(kNotInAdditionMode);
  const tScanStatistics stats = FinishMode(AcceptedCount(call.client));
  // The client has its answer before the user sees the statistics; what
  // fails from here on is the user's business, not the client's.
  call.connection.send(call.message.createReply());
  Guarded("PVEngine::EndAdditions", [&] { host_.HostAdditionsEnded(db, stats); });
}

void tPVEngineService::ServeClientsLeft() {
  if (!mode_ || !participants_.empty()) return;
  OutputDebugStr(1, "PVEngine: every client of the addition mode has left the bus; it ends");
  const tBusyScope busy(host_.Busy(), tBusyScope::kJoin);
  tPVI& db = *db_;
  const tScanStatistics stats = FinishMode(mode_accepted_);
  host_.HostAdditionsEnded(db, stats);
}

tScanStatistics tPVEngineService::FinishMode(int32_t files_found) {
  // The busy flag goes last, after the addition mode and its window, also
  // when ending fails.
  const std::unique_ptr<tBusyScope> scope = std::move(scope_);
  const std::unique_ptr<tHostAdditions> mode = std::move(mode_);
  db_ = nullptr;
  grace_->stop();
  return mode->EndAdditions(files_found);
}

bool tPVEngineService::EndAdditionsNow(bool show_statistics) {
  if (!mode_) return true;
  if (serving_) return false;
  serving_ = true;
  const auto reset = qScopeGuard([this] { serving_ = false; });
  tPVI& db = *db_;
  try {
    const tBusyScope busy(host_.Busy(), tBusyScope::kJoin);
    const tScanStatistics stats = FinishMode(mode_accepted_);
    if (show_statistics) host_.HostAdditionsEnded(db, stats);
  } catch (const std::exception& e) {
    OutputDebugStr(1, std::string("PVEngine: ending addition mode: ") + e.what());
  }
  if (!calls_.empty()) SchedulePump();
  return true;
}

// ---- clients leaving the bus ----

void tPVEngineService::ClientLeft(const QString& client) {
  watcher_->removeWatchedService(client);
  const auto gone = std::remove_if(calls_.begin(), calls_.end(), [&](const tCall& c) { return c.client == client; });
  if (gone != calls_.end()) {
    OutputDebugStr(1, "PVEngine: " + client.toStdString() + " has left the bus; its " +
                          std::to_string(calls_.end() - gone) + " waiting call(s) are dropped");
    calls_.erase(gone, calls_.end());
  }
  counts_.erase(client);
  participants_.erase(client);
  if (mode_ && participants_.empty()) grace_->start();
}

void tPVEngineService::GraceOver() {
  if (!mode_ || !participants_.empty()) return;
  Enqueue(tKind::kClientsLeft);
}

}  // namespace paravis
