/*
 * Implements the scripted tDialogs. Each override first records what it was asked into shown_,
 * then calls Take, which pops the next queued answer if its kind matches. The override turns that
 * answer into its return value and output arguments. A wrong kind or an empty queue adds a gtest
 * failure and yields no answer, so the override returns false. Construction installs the object
 * through SetDialogs and destruction restores the one it replaced, so nested instances restore
 * correctly only when destroyed in reverse order.
 */
#include "widgets/testing/scripted_dialogs.h"

#include <gtest/gtest.h>

namespace paravis::testing {

const char* DialogKindName(tDialogKind kind) {
  switch (kind) {
    case tDialogKind::kYesNo:
      return "yes/no question";
    case tDialogKind::kInfo:
      return "message";
    case tDialogKind::kDirectory:
      return "folder chooser";
    case tDialogKind::kOpenFile:
      return "open-file dialog";
    case tDialogKind::kSaveFile:
      return "save-file dialog";
    case tDialogKind::kInput:
      return "input box";
    case tDialogKind::kOpenDatabase:
      return "database dialog";
  }
  // Reached only for a value outside the enumerators.
  return "?";
}

// SetDialogs hands back the dialogs it replaced; they are kept so the destructor can put them
// back.
tScriptedDialogs::tScriptedDialogs() { previous_ = SetDialogs(this); }

tScriptedDialogs::~tScriptedDialogs() {
  SetDialogs(previous_);
  // Each unused answer is reported on its own, so three leftovers give three failures.
  for (const tAnswer& a : script_) ADD_FAILURE() << "the expected " << DialogKindName(a.kind) << " was never shown";
}

tScriptedDialogs& tScriptedDialogs::AnswerYesNo(bool yes) {
  script_.push_back({tDialogKind::kYesNo, yes, {}, {}});
  return *this;
}
tScriptedDialogs& tScriptedDialogs::AcknowledgeInfo() {
  script_.push_back({tDialogKind::kInfo, false, {}, {}});
  return *this;
}
tScriptedDialogs& tScriptedDialogs::AnswerDirectory(std::optional<std::string> path) {
  script_.push_back({tDialogKind::kDirectory, false, std::move(path), {}});
  return *this;
}
tScriptedDialogs& tScriptedDialogs::AnswerOpenFile(std::optional<std::string> path) {
  script_.push_back({tDialogKind::kOpenFile, false, std::move(path), {}});
  return *this;
}
tScriptedDialogs& tScriptedDialogs::AnswerOpenDatabase(std::optional<std::string> path, bool read_only) {
  // The read-only choice travels in the yes field. OpenDatabase copies it back into read_only.
  script_.push_back({tDialogKind::kOpenDatabase, read_only, std::move(path), {}});
  return *this;
}
tScriptedDialogs& tScriptedDialogs::AnswerSaveFile(std::optional<std::string> path) {
  script_.push_back({tDialogKind::kSaveFile, false, std::move(path), {}});
  return *this;
}
tScriptedDialogs& tScriptedDialogs::AnswerInput(std::optional<QString> text) {
  script_.push_back({tDialogKind::kInput, false, {}, std::move(text)});
  return *this;
}

std::optional<tScriptedDialogs::tAnswer> tScriptedDialogs::Take(tDialogKind kind, const QString& caption,
                                                                const QString& text, bool flag) {
  // The entry is recorded before the check, so shown() also lists dialogs that failed the test.
  shown_.push_back({kind, caption, text, flag, {}});
  // Only the kind is compared. Answers must be queued in the exact order the dialogs appear; for
  // example, a queued folder answer will not serve an open-file dialog.
  if (script_.empty() || script_.front().kind != kind) {
    ADD_FAILURE() << "unexpected " << DialogKindName(kind) << " \"" << text.toStdString() << "\""
                  << (script_.empty() ? std::string(" (no answer left)")
                                      : std::string(" (expected a ") + DialogKindName(script_.front().kind) + ")");
    return std::nullopt;
  }
  tAnswer a = std::move(script_.front());
  script_.pop_front();
  return a;
}

bool tScriptedDialogs::YesNoQuestion(const QString& caption, const QString& text, bool yes_default, tQuestionIcon) {
  auto a = Take(tDialogKind::kYesNo, CaptionOrTitle(caption), text, yes_default);
  // With no matching answer this returns false, which counts as No even when yes_default is true.
  return a && a->yes;
}

void tScriptedDialogs::ShowInfo(const QString& text, bool warning, const QString& caption) {
  // The taken answer is dropped, since a message has nothing to return. Only the kind check and
  // the record matter.
  Take(tDialogKind::kInfo, CaptionOrTitle(caption), text, warning);
}

bool tScriptedDialogs::AnswerPath(tDialogKind kind, const QString& title, std::string& path, const std::string& start) {
  // Path dialogs have no caption of their own, so an empty caption goes through CaptionOrTitle and
  // the title is recorded as the text.
  auto a = Take(kind, CaptionOrTitle({}), title);
  // back() is the entry Take just pushed, which exists even when Take failed.
  shown_.back().start = start;
  // A missing answer or a nullopt path counts as cancel, and path is not touched.
  if (!a || !a->path) return false;
  path = *a->path;
  return true;
}

bool tScriptedDialogs::SelectDirectory(QWidget*, const QString& title, std::string& path,
                                       const std::string& start_folder) {
  // Unlike the file dialogs, this clears path first, so a cancelled folder choice leaves it empty
  // rather than at the caller's value.
  path.clear();
  return AnswerPath(tDialogKind::kDirectory, title, path, start_folder);
}

bool tScriptedDialogs::OpenFile(QWidget*, const QString& title, const QString&, std::string& path,
                                const std::string& start) {
  return AnswerPath(tDialogKind::kOpenFile, title, path, start);
}

bool tScriptedDialogs::OpenDatabase(QWidget*, const QString& title, const QString&, std::string& path, bool& read_only,
                                    bool create_prompt, const std::string& start) {
  // create_prompt is recorded as the entry's flag.
  auto a = Take(tDialogKind::kOpenDatabase, CaptionOrTitle({}), title, create_prompt);
  shown_.back().start = start;
  if (!a || !a->path) return false;
  path = *a->path;
  read_only = a->yes;
  return true;
}

bool tScriptedDialogs::SaveFile(QWidget*, const QString& title, const QString&, std::string& path,
                                const std::string& start) {
  return AnswerPath(tDialogKind::kSaveFile, title, path, start);
}

bool tScriptedDialogs::InputQuery(QWidget*, const QString& caption, const QString& prompt, QString& value) {
  auto a = Take(tDialogKind::kInput, CaptionOrTitle(caption), prompt);
  // A nullopt text counts as cancel, and value keeps what the caller put in.
  if (!a || !a->text) return false;
  value = *a->text;
  return true;
}

}  // namespace paravis::testing
