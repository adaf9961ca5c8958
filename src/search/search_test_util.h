#pragma once
// Helpers of the search tests: databases of given thumbs and a snapshot of
// everything a search leaves behind.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "database/pvi.h"
#include "search/duplicate_search.h"
#include "testsupport/program_runner.h"

namespace paravis::testing {

/// A 24 x 24 thumb of one grey value.
inline tBitmap24 Flat(uint8_t v) {
  tBitmap24 b(24, 24);
  std::fill(b.pixels().begin(), b.pixels().end(), v);
  return b;
}

struct tRec {
  std::string path;  ///< relative to the database's folder
  tBitmap24 thumb;
  uint32_t width = 100, height = 100;
  uint32_t crc = 1, size = 1000;
  bool exists = true;
};

/// A writable database in a temporary folder holding `records` (in the
/// order given; paths below the folder).
class tTestDb {
 public:
  explicit tTestDb(const std::vector<tRec>& records) {
    db_ = std::make_unique<tPVI>((dir_.path() / "t.pvi").string(), tPVIOptions{.skip_existence_check = true});
    for (const auto& r : records) {
      tFileInformation fi;
      fi.info = TGraphicInfo{TGraphicType::JPEG, r.width, r.height, 24};
      fi.crc = r.crc;
      fi.file_size = r.size;
      const int32_t i = db_->WriteRecord(r.thumb, fi, Path(r.path));
      db_->Item(i).exists = r.exists;
    }
  }
  std::string Path(const std::string& rel) const { return (dir_.path() / rel).string(); }
  tPVI& db() { return *db_; }
  const tTempDir& dir() const { return dir_; }

 private:
  tTempDir dir_;
  std::unique_ptr<tPVI> db_;
};

/// Everything a search leaves: the rows, the message, the records' group
/// ids in path order and the next group number.
struct tSnapshot {
  std::vector<std::string> rows;  ///< "name|side|difference|path"
  std::string message;
  std::vector<std::string> groups;  ///< "path=group id"
  int32_t next_group = 0;
  std::vector<std::string> progress;  ///< "position/maximum"
  std::vector<int> orientations;      ///< of the rows
  bool operator==(const tSnapshot&) const = default;
};

inline tSnapshot Take(tPVI& db, const TGroupedThumbList& list, const std::string& message) {
  tSnapshot s;
  for (int32_t i = 0; i < list.Count(); ++i) {
    const tThumb* e = list.Objects(i);
    s.rows.push_back(list.Strings(i) + "|" + std::to_string(e->Side()) + "|" + std::to_string(e->Difference()) + "|" +
                     e->GetFileName());
    s.orientations.push_back(e->Orientation());
  }
  s.message = message;
  std::vector<std::pair<std::string, int32_t>> g;
  for (int32_t i = 0; i < db.GetCount(); ++i) g.emplace_back(db.Item(i).GetFN(), db.Item(i).group_id);
  std::sort(g.begin(), g.end());
  for (auto& [p, id] : g) s.groups.push_back(p + "=" + std::to_string(id));
  s.next_group = db.next_group_number;
  return s;
}

/// Runs a duplicate search; `stop_at` > 0 requests the stop at that report.
/// A report that repeats the one before (the fast search repeats its last
/// one while it works between two) is neither kept nor counted.
inline tSnapshot Search(tPVI& db, const tSearchParams& p, tSearchMethod m, int stop_at = 0) {
  TGroupedThumbList list;
  std::string message;
  std::vector<std::string> progress;
  int reports = 0;
  DuplikateSuchen(
      db, list, p, message,
      [&](uint8_t, bool& abort, int64_t pos, int64_t max) {
        std::string report = std::to_string(pos) + "/" + std::to_string(max);
        if (!progress.empty() && progress.back() == report) return;
        progress.push_back(std::move(report));
        if (++reports == stop_at) abort = true;
      },
      m);
  tSnapshot s = Take(db, list, message);
  s.progress = std::move(progress);
  return s;
}

}  // namespace paravis::testing
