#include "search/pattern_variants.h"

#include <cstring>

#include "imaging/bmp_utils.h"
#include "imaging/codecs/decoders.h"

namespace paravis {

namespace {

constexpr const char* kNames[kOrientations] = {"0",        "90",          "180",          "270",
                                               "mirrored", "mirrored-90", "mirrored-180", "mirrored-270"};

/// The Exif orientation tag that shows a picture turned as `o` says: 6 turns
/// by 90 degrees clockwise, 2 mirrors, 7 mirrors and then turns by 90, and
/// so on.
int ExifOf(tOrientation o) {
  static constexpr uint8_t kExif[kOrientations] = {1, 6, 3, 8, 2, 7, 4, 5};
  return kExif[int(o) & 7];
}

/// For every orientation, the source pixel of each target pixel of a
/// pattern.
struct tPatternMaps {
  std::array<std::array<uint16_t, kPatternRows * kPatternRows>, kOrientations> source;
  tPatternMaps() {
    for (int o = 0; o < kOrientations; ++o)
      for (uint32_t y = 0; y < kPatternRows; ++y)
        for (uint32_t x = 0; x < kPatternRows; ++x) {
          uint32_t sx, sy;
          OrientedSource(ExifOf(tOrientation(o)), kPatternRows, kPatternRows, x, y, sx, sy);
          source[size_t(o)][y * kPatternRows + x] = uint16_t(sy * kPatternRows + sx);
        }
  }
};

const tPatternMaps& Maps() {
  static const tPatternMaps maps;
  return maps;
}

}  // namespace

// A turn is a mirror m (0 or 1) followed by k quarter turns clockwise:
// R^k M^m. A mirror reverses the sense of a turn (M R = R^-1 M), so `first`
// then `then` is R^(k2 +- k1) M^(m1 xor m2), with minus when `then` mirrors.
tOrientation CombineOrientations(tOrientation first, tOrientation then) {
  const int m1 = int(first) >> 2, k1 = int(first) & 3;
  const int m2 = int(then) >> 2, k2 = int(then) & 3;
  const int k = (k2 + (m2 ? 4 - k1 : k1)) & 3;
  return tOrientation(((m1 ^ m2) << 2) | k);
}

tOrientation InverseOrientation(tOrientation o) {
  if (int(o) >= 4) return o;  // a mirror, turned or not, undoes itself
  return tOrientation((4 - int(o)) & 3);
}

tOrientation MatchingTurn(tOrientation reference, tOrientation copy) {
  return CombineOrientations(InverseOrientation(copy), reference);
}

const char* OrientationName(tOrientation o) { return kNames[int(o) & 7]; }

std::optional<tOrientation> OrientationFromName(std::string_view name) {
  for (int o = 0; o < kOrientations; ++o)
    if (name == kNames[o]) return tOrientation(o);
  return std::nullopt;
}

tBitmap24 OrientBitmap(const tBitmap24& picture, tOrientation o) {
  tPicture turned;
  turned.bitmap = picture;
  turned.orientation = uint8_t(ExifOf(o));
  TurnByOrientation(turned);
  return std::move(turned.bitmap);
}

const std::array<uint16_t, kPatternRows * kPatternRows>& OrientationSourceMap(tOrientation o) {
  return Maps().source[size_t(int(o) & 7)];
}

tPatternBytes OrientPattern(const tPatternBytes& pattern, tOrientation o) {
  tPatternBytes out;
  const auto& map = OrientationSourceMap(o);
  for (size_t i = 0; i < map.size(); ++i) std::memcpy(out.data() + i * 3, pattern.data() + map[i] * 3, 3);
  return out;
}

void BrightnessPattern(tPatternBytes& pattern) {
  for (size_t i = 0; i < pattern.size(); i += 3) RGB2Bright(pattern.data() + i);
}

tPatternBytes ReadPattern(tMusterMem& pattern) {
  tPatternBytes out;
  for (int row = 0; row < kPatternRows; ++row) {
    tPatternRowLock lock(pattern, row);
    std::memcpy(out.data() + row * kPatternBytesPerRow, lock.data(), kPatternBytesPerRow);
  }
  return out;
}

}  // namespace paravis
