// JPEG 2000: the JP2 file format (a signature box, then boxes; the image
// header box sits inside the header super box) and the bare code stream
// (SOC, then the SIZ marker segment with the reference grid and components).

#include "imaging/formats/head_reader.h"

namespace paravis::formats {
namespace {

constexpr std::string_view kJp2Signature("\0\0\0\x0CjP  \r\n\x87\n", 12);
constexpr std::string_view kCodeStreamStart("\xFF\x4F\xFF\x51", 4);

/// Reads the SIZ segment of a code stream starting at `at`.
bool ReadCodeStream(tHeadReader& r, int64_t at, tHeaderDims& d) {
  if (!r.Matches(at, kCodeStreamStart)) return false;
  auto b = r.Bytes(at + 4, 38);
  if (b.size() < 38) return false;
  const uint16_t lsiz = BE16(&b[0]);
  const uint32_t xsiz = BE32(&b[4]), ysiz = BE32(&b[8]);
  const uint32_t xosiz = BE32(&b[12]), yosiz = BE32(&b[16]);
  const uint16_t components = BE16(&b[36]);
  if (components == 0 || components > 16384 || lsiz != 38 + 3 * components) return false;
  if (xsiz <= xosiz || ysiz <= yosiz) return false;
  uint64_t bits = 0;
  for (uint16_t c = 0; c < components; ++c) {
    auto s = r.Bytes(at + 4 + 38 + 3 * int64_t{c}, 1);
    if (s.empty()) return false;
    bits += (s[0] & 0x7F) + 1u;
  }
  d = {xsiz - xosiz, ysiz - yosiz, ClampBpp(bits)};
  return true;
}

struct Box {
  int64_t content;  // offset of the box content
  int64_t end;      // offset behind the box
  uint32_t type;
};

/// The box at `at`, within a parent that ends at `limit`.
bool ReadBox(tHeadReader& r, int64_t at, int64_t limit, Box& box) {
  auto b = r.Bytes(at, 16);
  if (b.size() < 8) return false;
  uint64_t length = BE32(&b[0]);
  box.type = BE32(&b[4]);
  box.content = at + 8;
  if (length == 1) {
    if (b.size() < 16) return false;
    length = BE64(&b[8]);
    box.content = at + 16;
    if (length < 16) return false;
  } else if (length == 0) {
    length = static_cast<uint64_t>(limit - at);
  } else if (length < 8) {
    return false;
  }
  if (length > static_cast<uint64_t>(limit - at)) return false;
  box.end = at + static_cast<int64_t>(length);
  return true;
}

constexpr uint32_t Fourcc(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 | uint8_t(s[3]);
}

bool ReadJp2Boxes(tHeadReader& r, tHeaderDims& d) {
  constexpr int kMaxBoxes = 256;
  Box box;
  int64_t at = 0;
  for (int i = 0; i < kMaxBoxes && at < r.size(); ++i, at = box.end) {
    if (!ReadBox(r, at, r.size(), box)) return false;
    if (box.type == Fourcc("jp2c")) return ReadCodeStream(r, box.content, d);
    if (box.type != Fourcc("jp2h")) continue;
    // The image header box comes first inside the header box; a bits per
    // component box follows when the components differ in depth.
    Box sub;
    if (!ReadBox(r, box.content, box.end, sub) || sub.type != Fourcc("ihdr")) return false;
    auto h = r.Bytes(sub.content, 14);
    if (h.size() < 14 || sub.end - sub.content < 14) return false;
    const uint32_t height = BE32(&h[0]), width = BE32(&h[4]);
    const uint16_t components = BE16(&h[8]);
    const uint8_t bpc = h[10];
    if (width == 0 || height == 0 || components == 0) return false;
    uint64_t bits = uint64_t{components} * ((bpc & 0x7F) + 1u);
    if (bpc == 0xFF) {
      bits = 0;
      for (int64_t s = sub.end; s < box.end && ReadBox(r, s, box.end, sub); s = sub.end) {
        if (sub.type != Fourcc("bpcc")) continue;
        auto c = r.Bytes(sub.content, components);
        if (c.size() < components) return false;
        for (uint8_t v : c) bits += (v & 0x7F) + 1u;
        break;
      }
    }
    d = {width, height, ClampBpp(bits)};
    return true;
  }
  return false;
}

}  // namespace

bool IsJp2(tHeadReader& r) { return r.Matches(0, kJp2Signature) || r.Matches(0, kCodeStreamStart); }

bool ReadJp2Header(tHeadReader& r, tHeaderDims& d) {
  if (r.Matches(0, kCodeStreamStart)) return ReadCodeStream(r, 0, d);
  return r.Matches(0, kJp2Signature) && ReadJp2Boxes(r, d);
}

}  // namespace paravis::formats
