#pragma once
/// Enter moves on: in a window that asks for it, Enter or Return in a
/// single-line field (line edit, spin box, combo box) moves the focus to the
/// next field in tab order, wrapping from the last to the first, like Tab.
/// Multi-line edits keep their line break, buttons their own meaning, and an
/// editor open inside a list or table its commit.

class QWidget;

namespace paravis {

/// Installs the behaviour on `window` for its lifetime (idempotent).
void SetEnterKeyMove(QWidget* window);

/// Moves the focus from the window's focus widget to the next widget in tab
/// order that takes focus by Tab, wrapping around. False when there is none.
bool FocusNextField(QWidget* window);

}  // namespace paravis
