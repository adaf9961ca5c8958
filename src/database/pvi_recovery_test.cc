/*
 * Tests the recovery of damaged .pvi files. A fixture builds a sound database of 300 synthetic
 * records and works out each record's offset, and every test writes a damaged variant of those
 * bytes to the same path. The tests check that damage opens read-only and stays unchanged, and
 * that RepairDatabase recovers the records and keeps the damaged file under a free name. They also
 * check that a torn tail is cut rather than taken for damage, that passes over a long bad stretch
 * report progress and stop on request, and that the writer refuses what the loader would reject.
 */
#include "database/pvi_recovery.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "database/pvi.h"
#include "database/testing/pvi_builder.h"
#include "support/einfmsg.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

using testing::MessageOf;
using testing::ReadFileBytes;
namespace fs = std::filesystem;

constexpr int kRecords = 300;
// Header and fixed record sizes of the format; if they disagree with the file the builder writes,
// the offsets summed in SetUp miss the file size and its ASSERT_EQ fails.
constexpr size_t kHeader = 19, kFixed = 1762;

// A database of a few hundred records; the tests damage a copy of its bytes.
class DamagedPVITest : public ::testing::Test {
 protected:
  void SetUp() override {
    records_ = testing::SyntheticRecords(kRecords, 7);
    testing::CreateDatabase(Db(), records_);
    sound_ = ReadFileBytes(Db());
    // Record i starts at 19 plus, for each earlier record, 1762 plus its path length.
    size_t at = kHeader;
    for (const auto& r : records_) {
      offsets_.push_back(at);
      at += kFixed + r.path.size();
    }
    ASSERT_EQ(at, sound_.size());
  }
  fs::path Db() const { return tmp_.path() / "db.pvi"; }
  size_t End(int i) const { return offsets_[size_t(i)] + kFixed + records_[size_t(i)].path.size(); }
  /// The sound file without the records in `lost`.
  std::string Without(const std::vector<int>& lost) const {
    std::string out = sound_.substr(0, kHeader);
    for (int i = 0; i < kRecords; ++i)
      if (std::find(lost.begin(), lost.end(), i) == lost.end())
        out += sound_.substr(offsets_[size_t(i)], End(i) - offsets_[size_t(i)]);
    return out;
  }
  std::string WithLength(int record, uint16_t length) const {
    std::string bytes = sound_;
    // Bytes 1760 and 1761 of the fixed block, the last two before the path, hold the stored path
    // length; only that length is changed and the path bytes stay as they were.
    std::memcpy(bytes.data() + offsets_[size_t(record)] + 1760, &length, 2);
    return bytes;
  }

  testing::tTempDir tmp_;
  std::vector<testing::tTestRecord> records_;
  std::vector<size_t> offsets_;
  std::string sound_;
};

TEST_F(DamagedPVITest, DamageOpensReadOnlyUnchangedAndRepairRecoversTheRecords) {
  std::string overwritten = sound_;
  // From 100 bytes into record 150 up to the start of record 152 everything becomes 0xAB, so
  // records 150 and 151 are lost, one range is skipped and the walk resynchronises on record 152.
  const size_t garbage_at = offsets_[150] + 100;
  std::memset(overwritten.data() + garbage_at, 0xAB, offsets_[152] - garbage_at);
  const uint16_t length_150 = uint16_t(records_[150].path.size());
  struct Case {
    const char* name;
    std::string bytes;
    size_t damage_at;
    std::vector<int> lost;  // records the repair cannot recover
    size_t skipped;         // byte ranges it skips
  };
  // A wrong path length leaves the record's real bytes in place up to the next record, so the
  // repair mends that length and loses nothing, whether the stored length is too large, too small
  // or in the first record.
  const Case cases[] = {
      {"path length 65535", WithLength(150, 65535), offsets_[150], {}, 0},
      {"path length 0", WithLength(150, 0), offsets_[150], {}, 0},
      {"path length 1", WithLength(150, 1), offsets_[150], {}, 0},
      {"path length a little short", WithLength(150, length_150 - 5), offsets_[150], {}, 0},
      {"path length a little long", WithLength(150, length_150 + 3), offsets_[150], {}, 0},
      {"path length 0 in the first record", WithLength(0, 0), offsets_[0], {}, 0},
      {"path length 65535 in the last record but one", WithLength(kRecords - 2, 65535), offsets_[kRecords - 2], {}, 0},
      {"bytes overwritten in the middle", overwritten, offsets_[150], {150, 151}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tmp_.WriteFile("db.pvi", c.bytes);
    {
      // No read_only option is given, so the open asks for writing; the damage alone makes it
      // read-only.
      tPVI db(Db(), {.skip_existence_check = true});  // asks for writing
      EXPECT_TRUE(db.Damaged());
      EXPECT_TRUE(db.ReadOnly());
      EXPECT_EQ(db.DamageOffset(), int64_t(c.damage_at));
      // Counted from the damage offset to the end of the file, torn or not.
      EXPECT_EQ(db.DamageBytesFollowing(), int64_t(c.bytes.size() - c.damage_at));
      EXPECT_EQ(db.GetCount(), kRecords - int(c.lost.size()));
      for (int i = 0; i < kRecords; ++i)
        EXPECT_EQ(db.ItemIndexOfFileName(records_[size_t(i)].path) >= 0,
                  std::find(c.lost.begin(), c.lost.end(), i) == c.lost.end())
            << records_[size_t(i)].path;
      // A write to the damaged database must fail with both the read-only message and the damage
      // message, which gives the offset and the byte count.
      const std::string message = MessageOf([&] { testing::AddRecords(db, {{.path = "/new/picture.jpg"}}); });
      EXPECT_NE(message.find(kReadOnlyMessage), std::string::npos) << message;
      EXPECT_NE(message.find("\"" + Db().string() + "\" is damaged: the record at byte " + std::to_string(c.damage_at) +
                             " does not parse, and " + std::to_string(c.bytes.size() - c.damage_at) +
                             " bytes follow it; paravis-cli repair"),
                std::string::npos)
          << message;
      EXPECT_THROW(db.CompressDB(), EInfMsg);
    }
    EXPECT_EQ(ReadFileBytes(Db()), c.bytes) << "a damaged file is never changed";

    const tPVIRepair repair = RepairDatabase(Db());
    EXPECT_TRUE(repair.damaged);
    EXPECT_EQ(repair.records, kRecords - int(c.lost.size()));
    EXPECT_EQ(repair.skipped.size(), c.skipped);
    // The kept name is free again on each pass because the loop removes it at the end.
    EXPECT_EQ(repair.kept_as, Db().string() + ".damaged");
    EXPECT_EQ(ReadFileBytes(repair.kept_as), c.bytes);
    // Mended records get their real path length back, so the repaired bytes equal the sound file
    // without the lost records.
    EXPECT_EQ(ReadFileBytes(Db()), Without(c.lost));
    auto repaired = testing::OpenForReading(Db());
    EXPECT_FALSE(repaired->Damaged());
    fs::remove(repair.kept_as);
  }
}

TEST_F(DamagedPVITest, TornTailIsStillCutAndNotDamage) {
  struct Case {
    const char* name;
    std::string tail;
  };
  // None of these tails is followed by a record that parses. A fixed block of 1000 < 1762 bytes
  // and a path cut after 10 bytes are short, and a run of zeros parses no record however long it
  // is.
  const Case cases[] = {
      {"fixed block cut short", sound_.substr(offsets_[5], 1000)},
      {"path cut short", sound_.substr(offsets_[5], kFixed + 10)},
      {"zeros of a lost write, longer than a record", std::string(3 * kFixed, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tmp_.WriteFile("db.pvi", sound_ + c.tail);
    // The repair only reports the torn bytes; cutting them is left to the loader when it opens the
    // file for writing, as checked after the block below.
    const tPVIRepair repair = RepairDatabase(Db());
    EXPECT_FALSE(repair.damaged);
    EXPECT_EQ(repair.torn_bytes, int64_t(c.tail.size()));
    EXPECT_EQ(ReadFileBytes(Db()), sound_ + c.tail) << "the repair of a sound file changes nothing";
    EXPECT_FALSE(fs::exists(Db().string() + ".damaged"));
    {
      tPVI db(Db(), {.skip_existence_check = true});
      EXPECT_FALSE(db.Damaged());
      EXPECT_FALSE(db.ReadOnly());
      EXPECT_EQ(db.GetCount(), kRecords);
      EXPECT_EQ(db.TornBytesCut(), int64_t(c.tail.size()));
    }
    EXPECT_EQ(ReadFileBytes(Db()), sound_);
  }
}

// A long stretch that does not parse costs the loader passes over it: the
// search for a record behind it and, when one follows (damage), reading the
// file, walking it and loading what it holds. Each pass tells how far it has
// come while it crosses the stretch, and stops at once when asked to.
TEST_F(DamagedPVITest, EveryPassOverALongBadStretchReportsProgressAndStops) {
  // 2 MiB of 0xFF holds no '/' byte, so no record can be found inside it.
  const std::string bad(size_t(2) << 20, '\xFF');
  struct Case {
    const char* name;
    std::string bytes;
    size_t bad_from;
    int passes_over_bad;
  };
  const Case cases[] = {
      {"damage", sound_.substr(0, End(9)) + bad + sound_.substr(End(9)), End(9), 3},
      {"torn tail", sound_ + bad, sound_.size(), 1},
  };
  // 256 KiB, four times the 64 KiB scan step, bounds the gap between forward reports.
  constexpr int64_t kMostBetweenReports = 256 << 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tmp_.WriteFile("db.pvi", c.bytes);
    std::vector<int64_t> told;
    {
      tPVI db(
          Db(),
          {.read_only = true, .skip_existence_check = true, .progress = [&](uint8_t, bool&, int64_t pos, int64_t max) {
             if (max > 0) told.push_back(pos);
           }});
      EXPECT_EQ(db.GetCount(), kRecords);
    }
    int over_bad = 0;
    for (size_t i = 0; i < told.size(); ++i) {
      const int64_t pos = told[i];
      over_bad += pos >= int64_t(c.bad_from) && pos < int64_t(c.bad_from + bad.size());
      if (i > 0 && pos > told[i - 1]) {
        EXPECT_LE(pos - told[i - 1], kMostBetweenReports) << "report " << i;
      }
    }
    // For example, 2 MiB / 256 KiB = 8, so damage needs at least 24 reports inside the stretch and
    // a torn tail at least 8.
    EXPECT_GE(over_bad, c.passes_over_bad * int(int64_t(bad.size()) / kMostBetweenReports));

    // Stopped at each report in turn: the open ends there.
    for (size_t stop_at = 1; stop_at <= told.size(); ++stop_at) {
      size_t calls = 0;
      bool after_stop = false;
      EXPECT_EQ(MessageOf([&] {
                  tPVI db(Db(), {.read_only = true,
                                 .skip_existence_check = true,
                                 .progress = [&](uint8_t, bool& abort, int64_t, int64_t max) {
                                   if (max == 0) return;
                                   after_stop = after_stop || calls >= stop_at;
                                   abort = ++calls == stop_at;
                                 }});
                }),
                "User abort!")
          << "stopped at report " << stop_at;
      EXPECT_FALSE(after_stop) << "stopped at report " << stop_at;
    }
    // Neither the opens nor the aborted ones change the file.
    EXPECT_EQ(ReadFileBytes(Db()), c.bytes);
  }
}

TEST_F(DamagedPVITest, RepairKeepsEveryDamagedFileUnderAFreeName) {
  const std::string damaged = WithLength(7, 0);
  tmp_.WriteFile("db.pvi", damaged);
  EXPECT_EQ(RepairDatabase(Db()).kept_as, Db().string() + ".damaged");
  tmp_.WriteFile("db.pvi", damaged);
  // The same damage repaired again finds ".damaged" taken and moves on to ".damaged.2".
  EXPECT_EQ(RepairDatabase(Db()).kept_as, Db().string() + ".damaged.2");
  EXPECT_EQ(ReadFileBytes(Db().string() + ".damaged"), damaged);
  EXPECT_EQ(ReadFileBytes(Db()), sound_);
  // The repair needs the write lock; a damaged database opened for
  // writing does not keep it.
  tmp_.WriteFile("db.pvi", damaged);
  {
    // Opened for writing, the damaged database is read-only and does not keep the lock, so another
    // descriptor can take it.
    tPVI open(Db(), {.skip_existence_check = true});
    ASSERT_TRUE(open.ReadOnly());
    const int held = ::open(Db().c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(MessageOf([&] { RepairDatabase(Db()); }), "\"" + Db().string() + "\" is in use by another program");
    ::close(held);
    // Once the other lock is released the repair succeeds, even with `open` still alive.
    EXPECT_TRUE(RepairDatabase(Db()).damaged);
  }
  EXPECT_EQ(ReadFileBytes(Db()), sound_);
}

// The writer never stores what the loader would take for damage.
TEST_F(DamagedPVITest, WriterStoresOnlyWhatTheLoaderTakes) {
  const fs::path file = tmp_.path() / "new.pvi";
  tPVI db(file, {.skip_existence_check = true});
  // A relative path, a trailing '/', "/" and "" all fail the path rule: the path must start with
  // '/', have at least two bytes and not end with '/'.
  for (const char* path : {"relative/a.jpg", "/folder/", "/", ""}) {
    SCOPED_TRACE(path);
    EXPECT_THROW(testing::AddRecords(db, {{.path = path}}), EInfMsg);
  }
  EXPECT_THROW(testing::AddRecords(db, {{.path = std::string("/with\0nul.jpg", 13)}}), EInfMsg);
  // These dates cannot be stored (not finite, inside the first day, past year 9999 or before year
  // 1), so they are written as 0 and read back as 0 at items 0 to 5.
  for (double date : {std::nan(""), std::numeric_limits<double>::infinity(), 0.25, -0.5, 1e7, -1e6})
    testing::AddRecords(db, {{.path = "/p/" + std::to_string(db.GetCount()) + ".jpg", .file_date = date}});
  // Dates of ±1, which lie just outside the excluded first day, and -693593, the first storable
  // date, are kept as they are.
  for (double date : {1.0, -1.0, 45000.5, -693593.0})
    testing::AddRecords(db, {{.path = "/p/" + std::to_string(db.GetCount()) + ".jpg", .file_date = date}});
  auto again = testing::OpenForReading(file);
  EXPECT_FALSE(again->Damaged());
  ASSERT_EQ(again->GetCount(), 10);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(again->Item(i).file_date, 0) << i;
  EXPECT_EQ(again->Item(8).file_date, 45000.5);
}

}  // namespace
}  // namespace paravis
