// The shots of the main window: the steps "open database", "scan pictures"
// "find duplicates" and "Extras" with a small database of the fixture pictures.
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <filesystem>
#include <memory>

#include "database/testing/pvi_builder.h"
#include "shell/main_window.h"
#include "shell/search_page.h"
#include "shell/shots/shell_shots.h"
#include "support/recent_list.h"

namespace paravis {
namespace {

// A database of the fixture pictures in two folders (made once per run).
std::string FixtureDatabase() {
  // The folder and path are static, so the database is built on the first call only; a non-empty
  // `file` means it exists, and the folder lives until the program ends.
  static QTemporaryDir folder;
  static std::string file;
  if (!file.empty()) return file;
  file = QDir(folder.path()).filePath("pictures.pvi").toStdString();
  std::vector<testing::tTestRecord> records;
  uint8_t seed = 1;
  // Every regular file of the fixture folder and of its parent becomes a record; subfolders, such
  // as "formats" seen from the parent, are skipped.
  for (const char* dir : {"formats", "formats/.."})
    for (const auto& entry : std::filesystem::directory_iterator(ShotFixture(dir))) {
      if (!entry.is_regular_file()) continue;
      testing::tTestRecord r;
      r.path = std::filesystem::canonical(entry.path()).string();
      r.seed = seed++;
      // `seed` was already advanced, so the first record gets seed 1 and crc 0x1002, the second
      // seed 2 and crc 0x1003.
      r.crc = 0x1000u + seed;
      r.file_size = uint32_t(entry.file_size());
      records.push_back(r);
    }
  testing::CreateDatabase(file, records);
  return file;
}

// `page` indexes `tabs`, so only 0 to 3 are valid.
std::unique_ptr<QWidget> MainWindowAt(int page) {
  auto window = std::make_unique<TFrm_Main>();
  window->resize(960, 680);
  window->DatenbankLaden(FixtureDatabase(), false, false);
  const char* tabs[] = {"acn_TabOeffnen", "acn_TabEinlesen", "acn_TabSuchen", "acn_TabExtras"};
  // Updated after loading, so that the actions match the open database before the page's action is
  // triggered.
  window->UpdateActions();
  window->Action(tabs[page])->trigger();
  if (page == TFrm_Main::kPageScan)
    window->findChild<QLineEdit*>("txt_ScanDir")->setText(QDir::homePath() + "/Pictures/Holiday 2026");
  if (page == TFrm_Main::kPageSearch)
    window->findChild<TFra_Search*>()->SetReferenceFolders(
        {std::filesystem::canonical(ShotFixture("formats")).string()});
  if (page == TFrm_Main::kPageExtras) {
    auto* list = window->findChild<QTreeWidget*>("lv_RemDir");
    if (list && list->topLevelItemCount() > 0) list->topLevelItem(0)->setCheckState(0, Qt::Checked);
  }
  // Updated again after the page's own fields are set.
  window->UpdateActions();
  return window;
}

// The File menu's "Recent databases" as the submenu shows them, after the
// fixture database was opened.
class tRecentMenuShot : public QMenu {
 public:
  tRecentMenuShot() {
    // The list is cleared first, so the submenu shows just the two older entries and the fixture
    // database opened after them.
    ClearRecentDatabases();
    for (const char* older : {"/home/anna/Pictures/scans.pvi", "/home/anna/archive/all-years.mpv"})
      RememberRecentDatabase(older);
    main_->DatenbankLaden(FixtureDatabase(), false, false);
    setToolTipsVisible(true);
    // The actions still belong to `main_`'s menu, so `main_` must live as long as this menu.
    addActions(main_->RecentMenu()->actions());
  }

 private:
  // Initialised before the constructor body runs, so the window exists when the constructor loads
  // the database.
  std::unique_ptr<TFrm_Main> main_ = std::make_unique<TFrm_Main>();
};

}  // namespace

void AddMainWindowShots(tShotList& shots) {
  const tShot table[] = {
      {"main-empty", "Paravis", [] { return std::make_unique<TFrm_Main>(); }},
      {"main-open", "Paravis", [] { return MainWindowAt(TFrm_Main::kPageOpen); }},
      {"main-scan", "Paravis", [] { return MainWindowAt(TFrm_Main::kPageScan); }},
      {"main-search", "Paravis", [] { return MainWindowAt(TFrm_Main::kPageSearch); }},
      {"main-extras", "Paravis", [] { return MainWindowAt(TFrm_Main::kPageExtras); }},
      {"main-recent-databases", "Paravis", [] { return std::make_unique<tRecentMenuShot>(); }},
  };
  // The shots are appended in table order after those already in `shots`.
  shots.insert(shots.end(), std::begin(table), std::end(table));
}

}  // namespace paravis
