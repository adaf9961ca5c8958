// The quality check over real picture files and a real local engine server:
// the walk through groups and decisions, the engine's rescale, a lost or
// silent engine, closing during a wait, and the copies of a group.
#include "review/quality_check.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QAction>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <filesystem>
#include <map>
#include <memory>

#include "database/testing/pvi_builder.h"
#include "engine/rpc/local_activation.h"
#include "engine/testing/photo_maker.h"
#include "imaging/codecs/bmp_encoder.h"
#include "imaging/crc32.h"
#include "metadata/testing/metadata_fixtures.h"
#include "review/metadata_panel.h"
#include "search/grouped_thumb_list.h"
#include "support/string_lists.h"
#include "testsupport/program_runner.h"
#include "widgets/busy.h"
#include "widgets/form_position.h"
#include "widgets/testing/rig.h"
#include "widgets/testing/scripted_dialogs.h"

namespace paravis {
namespace {

namespace fs = std::filesystem;
using testing::tScriptedDialogs;

class QualityCheckTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("ZOOMWELL_EXE", testing::BuiltProgram("src/scaler/zoomwell").c_str(), 1); }
  /// Blocks of picture files (name -> w x h JPEG); a name starting with '-'
  /// is a record whose file does not exist.
  void Make(const std::vector<std::vector<std::string>>& blocks, uint32_t w = 64, uint32_t h = 48) {
    std::vector<testing::tTestRecord> records;
    uint64_t seed = 1;
    for (const auto& block : blocks)
      for (const std::string& raw : block) {
        const bool missing = raw[0] == '-';
        const std::string name = missing ? raw.substr(1) : raw;
        const fs::path file = dir_.path() / name;
        const auto size = sizes_.find(name);
        const uint32_t pw = size != sizes_.end() ? uint32_t(size->second.width()) : w;
        const uint32_t ph = size != sizes_.end() ? uint32_t(size->second.height()) : h;
        std::vector<uint8_t> bytes = testing::MakePhotoLikeJPEG(pw, ph, seed++);
        TGraphicInfo info{TGraphicType::JPEG, pw, ph, 24};
        if (auto given = bitmaps_.find(name); given != bitmaps_.end()) {
          bytes = BitmapToBMPFile(given->second);
          info = {TGraphicType::BMP, given->second.width(), given->second.height(), 24};
        }
        if (auto same = same_as_.find(name); same != same_as_.end()) bytes = contents_[same->second];
        contents_[name] = bytes;
        if (!missing) testing::WriteBytes(file, bytes);
        testing::tTestRecord r;
        r.path = file.string();
        r.file_size = uint32_t(bytes.size());
        r.crc = CalcCRC(bytes.data(), bytes.size());
        r.info = info;
        records.push_back(r);
      }
    const std::string db_file = (dir_.path() / ("q" + std::to_string(++databases_) + ".pvi")).string();
    testing::CreateDatabase(db_file, records);
    window_.reset();
    list_.reset();
    db_ = std::make_unique<tPVI>(db_file);
    list_ = std::make_unique<TGroupedThumbList>();
    uint8_t side = 0;
    for (const auto& block : blocks) {
      side = side ? 0 : 1;
      for (const std::string& raw : block) {
        const std::string name = raw[0] == '-' ? raw.substr(1) : raw;
        tPVItem& item = db_->Item(db_->ItemIndexOfFileName((dir_.path() / name).string()));
        const auto turned = orientations_.find(name);
        const uint8_t orientation = turned != orientations_.end() ? uint8_t(turned->second) : 0;
        list_->Add(item.GetFN(), std::make_unique<tThumb>(&item, side, 100, orientation));
      }
    }
    window_ = std::make_unique<Tfrm_QualityCheck>();
    window_->OnHidden = [this](int row) { hidden_rows_.push_back(row); };
  }
  std::string Name(const tThumb* e) const { return fs::path(e->GetFileName()).filename().string(); }
  /// The names of the current pair, "A|B", or "" when none is shown.
  std::string Pair() const {
    const auto& c = window_->Candidates();
    return c.size() < 2 ? "" : Name(c[0]) + "|" + Name(c[1]);
  }
  bool Marked(const std::string& name) {
    return db_->Item(db_->ItemIndexOfFileName((dir_.path() / name).string())).deletion_mark;
  }
  QAction* Action(const char* name) { return window_->findChild<QAction*>(name, Qt::FindDirectChildrenOnly); }
  QAction* PaneAction(int pane, const char* name) {
    return window_->Pane(pane)->findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
  }
  static pid_t Server() { return zoomwell::ServerPid(zoomwell::LocalSocketPath()); }

  testing::tTempDir dir_;
  std::unique_ptr<tPVI> db_;
  std::unique_ptr<TGroupedThumbList> list_;
  std::unique_ptr<Tfrm_QualityCheck> window_;
  std::vector<int> hidden_rows_;
  std::map<std::string, std::string> same_as_;  // name -> the name whose bytes it has
  std::map<std::string, std::vector<uint8_t>> contents_;
  std::map<std::string, QSize> sizes_;                // pictures of another size than Make's
  std::map<std::string, tBitmap24> bitmaps_;          // pictures given pixel for pixel (written as BMP)
  std::map<std::string, tOrientation> orientations_;  // how an entry lies against its block's first
  int databases_ = 0;
};

// The metadata panel under the panes: the fixture pair's differences are
// highlighted; a damaged EXIF block shows what could be read, no message.
TEST_F(QualityCheckTest, MetadataPanelComparesTheShownPair) {
  Make({{"a.jpg", "b.jpg"}, {"c.jpg", "d.jpg"}});
  testing::WriteCameraExif((dir_.path() / "a.jpg").string());
  testing::WriteCameraExif((dir_.path() / "c.jpg").string());
  testing::BreakGpsDirectory((dir_.path() / "c.jpg").string());
  tScriptedDialogs dialogs;
  window_->Execute(list_.get(), 0);
  ASSERT_EQ(Pair(), "a.jpg|b.jpg");
  const tMetadataPanel* panel = window_->MetadataPanel();
  ASSERT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->Text(tMetadataPanel::kCamera, 0), "Testmaker TM-1");
  EXPECT_EQ(panel->Text(tMetadataPanel::kCamera, 1), "–");
  EXPECT_TRUE(panel->Highlighted(tMetadataPanel::kCamera));
  EXPECT_TRUE(panel->Highlighted(tMetadataPanel::kGps));

  Action("acn_NextGroup")->trigger();
  ASSERT_EQ(Pair(), "c.jpg|d.jpg");
  EXPECT_EQ(panel->Text(tMetadataPanel::kCamera, 0), "Testmaker TM-1");
  EXPECT_EQ(panel->Text(tMetadataPanel::kGps, 0), "no");
  EXPECT_TRUE(dialogs.shown().empty());
  Action("acn_Metadata")->trigger();
  EXPECT_FALSE(panel->isVisible());

  // A new window starts with the panel as the last one left it.
  Make({{"a.jpg", "b.jpg"}});
  window_->Execute(list_.get(), 0);
  EXPECT_TRUE(window_->MetadataPanel()->isHidden());
  EXPECT_FALSE(Action("acn_Metadata")->isChecked());
  EXPECT_EQ(window_->MetadataPanel()->Columns(), 0) << "read while hidden";
  Action("acn_Metadata")->trigger();
  EXPECT_FALSE(window_->MetadataPanel()->isHidden());
  EXPECT_EQ(window_->MetadataPanel()->Columns(), 2);
}

TEST_F(QualityCheckTest, DecisionsWalkThroughTheGroups) {
  Make({{"a.jpg", "b.jpg", "c.jpg"}, {"d.jpg", "e.jpg"}});
  tScriptedDialogs dialogs;
  window_->Execute(list_.get(), 1);  // a row in the middle starts with its whole group
  ASSERT_TRUE(window_->isVisible());
  EXPECT_EQ(Pair(), "a.jpg|b.jpg");
  EXPECT_EQ(window_->windowTitle(), "Quality check (3 pictures in current group)");
  EXPECT_TRUE(window_->Pane(0)->Title().endsWith("a.jpg "));
  EXPECT_EQ(window_->Pane(0)->ResLabel()->text(), " 64 x 48");
  EXPECT_EQ(window_->Pane(2)->Title(), "Overlay");
  for (int k = 0; k < 3; ++k) {  // pictures that lie alike are shown as they are
    EXPECT_EQ(window_->Pane(k)->Turn(), tOrientation::Normal) << k;
    EXPECT_TRUE(window_->Pane(k)->TurnLabel()->isHidden()) << k;
  }
  EXPECT_EQ(window_->Pane(1)->ResLabel()->text(), " 64 x 48");

  PaneAction(0, "acn_KillThis")->trigger();
  EXPECT_TRUE(Marked("a.jpg"));
  EXPECT_EQ(Pair(), "b.jpg|c.jpg");

  PaneAction(0, "acn_KillThis")->trigger();  // leaves c alone: on to the next group
  EXPECT_TRUE(Marked("b.jpg"));
  EXPECT_FALSE(Marked("c.jpg"));
  EXPECT_EQ(Pair(), "d.jpg|e.jpg");
  EXPECT_TRUE(Action("acn_PrevGroup")->isEnabled());

  PaneAction(1, "acn_RemoveOnly")->trigger();  // the last pair gone: the window hides
  EXPECT_FALSE(Marked("e.jpg"));
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(hidden_rows_, std::vector<int>{4});
  EXPECT_EQ(dialogs.shown().size(), 0u);
}

TEST_F(QualityCheckTest, LaterRemoveOnlyAndSortBySimilarity) {
  Make({{"a.jpg", "b.jpg", "c.jpg"}});
  tScriptedDialogs dialogs;
  window_->Execute(list_.get(), 0);
  PaneAction(0, "acn_Later")->trigger();
  EXPECT_EQ(Pair(), "b.jpg|c.jpg");
  PaneAction(0, "acn_Later")->trigger();  // a decision on b: c and a follow
  EXPECT_EQ(Pair(), "c.jpg|a.jpg");

  PaneAction(1, "acn_RemoveOnly")->trigger();  // a dropped, not marked
  EXPECT_EQ(Pair(), "c.jpg|b.jpg");
  PaneAction(1, "acn_RemoveOnly")->trigger();  // one left: the window hides
  EXPECT_FALSE(Marked("a.jpg"));
  EXPECT_FALSE(Marked("b.jpg"));
  EXPECT_FALSE(window_->isVisible());

  window_->Execute(list_.get(), 0);  // all three again
  PaneAction(0, "acn_RemoveOnly")->trigger();
  EXPECT_EQ(window_->Candidates().size(), 2u);
  Action("acn_SortBySimilarity")->trigger();  // brings the removed one back
  EXPECT_EQ(window_->Candidates().size(), 3u);
  EXPECT_EQ(window_->GroupList().size(), 3u);
}

TEST_F(QualityCheckTest, GroupsWithoutTwoCandidatesAreSkipped) {
  // a's partner is missing, c's is marked: the first pair is e|f.
  Make({{"a.jpg", "-b.jpg"}, {"c.jpg", "d.jpg"}, {"e.jpg", "f.jpg"}});
  tScriptedDialogs dialogs;
  db_->Item(db_->ItemIndexOfFileName((dir_.path() / "d.jpg").string())).deletion_mark = true;
  window_->Execute(list_.get(), -1);
  EXPECT_EQ(Pair(), "e.jpg|f.jpg");
  // "prev. group" looks for a group with two unmarked rows: a and b (b is
  // missing, so "next group" skips on to e|f again).
  Action("acn_PrevGroup")->trigger();
  EXPECT_EQ(Pair(), "e.jpg|f.jpg");

  // Nothing to compare at or after the row: not shown, the hide handler runs.
  Make({{"a.jpg", "-b.jpg"}});
  window_->Execute(list_.get(), 0);
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(hidden_rows_, std::vector<int>{1});
}

TEST_F(QualityCheckTest, EqualCrcAndShowAsLeft) {
  same_as_ = {{"b.jpg", "a.jpg"}};
  Make({{"a.jpg", "b.jpg", "c.jpg"}});
  tScriptedDialogs dialogs;
  window_->Execute(list_.get(), 0);
  for (int k = 0; k < 2; ++k) EXPECT_EQ(window_->Pane(k)->FileSizeLabel()->text(), "equal CRC ") << k;
  // Pointing at the third thumb of the strip.
  auto* strip = window_->findChild<QWidget*>("PaintBox_ThumbList");
  const int s = ScreenScale(24);
  QTest::mouseMove(strip, QPoint((s + 3) * 2 + 2 + s / 2, s / 2));
  EXPECT_TRUE(strip->toolTip().endsWith("c.jpg")) << strip->toolTip().toStdString();
  ASSERT_TRUE(Action("acn_ShowLeft")->isEnabled());
  Action("acn_ShowLeft")->trigger();
  EXPECT_EQ(Pair(), "c.jpg|b.jpg");
  EXPECT_TRUE(window_->Pane(0)->FileSizeLabel()->text().endsWith(" KB [JPEG] "))
      << window_->Pane(0)->FileSizeLabel()->text().toStdString();
}

TEST_F(QualityCheckTest, ACopyMatchedTurnedIsShownTurnedToLieAsTheReference) {
  // p is the block's first picture; q lies turned by 90 degrees against it,
  // m mirrored. Files written pixel for pixel (BMP), so that a copy turned
  // back equals its reference exactly.
  const tBitmap24 p = testing::MakePhotoLikeBitmap(64, 48, 5);
  bitmaps_ = {{"p.bmp", p},
              {"q.bmp", OrientBitmap(p, tOrientation::Turn90)},
              {"m.bmp", OrientBitmap(p, tOrientation::Mirrored)}};
  orientations_ = {{"q.bmp", tOrientation::Turn90}, {"m.bmp", tOrientation::Mirrored}};
  Make({{"p.bmp", "q.bmp", "m.bmp"}});
  tScriptedDialogs dialogs;
  window_->Execute(list_.get(), 0);
  auto same = [](const tBitmap24& a, const tBitmap24& b) {
    return a.width() == b.width() && a.height() == b.height() &&
           std::equal(a.pixels().begin(), a.pixels().end(), b.pixels().begin());
  };
  Tfra_QualityPreview* left = window_->Pane(0);
  Tfra_QualityPreview* middle = window_->Pane(1);

  ASSERT_EQ(Pair(), "p.bmp|q.bmp");
  EXPECT_TRUE(same(left->Picture(), p));
  EXPECT_TRUE(same(middle->Picture(), p)) << "q turned back by 270 degrees";
  EXPECT_EQ(middle->Turn(), tOrientation::Turn270);
  EXPECT_TRUE(left->TurnLabel()->isHidden());
  EXPECT_FALSE(middle->TurnLabel()->isHidden());
  EXPECT_EQ(middle->TurnLabel()->toolTip(), "shown turned 270°") << "the whole text; the label may shorten it";
  EXPECT_TRUE(middle->TurnLabel()->text().startsWith("shown"));
  EXPECT_EQ(middle->ResLabel()->text(), " 64 x 48");
  EXPECT_EQ(middle->FactorLabel()->text(), " 100.00% x 100.00%") << "against the turned size";
  // The overlay, the difference and the scrolling see equal sizes.
  EXPECT_EQ(window_->Pane(2)->Picture().width(), 64u);
  EXPECT_EQ(window_->Pane(2)->Picture().height(), 48u);
  Action("acn_SameSize")->trigger();
  EXPECT_EQ(window_->Pane(2)->Title(), "Difference");
  const auto& diff = window_->Pane(2)->Picture().pixels();
  EXPECT_TRUE(std::all_of(diff.begin(), diff.end(), [](uint8_t v) { return v == 0; }));

  // Both lie turned against the block's first: m is the reference, q is
  // shown as m lies (its 90 degrees undone, then mirrored).
  PaneAction(0, "acn_RemoveOnly")->trigger();
  ASSERT_EQ(Pair(), "q.bmp|m.bmp");
  window_->SetHovered(2);
  Action("acn_ShowLeft")->trigger();
  ASSERT_EQ(Pair(), "m.bmp|q.bmp");
  EXPECT_TRUE(same(left->Picture(), OrientBitmap(p, tOrientation::Mirrored)));
  EXPECT_TRUE(same(middle->Picture(), left->Picture()));
  EXPECT_EQ(middle->Turn(), tOrientation::Mirrored90);
  EXPECT_EQ(middle->TurnLabel()->toolTip(), "shown mirrored, turned 90°");
  EXPECT_EQ(dialogs.shown().size(), 0u);
}

TEST_F(QualityCheckTest, ZoomAsksTheEngineForTheTargetSize) {
  Make({{"a.jpg", "b.jpg"}}, 1000, 800);
  tScriptedDialogs dialogs;
  window_->Execute(list_.get(), 0);
  ASSERT_EQ(window_->Pane(2)->Picture().width(), 1000u);
  Action("acn_HalfSize")->trigger();
  EXPECT_EQ(window_->LastTarget(), QSize(707, 566));
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(window_->Pane(k)->Picture().width(), 707u) << k;
    EXPECT_EQ(window_->Pane(k)->Picture().height(), 566u) << k;
    EXPECT_EQ(window_->Pane(k)->FactorLabel()->text(), " 70.70% x 70.75%") << k;
  }
  EXPECT_EQ(window_->Pane(2)->Title(), "Difference");
  EXPECT_EQ(window_->Pane(2)->Picture().width(), 707u);
  EXPECT_FALSE(window_->Processing());
  EXPECT_FALSE(Action("acn_SameSize")->isEnabled()) << "sized in this comparison";
  EXPECT_EQ(dialogs.shown().size(), 0u);
}

TEST_F(QualityCheckTest, BestFitOfACropSaysItsProportionsDiffer) {
  sizes_ = {{"b.jpg", QSize(800, 400)}};
  Make({{"a.jpg", "b.jpg"}}, 1000, 800);
  tScriptedDialogs dialogs;
  window_->Execute(list_.get(), 0);
  Action("acn_BestFit")->trigger();
  const QSize fit = window_->LastTarget();
  EXPECT_LE(std::abs(fit.width() * 800 - fit.height() * 1000), 1000);
  EXPECT_TRUE(window_->Pane(1)->FactorLabel()->text().endsWith("(proportions differ from the reference)"))
      << window_->Pane(1)->FactorLabel()->text().toStdString();
  EXPECT_FALSE(window_->Pane(0)->FactorLabel()->text().contains("(")) << "the reference itself is not stretched";
}

TEST_F(QualityCheckTest, ZoomTargetsPaneActionsAndReset) {
  sizes_ = {{"b.jpg", QSize(500, 400)}};
  Make({{"a.jpg", "b.jpg"}}, 1000, 800);
  tScriptedDialogs dialogs;
  window_->Execute(list_.get(), 0);
  auto size_of = [this](int pane) {
    const tBitmap24& b = window_->Pane(pane)->Picture();
    return QSize(int(b.width()), int(b.height()));
  };
  EXPECT_EQ(size_of(2), QSize(1000, 800)) << "the overlay: the larger width and height";

  Action("acn_SameSize")->trigger();
  EXPECT_EQ(size_of(0), QSize(1000, 800));
  EXPECT_EQ(size_of(1), QSize(1000, 800));
  EXPECT_EQ(window_->Pane(1)->FactorLabel()->text(), " 200.00% x 200.00%");
  EXPECT_EQ(window_->Pane(1)->FactorLabel()->palette().color(QPalette::WindowText), QColor(128, 0, 0));
  EXPECT_EQ(window_->Pane(2)->Title(), "Difference");
  EXPECT_FALSE(Action("acn_SameSize")->isEnabled());

  Action("acn_DoubleSize")->trigger();
  EXPECT_EQ(window_->LastTarget(), QSize(1414, 1131));
  EXPECT_EQ(size_of(1), QSize(1414, 1131));

  Action("acn_BestFit")->trigger();
  const QSize fit = window_->LastTarget();
  EXPECT_LT(fit.width(), 1414);
  EXPECT_LE(std::abs(fit.width() * 800 - fit.height() * 1000), 1000) << "the reference keeps its proportions";
  const QSize room = window_->Pane(0)->ScrollBox()->maximumViewportSize();
  EXPECT_TRUE(fit.width() == room.width() || fit.height() == room.height()) << "it fills the room one way";
  EXPECT_EQ(size_of(0), fit);
  EXPECT_EQ(size_of(1), fit);
  EXPECT_EQ(window_->Pane(1)->FactorLabel()->text().contains("("), false) << "same proportions: not stretched";
  EXPECT_FALSE(Action("acn_BestFit")->isEnabled()) << "already at the fit size";

  // A pane's greyscale works on its picture alone; the difference follows.
  PaneAction(0, "acn_SW")->trigger();
  const uint8_t* p = window_->Pane(0)->Picture().Pixel(uint32_t(fit.width() / 2), uint32_t(fit.height() / 2));
  EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]);
  const uint8_t* q = window_->Pane(1)->Picture().Pixel(uint32_t(fit.width() / 2), uint32_t(fit.height() / 2));
  const uint8_t* d = window_->Pane(2)->Picture().Pixel(uint32_t(fit.width() / 2), uint32_t(fit.height() / 2));
  for (int c = 0; c < 3; ++c) EXPECT_EQ(d[c], std::abs(p[c] - q[c])) << c;

  Action("acn_Reset")->trigger();  // the files again
  EXPECT_EQ(size_of(0), QSize(1000, 800));
  EXPECT_EQ(size_of(1), QSize(500, 400));
  EXPECT_EQ(window_->Pane(2)->Title(), "Overlay");
  EXPECT_TRUE(Action("acn_SameSize")->isEnabled());
  EXPECT_EQ(dialogs.shown().size(), 0u);
}

TEST_F(QualityCheckTest, EngineKilledDuringRescaleShowsTheErrorAndTheWindowStaysUsable) {
  Make({{"a.jpg", "b.jpg"}}, 1600, 1200);
  tScriptedDialogs dialogs;
  window_->Execute(list_.get(), 0);
  QMetaObject::Connection kill = QObject::connect(window_.get(), &Tfrm_QualityCheck::EngineWaitStarted, [] {
    const pid_t pid = Server();
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGKILL);
  });
  // The kill races the engine: on a loaded machine both answers can be on
  // their way before it lands. Such a round shows no error and is tried again.
  dialogs.AcknowledgeInfo();
  for (int round = 0; round < 5 && dialogs.shown().empty(); ++round) {
    if (round > 0) Action("acn_Reset")->trigger();
    Action("acn_HalfSize")->trigger();
  }
  QObject::disconnect(kill);
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_TRUE(dialogs.shown()[0].text.startsWith("Zoomwell did not answer")) << dialogs.shown()[0].text.toStdString();
  EXPECT_FALSE(window_->Processing());
  EXPECT_FALSE(window_->Busy().IsBusy());
  // A pane whose result had come before the kill shows it; the other keeps
  // its picture.
  EXPECT_TRUE(window_->Pane(0)->Picture().width() == 1600u || window_->Pane(1)->Picture().width() == 1600u);

  // The next rescale starts a new server and works (the pictures are reset
  // first, so that both start from the files).
  Action("acn_Reset")->trigger();
  Action("acn_HalfSize")->trigger();
  EXPECT_EQ(window_->Pane(0)->Picture().width(), 1131u);
  EXPECT_EQ(window_->Pane(1)->Picture().width(), 1131u);
  EXPECT_EQ(dialogs.shown().size(), 1u);
}

TEST_F(QualityCheckTest, SilentEngineEndsTheWaitAfterTheTimeOut) {
  Make({{"a.jpg", "b.jpg"}}, 1600, 1200);
  tScriptedDialogs dialogs;
  window_->Execute(list_.get(), 0);
  window_->SetEngineTimeout(500);
  pid_t stopped = -1;
  QMetaObject::Connection stop = QObject::connect(window_.get(), &Tfrm_QualityCheck::EngineWaitStarted, [&] {
    stopped = Server();
    ::kill(stopped, SIGSTOP);
  });
  // The stop races the engine as the kill above does: a round whose answers
  // were on their way before it landed shows no error and is tried again.
  dialogs.AcknowledgeInfo();
  for (int round = 0; round < 5 && dialogs.shown().empty(); ++round) {
    if (round > 0) Action("acn_Reset")->trigger();
    Action("acn_HalfSize")->trigger();
    ASSERT_GT(stopped, 0);
    ::kill(stopped, SIGCONT);
  }
  QObject::disconnect(stop);
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].text, "Zoomwell did not answer");
  EXPECT_FALSE(window_->Processing());
  EXPECT_TRUE(Action("acn_Reset")->isEnabled());
}

TEST_F(QualityCheckTest, CloseDuringAWaitIsDeferredUntilTheWaitEnds) {
  Make({{"a.jpg", "b.jpg"}}, 1600, 1200);
  tScriptedDialogs dialogs;
  window_->Execute(list_.get(), 0);
  pid_t stopped = -1;
  bool visible_after_close = false;
  QMetaObject::Connection stop = QObject::connect(window_.get(), &Tfrm_QualityCheck::EngineWaitStarted, [&] {
    stopped = Server();
    ::kill(stopped, SIGSTOP);
    window_->close();
    visible_after_close = window_->isVisible();
  });
  Action("acn_HalfSize")->trigger();
  QObject::disconnect(stop);
  ::kill(stopped, SIGCONT);
  EXPECT_TRUE(visible_after_close) << "the close waits for the rescale to unwind";
  EXPECT_TRUE(testing::WaitUntil([&] { return !window_->isVisible(); }));
  EXPECT_EQ(dialogs.shown().size(), 0u) << "a wait given up for a close shows nothing";
  EXPECT_EQ(hidden_rows_, std::vector<int>{1});
}

TEST_F(QualityCheckTest, CopyGroupGivesNumberedNamesAndNeverReplaces) {
  std::vector<std::string> names;
  for (int i = 1; i <= 12; ++i) names.push_back(i == 3 ? "beach.jpeg" : "p" + std::to_string(i) + ".jpg");
  Make({names});
  db_->Item(db_->ItemIndexOfFileName((dir_.path() / "p5.jpg").string())).deletion_mark = true;
  const fs::path target = dir_.path() / "copies";
  fs::create_directories(target);
  testing::WriteBytes(target / "Group 0001 01_02 (x).JPG", {1, 2, 3});
  tScriptedDialogs dialogs;
  window_->Execute(list_.get(), 0);
  dialogs.AnswerDirectory(target.string());
  Action("acn_CopyGroup")->trigger();
  EXPECT_TRUE(fs::exists(target / "Group 0002 03_12 (beach).JPG"));
  EXPECT_TRUE(fs::exists(target / "Group 0002 01_12 (p1).JPG"));
  EXPECT_TRUE(fs::exists(target / "Group 0002 12_12 (p12).JPG"));
  EXPECT_FALSE(fs::exists(target / "Group 0002 05_12 (p5).JPG")) << "marked entries keep their number, uncopied";
  EXPECT_EQ(fs::file_size(target / "Group 0002 03_12 (beach).JPG"), fs::file_size(dir_.path() / "beach.jpeg"));
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(target)) ++files;
  EXPECT_EQ(files, 12u) << "eleven copies beside the file that was there, no temporary files";

  // Names in a folder and the free group number.
  struct Case {
    int g, k, n;
    std::string file, ext, expected;
  };
  for (const Case& c : std::vector<Case>{{2, 3, 12, "/x/beach.jpeg", ".JPG", "Group 0002 03_12 (beach).JPG"},
                                         {1, 7, 9, "/x/a.b.png", ".PNG", "Group 0001 7_9 (a.b).PNG"},
                                         {12, 5, 100, "/x/noext", ".BMP", "Group 0012 005_100 (noext).BMP"}})
    EXPECT_EQ(Tfrm_QualityCheck::CopyName(c.g, c.k, c.n, c.file, c.ext), c.expected);
  EXPECT_EQ(Tfrm_QualityCheck::FreeGroupNumber(target.string()), 3);
  testing::WriteBytes(target / "Group 0004 1_1 (y).JPG", {1});
  testing::WriteBytes(target / "Group 00x3 1_1 (y).JPG", {1});
  EXPECT_EQ(Tfrm_QualityCheck::FreeGroupNumber(target.string()), 3);
}

}  // namespace
}  // namespace paravis
