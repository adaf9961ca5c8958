#include "shell/shots/shell_shots.h"

namespace paravis {

void AddScanWindowShots(tShotList& shots) { (void)shots; }

}  // namespace paravis
