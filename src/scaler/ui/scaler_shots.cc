// The shots of the Zoomwell window (see src/shots/).
#include <QListView>
#include <iterator>
#include <memory>

#include "imaging/graphic_loader.h"
#include "scaler/feeder.h"
#include "scaler/ui/main_window.h"
#include "scaler/ui/picture_list.h"
#include "scaler/ui/progress_window.h"
#include "shots/shot.h"

namespace paravis {
namespace {

// The main window with a list of fixture pictures of several types, one of
// them selected, and the fixtures' folder as source and target.
std::unique_ptr<QWidget> ScalerMain() {
  auto window = std::make_unique<scaler_ui::TFrm_Main>();
  std::vector<std::string> files;
  for (const char* name : {"formats/jpeg.jpg", "formats/png.png", "formats/gif.gif", "formats/bmp.bmp",
                           "formats/tiff.tif", "formats/tga.tga", "formats/ico.ico"})
    files.push_back(ShotFixture(name));
  const tSourceList found = ListSourcePictures(files, false, ~TGraphicTypes{0});
  window->Model()->Add(found.entries);
  const std::string folder = files.front().substr(0, files.front().rfind('/') + 1);
  window->SetSourceDir(folder);
  window->SetTargetDir(folder);
  window->List()->setCurrentIndex(window->Model()->index(1, 0));
  window->resize(960, 560);
  return window;
}

// The progress window during the scaling of a picture.
std::unique_ptr<QWidget> ScalerProgress() {
  auto window = std::make_unique<scaler_ui::TFrm_Progress>();
  auto picture = LoadGenericGraphic(ShotFixture("formats/jpeg.jpg"), true);
  window->Fortschritt(2, &picture->bitmap, 45);
  window->resize(420, 240);
  return window;
}

}  // namespace

void AddScalerShots(tShotList& list) {
  const tShot shots[] = {
      {"zoomwell-main", "Zoomwell", [] { return ScalerMain(); }},
      {"zoomwell-progress", "Zoomwell", [] { return ScalerProgress(); }},
  };
  list.insert(list.end(), std::begin(shots), std::end(shots));
}

}  // namespace paravis
