#pragma once
/// The language of both programs, switched at run time and remembered.
///
/// The texts of the programs are English in the sources; the catalogues
/// (translations/kelm_<language>.ts, compiled into the programs) hold the
/// French and German texts, Qt's own catalogues (qtbase_<language>.qm from
/// the system) the texts of Qt's dialogs. The choice is kept in each
/// program's settings under "Language/Module": "de", "fr", "en", or empty
/// for "follow the system's language".
///
/// Texts set once when a window is made are kept with SetTranslated: after
/// a switch every such text is translated anew. Windows with texts of their
/// own (a status line, a caption that depends on state) set them again on
/// QEvent::LanguageChange.

#include <QObject>
#include <QString>

class QAction;
class QActionGroup;
class QMenu;
class QWidget;

namespace paravis {

/// The language modules the programs offer, besides the system's choice.
inline constexpr const char* kLanguageModules[] = {"en", "fr", "de"};

/// The stored choice ("de", "fr", "en" or empty).
QString StoredLanguage();
void StoreLanguage(const QString& module);

/// The language of the texts in use: "en" for the built-in texts.
QString CurrentLanguage();

/// Installs the catalogues of `module` ("" = the system's language),
/// replacing those installed before, and translates every kept text anew.
/// Returns false when the program has no catalogue for that language (the
/// built-in English texts are used then); `tried` names what was looked for.
bool InstallLanguage(const QString& module, QString* tried = nullptr);

/// At start, before the first window: the stored choice.
void InstallStoredLanguage();

/// The switch of the Language menu: installs `module` and remembers it. A
/// language without a catalogue (never the system's choice or English)
/// says "Translation file %s not found, so default language was loaded!",
/// switches to English and remembers "en".
void SwitchApplicationLanguage(const QString& module);

/// Sets the property `property` ("text", "toolTip", "statusTip", "title",
/// "windowTitle", "placeholderText") of `object` to the translation of
/// `source` in `context` now and after every switch. `source` must live as
/// long as the program (a string literal).
void SetTranslated(QObject* object, const char* property, const char* context, const char* source);
/// Translates every kept text of `root` and its children anew (all windows
/// when null).
void RetranslateKeptTexts(QObject* root = nullptr);

/// The Language menu of a main window: "English", "Français", "Deutsch"
/// (each language's own name, whatever the current language), a separator
/// and "System Default" (actions acn_LangEnglish,
/// acn_LangFrench, acn_LangGerman, acn_LangSystem in `window`), the current
/// language checked. The actions switch the language; Update disables them
/// while the window is busy.
class tLanguageMenu : public QObject {
  Q_OBJECT

 public:
  tLanguageMenu(QWidget* window, QMenu* menu);
  /// Enables the actions when not busy; checks the language in use.
  void Update(bool busy);

 Q_SIGNALS:
  /// A switch has been made (windows restore state the switch may reset).
  void Switched();

 private:
  QActionGroup* group_;
};

}  // namespace paravis
