#pragma once
#include "shots/shot.h"

namespace paravis {

void AddMainWindowShots(tShotList& shots);  // main_window_shots.cc
void AddScanWindowShots(tShotList& shots);  // scan_window_shots.cc
void AddOptionsShots(tShotList& shots);     // options_shots.cc

}  // namespace paravis
