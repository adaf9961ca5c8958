/*
 * Drives the search page through its named child controls and actions, with no main window, and
 * checks what the sliders, labels, check boxes and actions show after each step. The controls are
 * reached by object name through findChild, so those names are part of what the tests pin down.
 * One test builds a small test database to check that Params turns a typed inbound text into a
 * directory, or throws EInfMsg when none matches. Another scripts the folder dialog to feed the
 * reference folder buttons.
 */
#include "shell/search_page.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>

#include "search/search_test_util.h"
#include "support/einfmsg.h"
#include "widgets/testing/scripted_dialogs.h"

namespace paravis {
namespace {

// Label reads text() from the lookup's result at once, so the named label must exist.
QSlider* Slider(TFra_Search& f, const char* name) { return f.findChild<QSlider*>(name); }
QString Label(TFra_Search& f, const char* name) { return f.findChild<QLabel*>(name)->text(); }

TEST(SearchPage, PresetsAndIntensityMoveTheSliders) {
  TFra_Search f;
  // The start: "small tolerance", trash threshold 75000.
  EXPECT_EQ(Slider(f, "tb_Farbe")->value(), 77);
  EXPECT_EQ(Slider(f, "tb_Fehler")->value(), 6);
  EXPECT_EQ(Slider(f, "tb_Trash")->value(), 75000);
  EXPECT_EQ(Label(f, "lbl_TrashValue"), "75000");
  EXPECT_TRUE(f.Action("acn_Tol2")->isChecked());
  EXPECT_EQ(Label(f, "lbl_ToleranzName"), " small tolerance ");

  // Each case triggers a preset and expects the two sliders and the colour label it shows; for
  // example, acn_Tol3 gives colour 77, disturbance 12 and "10.0 %".
  struct tCase {
    const char* action;
    int color, disturbance;
    const char* color_label;
  } const cases[] = {{"acn_Tol1", 0, 0, "0.0 %"},
                     {"acn_Tol3", 77, 12, "10.0 %"},
                     {"acn_Tol7", 253, 19, "33.0 %"},
                     {"acn_Tol8", 46, 345, "6.0 %"}};
  for (const tCase& c : cases) {
    f.Action(c.action)->trigger();
    EXPECT_EQ(Slider(f, "tb_Farbe")->value(), c.color) << c.action;
    EXPECT_EQ(Slider(f, "tb_Fehler")->value(), c.disturbance) << c.action;
    EXPECT_EQ(Label(f, "lbl_Farbe"), c.color_label) << c.action;
    EXPECT_TRUE(f.Action(c.action)->isChecked());
  }

  // Intensity +100 doubles the base within range, -100 sets 0, 0 restores.
  f.Action("acn_Tol6")->trigger();  // 153 / 144
  QSlider* intensity = Slider(f, "tb_Intensiv");
  // Worked from acn_Tol6's base 153/144: intensity 100 doubles both to 306/288, -100 gives 0/0,
  // and 0 brings back 153/144.
  const std::pair<int, std::pair<int, int>> steps[] = {{100, {306, 288}}, {-100, {0, 0}}, {0, {153, 144}}};
  for (const auto& [value, expected] : steps) {
    intensity->setValue(value);
    EXPECT_EQ(Slider(f, "tb_Farbe")->value(), expected.first) << value;
    EXPECT_EQ(Slider(f, "tb_Fehler")->value(), expected.second) << value;
    EXPECT_TRUE(f.Action("acn_Tol6")->isChecked()) << "the preset stays while the intensity moves";
  }
  // Once the intensity is back at 0, the tolerance holds the preset's base colour again.
  EXPECT_EQ(f.Tolerance().Color(), 153);

  // A base of 500 clamps at 767 and comes back.
  Slider(f, "tb_Farbe")->setValue(500);
  intensity->setValue(100);
  EXPECT_EQ(Slider(f, "tb_Farbe")->value(), 767);
  intensity->setValue(0);
  EXPECT_EQ(Slider(f, "tb_Farbe")->value(), 500);

  // A manual move resets the intensity and makes the setting "user defined".
  intensity->setValue(40);
  Slider(f, "tb_Fehler")->setValue(20);
  EXPECT_EQ(intensity->value(), 0);
  EXPECT_TRUE(f.Action("acn_TolUD")->isChecked());
  EXPECT_EQ(Label(f, "lbl_ToleranzName"), " user defined ");

  Slider(f, "tb_Trash")->setValue(1234);
  EXPECT_EQ(Label(f, "lbl_TrashValue"), "1234");
  EXPECT_EQ(f.Tolerance().Trash(), 1234);
}

TEST(SearchPage, ExactCopyModeAndInboundControlsDisableEachOther) {
  TFra_Search f;
  // The directories are passed unsorted; the box lists "/pics/a/" at index 1, after the empty
  // entry.
  f.SetDirectories({"/pics/b/", "/pics/a/"});
  auto* combo = f.findChild<QComboBox*>("lb_Inbound");
  auto* inbound = f.findChild<QCheckBox*>("cb_Inbound");
  auto* crc = f.findChild<QCheckBox*>("cb_CRC");
  QAction* same = f.Action("acn_SearchSamePicExtends");
  ASSERT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->itemText(0), "");
  EXPECT_EQ(combo->itemText(1), "/pics/a/");
  EXPECT_FALSE(inbound->isChecked());
  EXPECT_FALSE(f.Action("acn_ExclusiveSearch")->isEnabled());

  // Same dimensions: cleared and disabled as soon as an inbound directory is chosen.
  ASSERT_TRUE(same->isEnabled());
  same->setChecked(true);
  // Ticking inbound picks the first real directory (index 1), enables exclusive search, and clears
  // and disables "same dimensions".
  inbound->click();
  EXPECT_EQ(combo->currentIndex(), 1);
  EXPECT_TRUE(inbound->isChecked());
  EXPECT_TRUE(f.Action("acn_ExclusiveSearch")->isEnabled());
  EXPECT_FALSE(same->isEnabled());
  EXPECT_FALSE(same->isChecked());

  // Typing a part of a path: the box becomes editable.
  f.Action("acn_InboundRekursive")->trigger();
  EXPECT_TRUE(combo->isEditable());
  f.Action("acn_ExclusiveSearch")->trigger();
  // Clearing the inbound check goes back to no directory and clears both options.
  inbound->click();
  EXPECT_FALSE(combo->isEditable());
  EXPECT_EQ(combo->currentIndex(), 0);
  EXPECT_FALSE(f.Action("acn_InboundRekursive")->isChecked());
  EXPECT_FALSE(f.Action("acn_ExclusiveSearch")->isChecked());
  EXPECT_TRUE(same->isEnabled());

  // The exact-copy mode disables the tolerances and the inbound controls.
  crc->click();
  for (const char* name : {"tb_Farbe", "tb_Fehler", "tb_Intensiv", "tb_Trash"})
    EXPECT_FALSE(Slider(f, name)->isEnabled()) << name;
  EXPECT_FALSE(f.findChild<QToolButton*>("eb_Tol")->isEnabled());
  EXPECT_FALSE(combo->isEnabled());
  EXPECT_FALSE(f.findChild<QLabel*>("lbl_ToleranzName")->isVisibleTo(&f));
  EXPECT_FALSE(same->isEnabled());
  EXPECT_TRUE(f.CrcMode());
  // With no inbound directory chosen, leaving CRC mode brings back the sliders and "same
  // dimensions".
  crc->click();
  EXPECT_TRUE(Slider(f, "tb_Farbe")->isEnabled());
  EXPECT_TRUE(same->isEnabled());
}

TEST(SearchPage, ParamsResolveTheInboundText) {
  using testing::Flat;
  // "Other" differs from the typed "OTHER" only in letter case, which is what the lookup below
  // tests.
  testing::tTestDb t({{"in/a.jpg", Flat(10)}, {"out/b.jpg", Flat(10)}, {"Other/c.jpg", Flat(10)}});
  TFra_Search f;
  std::vector<std::string> dirs;
  // The entries come from the database itself, so they match what Params resolves against.
  t.db().ExtractPathsFromPicDb(dirs, false);
  f.SetDirectories(dirs);
  f.Action("acn_Tol3")->trigger();

  // With inbound unticked, the list stays empty; the tolerance is acn_Tol3's 77/12, and the trash
  // threshold keeps its start value of 75000.
  tSearchParams p = f.Params(t.db());
  EXPECT_EQ(p.color_tolerance, 77);
  EXPECT_EQ(p.disturbance_tolerance, 12);
  EXPECT_EQ(p.trash_threshold, 75000);
  EXPECT_TRUE(p.inbound.empty());

  // A typed part of a path, any letter case.
  f.findChild<QCheckBox*>("cb_Inbound")->click();
  f.Action("acn_InboundRekursive")->trigger();
  auto* combo = f.findChild<QComboBox*>("lb_Inbound");
  combo->setEditText("OTHER");
  p = f.Params(t.db());
  ASSERT_EQ(p.inbound.size(), 1u);
  // The typed text resolves to the full path of the one directory that contains it.
  EXPECT_EQ(p.inbound[0], t.Path("Other/"));

  combo->setEditText("nowhere");
  // Reaching FAIL means Params returned instead of throwing.
  try {
    f.Params(t.db());
    FAIL() << "no directory contains the text";
  } catch (const EInfMsg& e) {
    EXPECT_STREQ(e.what(), "there are no pathnames in the database which contain \"nowhere\"");
  }
}

TEST(SearchPage, ReferenceFoldersAreAddedOnceAndRemoved) {
  TFra_Search f;
  f.SetReferenceFolders({"/pictures/archive"});
  QSignalSpy changed(&f, &TFra_Search::ReferenceFoldersChanged);
  {
    testing::tScriptedDialogs dialogs;
    // The answers are used in order, one per click; the second names a folder that is already
    // listed.
    dialogs.AnswerDirectory("/pictures/originals").AnswerDirectory("/pictures/archive");
    f.findChild<QToolButton*>("pb_AddReference")->click();
    f.findChild<QToolButton*>("pb_AddReference")->click();  // already listed: nothing changes
  }
  // The new folder follows the existing one, and the signal fired only once: the duplicate add
  // emitted nothing.
  EXPECT_EQ(f.ReferenceFolders(), (std::vector<std::string>{"/pictures/archive", "/pictures/originals"}));
  EXPECT_EQ(changed.count(), 1);
  auto* list = f.findChild<QListWidget*>("lb_Reference");
  // Removing the selected first entry leaves the other folder and emits the signal a second time.
  list->item(0)->setSelected(true);
  f.findChild<QToolButton*>("pb_RemoveReference")->click();
  EXPECT_EQ(f.ReferenceFolders(), std::vector<std::string>{"/pictures/originals"});
  EXPECT_EQ(changed.count(), 2);
}

}  // namespace
}  // namespace paravis
