/*
 * Makes Enter in a single-line field move focus to the window's next field, as Tab does.
 * SetEnterKeyMove attaches one filter object to each window as its child, and the filter,
 * installed on the application, sees every key press before any widget does. It acts only on a
 * plain Return or Enter sent to the window's focus widget, and only when FocusNextField finds
 * another field; otherwise the key goes on as usual.
 */
#include "widgets/enter_key_move.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

namespace paravis {
namespace {

bool IsSingleLineField(const QWidget* w) {
  // Only line edits, spin boxes and combo boxes count.
  if (!qobject_cast<const QLineEdit*>(w) && !qobject_cast<const QAbstractSpinBox*>(w) &&
      !qobject_cast<const QComboBox*>(w))
    return false;
  // An item editor commits with Enter.
  for (const QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
    if (qobject_cast<const QAbstractItemView*>(p)) return false;
  return true;
}

// Key events reach the focus widget first and then its parents; the filter
// sits on the application so that it sees them before any widget does.
class tEnterKeyMove : public QObject {
 public:
  static constexpr const char* kName = "kelm_EnterKeyMove";
  explicit tEnterKeyMove(QWidget* window) : QObject(window), window_(window) {
    setObjectName(kName);
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !receiver->isWidgetType()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    // Keypad Enter carries KeypadModifier, so that modifier is ignored; Enter with Shift, Ctrl or
    // Alt passes through.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    auto* widget = static_cast<QWidget*>(receiver);
    if (widget->window() != window_ || widget != window_->focusWidget() || !IsSingleLineField(widget)) return false;
    // The key is consumed only when focus moved; with no next field, Enter reaches the widget.
    return FocusNextField(window_);
  }

 private:
  QWidget* window_;
};

}  // namespace

void SetEnterKeyMove(QWidget* window) {
  // A second call finds the filter by its object name among the direct children and adds none.
  if (window->findChild<QObject*>(tEnterKeyMove::kName, Qt::FindDirectChildrenOnly)) return;
  new tEnterKeyMove(window);
}

bool FocusNextField(QWidget* window) {
  QWidget* start = window->focusWidget();
  if (!start) start = window;
  // Walks the tab chain once around and stops on reaching the start again.
  for (QWidget* w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain()) {
    // Skips widgets of other windows, the window itself and widgets that hand their focus to a
    // proxy.
    if (w->window() != window || w == window || w->focusProxy()) continue;
    if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)) continue;
    w->setFocus(Qt::TabFocusReason);
    return true;
  }
  return false;
}

}  // namespace paravis
