#pragma once
/// tThumb: a view of one record as an entry of a result or overview list.

#include <cstdint>
#include <string>

#include "database/pattern_compare.h"
#include "imaging/bitmap.h"
#include "imaging/graphic_types.h"

namespace paravis {

class tPVItem;

class tThumb {
 public:
  /// A view of `item` (not owned). A record's default thumb has side 1 and
  /// difference -1.
  /// `orientation`: how the picture is turned against its block's reference
  /// when the search compared turned thumbs (0: as it is).
  tThumb(tPVItem* item, uint8_t side, int32_t difference, uint8_t orientation = 0)
      : item_(item), side_(side), orientation_(orientation), difference_(difference) {}

  tPVItem* Item() const { return item_; }
  uint8_t Side() const { return side_; }
  int32_t Difference() const { return difference_; }
  uint8_t Orientation() const { return orientation_; }
  void ToggleLeftRight() { side_ = side_ ? 0 : 1; }

  std::string GetFileName() const;
  uint32_t GetFileSize() const;
  /// The CRC as 8 upper-case hexadecimal digits.
  std::string GetCRC() const;
  /// The file date as a date only, in the current locale's short form.
  std::string GetFileDate() const;
  TGraphicType GetGraphicType() const;
  double GetCompressionPercent() const;
  /// A new 24 x 24 bitmap holding the thumb.
  tBitmap24 GetBMP() const;
  bool GetDeletionMark() const;
  /// Sets the mark only when `flag` is true and the picture file exists at
  /// this moment; otherwise clears it.
  void SetDeletionMark(bool flag);
  /// Whether the record's (CRC, size) is in the process's CRC repository,
  /// asked afresh each time.
  bool IsInCrcList() const;
  /// The colour of the entry's difference.
  tRGB GetDiffColor() const { return DiffToColor(difference_); }
  /// The full difference of the two entries' patterns.
  static int32_t GetDifference(const tThumb& a, const tThumb& b);

 private:
  tPVItem* item_;
  uint8_t side_;
  uint8_t orientation_;
  int32_t difference_;
};

}  // namespace paravis
