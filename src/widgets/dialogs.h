#pragma once
/// The one interface through which windows ask the user questions and show
/// messages and file dialogs: the Qt implementation for the programs, a
/// scripted one for tests (widgets/testing/scripted_dialogs.h). Paths are
/// byte strings; an empty caption stands for the application title.

#include <QString>
#include <memory>
#include <string>

class QMessageBox;
class QWidget;

namespace paravis {

/// Icons of YesNoQuestion.
enum class tQuestionIcon { kQuestion = 0, kWarning = 1, kError = 2 };

class tDialogs {
 public:
  virtual ~tDialogs() = default;
  /// Yes/No message box; "No" is the default button unless `yes_default`.
  /// True exactly when Yes was chosen.
  virtual bool YesNoQuestion(const QString& caption, const QString& text, bool yes_default,
                             tQuestionIcon icon = tQuestionIcon::kQuestion) = 0;
  /// Message box with only OK: the warning sign when `warning`, else the
  /// information sign.
  virtual void ShowInfo(const QString& text, bool warning = false, const QString& caption = {}) = 0;
  /// Folder chooser; `path` receives the chosen folder. False when cancelled
  /// (`path` is then empty).
  virtual bool SelectDirectory(QWidget* owner, const QString& title, std::string& path,
                               const std::string& start_folder = {}) = 0;
  /// Open-file dialog; `filter` in Qt's form ("Databases (*.pvi)").
  virtual bool OpenFile(QWidget* owner, const QString& title, const QString& filter, std::string& path,
                        const std::string& start = {}) = 0;
  /// The open dialog of a database: a name that does not exist may be typed
  /// (a new database); with `create_prompt` the user is asked first whether
  /// to create it. The dialog has a read-only check box, preset from and
  /// answered into `read_only`.
  virtual bool OpenDatabase(QWidget* owner, const QString& title, const QString& filter, std::string& path,
                            bool& read_only, bool create_prompt, const std::string& start = {}) = 0;
  /// Save-file dialog (asks before replacing an existing file).
  virtual bool SaveFile(QWidget* owner, const QString& title, const QString& filter, std::string& path,
                        const std::string& start = {}) = 0;
  /// One-line input box; `value` is the initial text and receives the answer.
  virtual bool InputQuery(QWidget* owner, const QString& caption, const QString& prompt, QString& value) = 0;
};

/// The dialogs the windows use now: the Qt ones unless replaced.
tDialogs& Dialogs();
/// Replaces the current dialogs (null: back to the Qt ones); returns the
/// previous replacement (or null). The caller keeps ownership.
tDialogs* SetDialogs(tDialogs* dialogs);

/// The message box tQtDialogs::YesNoQuestion shows for a short text, not
/// yet shown (shots show it as the user sees it).
std::unique_ptr<QMessageBox> QuestionBox(const QString& caption, const QString& text, bool yes_default,
                                         tQuestionIcon icon = tQuestionIcon::kQuestion);

/// The dialogs on Qt's message boxes, file dialogs and input box.
class tQtDialogs : public tDialogs {
 public:
  bool YesNoQuestion(const QString& caption, const QString& text, bool yes_default, tQuestionIcon icon) override;
  void ShowInfo(const QString& text, bool warning, const QString& caption) override;
  bool SelectDirectory(QWidget* owner, const QString& title, std::string& path,
                       const std::string& start_folder) override;
  bool OpenFile(QWidget* owner, const QString& title, const QString& filter, std::string& path,
                const std::string& start) override;
  bool OpenDatabase(QWidget* owner, const QString& title, const QString& filter, std::string& path, bool& read_only,
                    bool create_prompt, const std::string& start) override;
  bool SaveFile(QWidget* owner, const QString& title, const QString& filter, std::string& path,
                const std::string& start) override;
  bool InputQuery(QWidget* owner, const QString& caption, const QString& prompt, QString& value) override;
};

/// The caption itself, or the application title when it is empty.
QString CaptionOrTitle(const QString& caption);

}  // namespace paravis
