#pragma once
/// The test of one engine host, as the options window and `engines test`
/// run it: the handshake a scan makes, and what the caller wants to see the
/// engine do after it.

#include <functional>
#include <optional>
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
  /// kOk, a host over the network that reads files and has a path map:
  /// whether it read a file below the map's local folder when asked to.
  enum class tMapCheck { kNotTried, kRead, kNoFile, kRefused };
  tMapCheck map_check = tMapCheck::kNotTried;
  std::string map_error;  ///< kRefused: the host's reason
  std::string error;      ///< kError: what went wrong
};

/// The files a scan lets `server`'s engines read themselves, as a map from
/// this computer's paths to the host's: every file for this computer's
/// engines, the files below its path map for another host; none (an empty
/// map: every file is uploaded) when the host does not read files
/// (`reads_files`, as the handshake found) or has no path map.
tPathMap ReadMap(const tZWServer& server, bool reads_files);

/// What the host test says of it, in the language of the program:
/// "reads files: yes", "reads files: yes (below LOCAL)", "reads files: yes
/// (below LOCAL, not tried: no file found there)", "reads files: yes, but
/// without a path map: pictures are uploaded", "reads files: yes, but not
/// through its path map (REASON): pictures are uploaded" or "reads files: no:
/// pictures are uploaded".
std::string FileReadingText(const tZWServer& server, const tEngineHostTest& test);

/// A file below `folder` to try a host's path map with: a regular file of at
/// most 64 MiB (links are not followed), taken folder by folder from the
/// top, of the first 2,000 entries; nullopt when there is none.
std::optional<std::string> FileToTryMapWith(const std::string& folder);

/// Makes an engine object on `server` the way a scan does and hands it to
/// `then` after a successful handshake; what `then` throws is the test's
/// error. Then a host over the network that reads files and has a path map
/// is asked to read a file below the map (FileToTryMapWith), as a scan
/// would, and `map_check` tells what it did. Blocks; never throws.
tEngineHostTest TestEngineHost(const tZWServer& server, const std::function<void(TZWEngine&)>& then = {});

}  // namespace paravis
