#pragma once
/// Binding between a control's value and a stored setting, used by the
/// settings windows: one call reads a control into the settings (or a value),
/// the other direction applies a stored value to the control. Values travel as
/// text, as the settings keep them: check states "True" / "False", numbers in
/// decimal, dates and times in ISO 8601, lists as comma text.
///
/// Supported controls: QLineEdit, QTextEdit, QPlainTextEdit (their text);
/// QAction (its check state: a checkable action is triggered so that its
/// handler runs as if the user had chosen it); QAbstractButton check boxes and
/// radio buttons (check state); QSpinBox (its value, 16-bit); QAbstractSlider
/// (position); QDateTimeEdit (date and time); QListWidget (all items as
/// comma text); QComboBox (the selected item's text for a non-editable box,
/// compared without regard to case when applied, none when absent; otherwise
/// the edit text); QTreeWidget (rows as comma text of the comma text of their
/// columns; applying appends the rows); QButtonGroup (the index of the
/// checked button among the group's buttons, -1 for none).

#include <QObject>
#include <stdexcept>
#include <string>
#include <vector>

namespace paravis {

/// The error of the binding: a control of a kind it does not know.
class eFormAdditions : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class tBindDirection {
  kRead,   ///< the control's value is taken (and stored)
  kApply,  ///< a value is applied to the control
};

/// ControlUpdaten: kRead returns the control's value; kApply applies `value`
/// and returns it. Throws eFormAdditions for an unknown control.
std::string ControlUpdaten(const std::string& value, QObject* control, tBindDirection direction);

/// ControlUpdaten_2: the binding with the settings. kRead stores the
/// control's value under `section`/`name` and returns it; kApply applies the
/// stored value (or `default_value` when there is none) and returns it. The
/// control is read first in both directions, so an unknown control throws
/// before anything is stored.
std::string ControlUpdaten_2(QObject* control, tBindDirection direction, const std::string& section,
                             const std::string& default_value, const std::string& name);

/// Comma text: items joined by commas; an item holding a blank or a control
/// character, a comma or a double quote is quoted with inner quotes doubled;
/// a list of one empty item is written as two double quotes.
std::string CommaText(const std::vector<std::string>& items);
/// The items of a comma text: unquoted blanks and control characters also
/// separate items.
std::vector<std::string> FromCommaText(const std::string& text);

}  // namespace paravis
