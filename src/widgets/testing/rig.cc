/*
 * Test helpers that drive the Qt event loop. WaitUntil polls a condition while it processes events
 * and deferred deletions, until a deadline. ReadOutputUntil collects a child process's standard
 * output. tModalCloser is an application-wide event filter that answers the first modal dialog
 * shown while it lives, by queueing the answer to run once that dialog's own loop is running.
 */
#include "widgets/testing/rig.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QEvent>
#include <QProcess>
#include <QTimer>

namespace paravis::testing {

bool WaitUntil(const std::function<bool()>& condition, int timeout_ms) {
  QDeadlineTimer deadline(timeout_ms);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    // Each pass is capped at 10 ms so the deadline is checked often. Deferred deletions are sent
    // explicitly, so a condition waiting for a deleteLater object to vanish can come true.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

QString ReadOutputUntil(QProcess& program, const QString& text, int timeout_ms) {
  QString out;
  // Stops on a match, when the program ends, or when no output arrives within timeout_ms. The
  // total time can therefore exceed timeout_ms.
  while (!out.contains(text) && program.state() == QProcess::Running && program.waitForReadyRead(timeout_ms))
    out += QString::fromUtf8(program.readAllStandardOutput());
  return out;
}

tModalCloser::tModalCloser(tAnswer answer) : answer_(std::move(answer)) {
  if (!answer_) answer_ = [](QDialog* d) { d->reject(); };
  qApp->installEventFilter(this);
}

tModalCloser::~tModalCloser() = default;

tModalCloser tModalCloser::Accepting() {
  return tModalCloser([](QDialog* d) { d->accept(); });
}

bool tModalCloser::eventFilter(QObject* receiver, QEvent* event) {
  if (seen_ || event->type() != QEvent::Show) return false;
  auto* dialog = qobject_cast<QDialog*>(receiver);
  // Only the first modal dialog is taken; later and modeless ones pass. Returning false lets the
  // Show event reach the dialog unchanged.
  if (!dialog || dialog->windowModality() == Qt::NonModal) return false;
  seen_ = true;
  // exec() shows the dialog before its event loop runs: answering now would
  // leave that loop waiting forever.
  QTimer::singleShot(0, this, [this, d = QPointer<QDialog>(dialog)] {
    // The QPointer is null if the dialog was destroyed before the queued call ran.
    if (!d) return;
    title_ = d->windowTitle();
    answered_ = true;
    answer_(d);
  });
  return false;
}

}  // namespace paravis::testing
