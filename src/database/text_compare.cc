/*
 * Compares text case-insensitively by decoding UTF-8 one code point at a time and folding it with
 * ICU. CompareFolded walks both strings in step. CompareTextCI adds a byte-wise tie-break so that
 * only identical strings compare equal. SameTextCI and ContainsTextCI use the folded forms alone.
 */
#include "database/text_compare.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace paravis {

namespace {

// Folded code point at `i` of `s`; advances `i`. Invalid UTF-8 yields
// 0x110000 + byte, above every valid character.
inline int32_t NextFolded(std::string_view s, int32_t& i) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  uint8_t b = p[i];
  // ASCII bytes skip ICU: only A to Z change, by adding 32.
  if (b < 0x80) {
    ++i;
    return (b >= 'A' && b <= 'Z') ? b + 32 : b;
  }
  UChar32 c;
  const int32_t len = static_cast<int32_t>(s.size());
  const int32_t start = i;
  U8_NEXT(p, i, len, c);
  if (c < 0) {
    // U8_NEXT may have consumed several bytes of a malformed sequence; restarting at start+1 makes
    // each bad byte a unit of its own.
    i = start + 1;
    return 0x110000 + b;
  }
  return u_foldCase(c, U_FOLD_CASE_DEFAULT);
}

int CompareFolded(std::string_view a, std::string_view b) {
  int32_t i = 0, j = 0;
  const int32_t na = static_cast<int32_t>(a.size()), nb = static_cast<int32_t>(b.size());
  while (i < na && j < nb) {
    int32_t ca = NextFolded(a, i);
    int32_t cb = NextFolded(b, j);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // A string that is a folded prefix of the other comes first: "ab" before "ABc".
  if (i < na) return 1;
  if (j < nb) return -1;
  return 0;
}

}  // namespace

int CompareTextCI(std::string_view a, std::string_view b) {
  int r = CompareFolded(a, b);
  if (r != 0) return r;
  // Reached only when the folded forms are equal: "Abc" and "abc" then order by bytes, and 'A'
  // (0x41) before 'a' puts "Abc" first.
  int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool SameTextCI(std::string_view a, std::string_view b) { return CompareFolded(a, b) == 0; }

namespace {
std::vector<int32_t> Folded(std::string_view s) {
  std::vector<int32_t> out;
  out.reserve(s.size());
  for (int32_t i = 0, n = static_cast<int32_t>(s.size()); i < n;) out.push_back(NextFolded(s, i));
  return out;
}
}  // namespace

bool ContainsTextCI(std::string_view s, std::string_view text) {
  if (text.empty()) return true;
  const std::vector<int32_t> hay = Folded(s), needle = Folded(text);
  // The search runs over folded code points rather than bytes, so a match never starts inside a
  // multi-byte character.
  return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

}  // namespace paravis
