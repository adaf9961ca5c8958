// The result window over real picture files in a temporary folder: the model
// while a search appends, overkill, remove group, the grouped view, delete
// to an isolated trash, the questions, export, and the row drawing.
#include "review/result_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

#include "database/crc_repository.h"
#include "database/operations_journal.h"
#include "database/pvi_types.h"
#include "database/testing/pvi_builder.h"
#include "engine/testing/photo_maker.h"
#include "imaging/crc32.h"
#include "metadata/testing/metadata_fixtures.h"
#include "review/keep_rules_dialog.h"
#include "review/metadata_panel.h"
#include "review/picture_view.h"
#include "review/quality_check.h"
#include "review/result_model.h"
#include "review/review_keys.h"
#include "review/thumb_delegate.h"
#include "review/thumbnail_loader.h"
#include "search/duplicate_search.h"
#include "search/keep_rules.h"
#include "search/search_priority.h"
#include "support/string_lists.h"
#include "testsupport/program_runner.h"
#include "widgets/busy.h"
#include "widgets/form_position.h"
#include "widgets/progress_kelm.h"
#include "widgets/testing/rig.h"
#include "widgets/testing/scripted_dialogs.h"

namespace paravis {
namespace {

namespace fs = std::filesystem;
using testing::tScriptedDialogs;

// A result host for the tests: it counts stop requests, lets a test put in its own progress
// callback, and keeps every error line the window sends to the protocol.
class tTestHost : public tResultHost {
 public:
  tBusyState& Busy() override { return busy; }
  void StopProcess() override {
    // RequestStop lets a progress callback that asks StopRequested abort the search.
    ++stops;
    busy.RequestStop();
  }
  void MinimizeApplication() override {}
  bool PasswordOnMinimize() const override { return false; }
  TPVIProgressEvent ProgressEvent() override { return progress; }
  void ShowErrorProtocol(tObjectOwningStringList& errors) override {
    // Lines are copied and the list cleared, so each test sees exactly the lines sent to it.
    for (size_t i = 0; i < errors.Count(); ++i) error_lines.push_back(errors.Strings(i));
    errors.Clear();
  }
  tBusyState busy;
  TPVIProgressEvent progress;
  int stops = 0;
  std::vector<std::string> error_lines;
};

/// A picture file per record: `seed` gives the thumb (equal seeds match in
/// the search), `content` the bytes (equal contents are exact copies).
struct tPic {
  std::string name;
  uint8_t seed;
  std::string content;
};

// Builds a database over real files in a temporary folder and a result window over it.
class ResultWindowTest : public ::testing::Test {
 protected:
  // Each picture becomes a file plus a record with its size, the CRC of its content and its seed;
  // the database goes to test.pvi in the same folder, and a fresh window is made after it is
  // opened.
  void Make(const std::vector<tPic>& pics) {
    std::vector<testing::tTestRecord> records;
    for (const tPic& p : pics) {
      const fs::path file = dir_.WriteFile(p.name, p.content);
      testing::tTestRecord r;
      r.path = file.string();
      r.file_size = uint32_t(p.content.size());
      r.crc = CalcCRC(p.content.data(), p.content.size());
      r.seed = p.seed;
      records.push_back(r);
    }
    db_file_ = (dir_.path() / "test.pvi").string();
    testing::CreateDatabase(db_file_, records);
    db_ = std::make_unique<tPVI>(db_file_);
    window_ = std::make_unique<TFrm_Result>(host_);
  }
  std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }
  // Records are found by their full path, so a name is resolved against the temporary folder
  // first.
  tPVItem& Record(const std::string& name) { return db_->Item(db_->ItemIndexOfFileName(Path(name))); }
  /// Fills a search list by hand: blocks of names, sides alternating.
  std::shared_ptr<TGroupedThumbList> Blocks(const std::vector<std::vector<std::string>>& blocks) {
    auto list = window_->BeginSearch(*db_);
    // The side flips before each block, so the first block has side 1, the second 0, and so on.
    uint8_t side = 0;
    for (const auto& block : blocks) {
      side = side ? 0 : 1;
      for (size_t i = 0; i < block.size(); ++i) {
        tPVItem& item = Record(block[i]);
        // The first row of a block has difference -1, each further row 100.
        list->Add(item.GetFN(), std::make_unique<tThumb>(&item, side, i == 0 ? -1 : 100));
      }
    }
    window_->EndSearch(list.get(), GroupsMessage(int64_t(blocks.size()), list->Count()));
    return list;
  }
  /// A real search of the database shown in the window: the similar
  /// pictures, or with `exact` the exact copies.
  void Search(bool exact = false) {
    auto list = window_->BeginSearch(*db_);
    std::string message;
    // markCRC finds exact copies by CRC; DuplikateSuchen finds similar pictures.
    if (exact)
      markCRC(*db_, *list, message);
    else
      DuplikateSuchen(*db_, *list, Params(), message);
    window_->EndSearch(list.get(), message);
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    tResultModel& m = window_->Model();
    // Only the file names, in the model's row order, so a file in two blocks appears twice.
    for (int i = 0; i < m.rowCount(); ++i) rows.push_back(fs::path(m.Entry(i)->GetFileName()).filename().string());
    return rows;
  }
  void Select(int row) {
    QListView& v = window_->List();
    v.selectionModel()->setCurrentIndex(v.model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
  }
  // -1 when there is no current row or the current row is not selected.
  int Selected() const {
    QListView& v = window_->List();
    const QModelIndex c = v.currentIndex();
    return c.isValid() && v.selectionModel()->isSelected(c) ? c.row() : -1;
  }
  QAction* Action(const char* name) { return window_->findChild<QAction*>(name); }
  tSearchParams Params() const { return tSearchParams{}; }

  // Declared first, so the folder is removed last, after the window and the database that use its
  // files; the window goes before the host it refers to.
  testing::tTempDir dir_;
  std::string db_file_;
  tTestHost host_;
  std::unique_ptr<tPVI> db_;
  std::unique_ptr<TFrm_Result> window_;
};

// a, b and c share a seed and so form one group; d stands alone. Contents differ, so none is an
// exact copy of another.
std::vector<tPic> ThreeAlike() {
  return {{"a.jpg", 1, "aaaa"}, {"b.jpg", 1, "bbbbb"}, {"c.jpg", 1, "cccccc"}, {"d.jpg", 9, "dd"}};
}

TEST_F(ResultWindowTest, ModelStaysConsistentWhileSearchAppends) {
  Make({{"a.jpg", 1, "a"}, {"b.jpg", 1, "bb"}, {"c.jpg", 2, "ccc"}, {"d.jpg", 2, "dddd"}, {"e.jpg", 1, "e"}});
  // Fatal mode stops the test at the first inconsistency the tester finds while rows are appended.
  QAbstractItemModelTester tester(&window_->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  auto list = window_->BeginSearch(*db_);
  EXPECT_FALSE(window_->Idle());
  EXPECT_EQ(window_->windowTitle(), "Duplicates");
  std::string message;
  // The progress callback processes events, so the model publishes rows while the search still
  // appends.
  DuplikateSuchen(*db_, *list, Params(), message,
                  [](uint8_t, bool&, int64_t, int64_t) { QApplication::processEvents(); });
  window_->EndSearch(list.get(), message);
  EXPECT_TRUE(window_->Idle());
  EXPECT_EQ(window_->Model().rowCount(), list->Count());
  EXPECT_EQ(window_->StatusText().toStdString(), message);
  // The search gives three blocks: a, b, e; b, e; and c, d.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a.jpg", "b.jpg", "e.jpg", "b.jpg", "e.jpg", "c.jpg", "d.jpg"}));
  // The grouped view and the way back under the tester, too.
  Action("acn_Grouping")->trigger();
  // The grouped view has one row for each of the five files.
  EXPECT_EQ(Rows().size(), 5u);
  Action("acn_Grouping")->trigger();
  EXPECT_EQ(Rows().size(), 7u);
  // The overview over the database itself.
  window_->BeginOverview(*db_);
  EXPECT_EQ(window_->Model().rowCount(), db_->GetCount());
  EXPECT_EQ(Selected(), -1);
}

TEST_F(ResultWindowTest, GrowthIsPublishedCoalesced) {
  tResultModel model;
  TGroupedThumbList list(&model);
  // The model learns the list's row count through the callback.
  model.SetSource(&list, [&list] { return list.Count(); });
  tPVItem* none = nullptr;
  for (int i = 0; i < 1000; ++i) list.Add("x", std::make_unique<tThumb>(none, 1, -1));
  // The first growth at once, the rest after the interval, in one step.
  EXPECT_EQ(model.rowCount(), 1);
  EXPECT_EQ(model.AnnouncedCount(), 1000);
  testing::WaitUntil([&] { return model.rowCount() == 1000; }, 2000);
  EXPECT_EQ(model.rowCount(), 1000);
  EXPECT_EQ(model.Publications(), 2);
  // The list is unbound from the model before the locals go.
  list.Bind(nullptr);
}

TEST_F(ResultWindowTest, OverkillKeepsTheFirstOfEachBlock) {
  Make(ThreeAlike());
  Blocks({{"a.jpg", "b.jpg", "c.jpg"}, {"b.jpg", "c.jpg"}});
  // d.jpg's file is gone; it is in no block and does not stop the overkill.
  fs::remove(Path("d.jpg"));
  Action("acn_Overkill")->trigger();
  // The first of each block stays: a in the first block; b and c are marked by the first block,
  // and b stays marked although it leads the second.
  EXPECT_FALSE(Record("a.jpg").deletion_mark);
  EXPECT_TRUE(Record("b.jpg").deletion_mark);
  EXPECT_TRUE(Record("c.jpg").deletion_mark);
}

TEST_F(ResultWindowTest, QualityCheckOpensOnTheCurrentGroupAndSelectsItsLastRowWhenClosed) {
  Make(ThreeAlike());
  // Disabled while there is no result.
  EXPECT_FALSE(Action("acn_QualityCheck")->isEnabled());
  Blocks({{"a.jpg", "b.jpg"}, {"c.jpg", "b.jpg", "d.jpg"}});
  ASSERT_TRUE(Action("acn_QualityCheck")->isEnabled());
  // Rows are a, b, c, b, d: row 3 is b in the second block.
  Select(3);  // inside the second block
  tScriptedDialogs dialogs;
  dialogs.AcknowledgeInfo().AcknowledgeInfo();  // the files hold no pictures: each pane says so
  Action("acn_QualityCheck")->trigger();
  Tfrm_QualityCheck* quality = window_->QualityCheck();
  ASSERT_NE(quality, nullptr);
  EXPECT_TRUE(quality->isVisible());
  EXPECT_EQ(Selected(), -1) << "the picture was hidden first";
  // The quality check opens on the three pictures of the current group, c first.
  ASSERT_EQ(quality->Candidates().size(), 3u);
  EXPECT_EQ(fs::path(quality->Candidates()[0]->GetFileName()).filename(), "c.jpg");
  EXPECT_EQ(dialogs.pending(), 0u);
  // -1: no picture was loaded into the pane.
  EXPECT_EQ(quality->Pane(0)->LoadedWidth(), -1);

  quality->findChild<QAction*>("acn_Exit", Qt::FindDirectChildrenOnly)->trigger();
  EXPECT_FALSE(quality->isVisible());
  // Row 4 is d, the last row of the group.
  EXPECT_EQ(Selected(), 4) << "the last row of the group shown last";
  EXPECT_TRUE(window_->isVisible());

  // Closing the result window detaches the quality check from the list.
  dialogs.AcknowledgeInfo().AcknowledgeInfo();
  // A second run of the quality check, then closing the result window.
  Action("acn_QualityCheck")->trigger();
  window_->close();
  EXPECT_FALSE(quality->isVisible());
  EXPECT_TRUE(quality->Candidates().empty());
}

// Blocks a,b / c,d,b / a,c: row 3 is d in the middle block, and row 2 takes the place of the
// removed block's first row. Blocks a,b / c,d / a,c: row 5 is c in the last block, and row 3 is
// the last row left.
TEST_F(ResultWindowTest, RemoveGroupKeepsSidesAlternatingAndSelectsTheRowAtItsPlace) {
  struct {
    int row;
    std::vector<std::string> rows;
    int selected;
  } cases[] = {
      {3, {"a.jpg", "b.jpg", "a.jpg", "c.jpg"}, 2},  // middle of the middle block
      {5, {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}, 3},  // the last block
  };
  Make(ThreeAlike());
  for (const auto& c : cases) {
    auto list = c.row == 5 ? Blocks({{"a.jpg", "b.jpg"}, {"c.jpg", "d.jpg"}, {"a.jpg", "c.jpg"}})
                           : Blocks({{"a.jpg", "b.jpg"}, {"c.jpg", "d.jpg", "b.jpg"}, {"a.jpg", "c.jpg"}});
    Select(c.row);
    Action("acn_RemoveGroup")->trigger();
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(Selected(), c.selected);
    // After each removal the blocks left still alternate: the first block keeps side 1, the next
    // has side 0.
    for (int i = 0; i < list->Count(); ++i) EXPECT_EQ(list->Objects(i)->Side(), i < 2 ? 1 : 0) << "row " << i;
  }
}

TEST_F(ResultWindowTest, GroupedViewIsComputedOnceAndSortKeepsTheSelection) {
  Make(ThreeAlike());
  auto list = window_->BeginSearch(*db_);
  std::string message;
  DuplikateSuchen(*db_, *list, Params(), message);
  window_->EndSearch(list.get(), message);
  const int ungrouped = window_->Model().rowCount();
  QAction* grouped = Action("acn_Grouping");
  // Switched on, off and on again; the grouped view has three rows, one per picture.
  for (bool on : {true, false, true}) {
    grouped->trigger();
    EXPECT_EQ(grouped->isChecked(), on);
    EXPECT_EQ(window_->Model().rowCount(), on ? 3 : ungrouped);
  }
  // Switching back and forth reuses the grouped list computed the first time.
  EXPECT_EQ(window_->GroupedComputations(), 1);
  EXPECT_NE(window_->ShownList(), list.get());
  // The second order by file size: largest first; c.jpg stays selected.
  Select(2);
  const std::string picked = window_->Model().Entry(2)->GetFileName();
  window_->findChild<QAbstractButton*>("rg_Order_2")->click();
  // Largest first by size: c 6 bytes, b 5, a 4.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"c.jpg", "b.jpg", "a.jpg"}));
  EXPECT_EQ(window_->Model().Entry(Selected())->GetFileName(), picked);
  // A new order regroups, so the count rises to 2.
  EXPECT_EQ(window_->GroupedComputations(), 2);
  // The search's list was left alone.
  EXPECT_EQ(list->Count(), ungrouped);
}

TEST_F(ResultWindowTest, ExactCopiesAreNotReselectedByTheirEmptyNames) {
  // a and b have the same content and are exact copies; c differs.
  Make({{"a.jpg", 1, "same"}, {"b.jpg", 2, "same"}, {"c.jpg", 3, "other"}});
  auto list = window_->BeginSearch(*db_);
  std::string message;
  markCRC(*db_, *list, message);
  window_->EndSearch(list.get(), message);
  ASSERT_EQ(window_->Model().rowCount(), 2);
  Select(1);
  Action("acn_Grouping")->trigger();
  // After each switch of the view no row is selected.
  EXPECT_EQ(Selected(), -1);
  Select(0);
  Action("acn_Grouping")->trigger();
  EXPECT_EQ(Selected(), -1);
}

TEST_F(ResultWindowTest, ClosingDuringTheSearchLeavesTheListToTheDriver) {
  std::vector<tPic> pics;
  // Forty pictures in four seed classes give the search enough work to be closed in the middle.
  for (int i = 0; i < 40; ++i) pics.push_back({"p" + std::to_string(i) + ".jpg", uint8_t(i % 4), std::to_string(i)});
  Make(pics);
  std::shared_ptr<TGroupedThumbList> list = window_->BeginSearch(*db_);
  std::string message;
  int reports = 0;
  DuplikateSuchen(*db_, *list, Params(), message, [&](uint8_t, bool& abort, int64_t, int64_t maximum) {
    QApplication::processEvents();
    // On the fifth report with a maximum the window is closed mid-search; the next abort flag
    // comes from the host's stop request.
    if (maximum > 0 && ++reports == 5) window_->close();
    abort = host_.busy.StopRequested();
  });
  // Closing asked the host to stop exactly once.
  EXPECT_EQ(host_.stops, 1);
  EXPECT_EQ(window_->ShownList(), nullptr);
  EXPECT_EQ(window_->Model().rowCount(), 0);
  // The window already closed, so EndSearch changes nothing and the status stays empty.
  window_->EndSearch(list.get(), message);  // ignored
  EXPECT_TRUE(window_->StatusText().isEmpty());
  // The driver's share still holds the blocks found before the stop.
  EXPECT_GT(list->Count(), 0);
  for (int i = 0; i < list->Count(); ++i) EXPECT_FALSE(list->Objects(i)->GetFileName().empty());
  list.reset();
}

TEST_F(ResultWindowTest, ClosingWhileRegroupingWaitsForTheGroupedList) {
  Make(ThreeAlike());
  auto list = window_->BeginSearch(*db_);
  std::string message;
  DuplikateSuchen(*db_, *list, Params(), message);
  window_->EndSearch(list.get(), message);
  // Closes the window when the regrouping reports progress.
  host_.progress = [this](uint8_t, bool&, int64_t, int64_t maximum) {
    if (maximum > 0 && window_->isVisible()) window_->close();
  };
  Action("acn_Grouping")->trigger();
  EXPECT_EQ(host_.stops, 1);
  EXPECT_EQ(window_->ShownList(), nullptr);
  EXPECT_EQ(window_->Model().rowCount(), 0);
  // The regrouping did not finish, so the grouped view is not switched on.
  EXPECT_FALSE(Action("acn_Grouping")->isChecked());
  // The search's list is the driver's and still whole.
  EXPECT_EQ(list->Count(), 5);
}

TEST_F(ResultWindowTest, HeldKeysLoadOnReleaseAndDeleteTogglesMarks) {
  Make(ThreeAlike());
  Blocks({{"a.jpg", "b.jpg", "c.jpg"}});
  QListView& view = window_->List();
  auto* picture = window_->findChild<tPictureView*>("IEV");
  Select(0);
  EXPECT_EQ(picture->Path(), Path("a.jpg"));
  view.setFocus();
  // Key presses without release move the selection but load no picture.
  QTest::keyPress(&view, Qt::Key_Down);
  QTest::keyPress(&view, Qt::Key_Down);
  EXPECT_EQ(Selected(), 2);
  EXPECT_EQ(picture->Path(), Path("a.jpg"));  // not while the key is held
  // Releasing the key loads the picture of the row it ended on.
  QTest::keyRelease(&view, Qt::Key_Down);
  EXPECT_EQ(picture->Path(), Path("c.jpg"));
  // Delete toggles the current row's mark: the first press marks c, the second unmarks it; b is
  // never touched.
  for (bool marked : {true, false}) {
    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_EQ(Record("c.jpg").deletion_mark, marked);
    EXPECT_FALSE(Record("b.jpg").deletion_mark);
  }
}

// A new search keeps nothing of the picture shown before: neither the
// picture nor its information line, progress or status.
// The picture view's metadata panel: the selected picture beside its group's
// first member (the second for the first), cleared by a new search; a row's
// tool tip says the same in short.
TEST_F(ResultWindowTest, MetadataOfTheShownPictureBesideItsGroupsFirst) {
  testing::tTempDir fixtures;
  const auto f = testing::MakeMetadataFixtures(fixtures.path().string());
  const auto bytes = [](const std::string& path) { return testing::ReadFileBytes(path); };
  // a carries the camera fixture, c the broken one, b, d and e the copy fixture.
  Make({{"a.jpg", 1, bytes(f.camera)},
        {"b.jpg", 1, bytes(f.copy)},
        {"c.jpg", 1, bytes(f.broken)},
        {"d.jpg", 9, bytes(f.copy)},
        {"e.jpg", 9, bytes(f.copy)}});
  auto* panel = window_->findChild<tMetadataPanel*>("pnl_Metadata");
  ASSERT_TRUE(panel);
  Blocks({{"a.jpg", "b.jpg", "c.jpg"}, {"d.jpg", "e.jpg"}});
  const struct {
    int row;
    const char* shown;
    const char* beside;
  } cases[] = {{0, "a.jpg", "b.jpg"}, {2, "c.jpg", "a.jpg"}, {4, "e.jpg", "d.jpg"}};
  for (const auto& c : cases) {
    Select(c.row);
    ASSERT_EQ(panel->Columns(), 2) << c.row;
    // Only the first word of the heading is compared: the file name.
    EXPECT_EQ(panel->HeadingLabel(0)->text().section(' ', 0, 0), c.shown);
    EXPECT_EQ(panel->HeadingLabel(1)->text(), c.beside);
  }
  Select(0);
  EXPECT_TRUE(panel->Highlighted(tMetadataPanel::kCamera));
  // The tool tip of row 0 (a.jpg) shows its camera and GPS position in short.
  const QString tip = window_->Model().index(0).data(Qt::ToolTipRole).toString();
  EXPECT_TRUE(tip.contains("Camera: Testmaker TM-1")) << tip.toStdString();
  EXPECT_TRUE(tip.contains("GPS position: yes")) << tip.toStdString();
  EXPECT_TRUE(window_->Model().index(1).data(Qt::ToolTipRole).toString().contains("GPS position: no"));

  // A new search empties the panel.
  auto list = window_->BeginSearch(*db_);
  EXPECT_EQ(panel->Columns(), 0);
  // Ends the search begun above with an empty result.
  window_->EndSearch(list.get(), GroupsMessage(0, 0));
}

// The metadata panel's toggle: a hidden panel reads no files, a new window
// starts as the last one was left, and showing it again shows the selected
// row's.
TEST_F(ResultWindowTest, HiddenMetadataPanelStaysHiddenInANewWindow) {
  Make(ThreeAlike());
  const auto panel = [this] { return window_->findChild<tMetadataPanel*>("pnl_Metadata"); };
  EXPECT_FALSE(panel()->isHidden()) << "shown by default";
  Blocks({{"a.jpg", "b.jpg", "c.jpg"}});
  Select(0);
  EXPECT_EQ(panel()->Columns(), 2);
  Action("acn_Metadata")->trigger();
  EXPECT_TRUE(panel()->isHidden());

  // A new window starts with the panel as the last one left it: hidden.
  window_ = std::make_unique<TFrm_Result>(host_);
  EXPECT_TRUE(panel()->isHidden());
  EXPECT_FALSE(Action("acn_Metadata")->isChecked());
  Blocks({{"a.jpg", "b.jpg", "c.jpg"}});
  Select(2);
  // While hidden the panel reads no file, so it has no columns.
  EXPECT_EQ(panel()->Columns(), 0) << "read while hidden";
  Action("acn_Metadata")->trigger();
  EXPECT_FALSE(panel()->isHidden());
  ASSERT_EQ(panel()->Columns(), 2);
  // After showing it, row 2 (c) stands beside its group's first member a.
  EXPECT_EQ(panel()->HeadingLabel(0)->text().section(' ', 0, 0), "c.jpg");
  EXPECT_EQ(panel()->HeadingLabel(1)->text(), "a.jpg");
}

TEST_F(ResultWindowTest, ANewSearchForgetsThePictureShownBefore) {
  Make(ThreeAlike());
  auto* info = window_->findChild<QLabel*>("lbl_Info1");
  auto* picture = window_->findChild<tPictureView*>("IEV");
  auto* progress = window_->findChild<tProgressKELM*>("pb_Picture");
  ASSERT_TRUE(info && picture && progress);
  const QString heading = info->text();
  Blocks({{"a.jpg", "b.jpg", "c.jpg"}});
  Select(1);
  ASSERT_NE(info->text(), heading);
  // A progress position as a load under way leaves it.
  progress->SetPosition(40);  // as a load under way leaves it
  window_->SetStatusText("Loading image ...");
  auto list = window_->BeginSearch(*db_);
  // BeginSearch resets heading, progress, status and picture.
  EXPECT_EQ(info->text(), heading);
  EXPECT_EQ(progress->position(), 0);
  EXPECT_EQ(window_->StatusText(), "");
  EXPECT_TRUE(picture->Path().empty());
  window_->EndSearch(list.get(), GroupsMessage(0, 0));
  // An empty result keeps the heading as reset.
  EXPECT_EQ(info->text(), heading);
}

TEST_F(ResultWindowTest, PriorityMenuWorksOnlyWhileASearchRuns) {
  Make(ThreeAlike());
  auto list = window_->BeginSearch(*db_);
  QAction* idle = Action("acn_PriorityLow");
  QAction* high = Action("acn_PriorityHigh");
  ASSERT_TRUE(idle->isEnabled());
  // The low entry sets the idle priority.
  idle->trigger();
  EXPECT_EQ(SearchPriority(), tSearchPriority::Idle);
  EXPECT_TRUE(idle->isChecked());
  high->trigger();
  // Raising needs a privilege: either it was taken or the refusal is said.
  if (SearchPriority() == tSearchPriority::High) {
    EXPECT_TRUE(high->isChecked());
  } else {
    EXPECT_TRUE(idle->isChecked());
    EXPECT_EQ(window_->StatusText(), "The system refused the priority \"High\"");
  }
  // Puts the priority back to normal so the rest of the test program runs as before.
  SetSearchPriority(tSearchPriority::Normal);
  window_->EndSearch(list.get(), "0 groups (0 files)");
  // The priority menu is disabled once the search has ended.
  EXPECT_FALSE(Action("acn_Priority")->isEnabled());
  EXPECT_FALSE(high->isEnabled());
}

TEST_F(ResultWindowTest, OverviewIsModalAndFreesTheDefaultThumbs) {
  Make(ThreeAlike());
  // A mark set in advance shows that the overview clears marks first.
  db_->Item(1).deletion_mark = true;
  bool shown = false;
  // ShowOverview is modal and returns only when the window closes, so the checks run from a zero
  // timer inside its loop.
  QTimer::singleShot(0, window_.get(), [&] {
    shown = window_->isVisible() && window_->isModal();
    EXPECT_EQ(window_->windowTitle(), "Database - overview");
    EXPECT_EQ(window_->Model().rowCount(), 4);
    EXPECT_FALSE(db_->Item(1).deletion_mark);  // marks cleared first
    EXPECT_NE(window_->Model().Entry(0), nullptr);
    window_->close();
  });
  window_->ShowOverview(*db_);
  EXPECT_TRUE(shown);
  // After closing, the model is empty and every record's default thumb is released.
  EXPECT_EQ(window_->Model().rowCount(), 0);
  for (int i = 0; i < db_->GetCount(); ++i) EXPECT_EQ(db_->Item(i).DefaultThumb(), nullptr);
  // The thumb size is remembered: 4 x gives 96-pixel thumbs in 97-pixel rows.
  window_->findChild<QSlider*>("tb_ThumbSize")->setValue(400);
  // A new window reads the remembered slider value.
  TFrm_Result again(host_);
  EXPECT_EQ(again.findChild<QSlider*>("tb_ThumbSize")->value(), 400);
  EXPECT_EQ(again.Delegate().ThumbSide(), ScreenScale(96));
  EXPECT_EQ(again.Delegate().RowHeight(), ScreenScale(97));
}

/// File operations that fail for the files named `refused`.
class tRefusingOps : public tFileOperations {
 public:
  explicit tRefusingOps(std::string refused) : refused_(std::move(refused)) {}
  // Stands in for the real file operations: refused files get an error line, the others are
  // removed from disk.
  bool Run(tFileOperationMode, const std::vector<std::string>& files, const std::string&, bool, const std::string&,
           tObjectOwningStringList& errors, const tFileGuard& guard) override {
    // Counts calls, so a test can see that all files went in one batch.
    ++batches;
    for (const auto& f : files) {
      // A file the guard objects to is reported and skipped.
      if (std::string objection = GuardSays(guard, f); !objection.empty()) {
        errors.Add(objection);
        continue;
      }
      if (fs::path(f).filename() == refused_)
        errors.Add("\"" + f + "\" : cannot be moved to the trash");
      else
        fs::remove(f);
    }
    // Returns true even when files were refused; the failures travel through `errors`.
    return true;
  }
  // Static, since the factory makes a new instance for each delete.
  inline static int batches = 0;

 private:
  std::string refused_;
};

class DeleteTest : public ResultWindowTest {
 protected:
  void SetUp() override {
    // A fresh CRC repository in the temporary folder, installed for the window; TearDown
    // uninstalls it before the fixture destroys it.
    repository_ = std::make_unique<tCRCList>((dir_.path() / "blacklist").string(), std::string());
    SetCRCRepository(repository_.get());
  }
  void TearDown() override { SetCRCRepository(nullptr); }
  std::unique_ptr<tCRCList> repository_;
};

TEST_F(DeleteTest, DeletesToTheTrashAndRemembersTheLastCopy) {
  // a and b hold the same content; c is the only copy of its own.
  Make({{"a.jpg", 1, "alpha"}, {"b.jpg", 1, "alpha"}, {"c.jpg", 2, "gamma!"}});
  Blocks({{"a.jpg", "b.jpg"}, {"c.jpg"}});
  Record("b.jpg").deletion_mark = true;
  Record("c.jpg").deletion_mark = true;
  tScriptedDialogs dialogs;
  dialogs.AnswerYesNo(true);
  Action("acn_Delete")->trigger();
  // The trash under the XDG data folder the test environment sets.
  const fs::path trash = fs::path(std::getenv("XDG_DATA_HOME")) / "Trash";
  EXPECT_TRUE(fs::exists(trash / "files" / "b.jpg"));
  EXPECT_TRUE(fs::exists(trash / "files" / "c.jpg"));
  EXPECT_TRUE(fs::exists(trash / "info" / "c.jpg.trashinfo"));
  EXPECT_TRUE(fs::exists(Path("a.jpg")));
  // b's record is flagged as gone from disk.
  EXPECT_FALSE(Record("b.jpg").exists);
  // b.jpg's content is still in a.jpg; c.jpg was the last copy.
  EXPECT_FALSE(repository_->CheckCRCExists(Record("b.jpg").crc, 5));
  EXPECT_TRUE(repository_->CheckCRCExists(Record("c.jpg").crc, 6));
  // Read again from disk in read-only mode: the new CRC was written back.
  tCRCList reread((dir_.path() / "blacklist").string(), std::string(), tCRCList::Mode::ReadOnly);
  EXPECT_TRUE(reread.CheckCRCExists(Record("c.jpg").crc, 6));
  EXPECT_EQ(window_->StatusText(), "2 files moved to the trash");
  EXPECT_TRUE(host_.error_lines.empty());
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_FALSE(dialogs.shown()[0].flag);  // No is the default
}

TEST_F(ResultWindowTest, EachWindowsActionsCarryTheKeysOfTheTableAndTheDialogListsThem) {
  Make({});
  TFrm_Result& result = *window_;
  Tfrm_QualityCheck quality;
  const struct {
    QWidget* window;
    tReviewWindow which;
  } windows[] = {{&result, kInResultWindow}, {&quality, kInQualityCheck}};
  for (const auto& [window, which] : windows) {
    int rows = 0;
    for (const tReviewKey& key : ReviewKeys()) {
      // Keys that belong to the other window are skipped and not counted.
      if (!(key.windows & which)) continue;
      ++rows;
      // Table rows without an action are counted but have no action to check.
      if (!key.action) continue;
      auto* action = window->findChild<QAction*>(key.action);
      ASSERT_NE(action, nullptr) << key.action;
      // The action's shortcut is the first key of its table row.
      EXPECT_EQ(action->shortcut(), QKeySequence(key.keys[0])) << key.action;
      EXPECT_TRUE(window->actions().contains(action)) << key.action << ": its keys work wherever the focus is";
    }
    std::unique_ptr<QDialog> dialog(MakeReviewKeysDialog(window, which));
    auto* table = dialog->findChild<QTableWidget*>("tbl_Keys");
    EXPECT_EQ(table->rowCount(), rows);
    // The first row of the table is the group step.
    EXPECT_EQ(table->item(0, 1)->text(), "next group");
  }
}

// A review with the keys alone: walk every group, keep one per group, take
// one keep back, mark by hand, delete to the trash.
TEST_F(DeleteTest, AReviewWithTheKeysAlone) {
  Make({{"a.jpg", 1, "alpha"},
        {"b.jpg", 1, "beta"},
        {"c.jpg", 1, "gamma"},
        {"d.jpg", 2, "delta"},
        {"e.jpg", 2, "epsilon"},
        {"f.jpg", 3, "zeta"},
        {"g.jpg", 3, "eta"}});
  // Rows a, b, c, d, e, f, g, at rows 0 to 6.
  Blocks({{"a.jpg", "b.jpg", "c.jpg"}, {"d.jpg", "e.jpg"}, {"f.jpg", "g.jpg"}});
  window_->show();
  window_->activateWindow();
  // Key events reach the list only while the window is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  QListView& view = window_->List();
  view.setFocus();
  auto key = [&](Qt::Key k, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(&view, k, modifiers); };
  // One character per file, a to g: 'x' marked, '.' not.
  auto marks = [&] {
    std::string m;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg", "g.jpg"})
      m += Record(name).deletion_mark ? 'x' : '.';
    return m;
  };
  // Page Down from no selection goes to the first group's first row.
  key(Qt::Key_PageDown);
  EXPECT_EQ(Selected(), 0) << "the first group";
  key(Qt::Key_Down);
  // K keeps the current picture b and marks the other two of its group, then moves on.
  key(Qt::Key_K);  // keep b
  EXPECT_EQ(marks(), "x.x....");
  EXPECT_EQ(Selected(), 3) << "on to the next group";
  // Return keeps the current row d as K does, marks e, and moves to f at row 5.
  key(Qt::Key_Return);  // keep d
  EXPECT_EQ(marks(), "x.x.x..");
  EXPECT_EQ(Selected(), 5);
  key(Qt::Key_Down);
  key(Qt::Key_K);  // keep g
  EXPECT_EQ(marks(), "x.x.xx.");
  key(Qt::Key_PageUp);
  EXPECT_EQ(Selected(), 3) << "the group before";
  key(Qt::Key_PageUp);
  EXPECT_EQ(Selected(), 0);
  key(Qt::Key_PageUp);
  EXPECT_EQ(Selected(), 0) << "no group before the first";
  // Ctrl+Z takes back the last keep, unmarking f.
  key(Qt::Key_Z, Qt::ControlModifier);  // the last keep taken back
  EXPECT_EQ(marks(), "x.x.x..");
  key(Qt::Key_PageDown);
  key(Qt::Key_PageDown);
  EXPECT_EQ(Selected(), 5);
  key(Qt::Key_PageDown);
  EXPECT_EQ(Selected(), 5) << "no group after the last";
  key(Qt::Key_Delete);  // f marked by hand
  EXPECT_EQ(marks(), "x.x.xx.");
  tScriptedDialogs dialogs;
  dialogs.AnswerYesNo(true);
  // Ctrl+Delete moves the four marked files to the trash after the question, answered Yes.
  key(Qt::Key_Delete, Qt::ControlModifier);
  const fs::path trash = fs::path(std::getenv("XDG_DATA_HOME")) / "Trash" / "files";
  for (const char* name : {"a.jpg", "c.jpg", "e.jpg", "f.jpg"}) {
    EXPECT_TRUE(fs::exists(trash / name)) << name;
    EXPECT_FALSE(fs::exists(Path(name))) << name;
  }
  for (const char* name : {"b.jpg", "d.jpg", "g.jpg"}) EXPECT_TRUE(fs::exists(Path(name))) << name;
  EXPECT_EQ(window_->StatusText(), "4 files moved to the trash");
  // The list of keys.
  key(Qt::Key_F1);
  EXPECT_NE(window_->findChild<QDialog*>("dlg_ReviewKeys"), nullptr);
  // The overview has no groups: Page Down pages the list as usual.
  window_->BeginOverview(*db_);
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  view.setFocus();
  Select(0);
  key(Qt::Key_PageDown);
  EXPECT_GT(Selected(), 0);
}

// One undo stack for marks and file operations, taken back last first: the
// trashed file comes back, then the marks as they were before each step.
TEST_F(DeleteTest, UndoTakesBackDeleteAndMarksInReverseOrder) {
  // A journal in the temporary folder, installed for the window; the scope guard removes it when
  // the test ends, also on failure.
  tOperationsJournal journal((dir_.path() / "operations.journal").string());
  SetOperationsJournal(&journal);
  const auto uninstall = qScopeGuard([] { SetOperationsJournal(nullptr); });
  Make({{"a.jpg", 1, "alpha"}, {"b.jpg", 1, "beta"}, {"c.jpg", 2, "gamma!"}, {"d.jpg", 2, "delta"}});
  Blocks({{"a.jpg", "b.jpg"}, {"c.jpg", "d.jpg"}});
  QAction* undo = Action("acn_Undo");
  EXPECT_FALSE(undo->isEnabled());
  Select(0);
  // A hand mark on a: the step reads "toggle marks (1)".
  Action("acn_MarkFile")->trigger();
  EXPECT_TRUE(undo->isEnabled());
  EXPECT_EQ(undo->text(), "undo: toggle marks (1)");
  Action("acn_Overkill")->trigger();  // marks b and d
  tScriptedDialogs dialogs;
  dialogs.AnswerYesNo(true);
  // UnMark asks first (Yes); it unmarks a, b and d as one step, "deselect (3 marks)".
  Action("acn_UnMark")->trigger();
  Record("b.jpg").deletion_mark = true;  // by hand, as a rule would; not a window step
  // The trash is recorded in the journal and becomes the step "delete 1 file".
  Action("acn_Delete")->trigger();
  ASSERT_FALSE(fs::exists(Path("b.jpg")));
  EXPECT_EQ(undo->text(), "undo: delete 1 file");
  // Four steps: the hand mark, overkill, unmark and delete.
  EXPECT_EQ(window_->UndoStack().Count(), 4u);

  undo->trigger();
  EXPECT_TRUE(fs::exists(Path("b.jpg"))) << "the trashed file is back";
  EXPECT_TRUE(Record("b.jpg").exists);
  EXPECT_EQ(window_->Model().rowCount(), 4) << "its row is there";
  EXPECT_EQ(undo->text(), "undo: deselect (3 marks)");
  undo->trigger();
  // Undoing the unmark marks a, b and d again.
  EXPECT_TRUE(Record("a.jpg").deletion_mark && Record("b.jpg").deletion_mark && Record("d.jpg").deletion_mark);
  undo->trigger();  // overkill
  EXPECT_TRUE(Record("a.jpg").deletion_mark);
  EXPECT_FALSE(Record("b.jpg").deletion_mark || Record("d.jpg").deletion_mark);
  undo->trigger();  // the hand mark
  EXPECT_FALSE(Record("a.jpg").deletion_mark);
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_EQ(undo->text(), "undo");
  EXPECT_TRUE(host_.error_lines.empty());
}

// The quality check's marks and a removed group are steps of the window's
// one undo stack, taken back last first among the others.
TEST_F(ResultWindowTest, KeepingOnePictureInTheQualityCheckIsOneUndoStep) {
  Make(ThreeAlike());
  Blocks({{"a.jpg", "b.jpg", "c.jpg"}});
  Select(0);
  {
    tScriptedDialogs dialogs;
    // Two acknowledgements: each pane reports a file without a picture.
    dialogs.AcknowledgeInfo().AcknowledgeInfo();  // the files hold no pictures
    Action("acn_QualityCheck")->trigger();
    Tfrm_QualityCheck* quality = window_->QualityCheck();
    ASSERT_TRUE(quality && quality->isVisible());
    // The keep marks b and c as one step, "quality check: mark (2)".
    quality->findChild<QAction*>("acn_KeepThis")->trigger();  // keeps the left picture
  }
  EXPECT_TRUE(Record("b.jpg").deletion_mark);
  EXPECT_TRUE(Record("c.jpg").deletion_mark);
  QAction* undo = Action("acn_Undo");
  EXPECT_EQ(undo->text(), "undo: quality check: mark (2)");
  // The action's text names the step, while its icon text stays short for the tool bar.
  EXPECT_EQ(undo->iconText(), "undo") << "the tool bar's button stays short";
  EXPECT_EQ(undo->toolTip(), undo->text());
  undo->trigger();
  EXPECT_FALSE(Record("b.jpg").deletion_mark);
  EXPECT_FALSE(Record("c.jpg").deletion_mark);
  EXPECT_FALSE(undo->isEnabled());
}

// Ctrl+Z in the quality check takes back the last step of the result
// window's stack; a group whose marks it takes back is shown again.
TEST_F(ResultWindowTest, CtrlZInTheQualityCheckBringsBackTheGroupKeptFrom) {
  Make(ThreeAlike());
  // Blocks a, b, c and a, d; row 4 is d.
  Blocks({{"a.jpg", "b.jpg", "c.jpg"}, {"a.jpg", "d.jpg"}});
  Select(4);
  Action("acn_MarkFile")->trigger();  // d.jpg by hand, outside the group shown
  Select(0);
  tScriptedDialogs dialogs;
  // The files hold no pictures: both panes of each of the five rounds say so.
  for (int i = 0; i < 10; ++i) dialogs.AcknowledgeInfo();
  Action("acn_QualityCheck")->trigger();
  Tfrm_QualityCheck* quality = window_->QualityCheck();
  ASSERT_TRUE(quality && quality->isVisible());
  ASSERT_TRUE(QTest::qWaitForWindowActive(quality));
  auto* undo = quality->findChild<QAction*>("acn_Undo", Qt::FindDirectChildrenOnly);
  ASSERT_TRUE(undo);
  const auto names = [&] {
    std::vector<std::string> n;
    for (const tThumb* e : quality->Candidates()) n.push_back(fs::path(e->GetFileName()).filename().string());
    return n;
  };
  const auto ctrl_z = [&] { QTest::keyClick(quality, Qt::Key_Z, Qt::ControlModifier); };

  EXPECT_EQ(undo->text(), "undo: toggle marks (1)");
  // The first Ctrl+Z takes back d's hand mark, the second finds an empty stack; the group stays
  // and no new round starts, so 8 acknowledgements are still pending.
  for (const char* step : {"the hand mark", "nothing"}) {
    ctrl_z();
    EXPECT_FALSE(Record("d.jpg").deletion_mark) << step;
    EXPECT_EQ(names(), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"})) << step;
    EXPECT_EQ(dialogs.pending(), 8u) << step << ": the group was not started again";
    EXPECT_FALSE(undo->isEnabled()) << step;
  }

  // K keeps a, marks b and c, and goes on to the group a, d.
  QTest::keyClick(quality, Qt::Key_K);  // keeps a.jpg
  EXPECT_TRUE(Record("b.jpg").deletion_mark);
  EXPECT_TRUE(Record("c.jpg").deletion_mark);
  ASSERT_EQ(names(), (std::vector<std::string>{"a.jpg", "d.jpg"})) << "on to the next group";
  EXPECT_TRUE(undo->isEnabled());
  EXPECT_EQ(undo->text(), "undo: quality check: mark (2)");
  EXPECT_EQ(undo->iconText(), "undo") << "the tool bar's button stays short";
  EXPECT_EQ(undo->toolTip(), undo->text());

  // Taking the keep back returns to the group whose marks were undone.
  ctrl_z();
  EXPECT_FALSE(Record("b.jpg").deletion_mark);
  EXPECT_FALSE(Record("c.jpg").deletion_mark);
  EXPECT_TRUE(quality->isVisible());
  EXPECT_EQ(names(), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"})) << "the first group again";
  EXPECT_EQ(quality->GroupList().size(), 3u);
  EXPECT_FALSE(undo->isEnabled()) << "the stack is empty";
  EXPECT_FALSE(Action("acn_Undo")->isEnabled()) << "it was the result window's stack";

  // Delete marks the right pane's picture b; the group continues with a and c.
  QTest::keyClick(quality, Qt::Key_Delete);  // marks b.jpg, the right picture
  ASSERT_EQ(names(), (std::vector<std::string>{"a.jpg", "c.jpg"}));
  ctrl_z();
  EXPECT_FALSE(Record("b.jpg").deletion_mark);
  EXPECT_EQ(names(), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"})) << "the current group anew";
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(ResultWindowTest, QualityCheckMarksAndRemovedGroupsAreUndoSteps) {
  Make(ThreeAlike());
  // Rows a, b, c, c, d, a, d: three blocks.
  auto list = Blocks({{"a.jpg", "b.jpg", "c.jpg"}, {"c.jpg", "d.jpg"}, {"a.jpg", "d.jpg"}});
  QAction* undo = Action("acn_Undo");
  Select(0);
  Action("acn_MarkFile")->trigger();  // a hand mark first
  {
    tScriptedDialogs dialogs;
    // The files hold no pictures: each pane of each round says so.
    dialogs.AcknowledgeInfo().AcknowledgeInfo();
    Action("acn_QualityCheck")->trigger();
    Tfrm_QualityCheck* quality = window_->QualityCheck();
    ASSERT_TRUE(quality && quality->isVisible());
    ASSERT_EQ(quality->Candidates().size(), 2u) << "a.jpg is marked already";
    // Marks c through the right pane's action.
    quality->Pane(1)->findChild<QAction*>("acn_KillThis", Qt::FindDirectChildrenOnly)->trigger();  // c.jpg
    EXPECT_TRUE(Record("c.jpg").deletion_mark);
    EXPECT_FALSE(quality->isVisible()) << "no other group has two unmarked pictures";
  }
  EXPECT_EQ(undo->text(), "undo: quality check: mark (1)");

  // Rows and sides before the removal, to compare after the undo.
  const std::vector<std::string> before = Rows();
  std::vector<int> sides;
  for (int i = 0; i < list->Count(); ++i) sides.push_back(list->Objects(i)->Side());
  // Row 3 is c in the middle block c, d.
  Select(3);  // the middle block
  Action("acn_RemoveGroup")->trigger();
  ASSERT_EQ(Rows(), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg", "a.jpg", "d.jpg"}));
  EXPECT_EQ(undo->text(), "undo: remove group (2 rows)");

  undo->trigger();
  // The rows and their sides are as before the removal.
  EXPECT_EQ(Rows(), before) << "the group is back at its place";
  for (int i = 0; i < list->Count(); ++i) EXPECT_EQ(list->Objects(i)->Side(), sides[size_t(i)]) << "row " << i;
  // Row 3, where the group began, is selected again.
  EXPECT_EQ(Selected(), 3);
  undo->trigger();
  EXPECT_FALSE(Record("c.jpg").deletion_mark) << "the quality check's mark is taken back";
  EXPECT_TRUE(Record("a.jpg").deletion_mark);
  undo->trigger();
  EXPECT_FALSE(Record("a.jpg").deletion_mark);
  EXPECT_FALSE(undo->isEnabled());

  // A removed group is not put back into a list that changed since.
  Select(0);
  Action("acn_RemoveGroup")->trigger();
  Select(0);
  Action("acn_RemoveGroup")->trigger();
  ASSERT_EQ(Rows(), (std::vector<std::string>{"a.jpg", "d.jpg"}));
  // Deletes d from the list behind the window's back, so the list no longer has the count the step
  // recorded.
  list->Delete(1);  // as a change the step does not know of
  window_->Model().Reload();
  // The step finds 1 row where it recorded 2 and refuses, leaving the list as it is.
  undo->trigger();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a.jpg"}));
  EXPECT_EQ(window_->StatusText(), "The list changed since the group was removed: it is not put back");
}

// The review file follows the window: offered again while the database is
// unchanged, the question "search again" once it changed, and a damaged file
// is set aside with a message.
TEST_F(ResultWindowTest, StoredReviewIsOfferedOnlyForTheSameDatabase) {
  Make(ThreeAlike());
  Blocks({{"a.jpg", "b.jpg", "c.jpg"}});
  // A mark set directly on the record, for the stored review to carry.
  Record("c.jpg").deletion_mark = true;
  window_->FlushReview();
  const std::string file = window_->ReviewFile();
  ASSERT_FALSE(file.empty());
  window_->CleanUp();  // as closing the window
  ASSERT_TRUE(fs::exists(file)) << "written when the change rested, at the latest when the window closes";
  // The database is opened again, so its stamp is read from disk.
  db_.reset();
  db_ = std::make_unique<tPVI>(db_file_);
  {
    tScriptedDialogs dialogs;
    dialogs.AnswerYesNo(false);
    // No to the question gives kDeclined; the question counts 3 rows and 1 mark.
    EXPECT_EQ(window_->OfferReview(*db_), TFrm_Result::tReviewOffer::kDeclined);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_TRUE(dialogs.shown()[0].text.startsWith("Resume the last review")) << dialogs.shown()[0].text.toStdString();
    EXPECT_TRUE(dialogs.shown()[0].text.contains("3 rows, 1 of them marked"));
  }
  {
    tScriptedDialogs dialogs;
    dialogs.AnswerYesNo(true);
    // Yes restores the rows and the mark and ends the search state.
    EXPECT_EQ(window_->OfferReview(*db_), TFrm_Result::tReviewOffer::kResumed);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_TRUE(Record("c.jpg").deletion_mark);
    EXPECT_TRUE(window_->Idle());
    EXPECT_EQ(window_->StatusText(), "1 groups (3 files)");
  }
  window_->CleanUp();
  // An added record changes the database's stamp.
  testing::AddRecords(*db_, {{.path = dir_.WriteFile("e.jpg", "e").string()}});
  db_->Sync();
  {
    tScriptedDialogs dialogs;
    dialogs.AnswerYesNo(true);
    EXPECT_EQ(window_->OfferReview(*db_), TFrm_Result::tReviewOffer::kSearchAgain);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_TRUE(dialogs.shown()[0].text.startsWith("The database changed"));
  }
  // Overwrites the review file with content that cannot be read.
  testing::WriteBytes(file, {'x', '\n'});
  {
    tScriptedDialogs dialogs;
    dialogs.AcknowledgeInfo();
    EXPECT_EQ(window_->OfferReview(*db_), TFrm_Result::tReviewOffer::kNone);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_TRUE(dialogs.shown()[0].text.contains("cannot be resumed")) << dialogs.shown()[0].text.toStdString();
    EXPECT_FALSE(fs::exists(file)) << "set aside";
    EXPECT_EQ(window_->OfferReview(*db_), TFrm_Result::tReviewOffer::kNone) << "and not offered again";
  }
}

// A process marking 500 rows is killed with SIGKILL more than a second after
// its last mark; a new process over the same database is offered the review
// and every mark is back. The processes are this test program, run again with
// the hidden test below as its only test.
TEST(ReviewSurvivesKill, MarksAreBackAfterSigkill) {
  testing::tTempDir dir;
  std::vector<testing::tTestRecord> records;
  // 1000 files, each with its own name as content and CRC i.
  for (int i = 0; i < 1000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "p%04d.jpg", i);
    records.push_back({.path = dir.WriteFile(name, name).string(), .crc = uint32_t(i)});
  }
  const std::string db = (dir.path() / "test.pvi").string();
  testing::CreateDatabase(db, records);
  // Runs this test program again, with the child's role, database and data folder in its
  // environment.
  auto start = [&](const char* role, QProcess& child) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PARAVIS_REVIEW_CHILD", role);
    env.insert("PARAVIS_REVIEW_DB", QString::fromStdString(db));
    env.insert("PARAVIS_REVIEW_DATA", QString::fromStdString((dir.path() / "data").string()));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The filter runs only the hidden child test.
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=ReviewSurvivesKill.DISABLED_Child"});
    ASSERT_TRUE(child.waitForStarted());
  };
  QProcess marker;
  start("mark", marker);
  // Waits until the child reports its 500 marks.
  const QString marked = testing::ReadOutputUntil(marker, "marked 500\n");
  ASSERT_TRUE(marked.contains("marked 500\n")) << marked.toStdString();
  // Waits 1.5 s, longer than the 1000 ms review interval, before the kill.
  testing::WaitUntil([] { return false; }, 1500);
  ::kill(pid_t(marker.processId()), SIGKILL);
  ASSERT_TRUE(marker.waitForFinished());
  EXPECT_EQ(marker.exitStatus(), QProcess::CrashExit);

  QProcess resumer;
  start("resume", resumer);
  // Up to 60 s for the second child to report.
  ASSERT_TRUE(resumer.waitForFinished(60000));
  const QString out = QString::fromUtf8(resumer.readAllStandardOutput());
  EXPECT_TRUE(out.contains("offered: Resume the last review of this database?")) << out.toStdString();
  EXPECT_TRUE(out.contains("rows 1000, marked 500\n")) << out.toStdString();
}

// The child of the test above; does nothing when run on its own.
TEST(ReviewSurvivesKill, DISABLED_Child) {
  const char* role = std::getenv("PARAVIS_REVIEW_CHILD");
  // Skipped when run without a role.
  if (!role) GTEST_SKIP();
  ::setenv("XDG_DATA_HOME", std::getenv("PARAVIS_REVIEW_DATA"), 1);
  tTestHost host;
  tPVI db(std::getenv("PARAVIS_REVIEW_DB"));
  TFrm_Result window(host);
  if (std::string(role) == "mark") {
    auto list = window.BeginSearch(db);
    for (int32_t i = 0; i < db.GetCount(); ++i) {
      tPVItem& item = db.Item(i);
      // Sides i / 2 % 2 alternate every two rows, and every second row has difference 10: 500
      // blocks of two.
      list->Add(item.GetFN(), std::make_unique<tThumb>(&item, uint8_t(i / 2 % 2), i % 2 ? 10 : -1));
    }
    window.EndSearch(list.get(), GroupsMessage(500, 1000));
    QListView& view = window.List();
    QAction* mark = window.findChild<QAction*>("acn_MarkFile");
    // Marks each odd row, 500 in all, through the window's action.
    for (int row = 1; row < 1000; row += 2) {
      view.selectionModel()->setCurrentIndex(view.model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
      mark->trigger();
      // Events are processed after each mark, so the review timer can fire.
      QCoreApplication::processEvents();
    }
    std::printf("marked %d\n", int(std::count_if(db.Items().begin(), db.Items().end(),
                                                 [](const auto& item) { return item->deletion_mark; })));
    std::fflush(stdout);
    // Waits until the parent kills it.
    testing::WaitUntil([] { return false; }, 600000);  // until killed
  } else {
    tScriptedDialogs dialogs;
    // Answers Yes to the offer, then prints the questions shown and the rows and marks it finds.
    dialogs.AnswerYesNo(true);
    window.OfferReview(db);
    for (const auto& shown : dialogs.shown()) std::printf("offered: %s\n", shown.text.toUtf8().constData());
    int marked = 0;
    for (int i = 0; i < window.Model().rowCount(); ++i) marked += window.Model().Entry(i)->GetDeletionMark();
    std::printf("rows %d, marked %d\n", window.Model().rowCount(), marked);
  }
}

TEST_F(DeleteTest, AFileThatCannotBeDeletedStaysMarkedWithOneErrorLine) {
  Make({{"a.jpg", 1, "alpha"}, {"b.jpg", 2, "beta"}, {"c.jpg", 3, "gamma"}});
  Blocks({{"a.jpg", "b.jpg", "c.jpg"}});
  Record("b.jpg").deletion_mark = true;
  Record("c.jpg").deletion_mark = true;
  // Each delete gets a tRefusingOps that refuses c.jpg.
  window_->SetFileOperationsFactory([] { return std::make_unique<tRefusingOps>("c.jpg"); });
  tRefusingOps::batches = 0;
  tScriptedDialogs dialogs;
  dialogs.AnswerYesNo(true);
  Action("acn_Delete")->trigger();
  // Both marked files went in one batch.
  EXPECT_EQ(tRefusingOps::batches, 1);
  EXPECT_FALSE(fs::exists(Path("b.jpg")));
  // The refused c stays marked and its record still exists.
  EXPECT_TRUE(Record("c.jpg").deletion_mark);
  EXPECT_TRUE(Record("c.jpg").exists);
  ASSERT_EQ(host_.error_lines.size(), 1u);
  EXPECT_NE(host_.error_lines[0].find("c.jpg"), std::string::npos);
  // One file trashed, one of the two not done.
  EXPECT_EQ(window_->StatusText(), "1 file moved to the trash; 1 of 2 files not done, see the error protocol");
}

TEST_F(DeleteTest, FilesHeldBackAreInTheQuestionAndCountInTheStatus) {
  // b and c are copies of a, which changed since the scan: they stay. e goes.
  Make({{"a.jpg", 1, "alpha"},
        {"b.jpg", 1, "alpha"},
        {"c.jpg", 1, "alpha"},
        {"d.jpg", 2, "delta"},
        {"e.jpg", 2, "delta"}});
  Blocks({{"a.jpg", "b.jpg", "c.jpg"}, {"d.jpg", "e.jpg"}});
  // Group ids as the search would assign them.
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) Record(name).group_id = 1;
  for (const char* name : {"d.jpg", "e.jpg"}) Record(name).group_id = 2;
  for (const char* name : {"b.jpg", "c.jpg", "e.jpg"}) Record(name).deletion_mark = true;
  // a's content changed since the scan.
  dir_.WriteFile("a.jpg", "alphA");
  tScriptedDialogs dialogs;
  dialogs.AnswerYesNo(true);
  Action("acn_Delete")->trigger();
  ASSERT_EQ(dialogs.shown().size(), 1u);
  const QString question = dialogs.shown()[0].text;
  // Only e goes: the question counts 1 file.
  EXPECT_TRUE(question.startsWith("You have selected 1 files")) << question.toStdString();
  EXPECT_TRUE(
      question.contains("2 more marked files stay where they are (2 without an intact unmarked copy in "
                        "their group)"))
      << question.toStdString();
  EXPECT_FALSE(fs::exists(Path("e.jpg")));
  EXPECT_TRUE(fs::exists(Path("b.jpg")));
  // Two of the three marked files were held back.
  EXPECT_EQ(window_->StatusText(), "1 file moved to the trash; 2 of 3 files not done, see the error protocol");
}

TEST_F(DeleteTest, QuestionsForPermanentDeleteAndForGroupsLosingEveryCopy) {
  Make({{"a.jpg", 1, "alpha"}, {"b.jpg", 1, "beta"}, {"c.jpg", 2, "gamma"}, {"d.jpg", 2, "delta"}});
  auto list = window_->BeginSearch(*db_);
  std::string message;
  DuplikateSuchen(*db_, *list, Params(), message);
  window_->EndSearch(list.get(), message);
  // The group of a and b loses both copies; the group of c and d keeps d.
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) Record(name).deletion_mark = true;
  // Permanent delete, No at once: nothing goes. Permanent, Yes then No to the whole-group
  // question: nothing goes. Trash, Yes twice: a and c go.
  struct {
    const char* action;
    std::vector<bool> answers;
    bool deleted;
  } cases[] = {
      {"acn_DeletePermanently", {false}, false},
      {"acn_DeletePermanently", {true, false}, false},
      {"acn_Delete", {true, true}, true},
  };
  for (const auto& c : cases) {
    tScriptedDialogs dialogs;
    for (bool yes : c.answers) dialogs.AnswerYesNo(yes);
    Action(c.action)->trigger();
    ASSERT_EQ(dialogs.shown().size(), c.answers.size());
    const QString first = dialogs.shown()[0].text;
    EXPECT_TRUE(first.startsWith("You have selected 3 files")) << first.toStdString();
    // Only the permanent delete's question speaks of deleting permanently.
    EXPECT_EQ(first.contains("deleted permanently"), std::string(c.action) == "acn_DeletePermanently");
    if (c.answers.size() > 1) {
      EXPECT_TRUE(dialogs.shown()[1].text.startsWith("Every picture of 1 group(s) is marked"))
          << dialogs.shown()[1].text.toStdString();
    }
    // No is the default of each question.
    for (const auto& shown : dialogs.shown()) EXPECT_FALSE(shown.flag);
    EXPECT_EQ(fs::exists(Path("a.jpg")), !c.deleted);
    EXPECT_EQ(fs::exists(Path("c.jpg")), !c.deleted);
  }
}

TEST_F(DeleteTest, RemoveFromTheBlacklistIsOfferedForListedContentsOnly) {
  Make(ThreeAlike());
  Blocks({{"a.jpg", "b.jpg"}});
  // b's content is put on the blacklist.
  repository_->AddCRC(Record("b.jpg").crc, Record("b.jpg").file_size);
  QAction* remove = Action("acn_RemoveFromCRC");
  Select(0);
  // a's content is not listed, so the action is disabled on row 0.
  EXPECT_FALSE(remove->isEnabled());
  Select(1);
  ASSERT_TRUE(remove->isEnabled());
  remove->trigger();
  EXPECT_FALSE(repository_->CheckCRCExists(Record("b.jpg").crc, Record("b.jpg").file_size));
  // Once removed, b's content is no longer listed, and the action is disabled.
  EXPECT_FALSE(remove->isEnabled());
}

TEST_F(ResultWindowTest, RemainingTimeIsEstimatedAtMostEveryThreeSeconds) {
  Make(ThreeAlike());
  window_->SetStatusText("before");
  // A maximum of 0 clears the status line.
  window_->SetMainProgress(0, 0);
  EXPECT_EQ(window_->StatusText(), "");
  window_->SetMainProgress(1000, 0);
  const QString first = window_->StatusText();
  // The first progress with a maximum gives an estimate at once.
  EXPECT_TRUE(first.startsWith("-0:00:00 (")) << first.toStdString();
  window_->SetStatusText("kept");
  // Within 3 s no new estimate replaces the status, but the bar still moves to 500.
  window_->SetMainProgress(1000, 500);  // within 3 seconds: no new estimate
  EXPECT_EQ(window_->StatusText(), "kept");
  EXPECT_EQ(window_->findChild<tProgressKELM*>("pb_Main")->position(), 500);
}

TEST_F(ResultWindowTest, ExportEqualsTheCommandLineAndAsksBeforeReplacing) {
  Make(ThreeAlike());
  auto list = window_->BeginSearch(*db_);
  std::string message;
  DuplikateSuchen(*db_, *list, Params(), message);
  window_->EndSearch(list.get(), message);
  const std::string cli_file = Path("cli.txt");
  // The command-line search with these options must produce the same export as the window.
  const auto run =
      testing::RunProgram({testing::BuiltProgram("src/cli/paravis-cli").string(), "search", db_file_, "--color", "77",
                           "--disturbance", "6", "--trash", "75000", "--export", cli_file});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  {
    tScriptedDialogs dialogs;
    dialogs.AnswerSaveFile(Path("window.txt"));
    Action("acn_ExportResult")->trigger();
  }
  const std::string exported = testing::ReadFileBytes(Path("window.txt"));
  EXPECT_EQ(exported, testing::ReadFileBytes(cli_file));
  // The export uses CRLF line ends with blank lines between entries.
  EXPECT_NE(exported.find("\r\n\r\n"), std::string::npos);
  // A name without extension gets ".txt"; that file exists: asked, No keeps it.
  dir_.WriteFile("old.txt", "keep");
  {
    tScriptedDialogs dialogs;
    // "old" becomes old.txt, which exists: the replace question is answered No.
    dialogs.AnswerSaveFile(Path("old")).AnswerYesNo(false);
    Action("acn_ExportResult")->trigger();
    EXPECT_FALSE(dialogs.shown().back().flag);
  }
  EXPECT_EQ(testing::ReadFileBytes(Path("old.txt")), "keep");
}

std::string PhotoJpeg(uint32_t width, uint32_t height, uint64_t seed) {
  const std::vector<uint8_t> bytes = testing::MakePhotoLikeJPEG(width, height, seed);
  return std::string(bytes.begin(), bytes.end());
}

/// Copies in Archive/ (the reference folder), Phone/ and Album/: three groups.
std::vector<tPic> ArchiveAndPhone() {
  // Seeds 1, 2 and 3 make three groups of copies; x.jpg stands alone.
  return {{"Archive/a.jpg", 1, "aaaa"},
          {"Phone/a.jpg", 1, "aaaaaaaa"},
          {"Phone/a (copy).jpg", 1, "aaaaaaaaaaaa"},
          {"Phone/b.jpg", 2, "bb"},
          {"Album/b-edited.jpg", 2, "bbbbbbbbbbb"},
          {"Album/b.jpg", 2, "bbbbbb"},
          {"Phone/c.jpg", 3, "ccccccccc"},
          {"Album/c.jpg", 3, "ccc"},
          {"x.jpg", 9, "x"}};
}

TEST_F(ResultWindowTest, MarksByRuleEqualTheCommandLine) {
  Make(ArchiveAndPhone());
  // Archive holds the reference pictures.
  db_->SetReferenceFolders(tReferenceFolders({Path("Archive")}));
  Search();
  for (const char* rules : {"size", "-size,path", "name,-path", "folders,-size", "quality,resolution,size,date"}) {
    SCOPED_TRACE(rules);
    // Marks from the previous rule set are cleared first.
    Action("acn_UnMark")->trigger();
    tKeepOptions options;
    options.rules = ParseKeepRules(rules);
    options.prefer_folders = {Path("Album")};
    tScriptedDialogs dialogs;
    dialogs.AnswerYesNo(true);
    // Asks before marking and shows the grouped view.
    ASSERT_TRUE(window_->MarkByRules(options));
    EXPECT_TRUE(Action("acn_Grouping")->isChecked());
    std::set<std::string> in_window;
    for (int32_t i = 0; i < db_->GetCount(); ++i)
      if (db_->Item(i).deletion_mark) in_window.insert(db_->Item(i).GetFN());
    EXPECT_EQ(dialogs.shown().back().text.toStdString(),
              std::to_string(in_window.size()) + " pictures in 3 groups will be marked.\nDo you want to mark them?");
    const auto run =
        testing::RunProgram({testing::BuiltProgram("src/cli/paravis-cli").string(), "search", db_file_, "--color", "77",
                             "--disturbance", "6", "--trash", "75000", "--keep", rules, "--prefer-folder",
                             Path("Album"), "--reference", Path("Archive"), "--format", "tsv"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::set<std::string> on_command_line;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
      std::vector<std::string> fields;
      std::istringstream cells(line);
      for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
      // Rows of the tsv with 1 in the sixth field are marked; the fifth field is the path.
      if (fields.size() >= 6 && fields[5] == "1") on_command_line.insert(fields[4]);
    }
    EXPECT_EQ(in_window, on_command_line);
    EXPECT_GE(in_window.size(), 4u);
    // The reference picture is never marked by any of these rule sets.
    EXPECT_FALSE(Record("Archive/a.jpg").deletion_mark);
  }
}

TEST_F(ResultWindowTest, AStoppedQualityReadingMarksNothingAndAsksNothing) {
  Make(ArchiveAndPhone());
  Search();
  int reports = 0;
  // The regrouping runs to its end; the reading of the headers is stopped.
  host_.progress = [&](uint8_t kind, bool& abort, int64_t, int64_t maximum) {
    // Only the reading of picture headers is stopped; the regrouping runs to its end.
    if (kind != uint8_t(tPVIProgressKind::ReadingHeaders)) return;
    ++reports;
    if (maximum > 0) abort = true;
  };
  tKeepOptions options;
  options.rules = ParseKeepRules("quality,size");
  tScriptedDialogs dialogs;
  // Nothing is marked, no question is asked, and the call returns false.
  EXPECT_FALSE(window_->MarkByRules(options));
  EXPECT_GT(reports, 0);
  EXPECT_TRUE(dialogs.shown().empty());
  EXPECT_EQ(window_->StatusText(), "Reading the picture headers was stopped: nothing was marked");
  for (int32_t i = 0; i < db_->GetCount(); ++i) EXPECT_FALSE(db_->Item(i).deletion_mark) << db_->Item(i).GetFN();
  // The host is no longer busy and the action can be used again.
  EXPECT_FALSE(host_.busy.IsBusy());
  EXPECT_TRUE(Action("acn_MarkByRule")->isEnabled());
}

TEST_F(ResultWindowTest, ReferencePicturesAreNeverMarkedByHandOrOverkill) {
  Make(ArchiveAndPhone());
  db_->SetReferenceFolders(tReferenceFolders({Path("Archive")}));
  Blocks({{"Phone/a.jpg", "Archive/a.jpg", "Phone/a (copy).jpg"}});
  // By hand: refused with a message; the other rows of the selection are marked.
  window_->List().selectAll();
  Action("acn_MarkFile")->trigger();
  EXPECT_FALSE(Record("Archive/a.jpg").deletion_mark);
  EXPECT_TRUE(Record("Phone/a.jpg").deletion_mark);
  // Only the reference picture is refused; the other rows are marked.
  EXPECT_EQ(window_->StatusText(), "1 picture(s) in reference folders cannot be marked");
  // Overkill keeps the first of each block, but never marks a reference picture.
  Action("acn_UnMark")->trigger();
  // Overkill keeps the first row Phone/a, skips the reference picture and marks only the copy.
  Action("acn_Overkill")->trigger();
  EXPECT_FALSE(Record("Archive/a.jpg").deletion_mark);
  EXPECT_FALSE(Record("Phone/a.jpg").deletion_mark);
  EXPECT_TRUE(Record("Phone/a (copy).jpg").deletion_mark);
  // Rows of reference pictures carry the padlock; the others do not.
  QImage with(400, 40, QImage::Format_RGB32), without(400, 40, QImage::Format_RGB32);
  for (auto [image, row] : {std::pair{&with, 1}, std::pair{&without, 0}}) {
    image->fill(Qt::white);
    QPainter p(image);
    window_->Delegate().DrawEntry(p, image->rect(), *window_->Model().Entry(row), false, window_->palette(),
                                  window_->font());
  }
  // Counts the pixels of the exact colour checked for: more than four in the reference row, none
  // in the other.
  const auto golden = [](const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == qRgb(0xd4, 0xa0, 0x17) ? 1 : 0;
    return n;
  };
  EXPECT_GT(golden(with), 4);
  EXPECT_EQ(golden(without), 0);
}

TEST_F(ResultWindowTest, LinksReplaceMarkedExactCopiesAfterAQuestion) {
  Make({{"a.jpg", 1, "alpha"}, {"b.jpg", 1, "alpha"}, {"c.jpg", 1, "alpha"}, {"d.jpg", 2, "delta"}});
  // Offered for the exact-copy search only.
  Search();
  EXPECT_FALSE(Action("acn_LinkHard")->isEnabled());
  // The exact-copy search offers them and marks b and c.
  Search(true);
  EXPECT_TRUE(Action("acn_LinkHard")->isEnabled());
  EXPECT_TRUE(Action("acn_LinkSymbolic")->isEnabled());
  ASSERT_TRUE(Record("b.jpg").deletion_mark && Record("c.jpg").deletion_mark);
  auto* button = window_->findChild<QToolButton*>("tb_Delete");
  EXPECT_TRUE(button->menu()->actions().contains(Action("acn_LinkHard")));
  EXPECT_TRUE(button->menu()->actions().contains(Action("acn_LinkSymbolic")));
  {
    tScriptedDialogs dialogs;
    dialogs.AnswerYesNo(false);
    // No keeps the files: a still has one link.
    Action("acn_LinkHard")->trigger();
    EXPECT_NE(dialogs.shown().back().text.indexOf("2 marked file(s) will be replaced by hard links"), -1);
  }
  EXPECT_EQ(fs::hard_link_count(Path("a.jpg")), 1u);
  tScriptedDialogs dialogs;
  dialogs.AnswerYesNo(true);
  // Yes replaces b and c with hard links to a and clears their marks.
  Action("acn_LinkHard")->trigger();
  EXPECT_TRUE(fs::equivalent(Path("a.jpg"), Path("b.jpg")));
  EXPECT_TRUE(fs::equivalent(Path("a.jpg"), Path("c.jpg")));
  EXPECT_FALSE(Record("b.jpg").deletion_mark);
  EXPECT_EQ(window_->StatusText(), "2 file(s) replaced by hard links");
  EXPECT_TRUE(host_.error_lines.empty());
}

TEST(KeepRulesDialogTest, StartsWithTheDefaultSetAndRemembersTheLastOne) {
  {
    tKeepRulesDialog dialog;
    EXPECT_EQ(KeepRulesText(dialog.Options().rules), "quality,resolution,size,date");
    EXPECT_EQ(dialog.Options().lose_names, DefaultLoseNamePatterns());
    auto* criteria = dialog.findChild<QListWidget*>("lv_Criteria");
    // Eight criteria to choose from.
    ASSERT_EQ(criteria->count(), 8);
    // Tick "path", move it first and reverse it; untick "quality".
    criteria->item(5)->setCheckState(Qt::Checked);
    criteria->insertItem(0, criteria->takeItem(5));
    criteria->setCurrentRow(0);
    dialog.ReverseCurrent();
    // Item 1 is now "quality", moved down one by the insert; it is unticked.
    criteria->item(1)->setCheckState(Qt::Unchecked);
    // Blank lines and surrounding spaces are dropped from the patterns.
    dialog.findChild<QPlainTextEdit*>("ed_LoseNames")->setPlainText("*old*\n\n  *tmp* ");
    dialog.findChild<QPlainTextEdit*>("ed_PreferFolders")->setPlainText("/pictures/best");
    EXPECT_EQ(criteria->item(0)->text(), "path: the longest path");
    dialog.Remember();
  }
  const tKeepOptions again = tKeepRulesDialog::Remembered();
  EXPECT_EQ(KeepRulesText(again.rules), "-path,resolution,size,date");
  EXPECT_EQ(again.lose_names, (std::vector<std::string>{"*old*", "*tmp*"}));
  EXPECT_EQ(again.prefer_folders, (std::vector<std::string>{"/pictures/best"}));
  // The unticked keep their place after the ticked ones.
  tKeepRulesDialog dialog;
  auto* criteria = dialog.findChild<QListWidget*>("lv_Criteria");
  // The ticked four come first, so the unticked quality follows at row 4.
  EXPECT_EQ(criteria->item(4)->text(), "quality: the best picture");
  EXPECT_EQ(criteria->item(4)->checkState(), Qt::Unchecked);
}

TEST_F(ResultWindowTest, ThumbnailsAreLoadedForTheRowsInViewOnly) {
  std::vector<tPic> pics;
  // Sixty real JPEGs, p00 to p59, each with its own seed.
  for (int i = 0; i < 60; ++i)
    pics.push_back({QString("p%1.jpg").arg(i, 2, 10, QChar('0')).toStdString(), uint8_t(i), PhotoJpeg(80, 60, i)});
  Make(pics);
  // Among the first rows: a file changed since the scan, one that cannot be read.
  dir_.WriteFile("p01.jpg", PhotoJpeg(80, 60, 99));
  dir_.WriteFile("p02.jpg", std::string(pics[2].content.size(), 'x'));
  // The window's size fixes how many rows are in view.
  window_->resize(700, 400);
  window_->BeginOverview(*db_);
  tThumbnailLoader& loader = window_->Thumbnails();
  int first = 0, last = -1;
  const auto key = [&](int row) {
    const tPVItem& item = *window_->Model().Entry(row)->Item();
    // Thumbnails are keyed by CRC and file size.
    return tThumbnailKey{item.crc, item.file_size};
  };
  // Settled when each row in view has a thumbnail or has failed.
  const auto settled = [&] {
    window_->RowsInView(first, last);
    if (last < first) return false;
    for (int row = first; row <= last; ++row)
      if (loader.Find(key(row)).isNull() && !loader.Failed(key(row))) return false;
    return true;
  };
  ASSERT_TRUE(QTest::qWaitFor(settled, 10000));
  EXPECT_EQ(first, 0);
  ASSERT_GE(last, 3);
  ASSERT_LT(last, 40);
  // Only rows 1 and 2 failed, each for its own reason.
  for (int row = 0; row <= last; ++row) EXPECT_EQ(loader.Find(key(row)).isNull(), row == 1 || row == 2) << row;
  EXPECT_TRUE(loader.Failed(key(1)) && loader.Failed(key(2)));
  // Proportions kept within the box (device pixels, at scale 1 here).
  EXPECT_EQ(loader.Find(key(0)).size(), QSize(32, 24));
  // Rows below the view are not loaded.
  for (int row = last + 1; row < 60; ++row) EXPECT_TRUE(loader.Find(key(row)).isNull()) << row;

  // Scrolling to the bottom loads the last row, and no request is left.
  window_->List().scrollToBottom();
  ASSERT_TRUE(QTest::qWaitFor(settled, 10000));
  EXPECT_EQ(last, 59);
  EXPECT_FALSE(loader.Find(key(59)).isNull());
  EXPECT_EQ(loader.Outstanding(), 0);
}

TEST(ThumbDelegateTest, DrawsThePictureThumbnailOnceLoadedElseThePlaceholder) {
  testing::tTempDir dir;
  tBitmap24 red(60, 40);
  // A 60 x 40 picture, pure red.
  for (uint32_t y = 0; y < 40; ++y)
    for (uint32_t x = 0; x < 60; ++x) red.Pixel(x, y)[2] = 255;
  const std::vector<uint8_t> jpeg = testing::EncodeJPEG(red);
  const std::string picture = dir.WriteFile("red.jpg", std::string(jpeg.begin(), jpeg.end())).string();
  const std::string file = (dir.path() / "probe.pvi").string();
  std::vector<testing::tTestRecord> records(2);
  records[0].path = picture;
  records[0].crc = CalcCRC(jpeg.data(), jpeg.size());
  records[0].file_size = uint32_t(jpeg.size());
  records[0].info = TGraphicInfo{TGraphicType::JPEG, 60, 40, 24};
  records[1].path = (dir.path() / "missing.jpg").string();
  records[1].info = records[0].info;
  testing::CreateDatabase(file, records);
  auto db = testing::OpenForReading(file);

  tThumbDelegate delegate;
  // At zoom 2 the thumb is 48 pixels and the fingerprint 24.
  delegate.SetZoom(2.0);
  tThumbnailLoader loader(nullptr);
  loader.SetBox(delegate.ThumbnailBox());
  std::vector<tThumbnailLoader::tRequest> wanted;
  for (int i = 0; i < 2; ++i) wanted.push_back({{db->Item(i).crc, db->Item(i).file_size}, db->Item(i).GetFN()});
  loader.SetWanted(wanted);
  ASSERT_TRUE(QTest::qWaitFor([&] { return loader.Outstanding() == 0; }, 10000));
  delegate.SetThumbnails(&loader);

  const int S = delegate.ThumbSide(), F = delegate.FingerprintSide();
  ASSERT_EQ(S, 48);
  ASSERT_EQ(F, 24);
  const QSize box = delegate.ThumbnailBox();
  // Draws one row and reads a pixel, counted from the left for side 1 and mirrored for side 0.
  const auto probe = [&](int record, uint8_t side, int x, int y) {
    tThumb entry(&db->Item(record), side, -1);
    QImage image(600, delegate.RowHeight(), QImage::Format_RGB32);
    image.fill(Qt::gray);
    QPainter painter(&image);
    delegate.DrawEntry(painter, image.rect(), entry, false, QApplication::palette(), QApplication::font());
    painter.end();
    return image.pixelColor(side ? x : image.width() - 1 - x, y);
  };
  // The box beyond the small thumb: the picture, centred, 3 : 2 like the box.
  const int box_middle = 6 + F + 2 + box.width() / 2;
  for (const uint8_t side : {uint8_t(1), uint8_t(0)}) {
    const QColor shown = probe(0, side, box_middle, S / 2);
    EXPECT_GT(shown.red(), 230) << int(side);
    EXPECT_LT(shown.green() + shown.blue(), 40) << int(side);
    // The small fingerprint beside the box is not drawn from the picture.
    EXPECT_NE(probe(0, side, 6 + F / 2, F / 2).red(), shown.red()) << "the thumb stays beside it";
  }
  // A file that is not there: the thumb, stretched, stands in for the picture.
  EXPECT_TRUE(loader.Failed({db->Item(1).crc, db->Item(1).file_size}));
  const QColor background(GraphicTypeInfo(TGraphicType::JPEG).background.r,
                          GraphicTypeInfo(TGraphicType::JPEG).background.g,
                          GraphicTypeInfo(TGraphicType::JPEG).background.b);
  // Three points across the box: the placeholder is neither the type's background nor the loaded
  // picture.
  for (const int x : {6 + F + 2 + 1, box_middle, 6 + F + 2 + box.width() - 2}) {
    const QColor placeholder = probe(1, 1, x, S / 2);
    EXPECT_NE(placeholder.name(), background.name()) << x;
    EXPECT_NE(placeholder.name(), probe(0, 1, x, S / 2).name()) << x;
  }
}

TEST(ThumbDelegateTest, ProbesBackgroundBarCrossAndStrike) {
  testing::tTempDir dir;
  const std::string file = (dir.path() / "probe.pvi").string();
  testing::tTestRecord png;
  // A path with no file behind it: the delegate draws from the record alone.
  png.path = "/nowhere/x.png";
  png.info = TGraphicInfo{TGraphicType::PNG, 10, 10, 24};
  png.crc = 0xABCD;
  png.file_size = 77;
  testing::CreateDatabase(file, {png});
  auto db = testing::OpenForReading(file);
  tPVItem& item = db->Item(0);
  tCRCList repository((dir.path() / "blacklist").string(), std::string());
  tThumbDelegate delegate;
  const int S = delegate.ThumbSide();
  const QColor type_background(GraphicTypeInfo(TGraphicType::PNG).background.r,
                               GraphicTypeInfo(TGraphicType::PNG).background.g,
                               GraphicTypeInfo(TGraphicType::PNG).background.b);
  struct {
    const char* what;
    uint8_t side;
    int32_t diff;
    bool marked, exists, blacklisted;
    int x, y;  // probe, from the left (side 1) or mirrored (side 0)
    QColor expected;
  } cases[] = {
      {"type background", 1, -1, false, true, false, 300, S - 2, type_background},
      {"difference bar", 1, 60000, false, true, false, 3, S / 2, QColor(255, 85, 0)},
      {"difference bar mirrored", 0, -1, false, true, false, 3, S / 2, Qt::white},
      {"red cross", 1, -1, true, true, false, 6 + S / 2, S / 2, Qt::red},
      {"black cross", 1, -1, false, false, false, 6 + S / 4, S / 4, Qt::black},
      {"magenta strike", 1, -1, false, true, true, 200, 1 + S / 2, Qt::magenta},
  };
  for (const auto& c : cases) {
    item.deletion_mark = c.marked;
    item.exists = c.exists;
    // The repository is installed only for the blacklisted case.
    SetCRCRepository(c.blacklisted ? &repository : nullptr);
    if (c.blacklisted) repository.AddCRC(item.crc, item.file_size);
    const tRGB diff = DiffToColor(c.diff);
    // The difference bar's colour is taken from DiffToColor for 60000.
    const QColor expected =
        std::string(c.what) == "difference bar" ? QColor(diff.red, diff.green, diff.blue) : c.expected;
    tThumb entry(&item, c.side, c.diff);
    QImage image(400, delegate.RowHeight(), QImage::Format_RGB32);
    image.fill(Qt::gray);
    QPainter painter(&image);
    delegate.DrawEntry(painter, image.rect(), entry, false, QApplication::palette(), QApplication::font());
    painter.end();
    const int x = c.side ? c.x : image.width() - 1 - c.x;
    EXPECT_EQ(image.pixelColor(x, c.y).name(), expected.name()) << c.what;
  }
  // No repository is left installed after the cases.
  SetCRCRepository(nullptr);

  // The columns (difference, size, date) at the far end of the information
  // line, where the row has room for them: two differences of one colour
  // draw rows that differ only there.
  item.deletion_mark = false;
  item.exists = true;
  // Draws one row; with PARAVIS_KEEP_ROWS set, each image is also saved for inspection.
  auto draw = [&](uint8_t side, int32_t difference, int width) {
    tThumb entry(&item, side, difference);
    QImage image(width, delegate.RowHeight(), QImage::Format_RGB32);
    image.fill(Qt::gray);
    QPainter painter(&image);
    delegate.DrawEntry(painter, image.rect(), entry, false, QApplication::palette(), QApplication::font());
    painter.end();
    if (const char* keep = std::getenv("PARAVIS_KEEP_ROWS"))
      image.save(QString("%1/row-%2-%3.png").arg(keep).arg(side).arg(width));
    return image;
  };
  // Differences 1234 and 1235 draw different rows only at 800 pixels, where the columns fit.
  for (const uint8_t side : {uint8_t(1), uint8_t(0)})
    for (const int width : {150, 800})
      EXPECT_EQ(draw(side, 1234, width) != draw(side, 1235, width), width == 800)
          << "side " << int(side) << ", width " << width;
}

}  // namespace
}  // namespace paravis
