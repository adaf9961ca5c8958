#pragma once
/// Automatic levels for 24-bit pixel data.
///
/// The three byte positions of a pixel (blue, green, red) are counted and
/// stretched independently: `Calculate` finds per channel the value below
/// which `percent` % of the bytes lie (it becomes 0) and the value above
/// which `percent` % lie (it becomes 255), so a colour cast is corrected
/// together with the contrast.
///
/// The arithmetic is fixed (double-precision quotients, rounding to nearest
/// with ties to even) because thumbs computed on different machines must be
/// byte-identical; the translation unit is compiled without floating-point
/// contraction. An object is private to one caller; different objects may be
/// used on different threads.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "imaging/bitmap.h"

namespace paravis {

/// The histogram fingerprint: 256 values 0..100 per channel, blue first.
using tHisID = std::array<uint8_t, 768>;

class tAutoLevel {
 public:
  /// Empty histograms, not calculated.
  tAutoLevel() { ClearData(); }

  /// All counters to 0, bounds to 0 / 255, not calculated.
  void ClearData();

  /// Counts `pixel_count` pixels (3 bytes each): byte i goes into histogram
  /// i mod 3. Marks the object not calculated.
  void FeedData(const uint8_t* data, size_t pixel_count);
  void FeedData(const tBitmap24& bitmap) { FeedData(bitmap.pixels().data(), PixelCount(bitmap)); }

  /// Computes the bounds and scales from the histograms. `percent` is the share
  /// clipped at each end of each channel, 0..50 (every caller passes 1); a
  /// value outside that range throws std::invalid_argument.
  void Calculate(double percent);

  /// Maps `pixel_count` pixels in place: v -> round((v - low) * scale),
  /// limited to 0..255. Calculates with 1 % first when not calculated.
  void ModifyData(uint8_t* data, size_t pixel_count);
  void ModifyData(tBitmap24& bitmap) { ModifyData(bitmap.pixels().data(), PixelCount(bitmap)); }

  /// The histogram fingerprint of the counted data. Throws EInfMsg when
  /// nothing has been counted (a picture without pixels has no fingerprint).
  tHisID GetHisID() const;

  /// Count of byte value `value` at byte position `channel` (0 blue, 1 green, 2 red).
  uint64_t histogram(int channel, int value) const { return histograms_[channel][value]; }
  uint8_t low(int channel) const { return low_[channel]; }
  uint8_t high(int channel) const { return high_[channel]; }
  double scale(int channel) const { return scale_[channel]; }
  bool calculated() const { return calculated_; }

 private:
  static size_t PixelCount(const tBitmap24& b) { return size_t{b.width()} * b.height(); }

  friend class tPairCounter;

  // 64-bit counters: repeated feeding of large pictures cannot wrap them.
  std::array<std::array<uint64_t, 256>, 3> histograms_;
  std::array<uint8_t, 3> low_;
  std::array<uint8_t, 3> high_;
  std::array<double, 3> scale_;
  /// The mapping of ModifyData per channel, filled by Calculate.
  std::array<std::array<uint8_t, 256>, 3> map_;
  bool calculated_ = false;
};

/// Counts the bytes of a large picture for a tAutoLevel, fed in pieces:
/// two neighbouring bytes are counted as one 16-bit value, in three tables of
/// 65,536 counters (one for each pair of positions in a pixel pair: blue and
/// green, red and the next blue, green and red), so that a pixel costs one
/// and a half increments instead of three. Neighbouring bytes of a photo
/// hit few counters, which stay in the cache (a fifth less time than
/// `tAutoLevel::FeedData` on 12-megapixel photos); on noise it is as fast.
/// The tables (768 KiB) are cleared and summed once per picture, which pays
/// from about a million pixels on (`kPays`).
class tPairCounter {
 public:
  static constexpr uint64_t kPays = uint64_t{1} << 20;
  static constexpr size_t kTableBytes = size_t{3} * 65536 * sizeof(uint32_t);
  /// Whether a picture of `pixels` pixels is counted in pairs.
  static constexpr bool Pays(uint64_t pixels) { return pixels >= kPays; }

  tPairCounter();

  /// Counts `pixel_count` pixels; `data` begins with a pixel's first byte.
  void Feed(const uint8_t* data, size_t pixel_count);

  /// Adds everything counted to `levels` (which is then not calculated) and
  /// starts over.
  void AddTo(tAutoLevel& levels);

 private:
  void Flush();

  std::unique_ptr<uint32_t[]> pairs_;  // [table * 65536 + first byte + 256 * second byte]
  /// The counts flushed from the tables, and the bytes of single pixels.
  std::array<std::array<uint64_t, 256>, 3> bytes_{};
  /// Pixels fed since the tables were last flushed: every counter has at
  /// most half as many.
  uint64_t in_tables_ = 0;
  /// Whether every counter of the tables is 0: they are cleared when counting
  /// goes on after a flush, not when the counter is done.
  bool tables_clear_ = true;
};

}  // namespace paravis
