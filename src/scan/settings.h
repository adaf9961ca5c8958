#pragma once
/// Paravis's stored settings (the registry-style helpers of
/// support/settings.h on "KELM/Paravis.ini" below $XDG_CONFIG_HOME): the
/// engine host list "ZWSERVERs", the filing options and the extended scan
/// properties.
///
/// Key paths: "ZWSERVERs/A/Host", "ZWSERVERs/A/Count" (plus "TokenFile",
/// "CAFile" and "PathMap" for remote hosts), "Options/Filing/MoveFailedFiles",
/// "Options/Filing/FailedFilesDir", "ESP/x", "ESP/y", "ESP/UseXY",
/// "ESP/UsePixel". Values are stored as text.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/settings.h"

namespace paravis {

/// Where an engine host finds this computer's pictures on shared storage:
/// a file below the folder `local` is the same path below `remote` there.
/// Both are absolute and without a trailing '/'; both empty: no map.
struct tPathMap {
  std::string local, remote;
  bool empty() const { return local.empty(); }
  friend bool operator==(const tPathMap&, const tPathMap&) = default;
};

/// Parses "LOCAL:REMOTE" (two absolute folders; the first ":/" divides them,
/// so the local folder holds no ":/"). Throws std::invalid_argument.
tPathMap ParsePathMap(const std::string& text);
/// "LOCAL:REMOTE"; empty for no map.
std::string PathMapText(const tPathMap& map);
/// The path of the absolute path `file` on the host, or nullopt when it is
/// not below the map's local folder.
std::optional<std::string> MapPath(const tPathMap& map, const std::string& file);

/// One engine host: "*" for this computer or "host[:port]" ("[addr]:port"
/// for IPv6), with its number of engine clients.
struct tZWServer {
  std::string host;
  int32_t count = 2;
  std::string token_file;  ///< remote hosts: file holding the access token
  std::string ca_file;     ///< remote hosts: CA certificate for TLS
  tPathMap map = {};       ///< remote hosts: the pictures on the host's shared storage
  friend bool operator==(const tZWServer&, const tZWServer&) = default;
};

/// The stored host list in stored order; one host "*" with 2 clients when none
/// is stored. Unreadable entries end the reading; what was read stays.
std::vector<tZWServer> GetZWSERVERs();
/// Replaces the stored host list (subkeys "A", "B", ... in list order).
void SetZWSERVERs(const std::vector<tZWServer>& servers);

/// Parses "HOST[:PORT][=COUNT][,map=LOCAL:REMOTE]" ("*" for this computer,
/// "[addr]:port" for IPv6; COUNT 0 to 10, 2 when missing; a map only for a
/// remote host). Throws std::invalid_argument naming the text when it is
/// malformed.
tZWServer ParseEngineSpec(const std::string& host_spec);
/// "HOST=COUNT", with ",map=LOCAL:REMOTE" when the host has a map.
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
