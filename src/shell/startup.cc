#include "shell/startup.h"

#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "automation/pv_engine.h"
#include "database/crc_repository.h"
#include "database/operations_journal.h"
#include "shell/main_window.h"
#include "shell/options_window.h"
#include "shell/paravis_command_line.h"
#include "shell/review_seam.h"
#include "support/debug_log.h"
#include "support/program_info.h"
#include "support/settings.h"
#include "widgets/application.h"
#include "widgets/desktop_registration.h"
#include "widgets/language.h"
#include "widgets/splash.h"
#include "widgets/wait_window.h"

namespace paravis {
std::unique_ptr<tCRCList> OpenStartupRepository(std::string& message) {
  const tCRCRepositoryPaths paths = DefaultCRCRepositoryPaths();
  try {
    auto repository = std::make_unique<tCRCList>(paths.path, paths.old_path, tCRCList::Mode::Writable);
    SetCRCRepository(repository.get());
    return repository;
  } catch (const std::exception& e) {
    message = CRCRepositoryStartupMessage(e, paths.path);
    return nullptr;
  }
}

int RunParavis(int argc, char** argv) {
  std::vector<std::string> parameters(argv + 1, argv + argc);
  for (const std::string& p : parameters) {
    if (p == "--help" || p == "-h") {
      std::fputs(OverviewText(ParavisLine()).c_str(), stdout);
      return 0;
    }
    if (p == "--version") {
      std::printf("paravis %s\n", TFrm_Splash::VersionText().toUtf8().constData());
      return 0;
    }
  }
  if (!DisplayAvailable()) {
    std::fputs(
        "paravis: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); "
        "the command line works without one: paravis-cli --help\n",
        stderr);
    return 1;
  }

  tApplication app(argc, argv);
  QApplication::setApplicationName("Paravis");
  QApplication::setApplicationDisplayName("Paravis");
  QApplication::setOrganizationName("KELM");
  QApplication::setDesktopFileName("com.kelm.Paravis");

  // The repository first: it keeps a second Paravis of the same user out
  // before any window exists.
  std::string message;
  std::unique_ptr<tCRCList> repository = OpenStartupRepository(message);
  if (!repository) {
    std::fprintf(stderr, "paravis: %s\n", message.c_str());
    QMessageBox::critical(nullptr, "Paravis", QString::fromStdString(message));
    return 1;
  }
  // The file operations of the windows are journaled beside it, so that
  // they can be undone.
  tOperationsJournal journal(JournalPathBeside(repository->FileName()));
  SetOperationsJournal(&journal);
  const auto uninstall = qScopeGuard([] {
    SetOperationsJournal(nullptr);
    SetCRCRepository(nullptr);
  });
  SetApplicationRegRoot("Paravis");
  LoadOptions();
  // The language chosen last, before the first window shows a text.
  InstallStoredLanguage();

  // The splash removes and deletes itself once its steps are done.
  QPointer<TFrm_Splash> splash = new TFrm_Splash;
  splash->SetSteps(8, 0);
  splash->ShowStartUp();
  const auto step = [&splash](const char* text) {
    if (splash) splash->Step(QCoreApplication::translate("Startup", text));
  };
  step(QT_TRANSLATE_NOOP("Startup", "Paravis main form"));
  TFrm_Main main;
  for (const char* text :
       {QT_TRANSLATE_NOOP("Startup", "result form"), QT_TRANSLATE_NOOP("Startup", "error protocol"),
        QT_TRANSLATE_NOOP("Startup", "extended scan properties"), QT_TRANSLATE_NOOP("Startup", "options"),
        QT_TRANSLATE_NOOP("Startup", "scan statistics"), QT_TRANSLATE_NOOP("Startup", "quality check")})
    step(text);
  // The desktop knows the program and its database files (written only
  // when they differ from what is there).
  RegisterFileTypes({tDesktopProgram::Paravis, {}, {}});
  InstallWaitWindow(&main);
  main.SetCommandLine(parameters);
  // The automation service, once the first idle (which opens a database
  // named on the command line) is on its way: calls are served after it.
  // Declared after the main window, so that it goes first. Another program
  // holding the bus name only costs the automation.
  tPVEngineService automation(main.Session(), QDBusConnection::sessionBus());
  if (std::string why; automation.Register(why))
    main.SetAutomation(&automation);
  else
    OutputDebugStr(1, "Automation service not available: " + why);
  main.show();
  StartReviewSeam(main);
  step(QT_TRANSLATE_NOOP("Startup", "starting execution"));
  const int code = QApplication::exec();
  // A program that quits before the splash has gone (its steps still
  // shown) deletes it here.
  delete splash.data();
  return code;
}

}  // namespace paravis
