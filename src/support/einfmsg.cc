#include "support/einfmsg.h"

#include <cstdio>

namespace paravis {

std::string StrFormatV(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  // Measures on a copy so that args is still unread for the second call, which gets n + 1 bytes so
  // the terminator fits.
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  std::vsnprintf(out.data(), out.size() + 1, format, args);
  return out;
}

std::string StrFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = StrFormatV(format, args);
  va_end(args);
  return s;
}

EInfMsg EInfMsg::Fmt(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = StrFormatV(format, args);
  va_end(args);
  return EInfMsg(s);
}

}  // namespace paravis
