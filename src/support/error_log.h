#pragma once
/// Error log files, and the provider of the call stack and context they end
/// with (which error lists capture, too). A log is written under the output
/// lock of the debug lines, held for the whole of the write.

#include <exception>
#include <string>
#include <typeinfo>
#include <vector>

namespace paravis {

/// Writes an error log "<time stamp with suffix>.ErrLog" (CR LF lines) into
/// $XDG_STATE_HOME/<program name>/ (default ~/.local/state/...), below
/// `subdirectory` when given, and returns its path. It holds the heading
/// `<class>-Exception "<message>" in <unit>.<method>` ("fake" for class and
/// message without an exception), the extra lines, the call stack of the
/// exception and the debug history. Throws what creating the file throws.
std::string ErrorLogFile(const std::exception* e, const std::string& unit, const std::string& method,
                         const std::vector<std::string>* extra_lines = nullptr, const std::string& subdirectory = {});
/// The same with an object's class as unit name (pass typeid(*this)).
std::string ErrorLogFile(const std::exception* e, const std::type_info& object_class, const std::string& method,
                         const std::vector<std::string>* extra_lines = nullptr, const std::string& subdirectory = {});

/// The readable name of a type.
std::string ClassName(const std::type_info& type);

/// The stack-frame provider, which the stack-trace unit installs at start,
/// appends the lines an error log ends with; it gets the exception being
/// logged (or null).
using ExceptionStackFrameProc = void (*)(std::vector<std::string>& list, const std::exception* e);
void SetExceptionStackFrameProc(ExceptionStackFrameProc proc);
/// Contributes the note that no stack-trace unit is present, and the debug buffer.
void DefaultExceptionStackFrameProc(std::vector<std::string>& list, const std::exception* e);
/// Runs the installed procedure: the call stack of `e` (or of the exception
/// being handled when null) and its context, for an error-list entry.
void ExceptionStackFrame(std::vector<std::string>& list, const std::exception* e);

}  // namespace paravis
