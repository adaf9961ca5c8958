/*
 * Test helpers that fill databases through the normal write path. AddRecords turns each
 * tTestRecord into file information plus a seeded thumb and hands both to WriteRecord.
 * CreateDatabase adds opening without the existence check and a final Sync. OpenForReading reopens
 * a file read-only.
 */
#include "database/testing/pvi_builder.h"

#include "support/einfmsg.h"

namespace paravis::testing {

tBitmap24 TestThumb(uint8_t seed) {
  tBitmap24 bmp(24, 24);
  auto& px = bmp.pixels();
  // Values wrap modulo 256; different seeds shift the whole pattern by seed*31.
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(seed * 31 + i * 7);
  return bmp;
}

tBitmap24 RaisedThumb(int pixels, uint8_t raise) {
  tBitmap24 b(24, 24);
  for (size_t i = 0; i < b.pixels().size(); ++i)
    b.pixels()[i] = uint8_t(60 + (i * 7) % 100 + (int(i / 3) < pixels ? raise : 0));
  return b;
}

void AddRecords(tPVI& db, const std::vector<tTestRecord>& records) {
  for (const auto& r : records) {
    tFileInformation fi;
    fi.info = r.info;
    fi.file_date = r.file_date;
    fi.file_size = r.file_size;
    fi.crc = r.crc;
    db.WriteRecord(TestThumb(r.seed), fi, r.path);
  }
}

void CreateDatabase(const std::string& file, const std::vector<tTestRecord>& records) {
  tPVI db(file, {.skip_existence_check = true});
  AddRecords(db, records);
  db.Sync();
}

std::vector<tTestRecord> SyntheticRecords(int count, int dirs) {
  std::vector<tTestRecord> out;
  out.reserve(size_t(count));
  // Ceiling division: 10 records over 3 folders gives 4 per folder, so folders 0, 1 and 2 hold 4,
  // 4 and 2 records.
  const int per_dir = (count + dirs - 1) / dirs;
  for (int i = 0; i < count; ++i) {
    tTestRecord r;
    r.path = StrFormat("/home/user/pictures/archive/folder%04d/picture_%07d.jpg", i / per_dir, i);
    r.file_size = 10000u + uint32_t(i);
    r.crc = uint32_t(i) * 2654435761u;
    r.file_date = 40000.0 + i / 1000.0;
    r.seed = uint8_t(i);
    out.push_back(std::move(r));
  }
  return out;
}

std::unique_ptr<tPVI> OpenForReading(const std::string& file) {
  return std::make_unique<tPVI>(file, tPVIOptions{.read_only = true, .skip_existence_check = true});
}

}  // namespace paravis::testing
