/*
 * Shows the keep rules as a checkable, draggable list whose items carry a criterion and a
 * direction in two data roles, with two text boxes for preferred folders and losing name patterns.
 * SetOptions fills the list and boxes from a tKeepOptions, and Options reads them back: the ticked
 * items in list order plus the non-blank lines. Remembered and Remember read and write the
 * "KeepRules" settings section. Remember writes the ticked rules and also the order and direction
 * of every item, so that the next SetOptions can put the unticked criteria back where they were.
 * ShowItem derives each item's text from its two roles, and UpdateOk keeps OK enabled only while
 * some rule is ticked.
 */
#include "review/keep_rules_dialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>

#include "support/settings.h"
#include "widgets/language.h"

namespace paravis {
namespace {

constexpr char kSection[] = "KeepRules";
constexpr char kContext[] = "paravis::tKeepRulesDialog";
// Item data roles: the criterion as its integer value, and whether its direction is reversed.
constexpr int kCriterionRole = Qt::UserRole;
constexpr int kReversedRole = Qt::UserRole + 1;

// Every criterion, in the same order as kTexts. SetOptions appends these after the saved order, so
// a criterion missing from that order still gets a row.
constexpr tKeepCriterion kAll[] = {tKeepCriterion::Quality, tKeepCriterion::Resolution, tKeepCriterion::Size,
                                   tKeepCriterion::Date,    tKeepCriterion::Type,       tKeepCriterion::Path,
                                   tKeepCriterion::Folders, tKeepCriterion::Name};

// Fallback for the saved "Order" setting, in the same sequence as kAll.
constexpr std::string_view kAllRules = "quality,resolution,size,date,type,path,folders,name";

/// What a criterion keeps, in its default direction and reversed.
struct tCriterionText {
  const char* normal;
  const char* reversed;
};
// ShowItem indexes this table by the criterion's integer value, so each criterion's value must
// equal its position here.
constexpr tCriterionText kTexts[] = {
    {QT_TRANSLATE_NOOP("paravis::tKeepRulesDialog", "quality: the best picture"),
     QT_TRANSLATE_NOOP("paravis::tKeepRulesDialog", "quality: the poorest picture")},
    {QT_TRANSLATE_NOOP("paravis::tKeepRulesDialog", "resolution: the most pixels"),
     QT_TRANSLATE_NOOP("paravis::tKeepRulesDialog", "resolution: the fewest pixels")},
    {QT_TRANSLATE_NOOP("paravis::tKeepRulesDialog", "size: the largest file"),
     QT_TRANSLATE_NOOP("paravis::tKeepRulesDialog", "size: the smallest file")},
    {QT_TRANSLATE_NOOP("paravis::tKeepRulesDialog", "date: the oldest file"),
     QT_TRANSLATE_NOOP("paravis::tKeepRulesDialog", "date: the newest file")},
    {QT_TRANSLATE_NOOP("paravis::tKeepRulesDialog", "type: the first in the type order (JPEG first)"),
     QT_TRANSLATE_NOOP("paravis::tKeepRulesDialog", "type: the last in the type order")},
    {QT_TRANSLATE_NOOP("paravis::tKeepRulesDialog", "path: the shortest path"),
     QT_TRANSLATE_NOOP("paravis::tKeepRulesDialog", "path: the longest path")},
    {QT_TRANSLATE_NOOP("paravis::tKeepRulesDialog", "folders: below the earliest preferred folder"),
     QT_TRANSLATE_NOOP("paravis::tKeepRulesDialog", "folders: below the latest preferred folder")},
    {QT_TRANSLATE_NOOP("paravis::tKeepRulesDialog", "name: a name matching no losing pattern"),
     QT_TRANSLATE_NOOP("paravis::tKeepRulesDialog", "name: a name matching a losing pattern")},
};

// Stored values are byte strings turned into text with the local file name encoding; Values turns
// the text back the same way.
QStringList Lines(const std::vector<std::string>& values) {
  QStringList lines;
  for (const std::string& v : values) lines << QFile::decodeName(QByteArray::fromStdString(v));
  return lines;
}

// Each line is trimmed and blank lines are dropped, so "  a\n\n b " gives {"a", "b"}.
std::vector<std::string> Values(const QPlainTextEdit& edit) {
  std::vector<std::string> values;
  for (const QString& line : edit.toPlainText().split('\n')) {
    const QString trimmed = line.trimmed();
    if (!trimmed.isEmpty()) values.push_back(QFile::encodeName(trimmed).toStdString());
  }
  return values;
}

/// A list kept in the settings as lines; `fallback` when not kept.
std::vector<std::string> ReadLines(const char* name, const std::vector<std::string>& fallback) {
  // A setting that reads back as this marker counts as not kept and gives `fallback`. A kept empty
  // text has no non-empty parts, so it gives an empty list rather than the fallback.
  const std::string none = "\x01";
  const std::string text = ReadRegValue(kSection, name, none);
  if (text == none) return fallback;
  std::vector<std::string> values;
  for (const QString& line : QString::fromStdString(text).split('\n', Qt::SkipEmptyParts))
    values.push_back(line.toStdString());
  return values;
}

std::string JoinedLines(const std::vector<std::string>& values) {
  std::string text;
  // Joins with newlines, so {"x", "y"} becomes "x\ny" and an empty list becomes "", which
  // ReadLines reads back as an empty list.
  for (const std::string& v : values) text += (text.empty() ? "" : "\n") + v;
  return text;
}

/// Rules kept in the settings, else `fallback` (also when they do not parse).
std::vector<tKeepRule> ReadRules(const char* name, std::string_view fallback) {
  // A kept text that makes ParseKeepRules throw a std::exception falls back to `fallback`. The
  // fallback's own parse sits outside the try, so a throw there leaves the function.
  try {
    return ParseKeepRules(ReadRegValue(kSection, name, std::string(fallback)));
  } catch (const std::exception&) {
    return ParseKeepRules(fallback);
  }
}

}  // namespace

tKeepRulesDialog::tKeepRulesDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("Frm_KeepRules");
  SetTranslated(this, "windowTitle", kContext, QT_TR_NOOP("Mark by rule"));
  auto* grid = new QGridLayout(this);
  auto* intro = new QLabel(this);
  intro->setWordWrap(true);
  SetTranslated(intro, "text", kContext,
                QT_TR_NOOP("Of each group the picture the rules choose is kept and the others are marked. The first "
                           "ticked rule decides; on a tie the next one, and the last tie goes to the first picture "
                           "of the group. Drag the rules into order. Pictures in reference folders are never marked."));
  grid->addWidget(intro, 0, 0, 1, 2);
  lv_Criteria = new QListWidget(this);
  lv_Criteria->setObjectName("lv_Criteria");
  // InternalMove lets a drag reorder the rows, and the row order is the order in which the rules
  // decide.
  lv_Criteria->setDragDropMode(QAbstractItemView::InternalMove);
  lv_Criteria->setDefaultDropAction(Qt::MoveAction);
  grid->addWidget(lv_Criteria, 1, 0, 2, 1);
  pb_Reverse = new QPushButton(this);
  pb_Reverse->setObjectName("pb_Reverse");
  SetTranslated(pb_Reverse, "text", kContext, QT_TR_NOOP("reverse"));
  SetTranslated(pb_Reverse, "toolTip", kContext, QT_TR_NOOP("keeps the other end of the selected rule"));
  grid->addWidget(pb_Reverse, 1, 1, Qt::AlignTop);
  connect(pb_Reverse, &QPushButton::clicked, this, &tKeepRulesDialog::ReverseCurrent);
  // The lambda drops the clicked item; ReverseCurrent works on the list's current item.
  connect(lv_Criteria, &QListWidget::itemDoubleClicked, this, [this] { ReverseCurrent(); });
  // itemChanged fires for tick changes as well as for data and text changes, and each one rechecks
  // whether OK may be enabled.
  connect(lv_Criteria, &QListWidget::itemChanged, this, [this] { UpdateOk(); });

  auto* folders_label = new QLabel(this);
  SetTranslated(folders_label, "text", kContext, QT_TR_NOOP("Preferred folders, one per line, the first wins:"));
  grid->addWidget(folders_label, 3, 0, 1, 2);
  ed_PreferFolders = new QPlainTextEdit(this);
  ed_PreferFolders->setObjectName("ed_PreferFolders");
  ed_PreferFolders->setMinimumHeight(fontMetrics().lineSpacing() * 4);
  grid->addWidget(ed_PreferFolders, 4, 0, 1, 2);
  auto* names_label = new QLabel(this);
  SetTranslated(names_label, "text", kContext, QT_TR_NOOP("Names that lose, one pattern per line (* and ?):"));
  grid->addWidget(names_label, 5, 0, 1, 2);
  ed_LoseNames = new QPlainTextEdit(this);
  ed_LoseNames->setObjectName("ed_LoseNames");
  ed_LoseNames->setMinimumHeight(fontMetrics().lineSpacing() * 5);
  grid->addWidget(ed_LoseNames, 6, 0, 1, 2);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  grid->addWidget(buttons, 7, 0, 1, 2);
  // SetOptions runs before the height is fixed, because the height is computed from the row count
  // and the list only holds every criterion once SetOptions has filled it.
  SetOptions(Remembered());
  // The eight rules without room to spare; the text boxes take the rest.
  lv_Criteria->setFixedHeight(lv_Criteria->sizeHintForRow(0) * lv_Criteria->count() + 2 * lv_Criteria->frameWidth());
}

void tKeepRulesDialog::SetOptions(const tKeepOptions& options) {
  // Blocks itemChanged while the items are rebuilt, so UpdateOk does not run once per item; it is
  // called once at the end instead.
  const QSignalBlocker block(lv_Criteria);
  lv_Criteria->clear();
  // The rules in use first, then the others in the order they had last.
  std::vector<tKeepRule> order = options.rules;
  // Rows are the rules in use, then the saved order, then kAll; none_of skips criteria already
  // present. For example, rules {size} with a saved order starting "date,quality" give size, date,
  // quality and so on. The unticked criteria keep the directions they were saved with.
  std::vector<tKeepRule> rest = ReadRules("Order", kAllRules);
  for (tKeepCriterion c : kAll) rest.push_back({c});
  for (const tKeepRule& r : rest)
    if (std::none_of(order.begin(), order.end(), [&](const tKeepRule& o) { return o.criterion == r.criterion; }))
      order.push_back(r);
  for (size_t i = 0; i < order.size(); ++i) {
    auto* item = new QListWidgetItem(lv_Criteria);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
    item->setData(kCriterionRole, int(order[i].criterion));
    item->setData(kReversedRole, order[i].reversed);
    // Only the first rows, those that came from options.rules, start ticked.
    item->setCheckState(i < options.rules.size() ? Qt::Checked : Qt::Unchecked);
    ShowItem(item);
  }
  // Gives the reverse button a current item from the start.
  lv_Criteria->setCurrentRow(0);
  ed_PreferFolders->setPlainText(Lines(options.prefer_folders).join('\n'));
  ed_LoseNames->setPlainText(Lines(options.lose_names).join('\n'));
  UpdateOk();
}

tKeepOptions tKeepRulesDialog::Options() const {
  tKeepOptions options;
  for (int i = 0; i < lv_Criteria->count(); ++i) {
    const QListWidgetItem* item = lv_Criteria->item(i);
    // Only ticked rows become rules. The direction of an unticked row survives only through the
    // "Order" setting that Remember writes.
    if (item->checkState() == Qt::Checked)
      options.rules.push_back({tKeepCriterion(item->data(kCriterionRole).toInt()), item->data(kReversedRole).toBool()});
  }
  options.prefer_folders = Values(*ed_PreferFolders);
  options.lose_names = Values(*ed_LoseNames);
  return options;
}

// Defaults: kDefaultKeepRules, no preferred folders, and DefaultLoseNamePatterns().
tKeepOptions tKeepRulesDialog::Remembered() {
  tKeepOptions options;
  options.rules = ReadRules("Rules", kDefaultKeepRules);
  options.prefer_folders = ReadLines("PreferFolders", {});
  options.lose_names = ReadLines("LoseNames", DefaultLoseNamePatterns());
  return options;
}

void tKeepRulesDialog::Remember() const {
  const tKeepOptions options = Options();
  std::vector<tKeepRule> order;
  // Records every row, ticked or not, with its direction, so SetOptions can restore the unticked
  // ones in place.
  for (int i = 0; i < lv_Criteria->count(); ++i)
    order.push_back({tKeepCriterion(lv_Criteria->item(i)->data(kCriterionRole).toInt()),
                     lv_Criteria->item(i)->data(kReversedRole).toBool()});
  WriteRegValue(kSection, "Rules", KeepRulesText(options.rules));
  WriteRegValue(kSection, "Order", KeepRulesText(order));
  WriteRegValue(kSection, "PreferFolders", JoinedLines(options.prefer_folders));
  WriteRegValue(kSection, "LoseNames", JoinedLines(options.lose_names));
}

void tKeepRulesDialog::ReverseCurrent() {
  QListWidgetItem* item = lv_Criteria->currentItem();
  if (!item) return;
  // Flips the role, then ShowItem swaps the text between the normal and the reversed wording.
  item->setData(kReversedRole, !item->data(kReversedRole).toBool());
  ShowItem(item);
}

void tKeepRulesDialog::ShowItem(QListWidgetItem* item) const {
  // The criterion's value selects the kTexts pair, and the reversed role picks one of its two
  // entries, translated at display time.
  const tCriterionText& text = kTexts[item->data(kCriterionRole).toInt()];
  item->setText(
      QCoreApplication::translate(kContext, item->data(kReversedRole).toBool() ? text.reversed : text.normal));
}

// At least one rule is ticked.
void tKeepRulesDialog::UpdateOk() {
  bool any = false;
  // Recomputed from all rows at every change, so it stays right after drags and after SetOptions.
  for (int i = 0; i < lv_Criteria->count(); ++i) any = any || lv_Criteria->item(i)->checkState() == Qt::Checked;
  ok_->setEnabled(any);
}

void tKeepRulesDialog::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // Item texts are set by ShowItem rather than through SetTranslated, so a language change has to
  // rebuild them here.
  if (event->type() == QEvent::LanguageChange)
    for (int i = 0; i < lv_Criteria->count(); ++i) ShowItem(lv_Criteria->item(i));
}

}  // namespace paravis
