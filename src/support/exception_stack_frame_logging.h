#pragma once
/// Call stacks of exceptions and source locations from the program's debug
/// information. Every throw records its call stack (per thread, the last few
/// throws), so that a catch handler can log where the exception came from.
/// Linking this unit installs GetExceptionStackFrame as the error logs'
/// stack-frame provider and the source-location provider of debug lines.

#include <exception>
#include <string>
#include <typeinfo>
#include <vector>

namespace paravis {

/// Appends the call stack recorded when `e` was thrown (without `e`: the
/// exception being handled), one line per frame with module, offset, address,
/// function and source line; then "*** OuputDebugString history ***" and the
/// debug buffer; then the unit list headed "*** SVN Files ***". When no stack
/// was recorded for the exception, the stack of this call stands in.
void GetExceptionStackFrame(std::vector<std::string>& list, const std::exception* e = nullptr);

/// Only the frame lines of the above: those recorded at the throw of `e` (or of
/// the exception being handled); empty when none were recorded.
std::vector<std::string> ExceptionStackLines(const std::exception* e = nullptr);
/// The frame lines of the current call stack, starting at the caller.
std::vector<std::string> CurrentStackLines();

/// "proc (file:line) (<callerfile:line.callerproc)" for the function `depth`
/// call levels above the caller (0: the caller itself) and its own caller.
/// Without debug information names are "?" and lines 0.
std::string GetCurrentSourceLocation(int depth = 0);

/// Installs GetExceptionStackFrame and the source-location provider into the
/// error logs and debug lines; done at start.
void InstallExceptionStackFrameLogging();

namespace stack_capture {
/// Called by the throw wrapper with the object being thrown. Never throws.
void RecordThrow(const void* object, const std::type_info* type) noexcept;
/// True when throws are recorded in this build.
bool Active();
}  // namespace stack_capture

}  // namespace paravis
