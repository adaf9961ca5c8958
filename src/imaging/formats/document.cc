// Encapsulated PostScript, Photo CD image packs and portable anymaps.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "imaging/formats/head_reader.h"

namespace paravis::formats {
namespace {

// ----- Encapsulated PostScript ---------------------------------------------

constexpr uint32_t kDosEpsMagic = 0xC6D3D0C5;  // C5 D0 D3 C6
constexpr int64_t kDosEpsHeaderSize = 30;
// How far into the PostScript text (and back from its end, for a bounding
// box given "(atend)") the comments are searched.
constexpr size_t kEpsSearchSpan = 64 * 1024;

/// The PostScript section: the whole file, or the part a DOS EPS header names.
bool EpsSection(tHeadReader& r, int64_t& start, int64_t& length) {
  auto b = r.Bytes(0, kDosEpsHeaderSize);
  if (b.size() >= 12 && LE32(&b[0]) == kDosEpsMagic) {
    start = LE32(&b[4]);
    length = LE32(&b[8]);
    if (b.size() < kDosEpsHeaderSize || start < kDosEpsHeaderSize || start + length > r.size()) return false;
  } else {
    start = 0;
    length = r.size();
  }
  return length > 0;
}

/// A DSC "%!PS-Adobe-n.n EPSF-n.n" first line at `start` (plain PostScript
/// documents are not pictures).
bool EpsFirstLine(tHeadReader& r, int64_t start) {
  if (!r.Matches(start, "%!PS-Adobe-")) return false;
  auto b = r.Bytes(start, 256);
  std::string_view line(reinterpret_cast<const char*>(b.data()), b.size());
  line = line.substr(0, line.find_first_of("\r\n"));
  return line.find(" EPSF-") != std::string_view::npos;
}

/// Parses "%%BoundingBox: llx lly urx ury" at the start of `text`.
enum class BoxParse { kNone, kAtEnd, kBox };
BoxParse ParseBoundingBox(std::string_view text, double box[4]) {
  constexpr std::string_view kKey = "%%BoundingBox:";
  if (text.substr(0, kKey.size()) != kKey) return BoxParse::kNone;
  std::string line(text.substr(kKey.size(), text.find_first_of("\r\n") - kKey.size()));
  if (line.find("(atend)") != std::string::npos) return BoxParse::kAtEnd;
  const char* p = line.c_str();
  for (int i = 0; i < 4; ++i) {
    char* end = nullptr;
    box[i] = std::strtod(p, &end);
    if (end == p || !std::isfinite(box[i])) return BoxParse::kNone;
    p = end;
  }
  return BoxParse::kBox;
}

/// Finds the bounding box comment in `[from, from + n)`; the last one if `last`.
BoxParse FindBoundingBox(tHeadReader& r, int64_t from, size_t n, bool last, double box[4]) {
  auto b = r.Bytes(from, n);
  std::string_view text(reinterpret_cast<const char*>(b.data()), b.size());
  BoxParse found = BoxParse::kNone;
  for (size_t at = text.find("%%BoundingBox:"); at != std::string_view::npos;
       at = text.find("%%BoundingBox:", at + 1)) {
    if (at != 0 && text[at - 1] != '\n' && text[at - 1] != '\r') continue;
    double candidate[4];
    BoxParse p = ParseBoundingBox(text.substr(at), candidate);
    if (p == BoxParse::kNone) continue;
    found = p;
    if (p == BoxParse::kBox) std::memcpy(box, candidate, sizeof candidate);
    if (!last) break;
  }
  return found;
}

bool EpsHeader(tHeadReader& r, tHeaderDims& d) {
  int64_t start, length;
  if (!EpsSection(r, start, length) || !EpsFirstLine(r, start)) return false;
  double box[4];
  const size_t head = static_cast<size_t>(std::min<int64_t>(length, kEpsSearchSpan));
  BoxParse p = FindBoundingBox(r, start, head, false, box);
  if (p == BoxParse::kAtEnd) {
    const int64_t tail = std::min<int64_t>(length, kEpsSearchSpan);
    p = FindBoundingBox(r, start + length - tail, static_cast<size_t>(tail), true, box);
  }
  if (p != BoxParse::kBox) return false;
  const double w = std::round(box[2] - box[0]), h = std::round(box[3] - box[1]);
  if (!(w >= 1 && h >= 1 && w <= 1e7 && h <= 1e7)) return false;
  d = {static_cast<uint32_t>(w), static_cast<uint32_t>(h), 24};
  return true;
}

// ----- Photo CD ------------------------------------------------------------

constexpr int64_t kPcdSignatureOffset = 0x800;
// The base image (768 x 512, YCC 4:2:0) starts at sector 96.
constexpr int64_t kPcdBaseImageEnd = 0x30000 + 768 * 512 * 3 / 2;

// ----- Portable anymap -----------------------------------------------------

constexpr size_t kPnmHeaderSpan = 4096;

bool IsPnmSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

bool PnmHeader(tHeadReader& r, tHeaderDims& d) {
  auto b = r.Bytes(0, kPnmHeaderSpan);
  if (b.size() < 3 || b[0] != 'P' || b[1] < '1' || b[1] > '6') return false;
  const int kind = b[1] - '0';
  if (!IsPnmSpace(b[2]) && b[2] != '#') return false;
  const int numbers = (kind == 1 || kind == 4) ? 2 : 3;
  uint64_t value[3] = {0, 0, 0};
  size_t i = 2;
  for (int n = 0; n < numbers; ++n) {
    // Whitespace and comments before each number.
    while (i < b.size() && (IsPnmSpace(b[i]) || b[i] == '#')) {
      if (b[i] == '#')
        while (i < b.size() && b[i] != '\n' && b[i] != '\r') ++i;
      else
        ++i;
    }
    size_t digits = 0;
    for (; i < b.size() && b[i] >= '0' && b[i] <= '9'; ++i, ++digits) {
      if (digits == 10) return false;
      value[n] = value[n] * 10 + (b[i] - '0');
    }
    if (digits == 0) return false;
  }
  // One whitespace character ends the header.
  if (i >= b.size() || !IsPnmSpace(b[i])) return false;
  const int64_t data_start = static_cast<int64_t>(i) + 1;
  const uint64_t width = value[0], height = value[1], maxval = numbers == 3 ? value[2] : 1;
  if (width == 0 || height == 0 || width > UINT32_MAX || height > UINT32_MAX) return false;
  if (maxval == 0 || maxval > 65535) return false;
  const unsigned sample_bytes = maxval > 255 ? 2 : 1;
  uint8_t bits;
  uint64_t data;
  switch (kind) {
    case 1:
    case 4:
      bits = 1;
      data = (width + 7) / 8 * height;
      break;
    case 2:
    case 5:
      bits = static_cast<uint8_t>(8 * sample_bytes);
      data = width * height * sample_bytes;
      break;
    default:
      bits = static_cast<uint8_t>(24 * sample_bytes);
      data = width * height * 3 * sample_bytes;
      break;
  }
  if (kind >= 4) {
    if (static_cast<uint64_t>(r.size() - data_start) < data) return false;
  } else {
    // Plain (text) samples: digits and whitespace follow the header.
    auto s = r.Bytes(data_start, 64);
    if (s.empty()) return false;
    for (uint8_t c : s)
      if (!IsPnmSpace(c) && (c < '0' || c > '9')) return false;
  }
  d = {static_cast<uint32_t>(width), static_cast<uint32_t>(height), bits};
  return true;
}

}  // namespace

bool IsEps(tHeadReader& r) {
  int64_t start, length;
  return EpsSection(r, start, length) && EpsFirstLine(r, start);
}
bool ReadEpsHeader(tHeadReader& r, tHeaderDims& d) { return EpsHeader(r, d); }

bool IsPhotoCd(tHeadReader& r) { return r.Matches(kPcdSignatureOffset, "PCD_IPI"); }
bool ReadPhotoCdHeader(tHeadReader& r, tHeaderDims& d) {
  if (!IsPhotoCd(r) || r.size() < kPcdBaseImageEnd) return false;
  d = {768, 512, 24};  // the base image as stored (landscape)
  return true;
}

bool IsPnm(tHeadReader& r) {
  tHeaderDims d;
  return PnmHeader(r, d);
}
bool ReadPnmHeader(tHeadReader& r, tHeaderDims& d) { return PnmHeader(r, d); }

}  // namespace paravis::formats
