/*
 * Tests the comma list format and the control binding. Some tests go through the settings store:
 * they write values under named sections and read them back, and they expect keys they have not
 * written to be absent. Others apply and read each kind of control directly.
 */
#include "widgets/control_binding.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTreeWidget>

#include "support/settings.h"

namespace paravis {
namespace {

TEST(CommaText, WritesAndReadsTheListFormat) {
  struct tCase {
    std::vector<std::string> items;
    std::string text;
  };
  // Each case must convert both ways: items to text and text back to the same items.
  const tCase cases[] = {
      {{}, ""},
      {{""}, "\"\""},
      {{"a", "b"}, "a,b"},
      {{"two words", "x,y", "say \"hi\""}, "\"two words\",\"x,y\",\"say \"\"hi\"\"\""},
      {{"a", "", "b"}, "a,,b"},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CommaText(c.items), c.text);
    EXPECT_EQ(FromCommaText(c.text), c.items);
  }
  // Unquoted blanks separate items as commas do.
  EXPECT_EQ(FromCommaText("a b,c"), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(ControlBinding, StoresAndAppliesThroughTheSettings) {
  QCheckBox box;
  box.setChecked(true);
  // Reading stores the check state as "True" and ignores the default, which matters only when
  // applying.
  EXPECT_EQ(ControlUpdaten_2(&box, tBindDirection::kRead, "Options\\Filing", "False", "Move"), "True");
  EXPECT_EQ(ReadRegValue("Options\\Filing", "Move", ""), "True");
  box.setChecked(false);
  ControlUpdaten_2(&box, tBindDirection::kRead, "Options\\Filing", "True", "Move");
  EXPECT_EQ(ReadRegValue("Options\\Filing", "Move", ""), "False");

  QSlider slider;
  slider.setRange(0, 23);
  // Expects no value stored yet under RowPreLock, so the default 8 is applied.
  EXPECT_EQ(ControlUpdaten_2(&slider, tBindDirection::kApply, "Options\\Memory", "8", "RowPreLock"), "8");
  EXPECT_EQ(slider.value(), 8);
  WriteRegValue("Options\\Memory", "RowPreLock", "12");
  // Now the stored 12 wins over the default 8.
  ControlUpdaten_2(&slider, tBindDirection::kApply, "Options\\Memory", "8", "RowPreLock");
  EXPECT_EQ(slider.value(), 12);

  QLineEdit edit;
  // Expects no stored Dir, so the default text reaches the edit.
  ControlUpdaten_2(&edit, tBindDirection::kApply, "Options\\Filing", "/home/anna/Faulty Pictures", "Dir");
  EXPECT_EQ(edit.text(), "/home/anna/Faulty Pictures");
}

TEST(ControlBinding, ReadsAndAppliesEachKindOfControl) {
  QSpinBox spin;
  spin.setRange(-100, 100);
  EXPECT_EQ(ControlUpdaten("-7", &spin, tBindDirection::kApply), "-7");
  // The reading after applying shows the box accepted the negative value within its range.
  EXPECT_EQ(ControlUpdaten("", &spin, tBindDirection::kRead), "-7");

  QListWidget list;
  ControlUpdaten("a,\"b c\"", &list, tBindDirection::kApply);
  ASSERT_EQ(list.count(), 2);
  EXPECT_EQ(list.item(1)->text(), "b c");
  ControlUpdaten("x", &list, tBindDirection::kApply);
  EXPECT_EQ(list.count(), 1) << "a list box is replaced";

  // A list view is appended to: applying twice shows every row twice.
  QTreeWidget view;
  view.setColumnCount(2);
  // The outer list quotes each row, since a row holds a comma, and doubles the quotes that "host
  // 2" already carries.
  const std::string rows = CommaText({CommaText({"host1", "2"}), CommaText({"host 2", "4"})});
  ControlUpdaten(rows, &view, tBindDirection::kApply);
  ControlUpdaten(rows, &view, tBindDirection::kApply);
  // Two rows applied twice give four rows, and row 3 is the second row of the second apply.
  ASSERT_EQ(view.topLevelItemCount(), 4);
  EXPECT_EQ(view.topLevelItem(3)->text(0), "host 2");
  EXPECT_EQ(view.topLevelItem(3)->text(1), "4");

  // A drop-down list selects case-insensitively, and nothing for an unknown text.
  QComboBox combo;
  combo.addItems({"Fast", "Best"});
  // "best" matches "Best" without regard to case, at index 1.
  ControlUpdaten("best", &combo, tBindDirection::kApply);
  EXPECT_EQ(combo.currentIndex(), 1);
  EXPECT_EQ(ControlUpdaten("", &combo, tBindDirection::kRead), "Best");
  ControlUpdaten("Medium", &combo, tBindDirection::kApply);
  // An unknown text clears the selection, and the reading is then empty.
  EXPECT_EQ(combo.currentIndex(), -1);
  EXPECT_EQ(ControlUpdaten("", &combo, tBindDirection::kRead), "");

  QButtonGroup group;
  QRadioButton first, second;
  group.addButton(&first);
  group.addButton(&second);
  // Index 1 counts in the order the buttons were added, so it is the second button.
  ControlUpdaten("1", &group, tBindDirection::kApply);
  EXPECT_TRUE(second.isChecked());
  EXPECT_EQ(ControlUpdaten("", &group, tBindDirection::kRead), "1");
}

TEST(ControlBinding, ACheckableActionRunsItsHandler) {
  QAction action;
  action.setCheckable(true);
  int runs = 0;
  QObject::connect(&action, &QAction::triggered, [&] { ++runs; });
  // trigger() checks the action and fires triggered once.
  ControlUpdaten("True", &action, tBindDirection::kApply);
  EXPECT_TRUE(action.isChecked());
  EXPECT_EQ(runs, 1);
  // The action is already checked, so neither trigger nor setChecked happens.
  ControlUpdaten("True", &action, tBindDirection::kApply);
  EXPECT_EQ(runs, 1) << "already in the state: nothing runs";
  EXPECT_EQ(ControlUpdaten("", &action, tBindDirection::kRead), "True");
}

TEST(ControlBinding, AnUnknownControlIsRefusedBeforeAnythingIsStored) {
  QLabel label;
  try {
    // A QLabel is not a known kind, so the call throws while reading, before storing.
    ControlUpdaten_2(&label, tBindDirection::kRead, "Options", "", "Label");
    FAIL() << "no error";
  } catch (const eFormAdditions& e) {
    EXPECT_STREQ(e.what(), "ControlUpdaten_intern: Unknown Objecttype (QLabel) !");
  }
  // The fallback "absent" shows nothing was stored for the refused control.
  EXPECT_EQ(ReadRegValue("Options", "Label", "absent"), "absent");
}

}  // namespace
}  // namespace paravis
