#pragma once
/// The exception for conditions the user must know about or fix (a missing
/// selection, an invalid input, a refused operation). It carries only its
/// message; front ends show it as a plain message. Every other exception is a
/// fault.

#include <cstdarg>
#include <stdexcept>
#include <string>

namespace paravis {

class EInfMsg : public std::runtime_error {
 public:
  explicit EInfMsg(const std::string& message) : std::runtime_error(message) {}
  /// printf-style construction: EInfMsg::Fmt("cannot open %s", path).
  [[gnu::format(printf, 1, 2)]] static EInfMsg Fmt(const char* format, ...);
};

/// printf-style formatting into a std::string.
[[gnu::format(printf, 1, 2)]] std::string StrFormat(const char* format, ...);
std::string StrFormatV(const char* format, va_list args);

}  // namespace paravis
