// Wraps the C++ runtime's throw entry so that every throw records its call
// stack before the exception starts to unwind. Kept apart from everything that
// declares the runtime's own prototype of the entry.
#include <dlfcn.h>

#include <cstdlib>
#include <typeinfo>

namespace paravis::stack_capture {
void RecordThrow(const void* object, const std::type_info* type) noexcept;
// Read by the stack-trace unit, which keeps this file in every program that
// uses it (a runtime library linked earlier would otherwise satisfy the throw
// entry, and this wrapper would be left out of the link).
extern const bool kThrowsRecorded;
#ifdef PARAVIS_CAPTURE_THROWS
const bool kThrowsRecorded = true;
#else
const bool kThrowsRecorded = false;
#endif
}  // namespace paravis::stack_capture

#ifdef PARAVIS_CAPTURE_THROWS

extern "C" {

using ThrowEntry = void (*)(void*, std::type_info*, void (*)(void*));

[[noreturn]] void __cxa_throw(void* object, std::type_info* type, void (*destructor)(void*)) {
  static const ThrowEntry next = reinterpret_cast<ThrowEntry>(::dlsym(RTLD_NEXT, "__cxa_throw"));
  if (!next) std::abort();
  paravis::stack_capture::RecordThrow(object, type);
  next(object, type, destructor);
  __builtin_unreachable();
}

}  // extern "C"

#endif
