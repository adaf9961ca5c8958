#pragma once
/// Helpers for window tests that drive real dialogs and wait for things the
/// event loop brings.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QDialog;
class QProcess;

namespace paravis::testing {

/// Processes events (deferred deletions included) until `condition` holds or
/// `timeout_ms` have passed; true when it holds.
bool WaitUntil(const std::function<bool()>& condition, int timeout_ms = 5000);

/// The standard output of `program` read until it holds `text`, the program
/// ends or no output came for `timeout_ms`: all that was read.
QString ReadOutputUntil(QProcess& program, const QString& text, int timeout_ms = 60000);

/// Answers the next modal dialog that opens while it lives (for code that
/// shows a real QDialog with exec()): once the dialog's own event loop runs,
/// `answer` is called with it; the default rejects it (Escape, Cancel).
class tModalCloser : public QObject {
 public:
  using tAnswer = std::function<void(QDialog*)>;
  explicit tModalCloser(tAnswer answer = {});
  ~tModalCloser() override;

  /// Accepts the dialog (OK).
  static tModalCloser Accepting();

  bool answered() const { return answered_; }
  /// The answered dialog's window title.
  const QString& title() const { return title_; }

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override;

 private:
  tAnswer answer_;
  bool seen_ = false;
  bool answered_ = false;
  QString title_;
};

}  // namespace paravis::testing
