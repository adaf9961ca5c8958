#include "support/desktop_exec.h"

#include <cstdint>

namespace paravis {

namespace {

bool IsReserved(char c) {
  // The desktop entry's reserved characters, plus the carriage return, which
  // no reader should see bare.
  constexpr std::string_view kReserved = " \t\n\r\"'\\><~|&;$*?#`=()";
  return kReserved.find(c) != std::string_view::npos;
}

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<uint8_t>(s[i]);
    size_t n;
    uint32_t cp;
    if (b < 0x80) {
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      n = 1, cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      n = 2, cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      n = 3, cp = b & 0x07;
    } else {
      return false;
    }
    if (i + n >= s.size()) return false;
    for (size_t k = 1; k <= n; ++k) {
      const auto c = static_cast<uint8_t>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

// The argument as the command-line splitter must see it: in double quotes
// when it holds a reserved character.
std::optional<std::string> ShellQuote(std::string_view program) {
  if (program.empty() || program.find('\0') != std::string_view::npos || !IsUtf8(program)) return std::nullopt;
  bool quote = false;
  for (char c : program) quote = quote || IsReserved(c);
  if (!quote) return std::string(program);
  std::string out = "\"";
  for (char c : program) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

// The quoted argument as a key-file string value: backslashes doubled, tab,
// line feed and carriage return escaped; with field codes, '%' doubled.
std::optional<std::string> KeyFileExec(std::string_view program, bool field_codes) {
  const std::optional<std::string> quoted = ShellQuote(program);
  if (!quoted) return std::nullopt;
  std::string out;
  for (char c : *quoted) {
    switch (c) {
      case '%':
        out += field_codes ? "%%" : "%";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> DesktopExecQuote(std::string_view program) { return KeyFileExec(program, true); }

std::optional<std::string> DBusExecQuote(std::string_view program) {
  if (program.find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
  return KeyFileExec(program, false);
}

}  // namespace paravis
