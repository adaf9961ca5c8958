#include "scan/host_test.h"

#include <QCoreApplication>
#include <QFile>
#include <exception>

namespace paravis {

tEngineAddress EngineAddress(const tZWServer& server) {
  if (server.host == "*") return {};
  return {server.host, server.token_file, server.ca_file};
}

tPathMap ReadMap(const tZWServer& server, bool reads_files) {
  if (!reads_files) return {};
  // This computer's engines run as this user and read every file we can.
  return server.host == "*" ? tPathMap{"/", "/"} : server.map;
}

std::string FileReadingText(const tZWServer& server, bool reads_files) {
  constexpr char kContext[] = "paravis::EngineHostTest";
  const auto translated = [&](const char* text) { return QCoreApplication::translate(kContext, text); };
  const tPathMap map = ReadMap(server, reads_files);
  QString text;
  if (!reads_files)
    text = translated(QT_TRANSLATE_NOOP("paravis::EngineHostTest", "reads files: no: pictures are uploaded"));
  else if (map.empty())
    text = translated(QT_TRANSLATE_NOOP("paravis::EngineHostTest",
                                        "reads files: yes, but without a path map: pictures are uploaded"));
  else if (map.local == "/")
    text = translated(QT_TRANSLATE_NOOP("paravis::EngineHostTest", "reads files: yes"));
  else
    text = translated(QT_TRANSLATE_NOOP("paravis::EngineHostTest", "reads files: yes (below %1)"))
               .arg(QFile::decodeName(QByteArray::fromStdString(map.local)));
  return text.toStdString();
}

tEngineHostTest TestEngineHost(const tZWServer& server, const std::function<void(TZWEngine&)>& then) {
  using tOutcome = tEngineHostTest::tOutcome;
  tEngineHostTest r;
  tEngineHandshake found;
  try {
    TZWEngine engine;
    Handshake(engine, EngineAddress(server), found);
    switch (found.outcome) {
      case tEngineHandshake::tOutcome::kOutdated:
        r.outcome = tOutcome::kOutdated;
        break;
      case tEngineHandshake::tOutcome::kNoPing:
        r.outcome = tOutcome::kNoPing;
        break;
      case tEngineHandshake::tOutcome::kOk:
        if (then) then(engine);
        r.outcome = tOutcome::kOk;
        break;
    }
  } catch (const std::exception& e) {
    r.outcome = tOutcome::kError;
    r.error = e.what();
  } catch (...) {
    r.outcome = tOutcome::kError;
    r.error = "unknown error";
  }
  r.version = found.version;
  r.reads_files = found.host.reads_files;
  return r;
}

}  // namespace paravis
