#pragma once
/// The test of one engine host, as the options window and `engines test`
/// run it: the handshake a scan makes, and what the caller wants to see the
/// engine do after it.

#include <functional>
#include <string>

#include "engine/rpc/zw_engine.h"
#include "scan/settings.h"

namespace paravis {

/// Where a scan reaches `server`'s engines: this computer for "*", else the
/// host with its token and CA files.
tEngineAddress EngineAddress(const tZWServer& server);

/// What the test of one engine host found.
struct tEngineHostTest {
  enum class tOutcome { kOk, kOutdated, kNoPing, kError };
  tOutcome outcome = tOutcome::kError;
  /// The engine's version record, once it told it (also when a later step
  /// failed); empty before.
  tZWVersionInfo version;
  std::string error;  ///< kError: what went wrong
};

/// Makes an engine object on `server` the way a scan does and hands it to
/// `then` after a successful handshake; what `then` throws is the test's
/// error. Blocks; never throws.
tEngineHostTest TestEngineHost(const tZWServer& server, const std::function<void(TZWEngine&)>& then = {});

}  // namespace paravis
