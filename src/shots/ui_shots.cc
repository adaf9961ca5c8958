// paravis-ui-shots: opens every window of both programs in named states with
// fixture data and writes one PNG per state (QWidget::grab) into a folder.
//
//   paravis-ui-shots FOLDER [NAME...]   writes FOLDER/NAME.png (every state
//                                       when no name is given)
//   paravis-ui-shots --list             the names, one a line
//
// The platform is the environment's: QT_QPA_PLATFORM=offscreen runs it without
// a display, QT_SCALE_FACTOR=2 gives the large-screen set.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "shots/shot.h"
#include "widgets/application.h"
#include "widgets/language.h"

namespace paravis {

namespace {

bool WriteShot(const tShot& shot, const QDir& folder) {
  QApplication::setApplicationName(shot.program);
  QApplication::setApplicationDisplayName(shot.program);
  std::unique_ptr<QWidget> window = shot.make();
  // The state's own size (the one its factory gave, else the window's
  // natural one): showing fits a window to the screen (the offscreen screen
  // is small) and applies a stored size, but a shot shows the window as made.
  const bool sized = window->testAttribute(Qt::WA_Resized);
  const QSize made = window->size();
  window->show();
  if (sized)
    window->resize(made);
  else
    window->adjustSize();
  QApplication::processEvents();
  const QImage image = window->grab().toImage();
  window->close();
  const QString path = folder.filePath(QString::fromUtf8(shot.name) + ".png");
  QSaveFile file(path);
  if (image.isNull() || !file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
    std::fprintf(stderr, "paravis-ui-shots: cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s %dx%d\n", qPrintable(path), image.width(), image.height());
  return true;
}

}  // namespace
}  // namespace paravis

int main(int argc, char** argv) {
  using namespace paravis;
  // --language de|fr: the shots in that language.
  QString language;
  if (argc >= 3 && std::string_view(argv[1]) == "--language") {
    language = QString::fromLatin1(argv[2]);
    argv[2] = argv[0];
    argc -= 2;
    argv += 2;
  }
  if (argc < 2) {
    std::fprintf(stderr, "Usage: paravis-ui-shots [--language LANG] FOLDER [NAME...] | --list\n");
    return 2;
  }
  if (std::string_view(argv[1]) == "--list") {
    for (const tShot& shot : Shots()) std::printf("%s\n", shot.name);
    return 0;
  }
  // The windows remember what they showed (positions, recent databases,
  // search settings): in a settings folder of this run, never the user's.
  QTemporaryDir settings;
  if (!settings.isValid()) {
    std::fprintf(stderr, "paravis-ui-shots: cannot create a temporary settings folder\n");
    return 1;
  }
  ::setenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit().constData(), 1);
  tApplication app(argc, argv);
  if (!language.isEmpty() && !InstallLanguage(language)) {
    std::fprintf(stderr, "paravis-ui-shots: no texts in the language %s\n", qPrintable(language));
    return 1;
  }
  QDir folder(QString::fromLocal8Bit(argv[1]));
  if (!folder.mkpath(".")) {
    std::fprintf(stderr, "paravis-ui-shots: cannot create %s\n", argv[1]);
    return 1;
  }
  std::vector<std::string_view> wanted(argv + 2, argv + argc);
  bool ok = true;
  for (const std::string_view name : wanted) {
    bool known = false;
    for (const tShot& shot : Shots()) known = known || name == shot.name;
    if (!known) {
      std::fprintf(stderr, "paravis-ui-shots: no shot named %.*s\n", static_cast<int>(name.size()), name.data());
      ok = false;
    }
  }
  for (const tShot& shot : Shots()) {
    bool take = wanted.empty();
    for (const std::string_view name : wanted) take = take || name == shot.name;
    if (take) ok = WriteShot(shot, folder) && ok;
  }
  return ok ? 0 : 1;
}
