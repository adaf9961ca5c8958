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
  /// kOk: the host opens picture files itself (tEngineHandshake::reads_files).
  bool reads_files = false;
  std::string error;  ///< kError: what went wrong
};

/// The files a scan lets `server`'s engines read themselves, as a map from
/// this computer's paths to the host's: every file for this computer's
/// engines, the files below its path map for another host; none (an empty
/// map: every file is uploaded) when the host does not read files
/// (`reads_files`, as the handshake found) or has no path map.
tPathMap ReadMap(const tZWServer& server, bool reads_files);

/// What the host test says of it, in the language of the program:
/// "reads files: yes", "reads files: yes (below LOCAL)", "reads files: yes,
/// but without a path map: pictures are uploaded" or "reads files: no:
/// pictures are uploaded".
std::string FileReadingText(const tZWServer& server, bool reads_files);

/// Makes an engine object on `server` the way a scan does and hands it to
/// `then` after a successful handshake; what `then` throws is the test's
/// error. Blocks; never throws.
tEngineHostTest TestEngineHost(const tZWServer& server, const std::function<void(TZWEngine&)>& then = {});

}  // namespace paravis
