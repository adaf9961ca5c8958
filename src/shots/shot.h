#pragma once
/// One screenshot of paravis-ui-shots: a window in a named state, made with
/// fixture data. Each subsystem with windows adds its shots to the list.
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace paravis {

struct tShot {
  const char* name;
  /// The application name while the window is made (the splash shows that
  /// program's picture).
  const char* program;
  std::function<std::unique_ptr<QWidget>()> make;
};
using tShotList = std::vector<tShot>;

/// The fixture file `name` below $PARAVIS_TESTDATA, else the source tree's
/// testdata folder.
std::string ShotFixture(const char* name);

/// Every shot of both programs, in the order of the functions below.
const tShotList& Shots();

void AddWidgetShots(tShotList& shots);  // src/widgets/tools/widget_shots.cc
void AddShellShots(tShotList& shots);   // src/shell/shots/shell_shots.cc
void AddScalerShots(tShotList& shots);  // src/scaler/ui/scaler_shots.cc
void AddReviewShots(tShotList& shots);  // src/review/shots/review_shots.cc

}  // namespace paravis
