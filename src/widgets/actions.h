#pragma once
/// The one way the windows of both programs make their actions.
///
/// An action is described by a tActionDescription (object name, text, hint, icon
/// name, shortcut) and made as a child of its owner, the window or frame it
/// belongs to. Its texts are source texts of a translation context and follow
/// a switch of the language (SetTranslated). Its handler runs through the slot
/// guard (Guarded), under the log name "<class>.<object name>" (for example
/// "TFrm_Main.acn_SelectDB"): the owner's class name without its namespaces,
/// a dot, the action's object name. An action without a handler is connected
/// to the guard all the same, so that every action of a window behaves alike.

#include <QByteArray>
#include <QKeySequence>
#include <QString>
#include <functional>

class QAction;
class QObject;

namespace paravis {

struct tActionDescription {
  /// The object name ("acn_..."); tests find the action by it.
  const char* name;
  /// The caption; null: none (the window sets a text of its own).
  const char* text = nullptr;
  /// The tool tip (and the status tip where the owner shows them); null or
  /// empty: none (Qt's tool tip is the caption then).
  const char* hint = nullptr;
  /// An icon name of the freedesktop naming scheme (ActionIcon); null or
  /// empty: none.
  const char* icon = nullptr;
  QKeySequence shortcut = {};
  bool checkable = false;
  bool checked = false;
};

/// Makes the actions of one owner.
class tActionMaker {
 public:
  struct tOptions {
    /// The translation context of the texts; null: the owner's class name
    /// (the context of tr() in that class).
    const char* context = nullptr;
    /// The hint is also the status tip (for windows whose status bar shows
    /// the hint of the action under the mouse).
    bool status_tips = false;
  };

  explicit tActionMaker(QObject* owner) : tActionMaker(owner, tOptions{}) {}
  tActionMaker(QObject* owner, tOptions options);

  /// The action, its handler run on `triggered` (nothing when empty).
  QAction* operator()(const tActionDescription& what, std::function<void()> on_triggered = {}) const;
  /// A checkable action whose handler runs on `toggled`: also when its check
  /// mark is set by the program.
  QAction* Toggle(tActionDescription what, std::function<void(bool)> on_toggled) const;

 private:
  QAction* Make(const tActionDescription& what) const;

  QObject* owner_;
  tOptions options_;
};

/// The log name of the action `name` of `owner`: "<class>.<name>".
QByteArray ActionLogName(const QObject* owner, const QString& name);
/// The log name the action was made with; empty for an action not made by a
/// tActionMaker.
QByteArray ActionLogName(const QAction* action);

/// Called inside the guard, before the handler, with the log name of each
/// action that runs (tests make it throw to see that the guard catches it).
/// An empty probe: none. Returns the previous one.
using tActionProbe = std::function<void(const char* where)>;
tActionProbe SetActionProbe(tActionProbe probe);

}  // namespace paravis
