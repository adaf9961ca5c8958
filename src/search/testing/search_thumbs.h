#pragma once
/// Test thumbs for the search: the scaling job run on random windows of
/// generated photo-like pictures, with near duplicates (shifted, brightened,
/// noised or bordered windows of an earlier record) for a share of the
/// records, so that a search meets many near matches and not only noise.
/// The same seed gives the same thumbs on every machine.

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/bitmap.h"

namespace paravis {
class tPVI;
}

namespace paravis::testing {

struct tSearchThumb {
  tBitmap24 thumb;                 ///< 24 x 24
  uint32_t width = 0, height = 0;  ///< the window's size (for the same-dimensions search)
  int32_t copy_of = -1;            ///< the record it is a near duplicate of, or -1
};

/// The thumb the scaling job makes of `picture` (24 x 24, stretched, borders
/// removed, levels).
tBitmap24 ThumbOf(const tBitmap24& picture);

/// `count` thumbs; about `near_share` of them are near duplicates of an
/// earlier one.
std::vector<tSearchThumb> MakeSearchThumbs(int count, uint64_t seed, double near_share = 0.02);

/// The same, kept in the file `cache` (made when missing or unreadable), for
/// the benchmarks, which need many.
std::vector<tSearchThumb> CachedSearchThumbs(int count, uint64_t seed, const std::string& cache);

/// Variant `variant` of a thumb: 0 the thumb itself, 1..47 its turns and
/// mirrorings with its channels exchanged, and from 48 on the same again a
/// little lighter each time.
tBitmap24 SearchThumbVariant(const tBitmap24& base, int variant);

/// `count` thumbs made from `base` without further scaling jobs: the base
/// thumbs and variants of them (mirrored, turned, channels exchanged),
/// which look like other photos of the same kind.
std::vector<tSearchThumb> ExpandSearchThumbs(const std::vector<tSearchThumb>& base, int count);

/// Record `i` of the search benchmarks' databases, `thumb` its pattern: a
/// 640 x 480 JPEG in a folder of 500 pictures; about 1 % of the records
/// share their CRC and size with another one (exact copies).
void WriteSearchBenchRecord(tPVI& db, const tBitmap24& thumb, int i);

}  // namespace paravis::testing
