#pragma once
/// The desktop role of the zoomwell program: the application object, the
/// splash with the start-up steps, the main window and the event loop.

namespace paravis::scaler_ui {

/// Runs the desktop tool until its main window closes; returns the exit code.
int RunDesktopScaler(int& argc, char** argv);

}  // namespace paravis::scaler_ui
