/*
 * Exercises TFrm_ESP only through its object names, as a user would. The first test types into the
 * size fields and checks the digit filtering, the "0" fallback and the 64-bit total. The second
 * stores values with WriteRegValue, runs Execute modally with a bound checkable action, then
 * checks that accepting writes the controls into the record and the stored settings, and that
 * rejecting leaves both and `apply_now` as they were.
 */
#include "shell/esp_dialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include "support/settings.h"
#include "widgets/testing/rig.h"

namespace paravis {
namespace {

// Records a failed expectation that names the child when it is missing, but still returns the null
// pointer, so a later dereference in the same test would crash.
template <class T>
T* Child(const QWidget& w, const char* name) {
  T* child = w.findChild<T*>(name);
  EXPECT_NE(child, nullptr) << name;
  return child;
}

/// Types `keys` into an emptied field, as a user does.
QString Typed(QLineEdit* edit, const QString& keys) {
  // Select all and Backspace empty the field through key events instead of setText, so the field's
  // own input rules run on every key, exactly as for typing.
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClicks(edit, keys);
  return edit->text();
}

TEST(ESPDialog, FieldsTakeAtMostFiveDigitsNeverStayEmptyAndMultiplyIn64Bits) {
  TFrm_ESP dialog;
  // The "10800" expected below is the product of the default tESP's minimums, shown as soon as
  // Load fills the fields.
  dialog.Load(tESP{}, false);
  dialog.show();
  Child<QCheckBox>(dialog, "cb_ESP")->click();  // without an action the box alone switches the page
  ASSERT_TRUE(Child<QTabWidget>(dialog, "PC_ESP")->isEnabled());
  auto* x = Child<QLineEdit>(dialog, "txt_X");
  auto* y = Child<QLineEdit>(dialog, "txt_Y");
  auto* total = Child<QLineEdit>(dialog, "txt_Pixel");
  EXPECT_TRUE(total->isReadOnly());
  EXPECT_EQ(total->text(), "10800");

  // Each row gives the keys typed into an emptied field and the text left: letters, signs and
  // spaces are dropped, keys after the fifth digit are ignored, and an empty or non-digit entry
  // shows "0".
  struct {
    const char* keys;
    const char* shown;
  } const cases[] = {
      {"640", "640"}, {"12a3-4 5", "12345"}, {"1234567", "12345"}, {"", "0"}, {"0", "0"}, {"x", "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(Typed(x, c.keys), c.shown) << c.keys;

  // Emptied by deleting: back to "0".
  Typed(x, "7");
  // Deleting the only digit empties the field, and the dialog puts "0" back rather than leaving it
  // blank.
  QTest::keyClick(x, Qt::Key_Backspace);
  EXPECT_EQ(x->text(), "0");

  Typed(x, "99999");
  Typed(y, "99999");
  // 99999 x 99999 = 9999800001, well above 2147483647, so this equality only holds if the product
  // is computed in 64 bits.
  EXPECT_EQ(total->text(), "9999800001");
  EXPECT_EQ(dialog.PixelTotal(), int64_t{9999800001});
}

TEST(ESPDialog, ApplyStoresTheControlsAndCancelKeepsTheRecord) {
  // Execute loads these stored values: 200 x 150 gives the expected total of 30000.
  WriteRegValue("ESP", "x", "200");
  WriteRegValue("ESP", "y", "150");
  WriteRegValue("ESP", "UseXY", "1");
  WriteRegValue("ESP", "UsePixel", "0");
  // Stands in for the main window's checkable action; it starts unchecked, so the page control
  // starts disabled.
  QAction use_esp("use extended scan properties");
  use_esp.setCheckable(true);
  TFrm_ESP dialog(&use_esp);
  auto* pages = Child<QTabWidget>(dialog, "PC_ESP");
  auto* cb_esp = Child<QCheckBox>(dialog, "cb_ESP");

  tESP esp;  // the start values
  bool apply_now = false;
  {
    // The stored values are shown; the box switches the action and the page.
    testing::tModalCloser closer([&](QDialog*) {
      // These checks run inside the dialog's modal loop, from the closer's callback, before the
      // dialog is accepted.
      EXPECT_EQ(Child<QLineEdit>(dialog, "txt_X")->text(), "200");
      EXPECT_EQ(Child<QLineEdit>(dialog, "txt_Pixel")->text(), "30000");
      EXPECT_TRUE(Child<QRadioButton>(dialog, "rb_XY")->isChecked());
      EXPECT_FALSE(pages->isEnabled());
      // The box triggers the action; the action's new checked state then enables the page control.
      cb_esp->click();
      EXPECT_TRUE(use_esp.isChecked());
      EXPECT_TRUE(pages->isEnabled());
      Typed(Child<QLineEdit>(dialog, "txt_X"), "50000");
      Typed(Child<QLineEdit>(dialog, "txt_Y"), "50000");
      Child<QRadioButton>(dialog, "rb_Pixel")->click();
      Child<QCheckBox>(dialog, "cb_Apply")->click();
      dialog.accept();
    });
    EXPECT_TRUE(dialog.Execute(esp, apply_now));
  }
  EXPECT_TRUE(apply_now);
  EXPECT_TRUE(esp.enabled);
  EXPECT_EQ(esp.min_width, 50000);
  // 50000 x 50000 = 2500000000, which again only fits a 64-bit minimum pixel count.
  EXPECT_EQ(esp.min_pixels, int64_t{2500000000});
  EXPECT_FALSE(esp.use_xy);
  EXPECT_TRUE(esp.use_pixel);
  // Reading the stored settings back proves that apply saved them and not only the record.
  const tESP stored = LoadESP();
  EXPECT_EQ(stored.min_width, 50000);
  EXPECT_EQ(stored.min_height, 50000);
  EXPECT_FALSE(stored.use_xy);
  EXPECT_TRUE(stored.use_pixel);

  // Cancel: the record and the stored values stay; apply-now stays as given.
  const tESP before = esp;
  // Reset to false so the check below shows that cancel ignores the clicked apply box.
  apply_now = false;
  {
    testing::tModalCloser closer([&](QDialog*) {
      Typed(Child<QLineEdit>(dialog, "txt_X"), "1");
      Child<QCheckBox>(dialog, "cb_Apply")->click();
      dialog.reject();
    });
    EXPECT_FALSE(dialog.Execute(esp, apply_now));
  }
  EXPECT_FALSE(apply_now);
  EXPECT_EQ(esp.min_width, before.min_width);
  EXPECT_EQ(esp.min_pixels, before.min_pixels);
  // The stored width is still the applied 50000, not the "1" typed before cancelling.
  EXPECT_EQ(LoadESP().min_width, 50000);
}

}  // namespace
}  // namespace paravis
