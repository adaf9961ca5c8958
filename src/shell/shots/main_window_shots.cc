#include "shell/shots/shell_shots.h"

namespace paravis {

void AddMainWindowShots(tShotList& shots) { (void)shots; }

}  // namespace paravis
