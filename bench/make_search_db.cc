// Writes a database of N records for the search benchmarks, from the
// photo-like thumbs the search benchmark uses (not from picture files):
//
//   make_search_db N FILE [BASE [STEP]]
//
// BASE thumbs (default N / 10, from 1000 to 100,000: making a thumb takes
// about a millisecond) are made by the scaling job from windows of generated
// photos, 2 % of them near copies of an earlier one, and kept in
// /tmp/paravis-bench-search-BASE.bin; the records are these thumbs and
// variants of them (mirrored, turned, channels exchanged, and past 48
// variants a little lighter; testing::SearchThumbVariant), as in the
// million-record benchmark: clusters of near copies among many unlike
// pictures. The records lie in folders of 500 pictures; about 1 % share
// their CRC and size with another record (exact copies). With STEP the
// records are every STEP-th of that sequence (record j is its j x STEP-th):
// a slice of a larger database that keeps whole clusters when STEP divides
// BASE (`make_search_db 200000 slice.pvi 100000 25` is a slice of the 5M
// database).
//
// The database is written as the program writes one: records appended to
// FILE.tmp beside FILE, synced, then renamed over FILE. It needs the memory
// of the open database while it writes (about 1.9 KB a record).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "database/pvi.h"
#include "search/testing/search_thumbs.h"
#include "support/einfmsg.h"

namespace paravis {
namespace {

constexpr uint64_t kSeed = 20261212;

int Make(int n, const std::string& file, int base_count, int step) {
  const std::string cache = StrFormat("/tmp/paravis-bench-search-%d.bin", base_count);
  std::fprintf(stderr, "base thumbs: %d (%s)\n", base_count, cache.c_str());
  const auto base = testing::CachedSearchThumbs(base_count, kSeed, cache);
  const std::string temp = file + ".tmp";
  std::remove(temp.c_str());
  {
    tPVI db(temp, tPVIOptions{.skip_existence_check = true});
    for (int j = 0; j < n; ++j) {
      const int i = j * step;
      testing::WriteSearchBenchRecord(
          db, testing::SearchThumbVariant(base[size_t(i % base_count)].thumb, i / base_count), i);
      if ((j + 1) % 500000 == 0) std::fprintf(stderr, "%d records\n", j + 1);
    }
    db.Sync();
  }
  std::error_code ec;
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    std::fprintf(stderr, "make_search_db: cannot rename %s: %s\n", temp.c_str(), ec.message().c_str());
    return 1;
  }
  const std::string folder = std::filesystem::path(file).parent_path().empty()
                                 ? std::string(".")
                                 : std::filesystem::path(file).parent_path().string();
  if (const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY); fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  std::fprintf(stderr, "%d records written to %s\n", n, file.c_str());
  return 0;
}

}  // namespace
}  // namespace paravis

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: make_search_db N FILE [BASE [STEP]]\n");
    return 2;
  }
  const int n = std::atoi(argv[1]);
  const int base = argc >= 4 ? std::atoi(argv[3]) : std::clamp(n / 10, 1000, 100000);
  const int step = argc == 5 ? std::atoi(argv[4]) : 1;
  if (n <= 0 || base <= 0 || step <= 0 || int64_t(n) * step > INT32_MAX) {
    std::fprintf(stderr, "make_search_db: N, BASE and STEP must be positive\n");
    return 2;
  }
  try {
    return paravis::Make(n, argv[2], base, step);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_search_db: %s\n", e.what());
    return 1;
  }
}
