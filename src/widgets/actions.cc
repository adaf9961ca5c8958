/*
 * Builds QActions as children of an owner. Make sets the object name, a stored log name,
 * translated texts, icon, shortcut and check state. operator() and Toggle then connect triggered
 * or toggled to a lambda that runs the handler inside Guarded under that log name. A process-wide
 * probe, swapped by SetActionProbe, runs inside the guard before each handler.
 */
#include "widgets/actions.h"

#include <QAction>
#include <QMetaObject>
#include <QVariant>
#include <utility>

#include "widgets/action_icons.h"
#include "widgets/language.h"
#include "widgets/slot_guard.h"

namespace paravis {
namespace {

// Dynamic property under which Make stores the log name; ActionLogName(action) reads it back.
constexpr char kLogName[] = "kelmActionLogName";

tActionProbe& Probe() {
  static tActionProbe probe;
  return probe;
}

/// Runs `work` through the guard under the action's log name.
template <class F>
void RunGuarded(const QByteArray& where, F&& work) {
  Guarded(where.constData(), [&] {
    // The probe runs inside the guard and before the handler, so a throwing probe is caught there
    // and the handler does not run.
    if (Probe()) Probe()(where.constData());
    std::forward<F>(work)();
  });
}

}  // namespace

tActionMaker::tActionMaker(QObject* owner, tOptions options) : owner_(owner), options_(options) {
  // The owner must be non-null; its class name then becomes the translation context.
  if (!options_.context) options_.context = owner->metaObject()->className();
}

QAction* tActionMaker::Make(const tActionDescription& what) const {
  auto* action = new QAction(owner_);
  action->setObjectName(QString::fromLatin1(what.name));
  // The log name is computed once at creation and later read from the property.
  action->setProperty(kLogName, ActionLogName(owner_, action->objectName()));
  if (what.text) SetTranslated(action, "text", options_.context, what.text);
  if (what.hint && *what.hint) {
    SetTranslated(action, "toolTip", options_.context, what.hint);
    if (options_.status_tips) SetTranslated(action, "statusTip", options_.context, what.hint);
  }
  if (what.icon && *what.icon) SetActionIcon(action, QString::fromLatin1(what.icon));
  if (!what.shortcut.isEmpty()) action->setShortcut(what.shortcut);
  action->setCheckable(what.checkable);
  action->setChecked(what.checked);
  return action;
}

QAction* tActionMaker::operator()(const tActionDescription& what, std::function<void()> on_triggered) const {
  QAction* action = Make(what);
  QObject::connect(action, &QAction::triggered, owner_,
                   [where = ActionLogName(action), work = std::move(on_triggered)] {
                     RunGuarded(where, [&] {
                       if (work) work();
                     });
                   });
  return action;
}

QAction* tActionMaker::Toggle(tActionDescription what, std::function<void(bool)> on_toggled) const {
  // `what` is taken by value, so forcing checkable leaves the caller's description unchanged.
  what.checkable = true;
  QAction* action = Make(what);
  QObject::connect(
      action, &QAction::toggled, owner_,
      [where = ActionLogName(action), work = std::move(on_toggled)](bool on) { RunGuarded(where, [&] { work(on); }); });
  return action;
}

QByteArray ActionLogName(const QObject* owner, const QString& name) {
  QByteArray log(owner->metaObject()->className());
  // For "paravis::TFrm_Main" the last "::" is at 7, so 9 characters are removed, leaving
  // "TFrm_Main" and the name "TFrm_Main.acn_x".
  if (const qsizetype colon = log.lastIndexOf("::"); colon >= 0) log.remove(0, colon + 2);
  return log + '.' + name.toLatin1();
}

QByteArray ActionLogName(const QAction* action) { return action->property(kLogName).toByteArray(); }

// Installs the new probe and hands back the one it replaced.
tActionProbe SetActionProbe(tActionProbe probe) { return std::exchange(Probe(), std::move(probe)); }

}  // namespace paravis
