// Every action of every window of both programs, in every state the
// screenshots make, is made by the action maker and runs through the slot
// guard under its log name: an exception thrown when it is triggered reaches
// the fault handler, never the event loop.
#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QToolBar>
#include <QWidgetAction>
#include <stdexcept>
#include <string>
#include <vector>

#include "shots/shot.h"
#include "widgets/actions.h"
#include "widgets/slot_guard.h"

namespace paravis {
namespace {

// The actions Qt makes itself: separators, the entries that open submenus, the widgets
// on tool bars, the tool bars' and docks' own toggles, the line edits' buttons.
bool MadeByQt(QAction* action) {
  if (action->isSeparator() || action->menu() || qobject_cast<QWidgetAction*>(action)) return true;
  if (action->objectName().startsWith(QLatin1String("_q_"))) return true;
  if (auto* bar = qobject_cast<QToolBar*>(action->parent())) return action == bar->toggleViewAction();
  if (auto* dock = qobject_cast<QDockWidget*>(action->parent())) return action == dock->toggleViewAction();
  return false;
}

TEST(ActionsGuarded, EveryActionOfEveryWindowRunsThroughTheSlotGuard) {
  std::vector<std::string> faults;
  const tFaultHandler previous_handler =
      SetFaultHandler([&](const std::exception*, const char* where) { faults.emplace_back(where); });
  // Thrown inside the guard before any handler: nothing an action does runs.
  const tActionProbe previous_probe = SetActionProbe([](const char*) { throw std::logic_error("probe"); });
  size_t checked = 0;
  for (const tShot& shot : Shots()) {
    SCOPED_TRACE(shot.name);
    QApplication::setApplicationName(shot.program);
    std::unique_ptr<QWidget> window = shot.make();
    for (QAction* action : window->findChildren<QAction*>()) {
      if (MadeByQt(action)) continue;
      const std::string name = action->objectName().toStdString();
      SCOPED_TRACE(name);
      const std::string log = ActionLogName(action).toStdString();
      ASSERT_FALSE(log.empty()) << "not made by the action maker: \"" << action->text().toStdString() << "\" in "
                                << action->parent()->metaObject()->className();
      EXPECT_EQ(log, ActionLogName(action->parent(), action->objectName()).toStdString());
      // A disabled action ignores even an explicit trigger.
      action->setEnabled(true);
      if (action->actionGroup()) action->actionGroup()->setEnabled(true);
      faults.clear();
      action->trigger();
      ASSERT_EQ(faults.size(), 1u);
      EXPECT_EQ(faults[0], log);
      ++checked;
    }
  }
  EXPECT_GT(checked, 100u);
  SetActionProbe(previous_probe);
  SetFaultHandler(previous_handler);
}

}  // namespace
}  // namespace paravis
