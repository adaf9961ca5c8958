// The shots of the options window: both pages, the engine hosts with test
// results filled in (no engine is asked).
#include <QTabWidget>
#include <QTreeWidget>
#include <memory>

#include "shell/options_window.h"
#include "shell/shots/shell_shots.h"

namespace paravis {
namespace {

std::unique_ptr<TFrm_Options> OptionsAt(int page) {
  auto window = std::make_unique<TFrm_Options>();
  if (auto* pages = window->findChild<QTabWidget*>("pc_Options")) pages->setCurrentIndex(page);
  window->AddThread("atelier", 2, "/home/anna/.config/Paravis/atelier.token", {},
                    tPathMap{"/home/anna/Pictures", "/srv/photos"});
  return window;
}

std::unique_ptr<QWidget> OptionsThreads() {
  using K = tHostTestResult::tKind;
  auto window = OptionsAt(1);
  TFrm_Options& w = *window;
  w.AddThread("oldbox", 1);
  w.AddThread("render-2:47020", 4, "/home/anna/.config/Paravis/render-2.token", {},
              tPathMap{"/home/anna/Pictures", "/mnt/pictures"});
  w.AddThread("scanner.example.org", 0);
  const int64_t gb = int64_t(1) << 30;
  // Rows sort by their text: atelier, oldbox, render-2:47020, scanner...
  // atelier's map names a folder it does not allow.
  w.SetRowTestResult(
      0, {K::kOk,
          OkText(8 * 3400, 16 * gb) + ", reads files: yes, but not through its path map (The engine host may not read "
                                      "\"/srv/photos/2024/IMG_0001.jpg\": it is not below the folders it may read): "
                                      "pictures are uploaded",
          8 * 3400, 16 * gb, true});
  w.SetRowTestResult(
      1,
      {K::kError, "Cannot connect to the Zoomwell engine on oldbox:47020: failed to connect to all addresses", 0, 0});
  w.SetRowTestResult(
      2, {K::kOk, OkText(16 * 2900, 64 * gb) + ", reads files: yes (below /home/anna/Pictures)", 16 * 2900, 64 * gb});
  if (auto* rows = w.findChild<QTreeWidget*>("lv_Threads")) rows->clearSelection();
  return window;
}

}  // namespace

void AddOptionsShots(tShotList& shots) {
  shots.push_back({"options-misc", "Paravis", [] { return OptionsAt(0); }});
  shots.push_back({"options-threads", "Paravis", OptionsThreads});
}

}  // namespace paravis
