/*
 * Writes error log files. WriteErrorLog builds a heading from the exception's demangled class and
 * message and sends it to the debug output as an error line. It then adds the caller's extra lines
 * and whatever the installed stack-frame provider appends, and stores everything as CR LF lines
 * under the state folder. Both ErrorLogFile overloads take their own return address, so the logged
 * location is their caller. The provider lives in a never-destroyed atomic, which
 * SetExceptionStackFrameProc replaces.
 */
#include "support/error_log.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>

#include "support/debug_log.h"
#include "support/einfmsg.h"
#include "support/program_info.h"
#include "support/source_units.h"
#include "support/temporary_files.h"

PARAVIS_SOURCE_UNIT()

namespace paravis {

namespace fs = std::filesystem;

namespace {

// Never destroyed, so that it can be used from static constructors and
// destructors of any unit.
std::atomic<ExceptionStackFrameProc>& StackFrameProc() {
  static auto* proc = new std::atomic<ExceptionStackFrameProc>(DefaultExceptionStackFrameProc);
  return *proc;
}

// XDG_STATE_HOME counts only when it is absolute. Otherwise HOME/.local/state is used, and without
// HOME the temp folder. With only HOME=/home/u set, the result is /home/u/.local/state/<program
// name>.
fs::path ErrorLogFolder() {
  fs::path base;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/') {
    base = state;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = fs::path(home) / ".local" / "state";
  } else {
    base = fs::temp_directory_path();
  }
  return base / ProgramName();
}

std::string WriteErrorLog(const void* return_address, const std::exception* e, const std::string& unit,
                          const std::string& method, const std::vector<std::string>* extra_lines,
                          const std::string& subdirectory) {
  // Without an exception both class and message read "fake".
  const std::string class_name = e ? ClassName(typeid(*e)) : "fake";
  const std::string message = e ? e->what() : "fake";
  // The location of the handler that logs: the caller of ErrorLogFile.
  const std::string location = debug_log_internal::Location(return_address, 1);

  // The lock is held until return, through the provider call and the file write, including the
  // throw path.
  std::lock_guard lock(debug_log_internal::OutputLock());
  const std::string heading =
      StrFormat("%s-Exception \"%s\" in %s.%s", class_name.c_str(), message.c_str(), unit.c_str(), method.c_str());
  debug_log_internal::EmitDebugLine(kErrorLevel, "!! " + heading, true, location);

  std::vector<std::string> lines = {heading, "----- logged by NeedfulThings.ErrorLogFile -----"};
  if (extra_lines) {
    lines.insert(lines.end(), extra_lines->begin(), extra_lines->end());
    // The separator follows any non-null extra_lines, even an empty vector.
    lines.push_back("---");
  }
  StackFrameProc().load()(lines, e);

  fs::path folder = ErrorLogFolder();
  if (!subdirectory.empty()) folder /= subdirectory;
  // Throws filesystem_error when a part of the path exists as a file.
  fs::create_directories(folder);
  const fs::path path = folder / (GetTimeStampFileName(false) + ".ErrLog");
  // Written beside the target and renamed over it, so that a log is whole or absent.
  const fs::path partial = folder / ("." + path.filename().string() + "." + GetRandomId(6));
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    for (const auto& line : lines) out << line << "\r\n";
    out.flush();
    // Checked after the flush so that a failed buffered write is seen too; the partial file is
    // removed before throwing.
    if (!out) {
      std::error_code ec;
      fs::remove(partial, ec);
      throw std::runtime_error(StrFormat("Cannot write the error log \"%s\"", path.c_str()));
    }
  }
  fs::rename(partial, path);
  return path.string();
}

}  // namespace

std::string ClassName(const std::type_info& type) {
  int status = 0;
  char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  // When demangling fails, the mangled name is kept; std::free accepts the null it then gets.
  std::string name = status == 0 && readable ? readable : type.name();
  std::free(readable);
  return name;
}

std::string ErrorLogFile(const std::exception* e, const std::string& unit, const std::string& method,
                         const std::vector<std::string>* extra_lines, const std::string& subdirectory) {
  // Taken here rather than in WriteErrorLog, so it is the address in this function's caller that
  // Location counts from.
  return WriteErrorLog(__builtin_return_address(0), e, unit, method, extra_lines, subdirectory);
}

std::string ErrorLogFile(const std::exception* e, const std::type_info& object_class, const std::string& method,
                         const std::vector<std::string>* extra_lines, const std::string& subdirectory) {
  return WriteErrorLog(__builtin_return_address(0), e, ClassName(object_class), method, extra_lines, subdirectory);
}

void SetExceptionStackFrameProc(ExceptionStackFrameProc proc) {
  // A null procedure restores the default rather than leaving no provider.
  StackFrameProc() = proc ? proc : DefaultExceptionStackFrameProc;
}

void ExceptionStackFrame(std::vector<std::string>& list, const std::exception* e) { StackFrameProc().load()(list, e); }

void DefaultExceptionStackFrameProc(std::vector<std::string>& list, const std::exception*) {
  list.push_back(
      "!! no ExceptionStackFrameProc assigned in NeedfulThings (Unit ExceptionStackFrameLogging is "
      "not part of the "
      "project! !!");
  GetDebugOutputBuffer(list);
}

}  // namespace paravis
