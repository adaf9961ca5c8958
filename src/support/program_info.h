#pragma once
/// The running program: its version, folder and name, and the user and
/// computer it runs for (what error logs and error reports name).

#include <cstdint>
#include <string>

namespace paravis {

struct TAppVersion {
  uint16_t major = 0, minor = 0, release = 0, build = 0;
};

/// The running program's version: the project version, with the number of
/// commits of the build as build number.
TAppVersion AppVersion();
/// "%d.%d.%d.%d"; with `file_name_style` "0002_05_00;00123" (major padded to 4
/// digits, minor and release to 2, build to 5).
std::string AppVersionText(bool file_name_style = false);

/// The running program's directory with a trailing "/"; `program_name`, when
/// given, receives the program file's name up to its first ".".
std::string AppPath(std::string* program_name = nullptr);
/// The same for the program file or shared library that contains `address`.
std::string ModulePath(const void* address, std::string* module_name = nullptr);

/// Sets the program name used for the error-log folder ("Paravis" by default;
/// "Zoomwell" for the scaler). Call once at start.
void SetProgramName(const std::string& name);
std::string ProgramName();

/// The computer's host name; throws std::runtime_error("Error when determining
/// the computer name!") when it cannot be read.
std::string GetComputerName();
/// The name of the user the program runs as.
std::string GetUserNameAsString();

}  // namespace paravis
