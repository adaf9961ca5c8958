#include "scan/host_test.h"

#include <exception>

namespace paravis {

tEngineAddress EngineAddress(const tZWServer& server) {
  if (server.host == "*") return {};
  return {server.host, server.token_file, server.ca_file};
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
  return r;
}

}  // namespace paravis
