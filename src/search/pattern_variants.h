#pragma once
/// The forms in which the duplicate search may compare a pattern besides its
/// own: the eight orientations of the square (turned by 0, 90, 180 or 270
/// degrees clockwise, each also mirrored) and the brightness form, in which
/// every pixel's three bytes hold its brightness (RGB2Bright), so that a
/// pixel difference is three times the brightness difference.
///
/// Patterns here are 24 x 24 pixels, rows top first, 3 bytes a pixel (blue,
/// green, red): the layout of the pattern memory's rows.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "database/muster_memory.h"
#include "imaging/bitmap.h"

namespace paravis {

/// How a picture is turned: mirrored (left and right exchanged) first when
/// the value is 4 or more, then turned clockwise by (value % 4) x 90 degrees.
enum class tOrientation : uint8_t {
  Normal = 0,
  Turn90 = 1,
  Turn180 = 2,
  Turn270 = 3,
  Mirrored = 4,
  Mirrored90 = 5,
  Mirrored180 = 6,  ///< upside down
  Mirrored270 = 7,
};
inline constexpr int kOrientations = 8;

/// The turn that does `first` and then `then`.
tOrientation CombineOrientations(tOrientation first, tOrientation then);
/// The turn that undoes `o`.
tOrientation InverseOrientation(tOrientation o);
/// How a copy that lies as `copy` is turned to lie as `reference` (both
/// against the same picture): `copy` undone, then `reference`.
tOrientation MatchingTurn(tOrientation reference, tOrientation copy);

/// "0", "90", "180", "270", "mirrored", "mirrored-90", "mirrored-180",
/// "mirrored-270".
const char* OrientationName(tOrientation o);
std::optional<tOrientation> OrientationFromName(std::string_view name);

/// `picture` turned as `o` says (90 and 270 exchange width and height).
tBitmap24 OrientBitmap(const tBitmap24& picture, tOrientation o);

using tPatternBytes = std::array<uint8_t, kPatternBytes>;

/// For each pixel of a pattern turned as `o` says (row by row), the index of
/// the pixel of the unturned pattern it shows.
const std::array<uint16_t, kPatternRows * kPatternRows>& OrientationSourceMap(tOrientation o);

/// `pattern` turned as `o` says.
tPatternBytes OrientPattern(const tPatternBytes& pattern, tOrientation o);
/// Every pixel's three bytes set to its brightness.
void BrightnessPattern(tPatternBytes& pattern);

/// A pattern of the pattern memory, copied out row by row.
tPatternBytes ReadPattern(tMusterMem& pattern);

}  // namespace paravis
