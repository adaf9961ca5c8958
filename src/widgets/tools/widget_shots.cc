// The shots of the window library's own windows (see src/shots/).
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "imaging/graphic_loader.h"
#include "shots/shot.h"
#include "widgets/actions.h"
#include "widgets/error_message.h"
#include "widgets/error_protocol.h"
#include "widgets/gradient_strip.h"
#include "widgets/preview_window.h"
#include "widgets/splash.h"
#include "widgets/url_label.h"
#include "widgets/wait_window.h"

namespace paravis {
namespace {

// Builds a splash whose bar shows `done` of `steps`. SetSteps starts at done - 1 and Step advances
// once and sets the status text. For example, (8, 3) becomes SetSteps(8, 2), then Step, which
// gives 3 of 8.
std::unique_ptr<QWidget> SplashAt(int steps, int done, const char* text) {
  auto splash = std::make_unique<TFrm_Splash>();
  // The unique_ptr owns the window, so deletion on close must be turned off. Otherwise closing the
  // window after the grab would delete it a second time.
  splash->setAttribute(Qt::WA_DeleteOnClose, false);
  splash->SetSteps(steps, done - 1);
  splash->Step(QString::fromUtf8(text));
  return splash;
}

// Every window of the library, one line each.
std::unique_ptr<QWidget> ErrorWindow(bool details) {
  auto window = std::make_unique<Tfrm_ErrorMessage>();
  const std::runtime_error e("Cannot write \"/home/anna/Pictures/holiday.pvi\": No space left on device");
  // The three strings fill the error window's stack trace list, and the exception supplies the
  // message shown with them.
  window->Fill("Paravis", UnhandledErrorText(), {}, tSendMode::kOnRequest,
               {"paravis::tPVI::WriteRecord (pvi.cc:512)", "paravis::tAdditions::AddThumb (additions.cc:301)",
                "paravis::tZWThread::ThreadFertig (zw_thread.cc:188)"},
               &e);
  // With details, the last page of the tab bar is shown. If no tab bar named ts_Pages exists, the
  // default page stays.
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
  // The main range is 12,345 of 100,000. Two sub-ranges follow, 400 and 64, each positioned by the
  // next SetWaitPosition call, at 250 and 16.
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
  // One maker serves both bars. Each name is used both as the action's name and as its icon key.
  const tActionMaker make(window.get());
  for (const bool enabled : {true, false}) {
    auto* bar = new QToolBar(window.get());
    bar->setIconSize(QSize(48, 48));  // large enough for the probes of the test
    for (const char* name : {"document-open", "document-save", "edit-delete", "process-stop", "view-refresh", "zoom-in",
                             "go-previous", "go-next", "overkill", "quality-check", "no-such-icon"}) {
      QAction* action = make({.name = name, .icon = name});
      // The text is set explicitly so the toolbar labels each action with its icon name.
      action->setText(QString::fromLatin1(name));
      action->setEnabled(enabled);
      // The enabled and the disabled bar get separate actions, so setEnabled on one never affects
      // the other.
      bar->addAction(action);
    }
    layout->addWidget(bar);
  }
  return window;
}

// The preview of the 160 x 120 fixture; `size` as the main window would give
// it (smaller than the picture: scroll bars).
std::unique_ptr<QWidget> Preview(QSize size) {
  auto window = std::make_unique<tFrm_Preview>(nullptr);
  const std::string file = ShotFixture("formats/jpeg.jpg");
  auto picture = LoadGenericGraphic(file, true);
  window->SetPicture(picture->bitmap, file);
  // The size is applied after the picture is set, so the grab shows the picture at this window
  // size.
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
  // A fixed size keeps the scale at 240 x 12 whatever the layout would give it, so shots stay
  // comparable.
  auto* scale = new tTrashScale;
  scale->setFixedSize(240, 12);
  layout->addWidget(scale);
  layout->addWidget(new tUrlLabel("https://www.example.org/paravis"));
  return panel;
}

}  // namespace

// Appends the library's window shots to `list`. Each entry holds the shot's name, the application
// name to set while the window is made, and a factory that builds a fresh window each time it is
// called.
void AddWidgetShots(tShotList& list) {
  const tShot shots[] = {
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
         // Exactly the fixture's 160 x 120, so the whole picture fits without scrolling.
         return Preview({160, 120});
       }},
      {"controls", "Paravis", [] { return Controls(); }},
      {"preview-scrolling", "Zoomwell",
       [] {
         // Smaller than 160 x 120 in both directions, so the preview needs both scroll bars.
         return Preview({112, 92});
       }},
  };
  // The shots are copied after any entries already in the list, in the order written above.
  list.insert(list.end(), std::begin(shots), std::end(shots));
}

}  // namespace paravis
