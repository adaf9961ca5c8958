// The search driver of the main window: the step "find duplicates" fills the
// result window with the blocks of the duplicate search or the groups of the
// exact-copy search.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QListView>
#include <QPushButton>
#include <QSlider>
#include <filesystem>
#include <fstream>

#include "database/crc_repository.h"
#include "database/pvi.h"
#include "database/testing/pvi_builder.h"
#include "review/live_tolerance_bar.h"
#include "review/result_model.h"
#include "review/result_window.h"
#include "review/thumb_delegate.h"
#include "search/not_duplicates.h"
#include "search/pattern_variants.h"
#include "search/search_priority.h"
#include "shell/main_window.h"
#include "shell/search_page.h"
#include "testsupport/program_runner.h"
#include "widgets/testing/scripted_dialogs.h"

namespace paravis {
namespace {

using testing::tScriptedDialogs;
using testing::tTempDir;
using testing::tTestRecord;

struct tPicture {
  const char* path;  ///< below the test folder
  uint8_t seed;      ///< equal seeds: equal thumbs
  uint32_t crc = 0;  ///< 0: one of its own
};

// A database of `pictures` whose files exist (one byte each).
class tSearchFixture {
 public:
  explicit tSearchFixture(const std::vector<tPicture>& pictures) {
    std::vector<tTestRecord> records;
    // Pictures without a given CRC get increasing values from 0x100 on, so they never share one
    // with each other.
    uint32_t own = 0x100;
    for (const tPicture& p : pictures) {
      tTestRecord r;
      r.path = (dir_.path() / p.path).string();
      r.seed = p.seed;
      r.crc = p.crc ? p.crc : own++;
      r.file_size = 1;
      std::filesystem::create_directories(std::filesystem::path(r.path).parent_path());
      // A one-byte file, so the picture exists on disk and matches the file_size of its record.
      std::ofstream(r.path).put('x');
      records.push_back(r);
    }
    file_ = (dir_.path() / "db.pvi").string();
    testing::CreateDatabase(file_, records);
    window_.DatenbankLaden(file_, false, false);
    // Updates the actions after loading, so that acn_Suchen is enabled for the loaded database.
    window_.UpdateActions();
  }
  // The result window is closed when the fixture ends.
  ~tSearchFixture() { window_.ResultWindow()->close(); }

  TFrm_Main& window() { return window_; }
  std::string Path(const char* rel) const { return (dir_.path() / rel).string(); }
  QAbstractItemModel* Rows() { return window_.ResultWindow()->findChild<QListView*>("lb_Result")->model(); }
  std::vector<std::string> Shown() {
    std::vector<std::string> rows;
    for (int i = 0; i < Rows()->rowCount(); ++i)
      rows.push_back(Rows()->index(i, 0).data().toString().toStdString().substr(dir_.path().string().size() + 1));
    return rows;
  }
  void Search() {
    ASSERT_TRUE(window_.Action("acn_Suchen")->isEnabled());
    window_.Action("acn_Suchen")->trigger();
  }

 private:
  tTempDir dir_;
  std::string file_;
  TFrm_Main window_;
};

TEST(SearchDriver, ThreeIdenticalPicturesGiveTwoBlocks) {
  tSearchFixture f({{"a.jpg", 7}, {"b.jpg", 7}, {"c.jpg", 7}, {"d.jpg", 99}});
  f.Search();
  TFrm_Result* result = f.window().ResultWindow();
  EXPECT_TRUE(result->isVisible());
  EXPECT_TRUE(result->Idle());
  // Three equal thumbs give the blocks a with b and c, then b with c: 2 groups with 5 rows; d,
  // with its own seed, matches nothing.
  EXPECT_EQ(f.Shown(), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg", "b.jpg", "c.jpg"}));
  EXPECT_EQ(f.window().ResultWindow()->StatusText().toStdString(), "2 groups (5 files)");
  EXPECT_FALSE(f.window().IsBusy());
  // The search priority is back to normal after the search.
  EXPECT_EQ(SearchPriority(), tSearchPriority::Normal);
}

TEST(SearchDriver, TheRestoreProtectionKeepsTheResult) {
  tSearchFixture f({{"a.jpg", 7}, {"b.jpg", 7}});
  f.Search();
  f.window().Lock("secret");
  EXPECT_FALSE(f.window().ResultWindow()->isVisible());
  // The lock is undone with the password in another case, and the hidden result comes back
  // unchanged.
  ASSERT_TRUE(f.window().Unlock("SECRET"));
  EXPECT_TRUE(f.window().ResultWindow()->isVisible());
  EXPECT_EQ(f.Shown(), (std::vector<std::string>{"a.jpg", "b.jpg"}));
}

TEST(SearchDriver, ClosingTheDatabaseClosesTheResult) {
  tSearchFixture f({{"a.jpg", 7}, {"b.jpg", 7}});
  f.Search();
  f.window().Action("acn_CloseDB")->trigger();
  EXPECT_FALSE(f.window().ResultWindow()->isVisible());
  // Closing the database also empties the result's model, not only the window.
  EXPECT_EQ(f.Rows()->rowCount(), 0);
}

TEST(SearchDriver, InboundTextWithoutMatchSearchesNothing) {
  tSearchFixture f({{"in/a.jpg", 7}, {"out/b.jpg", 7}});
  TFra_Search* page = f.window().SearchPage();
  // Restricts the search to paths that contain the inbound text, searched recursively.
  page->findChild<QCheckBox*>("cb_Inbound")->click();
  page->Action("acn_InboundRekursive")->trigger();
  page->findChild<QComboBox*>("lb_Inbound")->setEditText("nowhere");
  tScriptedDialogs script;
  // The one expected dialog is acknowledged: the information that no path contains the text.
  script.AcknowledgeInfo();
  f.Search();
  ASSERT_EQ(script.shown().size(), 1u);
  EXPECT_EQ(script.shown()[0].text, "there are no pathnames in the database which contain \"nowhere\"");
  // No search runs and the main window is not left busy.
  EXPECT_FALSE(f.window().ResultWindow()->isVisible());
  EXPECT_FALSE(f.window().IsBusy());
}

TEST(SearchDriver, ExclusiveSearchComparesInboundOnlyWithTheRest) {
  tSearchFixture f({{"in/a.jpg", 7}, {"in/b.jpg", 7}, {"out/c.jpg", 7}});
  TFra_Search* page = f.window().SearchPage();
  auto* combo = page->findChild<QComboBox*>("lb_Inbound");
  // Choosing the "in/" folder from the list switches the inbound check on by itself.
  combo->setCurrentIndex(combo->findText(QString::fromStdString(f.Path("in/"))));
  ASSERT_TRUE(page->findChild<QCheckBox*>("cb_Inbound")->isChecked());
  page->Action("acn_ExclusiveSearch")->trigger();
  f.Search();
  // a and b share their seed but are both inbound, so exclusive search pairs each only with c
  // outside: 2 groups with 4 rows.
  EXPECT_EQ(f.Shown(), (std::vector<std::string>{"in/a.jpg", "out/c.jpg", "in/b.jpg", "out/c.jpg"}));
  EXPECT_EQ(f.window().ResultWindow()->StatusText().toStdString(), "2 groups (4 files)");
}

// A copy turned by 90 degrees is found only with "also find turned and
// mirrored copies", and its row says how it lies. Declaring the two "not a
// duplicate" in the result window leaves them apart in the next search.
TEST(SearchDriver, TurnedCopiesAndPicturesDeclaredNotDuplicates) {
  tTempDir dir;
  const std::string file = (dir.path() / "db.pvi").string();
  {
    tPVI db(file);
    const tBitmap24 thumb = testing::TestThumb(7);
    const std::pair<const char*, tBitmap24> pictures[] = {{"a.jpg", thumb},
                                                          {"b.jpg", OrientBitmap(thumb, tOrientation::Turn90)}};
    uint32_t crc = 0x500;
    for (const auto& [name, bitmap] : pictures) {
      const std::string path = (dir.path() / name).string();
      std::ofstream(path).put('x');
      tFileInformation fi;
      fi.info = TGraphicInfo{TGraphicType::JPEG, 640, 640, 24};
      fi.crc = ++crc;
      fi.file_size = 1;
      db.WriteRecord(bitmap, fi, path);
    }
  }
  TFrm_Main w;
  w.DatenbankLaden(file, false, false);
  w.UpdateActions();
  TFrm_Result* result = w.ResultWindow();
  auto* rows = result->findChild<QListView*>("lb_Result");
  w.Action("acn_Suchen")->trigger();
  EXPECT_EQ(rows->model()->rowCount(), 0) << "the plain comparison does not see the turned copy";

  // With orientations searched, b is found and row 1 records that it is turned.
  w.SearchPage()->Action("acn_SearchOrientations")->trigger();
  w.Action("acn_Suchen")->trigger();
  ASSERT_EQ(rows->model()->rowCount(), 2);
  EXPECT_EQ(result->ShownList()->Objects(1)->Orientation(), uint8_t(tOrientation::Turn90));
  EXPECT_EQ(OrientationText(result->ShownList()->Objects(1)->Orientation()), "turned 90°");

  rows->selectAll();
  QAction* not_duplicate = result->findChild<QAction*>("acn_NotDuplicate");
  // The actions are updated after the selection, so acn_NotDuplicate is enabled for the two
  // selected rows.
  result->UpdateActions();
  ASSERT_TRUE(not_duplicate->isEnabled());
  not_duplicate->trigger();
  // The declared pair is stored in the default not-duplicates file.
  EXPECT_EQ(tNotDuplicates::Load(DefaultNotDuplicatesPath()).Pairs().size(), 1u);
  w.Action("acn_Suchen")->trigger();
  EXPECT_EQ(rows->model()->rowCount(), 0);
  EXPECT_TRUE(result->StatusText().endsWith("1 pair declared not duplicates left out"))
      << result->StatusText().toStdString();
  result->close();
}

TEST(SearchDriver, ExactCopiesAreGroupedAndMarked) {
  tTempDir repo_dir;
  tCRCList repository((repo_dir.path() / "CRCrepos.dat").string(), "");
  // 0xBEEF is in the repository, so d's content counts as deleted before and d forms a group on
  // its own.
  repository.AddCRC(0xBEEF, 1);  // the content of d.jpg was deleted before
  SetCRCRepository(&repository);
  {
    tSearchFixture f({{"a.jpg", 1, 0xAA}, {"b.jpg", 2, 0xAA}, {"c.jpg", 3, 0xAA}, {"d.jpg", 4, 0xBEEF}, {"e.jpg", 5}});
    f.window().SearchPage()->findChild<QCheckBox*>("cb_CRC")->click();
    f.Search();
    // d's group comes first, then a, b and c, which share 0xAA; e has a CRC of its own and is not
    // shown.
    EXPECT_EQ(f.Shown(), (std::vector<std::string>{"d.jpg", "a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(f.window().ResultWindow()->StatusText().toStdString(), "2 groups (4 files)");
    tPVI& db = *f.window().Database();
    const auto marked = [&](const char* rel) { return db.Item(db.ItemIndexOfFileName(f.Path(rel))).deletion_mark; };
    EXPECT_TRUE(marked("d.jpg"));
    EXPECT_FALSE(marked("a.jpg"));
    EXPECT_TRUE(marked("b.jpg"));
    // In a group of copies the first stays unmarked and the others get the deletion mark; d is
    // marked because its content was deleted before.
    EXPECT_TRUE(marked("c.jpg"));
    EXPECT_FALSE(marked("e.jpg"));
  }
  // The global repository is reset after the fixture's window is gone, so that no later test uses
  // a repository whose folder has been removed.
  SetCRCRepository(nullptr);
}

}  // namespace
}  // namespace paravis

namespace paravis {
namespace {

// "search up to" a looser preset: the result shows the chosen tolerance, its
// sliders regroup within the searched one, and beyond it "Search again"
// searches at the sliders' tolerance.
TEST(SearchDriver, SearchUpToAPresetMovesTheToleranceInTheResult) {
  tTempDir dir;
  const std::string file = (dir.path() / "db.pvi").string();
  {
    tPVI db(file, {.skip_existence_check = true});
    const std::pair<const char*, tBitmap24> pictures[] = {{"a.jpg", testing::RaisedThumb(0, 0)},
                                                          {"few.jpg", testing::RaisedThumb(10, 66)},
                                                          {"some.jpg", testing::RaisedThumb(40, 60)}};
    uint32_t crc = 1;
    for (const auto& [name, thumb] : pictures) {
      const std::string path = dir.WriteFile(name, "x").string();
      tFileInformation fi;
      fi.info = TGraphicInfo{TGraphicType::JPEG, 640, 480, 24};
      fi.crc = crc++;
      fi.file_size = 1;
      db.WriteRecord(thumb, fi, path);
    }
    db.Sync();
  }
  TFrm_Main window;
  window.DatenbankLaden(file, false, false);
  window.UpdateActions();
  auto* up_to = window.findChild<QComboBox*>("cb_UpTo");
  ASSERT_NE(up_to, nullptr);
  up_to->setCurrentIndex(up_to->findData(4));  // "higher tolerance"
  window.Action("acn_Suchen")->trigger();
  TFrm_Result& result = *window.ResultWindow();
  auto rows = [&] { return result.Model().rowCount(); };
  EXPECT_EQ(rows(), 0);  // "small tolerance" finds none of them
  tLiveToleranceBar& bar = result.LiveBar();
  ASSERT_FALSE(bar.isHidden());
  // Within the searched tolerance the sliders regroup the result without a new search: 2 rows,
  // then 5.
  bar.ColorSlider()->setValue(150);
  bar.DisturbanceSlider()->setValue(12);
  EXPECT_EQ(rows(), 2);  // a with few: 10 pixels beyond
  bar.ColorSlider()->setValue(192);
  bar.DisturbanceSlider()->setValue(29);
  EXPECT_EQ(rows(), 5);  // a with few and some, few with some
  // Beyond the searched tolerance the rows stay as they were, and the "Search again" button
  // appears.
  bar.DisturbanceSlider()->setValue(40);
  EXPECT_EQ(rows(), 5);
  ASSERT_FALSE(bar.SearchButton()->isHidden());
  up_to->setCurrentIndex(0);
  // Searching again takes the sliders' values, 192 and 40, into the search page's tolerance and
  // hides the live bar.
  bar.SearchButton()->click();
  EXPECT_EQ(window.findChild<TFra_Search*>()->Tolerance().Color(), 192);
  EXPECT_EQ(window.findChild<TFra_Search*>()->Tolerance().Disturbance(), 40);
  EXPECT_EQ(rows(), 5);
  EXPECT_TRUE(result.LiveBar().isHidden());
  result.close();
}

}  // namespace
}  // namespace paravis
