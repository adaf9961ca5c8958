#pragma once
/// Test support: databases built through the record-writing API, and
/// hand-built record bytes for tests of the file layout.

#include <cstdint>
#include <string>
#include <vector>

#include "database/pvi.h"

namespace paravis::testing {

/// One record as a test describes it. The thumb is filled with a pattern
/// derived from `seed`, so that records differ.
struct tTestRecord {
  std::string path;
  uint32_t file_size = 1000;
  uint32_t crc = 0x12345678;
  double file_date = 45000.5;
  TGraphicInfo info{TGraphicType::JPEG, 640, 480, 24};
  uint8_t seed = 1;
};

/// The thumb a tTestRecord's seed stands for.
tBitmap24 TestThumb(uint8_t seed);
/// A thumb of mid values (60..159) with its first `pixels` pixels raised by
/// `raise` in each channel: copies that differ from the plain one (raise 0)
/// in a known number of pixels by a known amount.
tBitmap24 RaisedThumb(int pixels, uint8_t raise);

/// Appends `records` to the database through WriteRecord.
void AddRecords(tPVI& db, const std::vector<tTestRecord>& records);

/// Creates `file` (which must not exist) holding `records`, and closes it.
void CreateDatabase(const std::string& file, const std::vector<tTestRecord>& records);

/// `count` records with full paths of about 60 bytes spread evenly over
/// `dirs` folders, in path order.
std::vector<tTestRecord> SyntheticRecords(int count, int dirs);

/// Opens read-only, without the existence check and without questions.
std::unique_ptr<tPVI> OpenForReading(const std::string& file);

}  // namespace paravis::testing
