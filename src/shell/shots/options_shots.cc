// The shots of the options window: both pages, the engine hosts with test
// results filled in (no engine is asked).
#include <QTabWidget>
#include <QTreeWidget>
#include <memory>

#include "scan/host_test.h"
#include "shell/options_window.h"
#include "shell/shots/shell_shots.h"

namespace paravis {
namespace {

std::unique_ptr<TFrm_Options> OptionsAt(int page, const tPathMap& atelier_map = {}) {
  auto window = std::make_unique<TFrm_Options>();
  if (auto* pages = window->findChild<QTabWidget*>("pc_Options")) pages->setCurrentIndex(page);
  window->AddThread("atelier", 2, "/home/anna/.config/Paravis/atelier.token", {}, atelier_map);
  return window;
}

/// What the test says of a host that reads files below `map`, as the test
/// of a host with that map would have found.
std::string Reading(const tPathMap& map, tEngineHostTest::tMapCheck check, const std::string& why = {}) {
  tZWServer server;
  server.host = "host";
  server.map = map;
  tEngineHostTest test;
  test.reads_files = true;
  test.map_check = check;
  test.map_error = why;
  return FileReadingText(server, test);
}

std::unique_ptr<QWidget> OptionsThreads() {
  using K = tHostTestResult::tKind;
  using tMapCheck = tEngineHostTest::tMapCheck;
  const tPathMap atelier_map{"/home/anna/Pictures", "/srv/photos"}, render_map{"/home/anna/Pictures", "/mnt/pictures"};
  auto window = OptionsAt(1, atelier_map);
  TFrm_Options& w = *window;
  w.AddThread("oldbox", 1);
  w.AddThread("render-2:47020", 4, "/home/anna/.config/Paravis/render-2.token", {}, render_map);
  w.AddThread("scanner.example.org", 0);
  const int64_t gb = int64_t(1) << 30;
  // Rows sort by their text: atelier, oldbox, render-2:47020, scanner...
  // atelier's map names a folder it does not allow.
  w.SetRowTestResult(0, {K::kOk,
                         OkText(8 * 3400, 16 * gb) + ", " +
                             Reading(atelier_map, tMapCheck::kRefused,
                                     "The engine host may not read \"/srv/photos/2024/IMG_0001.jpg\": it is not "
                                     "below the folders it may read"),
                         8 * 3400, 16 * gb, true});
  w.SetRowTestResult(
      1,
      {K::kError, "Cannot connect to the Zoomwell engine on oldbox:47020: failed to connect to all addresses", 0, 0});
  w.SetRowTestResult(
      2, {K::kOk, OkText(16 * 2900, 64 * gb) + ", " + Reading(render_map, tMapCheck::kRead), 16 * 2900, 64 * gb});
  if (auto* rows = w.findChild<QTreeWidget*>("lv_Threads")) rows->clearSelection();
  return window;
}

}  // namespace

void AddOptionsShots(tShotList& shots) {
  shots.push_back({"options-misc", "Paravis", [] { return OptionsAt(0); }});
  shots.push_back({"options-threads", "Paravis", OptionsThreads});
}

}  // namespace paravis
