#include "shell/shots/shell_shots.h"

namespace paravis {

void AddOptionsShots(tShotList& shots) { (void)shots; }

}  // namespace paravis
