/*
 * Checks the Enter-moves-on behaviour with real key events. A form window gets the behaviour
 * installed, and each test presses Return or keypad Enter in a chosen widget, then compares the
 * window's focus widget afterwards. A second, plain window and an item editor opened in a table
 * show where the behaviour must not act.
 */
#include "widgets/enter_key_move.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace paravis {
namespace {

// A window with, in tab order: name, count, notes (multi-line), ok (button),
// last; plus a disabled field that Enter skips.
struct tForm {
  QWidget window;
  QLineEdit* name = new QLineEdit;
  QSpinBox* count = new QSpinBox;
  QLineEdit* off = new QLineEdit;
  QPlainTextEdit* notes = new QPlainTextEdit;
  QPushButton* ok = new QPushButton("OK");
  QLineEdit* last = new QLineEdit;
  tForm() {
    auto* layout = new QVBoxLayout(&window);
    for (QWidget* w : {static_cast<QWidget*>(name), static_cast<QWidget*>(count), static_cast<QWidget*>(off),
                       static_cast<QWidget*>(notes), static_cast<QWidget*>(ok), static_cast<QWidget*>(last)})
      layout->addWidget(w);
    off->setEnabled(false);
    window.show();
    QApplication::setActiveWindow(&window);
    // Installed twice on purpose. The expectations below hold only if one Return moves exactly one
    // field, so a second call must add nothing.
    SetEnterKeyMove(&window);
    SetEnterKeyMove(&window);  // twice is once
  }
  QWidget* Press(QWidget* w, int key = Qt::Key_Return, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    w->setFocus();
    QKeyEvent press(QEvent::KeyPress, key, mods, key == Qt::Key_Tab ? "\t" : "\r");
    // Sent to the window's focus widget rather than to w, so the result reflects where setFocus
    // actually put the focus.
    QApplication::sendEvent(window.focusWidget(), &press);
    return window.focusWidget();
  }
};

TEST(EnterKeyMove, EnterMovesFromFieldsOnlyAndWraps) {
  tForm f;
  EXPECT_EQ(f.Press(f.name), f.count);
  // Keypad Enter arrives as Key_Enter with the keypad modifier, and it moves like Return.
  EXPECT_EQ(f.Press(f.count, Qt::Key_Enter, Qt::KeypadModifier), f.notes);  // skips the disabled one
  EXPECT_EQ(f.Press(f.last), f.name);                                       // wraps
  // With Control held, Return does not move on, so the focus stays on name.
  EXPECT_EQ(f.Press(f.name, Qt::Key_Return, Qt::ControlModifier), f.name);
  EXPECT_EQ(f.Press(f.ok), f.ok);
  EXPECT_EQ(f.Press(f.notes), f.notes);
  // Exactly one line break: the press reached the multi-line edit unchanged.
  EXPECT_EQ(f.notes->toPlainText(), "\n");  // the memo keeps its line break
  EXPECT_EQ(f.name->text(), "");
}

TEST(EnterKeyMove, OtherWindowsAndItemEditorsAreLeftAlone) {
  tForm f;
  QWidget plain;
  auto* a = new QLineEdit(&plain);
  auto* b = new QLineEdit(&plain);
  QWidget::setTabOrder(a, b);
  plain.show();
  a->setFocus();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QApplication::sendEvent(a, &press);
  // This window never had SetEnterKeyMove, and the form set up for f must not reach it.
  EXPECT_EQ(plain.focusWidget(), a);

  QStandardItemModel model(1, 1);
  auto* table = new QTableView(&f.window);
  table->setModel(&model);
  f.window.layout()->addWidget(table);
  table->show();
  table->setCurrentIndex(model.index(0, 0));
  table->edit(model.index(0, 0));
  // Lets the view finish opening its editor before the editor is looked up.
  QApplication::processEvents();
  auto* editor = table->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(f.Press(editor), table);  // the view closed its editor; no move
}

}  // namespace
}  // namespace paravis
