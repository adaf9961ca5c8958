// paravis-ui-shots: opens every window of the window library in named states
// with fixture data and writes one PNG per state (QWidget::grab) into a folder.
//
//   paravis-ui-shots FOLDER [NAME...]   writes FOLDER/NAME.png (every state
//                                       when no name is given)
//   paravis-ui-shots --list             the names, one a line
//
// The platform is the environment's: QT_QPA_PLATFORM=offscreen runs it without
// a display, QT_SCALE_FACTOR=2 gives the large-screen set.
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QSaveFile>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "imaging/graphic_loader.h"
#include "widgets/action_icons.h"
#include "widgets/application.h"
#include "widgets/error_message.h"
#include "widgets/error_protocol.h"
#include "widgets/gradient_strip.h"
#include "widgets/preview_window.h"
#include "widgets/splash.h"
#include "widgets/url_label.h"
#include "widgets/wait_window.h"

namespace paravis {
namespace {

// One shot: a window in a named state. `program` is the application name
// while the window is made (the splash shows that program's picture).
struct tShot {
  const char* name;
  const char* program;
  std::function<std::unique_ptr<QWidget>()> make;
};

std::unique_ptr<QWidget> SplashAt(int steps, int done, const char* text) {
  auto splash = std::make_unique<TFrm_Splash>();
  splash->setAttribute(Qt::WA_DeleteOnClose, false);
  splash->SetSteps(steps, done - 1);
  splash->Step(QString::fromUtf8(text));
  return splash;
}

// Every window of the library, one line each.
std::unique_ptr<QWidget> ErrorWindow(bool details) {
  auto window = std::make_unique<Tfrm_ErrorMessage>();
  const std::runtime_error e("Cannot write \"/home/anna/Pictures/holiday.pvi\": No space left on device");
  window->Fill("Paravis", UnhandledErrorText(), {}, tSendMode::kOnRequest,
               {"paravis::tPVI::WriteRecord (pvi.cc:512)", "paravis::tAdditions::AddThumb (additions.cc:301)",
                "paravis::tZWThread::ThreadFertig (zw_thread.cc:188)"},
               &e);
  if (auto* tabs = window->findChild<QTabBar*>("ts_Pages"); tabs && details) tabs->setCurrentIndex(tabs->count() - 1);
  return window;
}

std::unique_ptr<QWidget> ErrorProtocol() {
  auto window = std::make_unique<TFrm_Fehler>();
  window->SetFehlerListe(std::vector<std::string>{
      "Thread- 1 [JPEG] : error in JPEG data (Premature end of JPEG file) {/home/anna/Pictures/cut.jpg}",
      "\"/home/anna/Pictures/locked.png\" : Permission denied",
      "\"/home/anna/Pictures/empty.jpg\" : no longer a readable picture; its record became an orphan"});
  return window;
}

std::unique_ptr<QWidget> WaitWindow() {
  auto window = std::make_unique<tFrm_Wait>();
  window->BeginWaitProgress("Searching for similar pictures ...", "12,345 of 100,000 pictures", 100000, 12345, true);
  window->AddSubProgress(400);
  window->SetWaitPosition(250, "block 250 of 400", -1, false);
  window->AddSubProgress(64);
  window->SetWaitPosition(16, "comparing", -1, false);
  return window;
}

// The action icons as a toolbar shows them: enabled above, disabled below.
std::unique_ptr<QWidget> ActionToolbars() {
  auto window = std::make_unique<QWidget>();
  auto* layout = new QVBoxLayout(window.get());
  layout->setSizeConstraint(QLayout::SetFixedSize);  // every action shown, none in the overflow menu
  for (const bool enabled : {true, false}) {
    auto* bar = new QToolBar(window.get());
    bar->setIconSize(QSize(48, 48));  // large enough for the probes of the test
    for (const char* name : {"document-open", "document-save", "edit-delete", "process-stop", "view-refresh", "zoom-in",
                             "go-previous", "go-next", "overkill", "quality-check", "no-such-icon"}) {
      QAction* action = bar->addAction(QString::fromLatin1(name));
      SetActionIcon(action, action->text());
      action->setEnabled(enabled);
    }
    layout->addWidget(bar);
  }
  return window;
}

// The fixture picture: $PARAVIS_TESTDATA, else the source tree's testdata.
std::string Fixture(const char* name) {
  const char* dir = std::getenv("PARAVIS_TESTDATA");
  return std::string(dir && *dir ? dir : PARAVIS_TESTDATA) + "/" + name;
}

// The preview of the 160 x 120 fixture; `size` as the main window would give
// it (smaller than the picture: scroll bars).
std::unique_ptr<QWidget> Preview(QSize size) {
  auto window = std::make_unique<tFrm_Preview>(nullptr);
  const std::string file = Fixture("formats/jpeg.jpg");
  auto picture = LoadGenericGraphic(file, true);
  window->SetPicture(picture->bitmap, file);
  window->resize(size);
  return window;
}

// The small controls on a panel: the trash scale at (8, 8), 240 x 12, and
// a clickable address below it.
std::unique_ptr<QWidget> Controls() {
  auto panel = std::make_unique<QWidget>();
  auto* layout = new QVBoxLayout(panel.get());
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(8);
  auto* scale = new tTrashScale;
  scale->setFixedSize(240, 12);
  layout->addWidget(scale);
  layout->addWidget(new tUrlLabel("https://www.example.org/paravis"));
  return panel;
}

const std::vector<tShot>& Shots() {
  static const std::vector<tShot> shots = {
      {"splash-start", "Paravis", [] { return SplashAt(8, 3, "error protocol"); }},
      {"splash-full", "Paravis", [] { return SplashAt(8, 8, "starting execution"); }},
      {"splash-zoomwell", "Zoomwell", [] { return SplashAt(5, 2, "main form"); }},
      {"about", "Paravis", [] { return std::make_unique<TFrm_Splash>(TFrm_Splash::tMode::About); }},
      {"error-window", "Paravis", [] { return ErrorWindow(false); }},
      {"error-window-details", "Paravis", [] { return ErrorWindow(true); }},
      {"error-protocol", "Paravis", [] { return ErrorProtocol(); }},
      {"wait-window", "Paravis", [] { return WaitWindow(); }},
      {"action-icons", "Paravis", [] { return ActionToolbars(); }},
      {"preview", "Zoomwell",
       [] {
         return Preview({160, 120});
       }},
      {"controls", "Paravis", [] { return Controls(); }},
      {"preview-scrolling", "Zoomwell",
       [] {
         return Preview({112, 92});
       }},
  };
  return shots;
}

bool WriteShot(const tShot& shot, const QDir& folder) {
  QApplication::setApplicationName(shot.program);
  QApplication::setApplicationDisplayName(shot.program);
  std::unique_ptr<QWidget> window = shot.make();
  window->show();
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
  if (argc < 2) {
    std::fprintf(stderr, "Usage: paravis-ui-shots FOLDER [NAME...] | --list\n");
    return 2;
  }
  if (std::string_view(argv[1]) == "--list") {
    for (const tShot& shot : Shots()) std::printf("%s\n", shot.name);
    return 0;
  }
  tApplication app(argc, argv);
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
