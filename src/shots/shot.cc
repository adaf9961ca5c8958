/*
 * Resolves fixture paths, preferring a non-empty PARAVIS_TESTDATA over the built-in folder, and
 * builds the shot list once on first use, in subsystem order.
 */
#include "shots/shot.h"

#include <cstdlib>

namespace paravis {

std::string ShotFixture(const char* name) {
  const char* dir = std::getenv("PARAVIS_TESTDATA");
  return std::string(dir && *dir ? dir : PARAVIS_TESTDATA) + "/" + name;
}

const tShotList& Shots() {
  static const tShotList shots = [] {
    tShotList list;
    AddWidgetShots(list);
    AddShellShots(list);
    AddScalerShots(list);
    AddReviewShots(list);
    return list;
  }();
  return shots;
}

}  // namespace paravis
