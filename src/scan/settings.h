#pragma once
/// Paravis's stored settings (the registry-style helpers of
/// support/settings.h on "KELM/Paravis.ini" below $XDG_CONFIG_HOME): the
/// engine host list "ZWSERVERs", the filing options and the extended scan
/// properties.
///
/// Key paths: "ZWSERVERs/A/Host", "ZWSERVERs/A/Count" (plus "TokenFile" and
/// "CAFile" for remote hosts), "Options/Filing/MoveFailedFiles",
/// "Options/Filing/FailedFilesDir", "ESP/x", "ESP/y", "ESP/UseXY",
/// "ESP/UsePixel". Values are stored as text.

#include <cstdint>
#include <string>
#include <vector>

#include "support/settings.h"

namespace paravis {

/// One engine host: "*" for this computer or "host[:port]" ("[addr]:port"
/// for IPv6), with its number of engine clients.
struct tZWServer {
  std::string host;
  int32_t count = 2;
  std::string token_file;  ///< remote hosts: file holding the access token
  std::string ca_file;     ///< remote hosts: CA certificate for TLS
  friend bool operator==(const tZWServer&, const tZWServer&) = default;
};

/// The stored host list in stored order; one host "*" with 2 clients when none
/// is stored. Unreadable entries end the reading; what was read stays.
std::vector<tZWServer> GetZWSERVERs();
/// Replaces the stored host list (subkeys "A", "B", ... in list order).
void SetZWSERVERs(const std::vector<tZWServer>& servers);

/// Parses "HOST[:PORT][=COUNT]" ("*" for this computer, "[addr]:port" for
/// IPv6; COUNT 0 to 10, 2 when missing). Throws std::invalid_argument naming
/// the text when it is malformed.
tZWServer ParseEngineSpec(const std::string& host_spec);
/// "HOST=COUNT".
std::string EngineSpecText(const tZWServer& server);

/// "Options/Filing": moving undecodable picture files.
struct tFilingOptions {
  bool move_failed_files = false;
  std::string failed_files_dir;  ///< with a trailing '/'
};
/// Default directory: $XDG_DATA_HOME/Paravis/Faulty Pictures/.
std::string DefaultFailedFilesDir();
tFilingOptions LoadFilingOptions();
void SaveFilingOptions(const tFilingOptions& options);

}  // namespace paravis
