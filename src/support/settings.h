#pragma once
/// The program's stored settings: one QSettings INI file per program
/// ("KELM/<application>.ini" below $XDG_CONFIG_HOME) and the registry-style
/// value helpers on it. Values are stored as text.

#include <QSettings>
#include <memory>
#include <string>

namespace paravis {

/// Chooses the program whose settings file the helpers use: "Paravis" (the
/// default) or "Zoomwell". Called once at start.
void SetApplicationRegRoot(const std::string& application);
std::string ApplicationRegRoot();

/// The settings file of the chosen program.
std::unique_ptr<QSettings> OpenApplicationSettings();

/// The text stored under `section`/`name`, or `default_value` when there is none.
std::string ReadRegValue(const std::string& section, const std::string& name, const std::string& default_value);
/// Stores `value` under `section`/`name`.
void WriteRegValue(const std::string& section, const std::string& name, const std::string& value);

}  // namespace paravis
