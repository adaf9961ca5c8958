// Runs the screenshot program offscreen, at scale 1 and 2, and probes its
// pictures at places computed from the windows' own geometry (no stored
// reference pictures: fonts differ between machines).
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <set>
#include <sstream>

#include "testsupport/program_runner.h"
#include "widgets/splash.h"

namespace paravis {
namespace {

using testing::BuiltProgram;
using testing::RunProgram;
using testing::tTempDir;

std::vector<std::string> ShotNames() {
  auto r = RunProgram({BuiltProgram("src/shots/paravis-ui-shots").string(), "--list"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> names;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) names.push_back(line);
  return names;
}

// Distinct colours on a 12 x 12 grid of probes over the picture.
size_t ProbedColours(const QImage& image) {
  std::set<QRgb> colours;
  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < 12; ++j)
      colours.insert(image.pixel((2 * i + 1) * image.width() / 24, (2 * j + 1) * image.height() / 24));
  return colours.size();
}

TEST(UiShots, EveryWindowIsDrawnAtBothScales) {
  const std::vector<std::string> names = ShotNames();
  ASSERT_FALSE(names.empty());
  TFrm_Splash splash;  // the geometry the probes are computed from
  const QRect bar = splash.BarRect();

  for (const char* scale : {"1", "2"}) {
    SCOPED_TRACE(std::string("scale ") + scale);
    tTempDir out;
    testing::tProgramOptions options;
    options.env = {{"QT_QPA_PLATFORM", "offscreen"}, {"QT_SCALE_FACTOR", scale}};
    auto r = RunProgram({BuiltProgram("src/shots/paravis-ui-shots").string(), out.path().string()}, options);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const int factor = scale[0] - '0';
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      QImage image((out.path() / (name + ".png")).c_str());
      ASSERT_FALSE(image.isNull());
      EXPECT_GE(ProbedColours(image), 4u) << "blank or nearly blank";
      if (name.starts_with("splash")) {
        EXPECT_EQ(image.size(), splash.size() * factor);
        // 3 of 8 steps in "splash-start": done at 1/16 of the bar, open at 3/4.
        const int y = bar.center().y() * factor;
        const QColor start(image.pixel((bar.left() + bar.width() / 16) * factor, y));
        EXPECT_EQ(start, TFrm_Splash::BarDoneColor());
        if (name == "splash-start") {
          EXPECT_EQ(QColor(image.pixel((bar.left() + bar.width() * 3 / 4) * factor, y)), TFrm_Splash::BarOpenColor());
        }
      }
      if (name == "controls") {
        // The trash scale at (8, 8), 240 x 12: green, yellow and red where
        // the strips meet, blue at the end.
        const int y = 14 * factor;
        EXPECT_EQ(QColor(image.pixel(8 * factor, y)), QColor(0, 255, 0));
        EXPECT_EQ(QColor(image.pixel((8 + 80) * factor, y)), QColor(255, 255, 0));
        EXPECT_EQ(QColor(image.pixel((8 + 160) * factor, y)), QColor(255, 0, 0));
        EXPECT_EQ(QColor(image.pixel((8 + 240) * factor - 1, y)), QColor(0, 0, 255));
      }
      if (name.starts_with("preview")) {
        // The fixture at the top-left corner: a white disc centred at (80, 60)
        // on a gradient from black (left) to red (top right).
        EXPECT_EQ(QColor(image.pixel(80 * factor, 60 * factor)), QColor(Qt::white));
        EXPECT_LT(QColor(image.pixel(2 * factor, 60 * factor)).value(), 40);
        if (name == "preview") {
          EXPECT_EQ(image.size(), QSize(160, 120) * factor);
        }
      }
    }
  }
}

}  // namespace
}  // namespace paravis
