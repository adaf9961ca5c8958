#pragma once
/// Helpers shared by the scanning commands (scan, engines, apply-esp).

#include <string>
#include <vector>

#include "args/args.h"
#include "scan/esp.h"
#include "scan/settings.h"

namespace paravis::cli {

/// The options of the extended scan properties.
const std::vector<tOptionSpec>& ESPOptions();
/// The stored properties, overridden by --min-width, --min-height and
/// --esp-mode; `enabled` is set by --esp or by any of those options.
tESP ESPFromArgs(const tArgs& a);
/// Engine hosts from the ENGINE words; --engine-token and --engine-ca apply to
/// the remote hosts. Throws tUsageError on a malformed ENGINE.
std::vector<tZWServer> EnginesFromSpecs(const std::vector<std::string>& specs, const tArgs& a);
/// Makes sure a Qt core application exists (engine events need its loop).
void EnsureCoreApplication();

}  // namespace paravis::cli
