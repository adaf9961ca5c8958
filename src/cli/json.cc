#include "cli/json.h"

#include <cstdio>

namespace paravis::cli {

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  // The bytes are read as unsigned, so the comparisons with 0x80 and above work even where char is
  // signed.
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  char esc[8];
  for (size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      if (c == '"' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
      } else if (c < 0x20 || c == 0x7F) {
        std::snprintf(esc, sizeof esc, "\\u%04x", c);
        out += esc;
      } else {
        out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    // Length and the range of the first continuation byte (no overlong forms,
    // no surrogates, nothing above U+10FFFF).
    size_t len = 0;
    // lo and hi bound only the second byte. E0 needs A0–BF (no overlong forms), ED needs 80–9F (no
    // surrogates), F0 needs 90–BF, and F4 needs 80–8F (nothing above U+10FFFF). C0, C1, F5–FF and
    // stray continuation bytes leave len at 0.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
      len = 2;
    else if (c == 0xE0)
      len = 3, lo = 0xA0;
    else if (c >= 0xE1 && c <= 0xEC)
      len = 3;
    else if (c == 0xED)
      len = 3, hi = 0x9F;
    else if (c >= 0xEE && c <= 0xEF)
      len = 3;
    else if (c == 0xF0)
      len = 4, lo = 0x90;
    else if (c >= 0xF1 && c <= 0xF3)
      len = 4;
    else if (c == 0xF4)
      len = 4, hi = 0x8F;
    // i + len <= n rejects a sequence cut off at the end. Only the lead byte of a bad sequence is
    // escaped, and scanning resumes at the next byte.
    bool valid = len != 0 && i + len <= n && p[i + 1] >= lo && p[i + 1] <= hi;
    for (size_t k = 2; valid && k < len; ++k) valid = p[i + k] >= 0x80 && p[i + k] <= 0xBF;
    if (valid) {
      out.append(s, i, len);
      i += len;
    } else {
      std::snprintf(esc, sizeof esc, "\\udc%02x", c);
      out += esc;
      ++i;
    }
  }
  out += '"';
  return out;
}

std::string TsvField(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (const char c : s) {
    switch (c) {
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
        // Other control characters (ESC above all) would act on a terminal.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          // "\x1b" is four characters plus the terminating NUL.
          char esc[5];
          std::snprintf(esc, sizeof esc, "\\x%02x", static_cast<unsigned char>(c));
          out += esc;
        } else {
          out += c;
        }
    }
  }
  return out;
}

}  // namespace paravis::cli
