#pragma once
/// The running-instance marker shared by the programs of the family.

#include <string>

namespace paravis {

/// Takes the marker `name` (case-insensitive: the file is named in capitals)
/// and keeps it until the process ends. True when the marker was held already,
/// by this process or by any other process that still lives. Markers are
/// files "$XDG_RUNTIME_DIR/KELM/<NAME>.lock": every holder keeps a shared
/// flock on it; a caller that can take it exclusively is the only holder. A
/// second lock file serialises the test, so two starting processes never both
/// see themselves alone. Any failure gives false.
bool IsAlreadyRunning(const std::string& name);

}  // namespace paravis
