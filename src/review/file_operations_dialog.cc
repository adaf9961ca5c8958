// The file operations with a progress dialog. The dialog lives on the heap
// and is watched through a QPointer: events processed between files may
// close its parent window, which takes the dialog with it.
#include "review/file_operations_dialog.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QPointer>
#include <QProgressDialog>

#include "support/string_lists.h"

namespace paravis {

namespace {
QString Tr(const char* text) { return QCoreApplication::translate("tFileOperationsWithProgress", text); }
}  // namespace

tFileOperationsWithProgress::tFileOperationsWithProgress(tFileOperations& inner, QWidget* parent)
    : inner_(inner), parent_(parent) {}

int tFileOperationsWithProgress::Done() const { return done_; }

bool tFileOperationsWithProgress::Run(tFileOperationMode mode, const std::vector<std::string>& files,
                                      const std::string& destination, bool permanent, const std::string& title,
                                      tObjectOwningStringList& errors, const tFileGuard& guard) {
  done_ = 0;
  const int total = int(files.size());
  const QString heading = QString::fromLocal8Bit(title);
  QPointer<QProgressDialog> dialog = new QProgressDialog(heading, Tr("Cancel"), 0, total, parent_);
  dialog->setObjectName(QStringLiteral("dlg_FileOperations"));
  dialog->setWindowTitle(QCoreApplication::applicationName());
  dialog->setWindowModality(Qt::WindowModal);
  dialog->setAutoReset(false);
  dialog->setAutoClose(false);
  dialog->setMinimumDuration(500);
  dialog->setMinimumWidth(420);
  dialog->setValue(0);

  bool go_on = true;
  for (int i = 0; i < total && go_on; ++i) {
    QCoreApplication::processEvents();
    if (!dialog || dialog->wasCanceled()) {
      go_on = false;
      break;
    }
    const std::string& file = files[size_t(i)];
    // Long paths are shortened in the middle so that the dialog keeps its size.
    const QString name = dialog->fontMetrics().elidedText(QFile::decodeName(file.c_str()), Qt::ElideMiddle, 560);
    dialog->setLabelText(QStringLiteral("%1\n\n%2\n%3").arg(heading, Tr("%1 of %2").arg(i + 1).arg(total), name));
    dialog->setValue(i);
    const size_t errors_before = errors.Count();
    go_on = inner_.Run(mode, {file}, destination, permanent, title, errors, guard);
    if (go_on && errors.Count() == errors_before) ++done_;
  }
  // A cancel while the last file was handled stops nothing: the batch is done.
  if (dialog) {
    dialog->setValue(total);
    delete dialog.data();
  }
  return go_on;
}

}  // namespace paravis
