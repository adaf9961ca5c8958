// The file operations with a progress dialog: files go one by one to the
// inner operations, the dialog shows where the batch is, cancel stops before
// the next file, errors pass through.
#include "review/file_operations_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QProgressDialog>
#include <QThread>
#include <filesystem>
#include <functional>

#include "support/string_lists.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

namespace fs = std::filesystem;

/// Copies for real and records every call; `during` runs inside each call.
class tRecordingOperations : public tFileOperations {
 public:
  bool Run(tFileOperationMode mode, const std::vector<std::string>& files, const std::string& destination, bool,
           const std::string& title, tObjectOwningStringList& errors, const tFileGuard&) override {
    calls.push_back(files);
    EXPECT_EQ(mode, tFileOperationMode::Copy);
    EXPECT_EQ(title, "Copying Files (0,01 MB) ...");
    for (const std::string& file : files) {
      if (file.find("locked") != std::string::npos) {
        errors.Add("Cannot copy \"" + file + "\"");
        continue;
      }
      fs::copy_file(file, fs::path(destination) / fs::path(file).filename());
    }
    if (during) during(files.front());
    return true;
  }
  std::vector<std::vector<std::string>> calls;
  std::function<void(const std::string& file)> during;
};

class FileOperationsDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.resize(400, 300);
    window_.show();
    QApplication::processEvents();
    fs::create_directory(dir_.path() / "to");
    for (const char* name : {"a.jpg", "b\xE9.jpg", "c.jpg"}) files_.push_back(dir_.WriteFile(name, "x").string());
  }
  QProgressDialog* Dialog() { return window_.findChild<QProgressDialog*>("dlg_FileOperations"); }
  std::string To() const { return (dir_.path() / "to").string(); }

  testing::tTempDir dir_;
  QWidget window_;
  std::vector<std::string> files_;
  tRecordingOperations inner_;
  tObjectOwningStringList errors_;
};

TEST_F(FileOperationsDialog, HandsTheFilesOverOneByOne) {
  // Slow enough for the dialog to appear after its half second.
  std::vector<bool> visible;
  inner_.during = [&](const std::string& file) {
    QProgressDialog* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    const size_t n = inner_.calls.size();
    const QString label = dialog->labelText();
    EXPECT_TRUE(label.startsWith("Copying Files (0,01 MB) ...")) << label.toStdString();
    EXPECT_TRUE(label.contains(QString("%1 of 3").arg(n))) << label.toStdString();
    EXPECT_TRUE(label.contains(QFile::decodeName(file.c_str()))) << label.toStdString();
    visible.push_back(dialog->isVisible());
    QThread::msleep(350);
  };
  tFileOperationsWithProgress ops(inner_, &window_);
  EXPECT_TRUE(ops.Run(tFileOperationMode::Copy, files_, To(), false, "Copying Files (0,01 MB) ...", errors_, {}));
  EXPECT_EQ(ops.Done(), 3);
  EXPECT_EQ(errors_.Count(), 0u);
  ASSERT_EQ(inner_.calls.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(inner_.calls[i], std::vector<std::string>{files_[i]});
  for (const std::string& f : files_) EXPECT_TRUE(fs::exists(fs::path(To()) / fs::path(f).filename())) << f;
  EXPECT_EQ(visible, (std::vector<bool>{false, true, true}));
  // The dialog is gone afterwards.
  QApplication::processEvents();
  EXPECT_EQ(Dialog(), nullptr);
}

TEST_F(FileOperationsDialog, CancelStopsBeforeTheNextFile) {
  inner_.during = [&](const std::string&) { Dialog()->cancel(); };
  tFileOperationsWithProgress ops(inner_, &window_);
  EXPECT_FALSE(ops.Run(tFileOperationMode::Copy, files_, To(), false, "Copying Files (0,01 MB) ...", errors_, {}));
  EXPECT_EQ(inner_.calls.size(), 1u);
  EXPECT_EQ(ops.Done(), 1);
  EXPECT_TRUE(fs::exists(fs::path(To()) / "a.jpg"));
  EXPECT_FALSE(fs::exists(fs::path(To()) / "c.jpg"));

  // A cancel while the last file is handled ends a complete batch.
  inner_.calls.clear();
  inner_.during = [&](const std::string& file) {
    if (file == files_.back()) Dialog()->cancel();
  };
  fs::remove_all(To());
  fs::create_directory(To());
  EXPECT_TRUE(ops.Run(tFileOperationMode::Copy, files_, To(), false, "Copying Files (0,01 MB) ...", errors_, {}));
  EXPECT_EQ(ops.Done(), 3);

  // The window destroyed during the first file: as a cancel.
  inner_.calls.clear();
  auto* window = new QWidget;
  window->show();
  inner_.during = [&](const std::string&) { delete window; };
  fs::remove_all(To());
  fs::create_directory(To());
  tFileOperationsWithProgress closing(inner_, window);
  EXPECT_FALSE(closing.Run(tFileOperationMode::Copy, files_, To(), false, "Copying Files (0,01 MB) ...", errors_, {}));
  EXPECT_EQ(inner_.calls.size(), 1u);
}

TEST_F(FileOperationsDialog, ErrorsPassThroughUnchanged) {
  files_[1] = dir_.WriteFile("locked.jpg", "x").string();
  errors_.Add("an earlier line");
  tFileOperationsWithProgress ops(inner_, &window_);
  EXPECT_TRUE(ops.Run(tFileOperationMode::Copy, files_, To(), false, "Copying Files (0,01 MB) ...", errors_, {}));
  EXPECT_EQ(inner_.calls.size(), 3u);
  EXPECT_EQ(ops.Done(), 2);
  ASSERT_EQ(errors_.Count(), 2u);
  EXPECT_EQ(errors_.Strings(0), "an earlier line");
  EXPECT_EQ(errors_.Strings(1), "Cannot copy \"" + files_[1] + "\"");
  EXPECT_FALSE(fs::exists(fs::path(To()) / "locked.jpg"));
}

}  // namespace
}  // namespace paravis
