// The shots of the Zoomwell window (see src/shots/).
#include "shots/shot.h"

namespace paravis {

void AddScalerShots(tShotList& shots) { (void)shots; }

}  // namespace paravis
