// The Qt folder chooser behind the dialog interface, driven from inside its
// own modal loop: it opens in the start folder, and the chosen folder comes
// back as the bytes of its name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <filesystem>

#include "testsupport/program_runner.h"
#include "widgets/dialogs.h"

namespace paravis {
namespace {

// Runs SelectDirectory on the Qt dialogs; `answer` sees the open chooser.
bool Choose(const std::string& start, std::string& path, const std::function<void(QFileDialog&)>& answer) {
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(chooser, nullptr);
    seen = true;
    answer(*chooser);
  });
  tQtDialogs dialogs;
  const bool ok = dialogs.SelectDirectory(nullptr, "Choose a folder", path, start);
  EXPECT_TRUE(seen);
  return ok;
}

TEST(SelectDirectory, StartsInTheGivenFolderAndReturnsItsBytes) {
  testing::tTempDir dir;
  for (const char* name : {"plain", "gr\xc3\xbc\xc3\x9f"}) {  // ASCII, UTF-8
    SCOPED_TRACE(name);
    const std::filesystem::path start = dir.path() / name;
    std::filesystem::create_directories(start / "inner");
    std::string path = "left over";
    const bool ok = Choose(start.string(), path, [&](QFileDialog& chooser) {
      EXPECT_EQ(QFile::encodeName(chooser.directory().absolutePath()).toStdString(), start.string());
      EXPECT_EQ(chooser.windowTitle(), "Choose a folder");
      chooser.selectFile(QFile::decodeName(QByteArray::fromStdString((start / "inner").string())));
      QMetaObject::invokeMethod(&chooser, "accept");  // as the Choose button does
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(path, (start / "inner").string());
  }

  std::string path = "left over";
  EXPECT_FALSE(Choose(dir.path().string(), path, [](QFileDialog& chooser) { chooser.reject(); }));
  EXPECT_EQ(path, "");
}

// A name that is not valid UTF-8 cannot pass through the chooser's QString:
// the chooser opens in the nearest folder above that it can show, and the
// replaced name never comes back as a choice.
TEST(SelectDirectory, AFolderNameOutsideTheEncodingOpensItsNearestShowableParent) {
  testing::tTempDir dir;
  const std::filesystem::path latin1 = dir.path() / "f\xe9te";
  std::filesystem::create_directories(latin1 / "inner");
  std::string path = "left over";
  const bool ok = Choose((latin1 / "inner").string(), path, [&](QFileDialog& chooser) {
    EXPECT_EQ(QFile::encodeName(chooser.directory().absolutePath()).toStdString(), dir.path().string());
    // Choosing the folder by its shown name: the chooser says it is not
    // found and stays open.
    QTimer::singleShot(0, [&] {
      auto* message = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      EXPECT_NE(message, nullptr);
      if (message) message->close();
      EXPECT_TRUE(chooser.isVisible());
      chooser.reject();
    });
    chooser.selectFile(QFile::decodeName(QByteArray::fromStdString(latin1.string())));
    QMetaObject::invokeMethod(&chooser, "accept");
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(path, "");
}

}  // namespace
}  // namespace paravis
