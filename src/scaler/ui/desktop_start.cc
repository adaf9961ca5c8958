#include "scaler/ui/desktop_start.h"

#include <memory>

#include "scaler/ui/main_window.h"
#include "support/settings.h"
#include "widgets/application.h"
#include "widgets/language.h"
#include "widgets/splash.h"

namespace paravis::scaler_ui {

int RunDesktopScaler(int& argc, char** argv) {
  tApplication app(argc, argv);
  tApplication::setApplicationName(QStringLiteral("Zoomwell"));
  tApplication::setApplicationDisplayName(QStringLiteral("Zoomwell"));
  SetApplicationRegRoot("Zoomwell");
  // The language chosen last, before the first window shows a text.
  InstallStoredLanguage();
  // The splash deletes itself once it has faded out.
  auto* splash = new TFrm_Splash(TFrm_Splash::tMode::StartUp);
  splash->SetSteps(5, 0);
  splash->ShowStartUp();
  auto main = std::make_unique<TFrm_Main>(nullptr, [splash](const QString& text) { splash->Step(text); });
  splash->Step();
  main->show();
  const int code = tApplication::exec();
  main.reset();
  return code;
}

}  // namespace paravis::scaler_ui
