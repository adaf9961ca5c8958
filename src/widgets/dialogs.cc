/*
 * Provides the Qt implementation of the dialog interface and the global switch that lets another
 * implementation take its place. Dialogs() returns whatever SetDialogs last stored in an atomic
 * pointer, and otherwise a function-local tQtDialogs built on first use. The Qt methods turn byte
 * paths into QString with QPath and back with PathOf, start in the pictures folder when given no
 * start, and return false on cancel. A yes/no question goes to a standard message box or to a
 * scrollable dialog, depending on the length of its text.
 */
#include "widgets/dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <atomic>
#include <filesystem>

#include "support/qt_paths.h"

namespace paravis {
namespace {

// Null means no replacement; the caller of SetDialogs keeps ownership of the object it points to.
std::atomic<tDialogs*> g_replacement{nullptr};

// The nearest folder at or above `path` whose name survives the way through
// QString. A name that is not valid in the file-name encoding (Latin-1 bytes
// on a UTF-8 system) comes back with replacement characters and names no
// folder; the chooser would then open somewhere else entirely.
std::string ShowableFolder(const std::string& path) {
  std::filesystem::path folder(path);
  // Climbs one level each time the name does not come back unchanged through QPath and PathOf; for
  // "/a/b" where only b fails, the result is "/a".
  while (!folder.empty() && PathOf(QPath(folder.string())) != folder.string()) {
    std::filesystem::path parent = folder.parent_path();
    // At the root the parent equals the path itself; if even the root fails, the result is empty.
    if (parent == folder) return {};
    folder = std::move(parent);
  }
  return folder.string();
}

// Questions longer than this are shown in a scrollable area.
constexpr qsizetype kLongQuestion = 600;

// A question too long for a message box (a list of many paths): the text in
// a scrollable read-only area above Yes and No.
bool LongYesNoQuestion(const QString& caption, const QString& text, bool yes_default, tQuestionIcon icon) {
  // The dialog lives on the stack; the layouts, label, text area and buttons are its children and
  // are freed with it.
  QDialog dialog(QApplication::activeWindow());
  dialog.setObjectName("dlg_LongQuestion");
  dialog.setWindowTitle(CaptionOrTitle(caption));
  dialog.setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(&dialog);
  auto* row = new QHBoxLayout;
  auto* sign = new QLabel(&dialog);
  const QStyle::StandardPixmap pixmaps[] = {QStyle::SP_MessageBoxQuestion, QStyle::SP_MessageBoxWarning,
                                            QStyle::SP_MessageBoxCritical};
  // The array is indexed by the enum's value, 0 to 2, in the same order as tQuestionIcon.
  sign->setPixmap(dialog.style()->standardIcon(pixmaps[static_cast<int>(icon)]).pixmap(48, 48));
  sign->setAlignment(Qt::AlignTop);
  row->addWidget(sign);
  auto* area = new QPlainTextEdit(&dialog);
  area->setObjectName("txt_Question");
  area->setReadOnly(true);
  area->setPlainText(text);
  area->setMinimumSize(520, 240);
  row->addWidget(area, 1);
  layout->addLayout(row);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // Giving the preferred button default status and focus makes Enter choose it; a rejected dialog
  // counts as No.
  QPushButton* preferred = buttons->button(yes_default ? QDialogButtonBox::Yes : QDialogButtonBox::No);
  preferred->setDefault(true);
  preferred->setFocus();
  layout->addWidget(buttons);
  return dialog.exec() == QDialog::Accepted;
}

// Where a dialog given no start opens: the user's pictures folder, never the
// working folder (a program started through D-Bus works in "/").
std::string StartOrPictures(const std::string& start) { return start.empty() ? DefaultPicturesFolder() : start; }

}  // namespace

tDialogs& Dialogs() {
  // The local static is built on the first call; the replacement pointer is read on every call, so
  // a swap takes effect at once.
  static tQtDialogs qt_dialogs;
  tDialogs* d = g_replacement.load();
  return d ? *d : qt_dialogs;
}

// exchange hands back the old pointer in one atomic step, so a caller can put it back later.
tDialogs* SetDialogs(tDialogs* dialogs) { return g_replacement.exchange(dialogs); }

QString CaptionOrTitle(const QString& caption) {
  return caption.isEmpty() ? QGuiApplication::applicationDisplayName() : caption;
}

std::unique_ptr<QMessageBox> QuestionBox(const QString& caption, const QString& text, bool yes_default,
                                         tQuestionIcon icon) {
  const QMessageBox::Icon icons[] = {QMessageBox::Question, QMessageBox::Warning, QMessageBox::Critical};
  auto box = std::make_unique<QMessageBox>(icons[static_cast<int>(icon)], CaptionOrTitle(caption), text,
                                           QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
  box->setDefaultButton(yes_default ? QMessageBox::Yes : QMessageBox::No);
  box->setWindowModality(Qt::ApplicationModal);
  return box;
}

bool tQtDialogs::YesNoQuestion(const QString& caption, const QString& text, bool yes_default, tQuestionIcon icon) {
  // Texts longer than 600 characters go to the scrollable dialog; a text of exactly 600 still uses
  // the message box.
  if (text.size() > kLongQuestion) return LongYesNoQuestion(caption, text, yes_default, icon);
  return QuestionBox(caption, text, yes_default, icon)->exec() == QMessageBox::Yes;
}

void tQtDialogs::ShowInfo(const QString& text, bool warning, const QString& caption) {
  QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Information, CaptionOrTitle(caption), text,
                  QMessageBox::Ok, QApplication::activeWindow());
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

bool tQtDialogs::SelectDirectory(QWidget* owner, const QString& title, std::string& path,
                                 const std::string& start_folder) {
  // Cleared first, so a cancelled chooser leaves `path` empty.
  path.clear();
  const QString dir =
      QFileDialog::getExistingDirectory(owner, title, QPath(ShowableFolder(StartOrPictures(start_folder))));
  if (dir.isEmpty()) return false;
  path = PathOf(dir);
  return true;
}

bool tQtDialogs::OpenFile(QWidget* owner, const QString& title, const QString& filter, std::string& path,
                          const std::string& start) {
  // On cancel `path` keeps its old value.
  const QString file = QFileDialog::getOpenFileName(owner, title, QPath(StartOrPictures(start)), filter);
  if (file.isEmpty()) return false;
  path = PathOf(file);
  return true;
}

bool tQtDialogs::OpenDatabase(QWidget* owner, const QString& title, const QString& filter, std::string& path,
                              bool& read_only, bool create_prompt, const std::string& start) {
  // Qt's own dialog, so that the read-only box can join it.
  QFileDialog dialog(owner, title, QPath(ShowableFolder(StartOrPictures(start))), filter);
  dialog.setObjectName("od_DB");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // AnyFile accepts a typed name that does not exist yet, which is how a new database is chosen.
  dialog.setFileMode(QFileDialog::AnyFile);
  auto* box = new QCheckBox(QCoreApplication::translate("tQtDialogs", "Open as read-only"), &dialog);
  box->setObjectName("cb_ReadOnly");
  box->setChecked(read_only);
  // The box goes into a new bottom row spanning every column (span -1); if the layout is not a
  // grid the box is not added, yet its preset state is still handed back.
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) grid->addWidget(box, grid->rowCount(), 0, 1, -1);
  for (;;) {
    // On cancel the method returns false, with `path` and `read_only` unchanged.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    const QString file = dialog.selectedFiles().first();
    // Declining to create the file shows the dialog again instead of returning; this YesNoQuestion
    // is this object's own, not the one Dialogs() returns.
    if (create_prompt && !QFileInfo::exists(file) &&
        !YesNoQuestion(
            {},
            QCoreApplication::translate("tQtDialogs", "\"%1\" does not exist.\nDo you want to create it?").arg(file),
            true, tQuestionIcon::kQuestion))
      continue;
    path = PathOf(file);
    read_only = box->isChecked();
    return true;
  }
}

bool tQtDialogs::SaveFile(QWidget* owner, const QString& title, const QString& filter, std::string& path,
                          const std::string& start) {
  const QString file = QFileDialog::getSaveFileName(owner, title, QPath(StartOrPictures(start)), filter);
  if (file.isEmpty()) return false;
  path = PathOf(file);
  return true;
}

bool tQtDialogs::InputQuery(QWidget* owner, const QString& caption, const QString& prompt, QString& value) {
  bool ok = false;
  const QString text = QInputDialog::getText(owner, CaptionOrTitle(caption), prompt, QLineEdit::Normal, value, &ok);
  // `value` changes only when OK was pressed.
  if (ok) value = text;
  return ok;
}

}  // namespace paravis
