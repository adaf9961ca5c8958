/*
 * Converts between a Qt control's state and text values, and ties that text to the stored
 * settings. Update picks the control's kind with qobject_cast, optionally applies a value, and
 * then always reads the control back as text. ReadControl turns an unknown kind, or a null
 * control, into eFormAdditions. Both public entry points read the control first, so an unknown
 * kind fails before anything is applied or stored. CommaText and FromCommaText encode the lists
 * used by list boxes and tree rows.
 */
#include "widgets/control_binding.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>
#include <QTreeWidget>
#include <charconv>
#include <optional>

#include "support/debug_log.h"
#include "support/settings.h"

namespace paravis {
namespace {

const char* BoolText(bool value) { return value ? "True" : "False"; }

// The settings' booleans are "True" / "False"; numbers other than 0 count as
// true as well.
bool TextBool(const std::string& text) {
  // Only "True" in any letter case, or a whole decimal int other than zero, gives true. "False",
  // "", "1x" and " 1" all give false, because from_chars must consume the entire text.
  if (QString::fromStdString(text).compare("True", Qt::CaseInsensitive) == 0) return true;
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size() && number != 0;
}

int TextInt(const std::string& text, int fallback) {
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // An out-of-range number fails from_chars as well, so "99999999999" yields the fallback just
  // like "8px" or "".
  return error == std::errc() && end == text.data() + text.size() ? number : fallback;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

std::string ActionName(const QAction* action) {
  // The name is used only in the log messages below.
  return S(action->objectName().isEmpty() ? action->text() : action->objectName());
}

// Sets an action's check state the way a user would: a checkable action is
// triggered, so that its handler runs.
void ApplyToAction(QAction* action, bool value) {
  const std::string name = ActionName(action);
  // A checkable action is triggered rather than set, so triggered fires and its handler runs. For
  // example, unchecked with value true: trigger() toggles it to checked, and the check at the next
  // step returns.
  if (action->isCheckable()) {
    if (action->isChecked() == value) {
      OutputDebugStr(0, "cuc_tAction on \"" + name + "\": AutoCheck is true and .checked-property already correct");
    } else {
      OutputDebugStr(0, "cuc_tAction on \"" + name + "\": AutoCheck is true so calling Execute to change status");
      action->trigger();
    }
  }
  // Reached with a mismatch when the action is not checkable, when trigger did not toggle it, or
  // when the handler changed the state back. The state is then set directly, and any refusal is
  // only logged.
  if (action->isChecked() == value) return;
  if (action->isCheckable())
    OutputDebugStr(1, "cuc_tAction on \"" + name + "\": Execute did not change status -- assigning .checked directly!");
  action->setChecked(value);
  if (action->isChecked() != value)
    OutputDebugStr(2, "!!cuc_tAction on \"" + name + "\": Action did not accept direct change of .checked-property!!");
}

// Reads the control (direction kRead) or applies `value` to it; nullopt for a
// control of an unknown kind.
std::optional<std::string> Update(QObject* control, tBindDirection direction, const std::string& value) {
  const bool apply = direction == tBindDirection::kApply;
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    if (apply) edit->setText(Q(value));
    return S(edit->text());
  }
  if (auto* edit = qobject_cast<QPlainTextEdit*>(control)) {
    if (apply) edit->setPlainText(Q(value));
    return S(edit->toPlainText());
  }
  if (auto* edit = qobject_cast<QTextEdit*>(control)) {
    if (apply) edit->setPlainText(Q(value));
    return S(edit->toPlainText());
  }
  if (auto* action = qobject_cast<QAction*>(control)) {
    if (apply) ApplyToAction(action, TextBool(value));
    return BoolText(action->isChecked());
  }
  if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    if (apply) button->setChecked(TextBool(value));
    return BoolText(button->isChecked());
  }
  if (auto* spin = qobject_cast<QSpinBox*>(control)) {
    // Both directions pass through int16_t, so a number outside -32768..32767 is not kept as
    // given. setValue then clamps to the box's range. A non-number text keeps the current value.
    if (apply) spin->setValue(static_cast<int16_t>(TextInt(value, spin->value())));
    return std::to_string(static_cast<int16_t>(spin->value()));
  }
  if (auto* slider = qobject_cast<QAbstractSlider*>(control)) {
    // setValue clamps to the slider's range, so "40" on a 0..23 slider gives 23.
    if (apply) slider->setValue(TextInt(value, slider->value()));
    return std::to_string(slider->value());
  }
  if (auto* picker = qobject_cast<QDateTimeEdit*>(control)) {
    if (apply) {
      const QDateTime when = QDateTime::fromString(Q(value), Qt::ISODate);
      // An invalid or empty text leaves the picker unchanged. The reading is always in ISO form.
      if (when.isValid()) picker->setDateTime(when);
    }
    return S(picker->dateTime().toString(Qt::ISODate));
  }
  if (auto* list = qobject_cast<QListWidget*>(control)) {
    if (apply) {
      // Applying replaces the items, unlike the tree widget below, which appends.
      list->clear();
      for (const std::string& item : FromCommaText(value)) list->addItem(Q(item));
    }
    std::vector<std::string> items;
    for (int i = 0; i < list->count(); ++i) items.push_back(S(list->item(i)->text()));
    return CommaText(items);
  }
  if (auto* combo = qobject_cast<QComboBox*>(control)) {
    if (combo->isEditable()) {
      if (apply) combo->setEditText(Q(value));
      return S(combo->currentText());
    }
    // MatchFixedString compares without regard to case, so "best" selects "Best". An unknown text
    // makes findText return -1, which clears the selection, and the reading is then empty.
    if (apply) combo->setCurrentIndex(combo->findText(Q(value), Qt::MatchFixedString));
    return combo->currentIndex() < 0 ? std::string() : S(combo->currentText());
  }
  if (auto* tree = qobject_cast<QTreeWidget*>(control)) {
    if (apply) {
      // Each row is itself comma text of its columns. The rows are appended to what the tree
      // already shows.
      for (const std::string& row : FromCommaText(value)) {
        QStringList columns;
        for (const std::string& field : FromCommaText(row)) columns << Q(field);
        tree->addTopLevelItem(new QTreeWidgetItem(columns));
      }
    }
    std::vector<std::string> rows;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
      std::vector<std::string> fields;
      const QTreeWidgetItem* item = tree->topLevelItem(i);
      // Every column up to the item's columnCount is read, including empty ones.
      for (int c = 0; c < item->columnCount(); ++c) fields.push_back(S(item->text(c)));
      rows.push_back(CommaText(fields));
    }
    return CommaText(rows);
  }
  if (auto* group = qobject_cast<QButtonGroup*>(control)) {
    const QList<QAbstractButton*> buttons = group->buttons();
    if (apply) {
      // The index counts the group's buttons in the order of group->buttons(). A non-number or
      // out-of-range index unchecks the checked button instead.
      const int index = TextInt(value, -1);
      if (index >= 0 && index < buttons.size()) {
        buttons[index]->setChecked(true);
      } else if (QAbstractButton* checked = group->checkedButton()) {
        const bool exclusive = group->exclusive();
        // An exclusive group ignores unchecking its checked button, so exclusivity is lifted for
        // that one change and then restored.
        group->setExclusive(false);
        checked->setChecked(false);
        group->setExclusive(exclusive);
      }
    }
    // indexOf gives -1 when no button is checked.
    return std::to_string(buttons.indexOf(group->checkedButton()));
  }
  return std::nullopt;
}

std::string ReadControl(QObject* control) {
  // A null control is treated like an unknown kind and reported as "null".
  std::optional<std::string> value = control ? Update(control, tBindDirection::kRead, {}) : std::nullopt;
  if (!value) {
    const char* kind = control ? control->metaObject()->className() : "null";
    throw eFormAdditions("ControlUpdaten_intern: " + std::string("Unknown Objecttype (") + kind + ") !");
  }
  return *value;
}

}  // namespace

std::string ControlUpdaten(const std::string& value, QObject* control, tBindDirection direction) {
  // Reading first makes an unknown control throw before any value is applied.
  const std::string current = ReadControl(control);
  if (direction == tBindDirection::kRead) return current;
  Update(control, direction, value);
  // Returns the given value, not a fresh reading. For example, applying "Medium" to a combo box
  // without that item returns "Medium" while the box shows nothing.
  return value;
}

std::string ControlUpdaten_2(QObject* control, tBindDirection direction, const std::string& section,
                             const std::string& default_value, const std::string& name) {
  const std::string current = ReadControl(control);
  if (direction == tBindDirection::kRead) {
    // With an empty section nothing is stored, and the reading is only returned.
    if (!section.empty()) WriteRegValue(section, name, current);
    return current;
  }
  // With an empty section the default is applied without consulting the settings. The stored or
  // default text is returned as given, not read back from the control.
  const std::string value = section.empty() ? default_value : ReadRegValue(section, name, default_value);
  Update(control, direction, value);
  return value;
}

std::string CommaText(const std::vector<std::string>& items) {
  // Quoted so the text is not empty: an empty text reads back as no items, while {""} must read
  // back as one empty item.
  if (items.size() == 1 && items[0].empty()) return "\"\"";
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) text += ',';
    const std::string& item = items[i];
    bool quote = false;
    // Any byte up to the blank, including control characters, forces quotes. Bytes above 127 do
    // not. Empty items inside a longer list stay bare: {"a", "", "b"} gives "a,,b".
    for (const unsigned char c : item) quote = quote || c <= ' ' || c == ',' || c == '"';
    if (!quote) {
      text += item;
      continue;
    }
    text += '"';
    for (const char c : item) {
      if (c == '"') text += '"';
      text += c;
    }
    text += '"';
  }
  return text;
}

std::vector<std::string> FromCommaText(const std::string& text) {
  std::vector<std::string> items;
  size_t i = 0;
  // Any byte at or below the blank separates unquoted items, just as a comma does.
  const auto separator = [&](size_t at) { return static_cast<unsigned char>(text[at]) <= ' '; };
  while (i < text.size() && separator(i)) ++i;
  while (i < text.size()) {
    std::string item;
    if (text[i] == '"') {
      ++i;
      while (i < text.size()) {
        if (text[i] == '"') {
          // A doubled quote inside a quoted item stands for one quote character. A single quote
          // closes the item.
          if (i + 1 < text.size() && text[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
    } else {
      while (i < text.size() && text[i] != ',' && !separator(i)) item += text[i++];
    }
    items.push_back(item);
    while (i < text.size() && separator(i)) ++i;
    if (i < text.size() && text[i] == ',') {
      ++i;
      while (i < text.size() && separator(i)) ++i;
      // For example, "a, " gives {"a", ""}.
      if (i == text.size()) items.emplace_back();  // a trailing comma ends with an empty item
    }
  }
  return items;
}

}  // namespace paravis
