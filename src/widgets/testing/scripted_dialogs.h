#pragma once
/// Dialogs for tests: the test queues the answers in the order the dialogs
/// are expected; each dialog takes the next answer. A dialog of another kind
/// than the next answer, or one with no answer left, fails the test (and is
/// answered No / cancelled); answers left over fail it at destruction. While
/// it lives it is the current dialogs of the process.

#include <QString>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "widgets/dialogs.h"

namespace paravis::testing {

enum class tDialogKind { kYesNo, kInfo, kDirectory, kOpenFile, kSaveFile, kInput, kOpenDatabase };
const char* DialogKindName(tDialogKind kind);

class tScriptedDialogs : public tDialogs {
 public:
  tScriptedDialogs();
  ~tScriptedDialogs() override;
  tScriptedDialogs(const tScriptedDialogs&) = delete;
  tScriptedDialogs& operator=(const tScriptedDialogs&) = delete;

  tScriptedDialogs& AnswerYesNo(bool yes);
  tScriptedDialogs& AcknowledgeInfo();
  /// A path chooses it; none cancels.
  tScriptedDialogs& AnswerDirectory(std::optional<std::string> path);
  tScriptedDialogs& AnswerOpenFile(std::optional<std::string> path);
  /// The database dialog: a path chooses it, with the read-only box as given.
  tScriptedDialogs& AnswerOpenDatabase(std::optional<std::string> path, bool read_only = false);
  tScriptedDialogs& AnswerSaveFile(std::optional<std::string> path);
  tScriptedDialogs& AnswerInput(std::optional<QString> text);

  /// What a dialog showed: its caption (after the title default), its text
  /// (question, message, title or prompt), and for questions whether Yes was
  /// the default, for messages whether it was a warning; for file and folder
  /// dialogs the folder or file it started at.
  struct tShown {
    tDialogKind kind;
    QString caption;
    QString text;
    bool flag = false;
    std::string start;
  };
  const std::vector<tShown>& shown() const { return shown_; }
  /// Answers not used yet.
  size_t pending() const { return script_.size(); }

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

 private:
  struct tAnswer {
    tDialogKind kind;
    bool yes = false;
    std::optional<std::string> path;
    std::optional<QString> text;
  };
  /// The next answer when it is of `kind`; none (and a test failure) otherwise.
  std::optional<tAnswer> Take(tDialogKind kind, const QString& caption, const QString& text, bool flag = false);
  bool AnswerPath(tDialogKind kind, const QString& title, std::string& path, const std::string& start);

  std::deque<tAnswer> script_;
  std::vector<tShown> shown_;
  tDialogs* previous_ = nullptr;
};

}  // namespace paravis::testing
