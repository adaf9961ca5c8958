#include "search/pattern_variants.h"

#include <cstring>

#include "imaging/bmp_utils.h"
#include "imaging/codecs/decoders.h"

namespace paravis {

namespace {

constexpr const char* kNames[kOrientations] = {"0",        "90",          "180",          "270",
                                               "mirrored", "mirrored-90", "mirrored-180", "mirrored-270"};

/// The source position of target pixel (x, y) for a picture of `w` x `h`
/// turned as `o` says (the target is h x w when `o` turns by 90 or 270).
inline void Source(tOrientation o, uint32_t w, uint32_t h, uint32_t x, uint32_t y, uint32_t& sx, uint32_t& sy) {
  const int turn = int(o) & 3;
  const bool mirrored = int(o) >= 4;
  // Undo the turn: target (x, y) of the turned picture in the mirrored one.
  uint32_t mx = x, my = y;
  switch (turn) {
    case 1:  // clockwise: target (x, y) comes from (y, h - 1 - x)
      mx = y;
      my = h - 1 - x;
      break;
    case 2:
      mx = w - 1 - x;
      my = h - 1 - y;
      break;
    case 3:
      mx = w - 1 - y;
      my = x;
      break;
    default:
      break;
  }
  sx = mirrored ? w - 1 - mx : mx;
  sy = my;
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
          Source(tOrientation(o), kPatternRows, kPatternRows, x, y, sx, sy);
          source[size_t(o)][y * kPatternRows + x] = uint16_t(sy * kPatternRows + sx);
        }
  }
};

const tPatternMaps& Maps() {
  static const tPatternMaps maps;
  return maps;
}

}  // namespace

const char* OrientationName(tOrientation o) { return kNames[int(o) & 7]; }

std::optional<tOrientation> OrientationFromName(std::string_view name) {
  for (int o = 0; o < kOrientations; ++o)
    if (name == kNames[o]) return tOrientation(o);
  return std::nullopt;
}

tBitmap24 OrientBitmap(const tBitmap24& picture, tOrientation o) {
  // The same turns as the display of an Exif orientation tag: 6 turns by 90
  // degrees clockwise, 2 mirrors, 7 mirrors and then turns by 90, and so on.
  static constexpr uint8_t kExif[kOrientations] = {1, 6, 3, 8, 2, 7, 4, 5};
  tPicture turned;
  turned.bitmap = picture;
  turned.orientation = kExif[int(o) & 7];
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
