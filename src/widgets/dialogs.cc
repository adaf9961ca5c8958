#include "widgets/dialogs.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <atomic>
#include <filesystem>

namespace paravis {
namespace {

std::atomic<tDialogs*> g_replacement{nullptr};

QString QPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
std::string PathOf(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The nearest folder at or above `path` whose name survives the way through
// QString. A name that is not valid in the file-name encoding (Latin-1 bytes
// on a UTF-8 system) comes back with replacement characters and names no
// folder; the chooser would then open somewhere else entirely.
std::string ShowableFolder(const std::string& path) {
  std::filesystem::path folder(path);
  while (!folder.empty() && PathOf(QPath(folder.string())) != folder.string()) {
    std::filesystem::path parent = folder.parent_path();
    if (parent == folder) return {};
    folder = std::move(parent);
  }
  return folder.string();
}

}  // namespace

tDialogs& Dialogs() {
  static tQtDialogs qt_dialogs;
  tDialogs* d = g_replacement.load();
  return d ? *d : qt_dialogs;
}

tDialogs* SetDialogs(tDialogs* dialogs) { return g_replacement.exchange(dialogs); }

QString CaptionOrTitle(const QString& caption) {
  return caption.isEmpty() ? QGuiApplication::applicationDisplayName() : caption;
}

bool tQtDialogs::YesNoQuestion(const QString& caption, const QString& text, bool yes_default, tQuestionIcon icon) {
  const QMessageBox::Icon icons[] = {QMessageBox::Question, QMessageBox::Warning, QMessageBox::Critical};
  QMessageBox box(icons[static_cast<int>(icon)], CaptionOrTitle(caption), text, QMessageBox::Yes | QMessageBox::No,
                  QApplication::activeWindow());
  box.setDefaultButton(yes_default ? QMessageBox::Yes : QMessageBox::No);
  box.setWindowModality(Qt::ApplicationModal);
  return box.exec() == QMessageBox::Yes;
}

void tQtDialogs::ShowInfo(const QString& text, bool warning, const QString& caption) {
  QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Information, CaptionOrTitle(caption), text,
                  QMessageBox::Ok, QApplication::activeWindow());
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

bool tQtDialogs::SelectDirectory(QWidget* owner, const QString& title, std::string& path,
                                 const std::string& start_folder) {
  path.clear();
  const QString dir = QFileDialog::getExistingDirectory(owner, title, QPath(ShowableFolder(start_folder)));
  if (dir.isEmpty()) return false;
  path = PathOf(dir);
  return true;
}

bool tQtDialogs::OpenFile(QWidget* owner, const QString& title, const QString& filter, std::string& path,
                          const std::string& start) {
  const QString file = QFileDialog::getOpenFileName(owner, title, QPath(start), filter);
  if (file.isEmpty()) return false;
  path = PathOf(file);
  return true;
}

bool tQtDialogs::SaveFile(QWidget* owner, const QString& title, const QString& filter, std::string& path,
                          const std::string& start) {
  const QString file = QFileDialog::getSaveFileName(owner, title, QPath(start), filter);
  if (file.isEmpty()) return false;
  path = PathOf(file);
  return true;
}

bool tQtDialogs::InputQuery(QWidget* owner, const QString& caption, const QString& prompt, QString& value) {
  bool ok = false;
  const QString text = QInputDialog::getText(owner, CaptionOrTitle(caption), prompt, QLineEdit::Normal, value, &ok);
  if (ok) value = text;
  return ok;
}

}  // namespace paravis
