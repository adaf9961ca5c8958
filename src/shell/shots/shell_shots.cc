// The shots of the Paravis program's windows (see src/shots/): one table per
// group of windows, gathered here.
#include "shell/shots/shell_shots.h"

namespace paravis {

void AddShellShots(tShotList& shots) {
  AddMainWindowShots(shots);
  AddScanWindowShots(shots);
  AddOptionsShots(shots);
}

}  // namespace paravis
