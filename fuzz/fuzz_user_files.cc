// Fuzz target of the readers of the small files Paravis keeps per user: the
// review of a search, the journal of file operations, the header quality
// cache and the pairs declared not to be duplicates. The same bytes go to each.
// A damaged file ends in the reader's own error or in the lines that parse,
// never in a crash, a hang or a reservation beyond what the file can hold.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "database/operations_journal.h"
#include "search/not_duplicates.h"
#include "search/picture_quality.h"
#include "search/review_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const paravis::tReview review = paravis::ParseReview(text);
    for (const auto& row : review.blocks)
      if (row.path.empty() || row.path[0] != '/' || row.side > 1) __builtin_trap();
  } catch (const paravis::EReviewFileError&) {
  }

  const int fd = memfd_create("fuzz.user", MFD_CLOEXEC);
  if (fd < 0) return 0;
  size_t done = 0;
  while (done < size) {
    const ssize_t w = write(fd, data + done, size - done);
    if (w <= 0) break;
    done += size_t(w);
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);

  const std::vector<paravis::tJournalOperation> ops = paravis::tOperationsJournal(path).Read();
  for (size_t i = 1; i < ops.size(); ++i)
    if (ops[i - 1].number >= ops[i].number) __builtin_trap();

  const paravis::tQualityCache cache(path);
  if (cache.Count() > size / 8) __builtin_trap();

  try {
    const paravis::tNotDuplicates pairs = paravis::tNotDuplicates::Load(path);
    if (size % 16 != 0) __builtin_trap();
  } catch (const std::exception&) {
  }
  close(fd);
  return 0;
}
