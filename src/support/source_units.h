#pragma once
/// The registry of the identification lines of all compiled units, which error
/// logs and error reports list. Every unit registers once at start with
/// PARAVIS_SOURCE_UNIT(); its line is "$Id: FILE REV DATE TIME AUTHOR $" with
/// the commit, commit date and time (UTC) and author of the build.

#include <string>
#include <vector>

namespace paravis {

/// Registers `id_line` for the program file or library that calls. A bare
/// "$Id$" writes an error debug line and registers nothing; a line not of the
/// form "$Id: ... $" is ignored; registering the same line again keeps one entry.
void RegisterSubVersionUnit(const std::string& id_line);

/// Appends `heading` (when given and the registry is not empty), then one line
/// "[%8x] (module) FILE REV DATE TIME AUTHOR" per unit, sorted without regard to case.
void GetSubVersionUnitList(std::vector<std::string>& list, const std::string& heading = {});

/// The identification line of `file` in this build. Without version-control
/// information the revision, date, time and author are "unknown".
std::string UnitIdLine(const char* file);

/// The number of commits of the build (0 when unknown).
int BuildCommitCount();

/// What `--version` prints: "PROGRAM MAJOR.MINOR.PATCH", followed by
/// " (git REVISION DATE)" when the build knows its commit.
std::string ProgramVersionLine(const std::string& program);

namespace source_units_internal {
struct Registrar {
  explicit Registrar(const char* file);
};
}  // namespace source_units_internal

}  // namespace paravis

/// Registers the unit (source file) it is written in; once per file, at namespace scope.
#define PARAVIS_SOURCE_UNIT()                                                            \
  namespace {                                                                            \
  const ::paravis::source_units_internal::Registrar paravis_source_unit_(__FILE_NAME__); \
  }
