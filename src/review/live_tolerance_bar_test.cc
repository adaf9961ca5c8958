// The live tolerance of the result window: a result searched "up to" a
// preset shows the sliders; moving them within the range shows at once the
// rows a new search would give, keeps the marks of pictures that stay in a
// group, and beyond the range offers the search instead.
#include "review/live_tolerance_bar.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QSlider>

#include "database/testing/pvi_builder.h"
#include "review/result_host.h"
#include "review/result_model.h"
#include "review/result_window.h"
#include "search/live_tolerance.h"
#include "search/search_test_util.h"
#include "support/string_lists.h"
#include "widgets/busy.h"

namespace paravis {
namespace {

class tHost : public tResultHost {
 public:
  tBusyState& Busy() override { return busy; }
  void StopProcess() override {}
  void MinimizeApplication() override {}
  bool PasswordOnMinimize() const override { return false; }
  TPVIProgressEvent ProgressEvent() override { return {}; }
  void ShowErrorProtocol(tObjectOwningStringList& errors) override { errors.Clear(); }
  tBusyState busy;
};

tSearchParams At(int32_t color, int32_t disturbance) {
  tSearchParams p;
  p.color_tolerance = color;
  p.disturbance_tolerance = disturbance;
  return p;
}

std::vector<std::string> Paths(const testing::tSnapshot& s) {
  std::vector<std::string> paths;
  for (const auto& row : s.rows) paths.push_back(row.substr(0, row.find('|')));
  return paths;
}

std::vector<std::string> Rows(TFrm_Result& w) {
  std::vector<std::string> rows;
  for (int i = 0; i < w.Model().rowCount(); ++i) rows.push_back(w.Model().Entry(i)->GetFileName());
  return rows;
}

TEST(LiveToleranceBar, MovingTheSlidersRegroupsTheResultAtOnce) {
  testing::tTestDb t({{"a.jpg", testing::RaisedThumb(0, 0)},
                      {"same.jpg", testing::RaisedThumb(0, 0)},
                      {"all.jpg", testing::RaisedThumb(576, 10)},
                      {"few.jpg", testing::RaisedThumb(10, 66)},
                      {"some.jpg", testing::RaisedThumb(40, 60)},
                      {"other.jpg", testing::RaisedThumb(576, 90)}});
  tPVI& db = t.db();
  const auto small = Paths(testing::Search(db, At(77, 6), tSearchMethod::Fast));
  const auto higher = Paths(testing::Search(db, At(192, 29), tSearchMethod::Fast));
  ASSERT_LT(small.size(), higher.size());

  tHost host;
  TFrm_Result window(host);
  auto list = window.BeginSearch(db, At(77, 6));
  auto live = tLiveSearch::Run(db, At(192, 29));
  std::string message;
  live->Regroup(db, 77, 6, *list, message);
  window.EndSearch(list.get(), message);
  window.SetLiveSearch(std::move(live), 77, 6);
  tLiveToleranceBar& bar = window.LiveBar();
  EXPECT_FALSE(bar.isHidden());
  EXPECT_EQ(Rows(window), small);

  tPVItem& same = db.Item(db.ItemIndexOfFileName(t.Path("same.jpg")));
  tPVItem& few = db.Item(db.ItemIndexOfFileName(t.Path("few.jpg")));
  same.deletion_mark = true;
  bar.ColorSlider()->setValue(192);
  bar.DisturbanceSlider()->setValue(29);
  EXPECT_EQ(Rows(window), higher);
  EXPECT_TRUE(same.deletion_mark);  // in a group at both tolerances
  few.deletion_mark = true;
  bar.DisturbanceSlider()->setValue(6);
  bar.ColorSlider()->setValue(77);
  EXPECT_EQ(Rows(window), small);
  EXPECT_TRUE(same.deletion_mark);
  EXPECT_FALSE(few.deletion_mark);  // in no group now: its mark goes
  EXPECT_TRUE(bar.SearchButton()->isHidden());

  // Beyond the range the rows stay and the search is offered.
  std::vector<std::pair<int, int>> requested;
  QObject::connect(&window, &TFrm_Result::LiveSearchRequested,
                   [&](int color, int disturbance) { requested.emplace_back(color, disturbance); });
  bar.DisturbanceSlider()->setValue(30);
  EXPECT_EQ(Rows(window), small);
  EXPECT_FALSE(bar.SearchButton()->isHidden());
  bar.SearchButton()->click();
  EXPECT_EQ(requested, (std::vector<std::pair<int, int>>{{77, 30}}));

  window.CleanUp();
  EXPECT_TRUE(bar.isHidden());
}

}  // namespace
}  // namespace paravis
