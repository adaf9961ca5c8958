/*
 * Switches the program's user-interface language at run time and keeps texts translatable after a
 * switch. InstallLanguage replaces the installed program and Qt translators, records the active
 * language and re-applies kept texts. SetTranslated stores a property's context and source on the
 * object so RetranslateKeptTexts can translate it again later. tLanguageMenu builds one menu
 * action per language; choosing one switches, stores the choice and refreshes which action is
 * checked.
 */
#include "widgets/language.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QScopeGuard>
#include <QTranslator>
#include <QVariant>
#include <QWidget>
#include <memory>

#include "support/settings.h"
#include "widgets/actions.h"
#include "widgets/dialogs.h"

namespace paravis {
namespace {

constexpr char kContext[] = "paravis::Language";
// Name of the dynamic property that holds an object's kept texts, each an entry
// "property\0context\0source".
constexpr char kKeptTexts[] = "kelmKeptTexts";

std::unique_ptr<QTranslator> g_program;
std::unique_ptr<QTranslator> g_qt;
// The active language; "en" whenever no catalogue is installed.
QString g_current = QStringLiteral("en");

struct tLanguageAction {
  const char* name;
  const char* module;  // empty: the system's language
  const char* caption;
  bool native;  // the caption is the language's own name, never translated
  const char* hint;
};
// Each language is named in itself, as desktops name them: someone who
// cannot read the current language still finds their own.
const tLanguageAction kLanguageActions[] = {
    {"acn_LangEnglish", "en", "&English", true,
     QT_TRANSLATE_NOOP("paravis::Language", "Switch translation to English")},
    {"acn_LangFrench", "fr", "&Fran\u00e7ais", true,
     QT_TRANSLATE_NOOP("paravis::Language", "Switch translation to French")},
    {"acn_LangGerman", "de", "&Deutsch", true, QT_TRANSLATE_NOOP("paravis::Language", "Switch translation to German")},
    {"acn_LangSystem", "", QT_TRANSLATE_NOOP("paravis::Language", "System Default"), false,
     QT_TRANSLATE_NOOP("paravis::Language", "automatically detect systems language")},
};

/// The language a module stands for: the system's for the empty one.
QString LanguageOf(const QString& module) {
  if (!module.isEmpty()) return module;
  // An empty module means the system locale's language part, e.g. "de_DE" gives "de".
  return QLocale::system().name().section(QLatin1Char('_'), 0, 0);
}

void RemoveTranslators() {
  // Translators are removed from the application before they are destroyed, so it holds no pointer
  // to a deleted translator.
  if (g_program) QCoreApplication::removeTranslator(g_program.get());
  if (g_qt) QCoreApplication::removeTranslator(g_qt.get());
  g_program.reset();
  g_qt.reset();
}

void ApplyKept(QObject* object) {
  const QVariant kept = object->property(kKeptTexts);
  if (!kept.isValid()) return;
  for (const QVariant& entry : kept.toList()) {
    const QList<QByteArray> parts = entry.toByteArray().split('\0');
    // Entries that do not split into exactly three parts are skipped.
    if (parts.size() != 3) continue;
    object->setProperty(parts[0].constData(), QCoreApplication::translate(parts[1].constData(), parts[2].constData()));
  }
}

}  // namespace

// An empty stored value means the system's language.
QString StoredLanguage() { return QString::fromStdString(ReadRegValue("Language", "Module", "")); }

void StoreLanguage(const QString& module) { WriteRegValue("Language", "Module", module.toStdString()); }

QString CurrentLanguage() { return g_current; }

bool InstallLanguage(const QString& module, QString* tried) {
  const QString language = LanguageOf(module);
  RemoveTranslators();
  // Reset first, so a failed load leaves English active rather than the previous language.
  g_current = QStringLiteral("en");
  bool found = true;
  // English needs no catalogue and counts as found.
  if (language != QLatin1String("en") && !language.isEmpty()) {
    const QString catalogue = QStringLiteral(":/i18n/kelm_%1.qm").arg(language);
    // The quoted catalogue file name is passed back for the "not found" message.
    if (tried) *tried = QLatin1Char('"') + QStringLiteral("kelm_%1.qm").arg(language) + QLatin1Char('"');
    auto program = std::make_unique<QTranslator>();
    if (program->load(catalogue)) {
      QCoreApplication::installTranslator(program.get());
      g_program = std::move(program);
      g_current = language;
      // Qt's own texts (standard buttons, file dialogs); without them the
      // dialogs stay English.
      auto qt = std::make_unique<QTranslator>();
      // A missing Qt catalogue does not count as failure; only the program's catalogue decides the
      // result.
      if (qt->load(QStringLiteral("qtbase_%1").arg(language), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qt.get());
        g_qt = std::move(qt);
      }
    } else {
      found = false;
    }
  }
  RetranslateKeptTexts();
  return found;
}

void InstallStoredLanguage() { InstallLanguage(StoredLanguage()); }

void SwitchApplicationLanguage(const QString& module) {
  QString tried;
  // Choosing the system default is stored even when no catalogue exists for the system language,
  // and no message is shown.
  if (InstallLanguage(module, &tried) || module.isEmpty() || module == QLatin1String("en")) {
    StoreLanguage(module);
  } else {
    // A missing catalogue stores English so the next start does not try it again.
    StoreLanguage(QStringLiteral("en"));
    Dialogs().ShowInfo(QCoreApplication::translate("paravis::Language",
                                                   "Translation file %1 not found, so default language was loaded!")
                           .arg(tried));
  }
}

void SetTranslated(QObject* object, const char* property, const char* context, const char* source) {
  QVariantList kept = object->property(kKeptTexts).toList();
  QByteArray entry(property);
  entry.append('\0').append(context).append('\0').append(source);
  // One text per property: a later call replaces the earlier one.
  for (qsizetype i = 0; i < kept.size(); ++i)
    if (kept[i].toByteArray().split('\0').value(0) == property) kept.removeAt(i--);
  kept.push_back(entry);
  object->setProperty(kKeptTexts, kept);
  // The property is set at once in the current language as well as kept.
  object->setProperty(property, QCoreApplication::translate(context, source));
}

void RetranslateKeptTexts(QObject* root) {
  if (root) {
    ApplyKept(root);
    // `findChildren` searches recursively, so every descendant's kept texts are re-applied.
    for (QObject* child : root->findChildren<QObject*>()) ApplyKept(child);
    return;
  }
  for (QWidget* window : QApplication::topLevelWidgets()) RetranslateKeptTexts(window);
}

tLanguageMenu::tLanguageMenu(QWidget* window, QMenu* menu) : QObject(window), group_(new QActionGroup(this)) {
  group_->setExclusive(true);
  const tActionMaker make(window, {.context = kContext, .status_tips = true});
  for (const tLanguageAction& entry : kLanguageActions) {
    QAction* action = make({.name = entry.name,
                            .text = entry.native ? nullptr : entry.caption,
                            .hint = entry.hint,
                            .checkable = *entry.module != 0},
                           [this, module = QString::fromLatin1(entry.module)] {
                             // The guard re-enables and rechecks the actions after the switch and
                             // the signal, even when either exits early.
                             const auto update = qScopeGuard([this] { Update(false); });
                             SwitchApplicationLanguage(module);
                             Q_EMIT Switched();
                           });
    action->setData(QString::fromLatin1(entry.module));
    // A language's own name stays as it is in every language.
    if (entry.native) action->setText(QString::fromUtf8(entry.caption));
    if (*entry.module)
      group_->addAction(action);
    else
      menu->addSeparator();
    menu->addAction(action);
  }
  Update(false);
}

void tLanguageMenu::Update(bool busy) {
  // Searches all actions under the window, and `acn_Lang` names pick out the language actions.
  for (QAction* action : parent()->findChildren<QAction*>()) {
    const QString module = action->data().toString();
    if (!action->objectName().startsWith(QLatin1String("acn_Lang"))) continue;
    action->setEnabled(!busy);
    // Compared with the resolved language, so after "System Default" on a German system the
    // "Deutsch" action is checked.
    if (action->isCheckable()) action->setChecked(module == CurrentLanguage());
  }
}

}  // namespace paravis
