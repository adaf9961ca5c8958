#pragma once
/// tNotDuplicates: what the user declared not to be duplicates of each
/// other. A decision is kept per pair of contents (CRC-32 and file size of
/// both pictures), so a moved or renamed file keeps it, and it holds in every
/// database and combination. The duplicate search drops declared pairs
/// before it forms its groups.
///
/// File (per user, beside the CRC repository; docs/search.md): no header, a
/// sequence of 16-byte entries, each CRC A, size A, CRC B, size B (little-
/// endian uint32) with content A before content B (by size, then CRC), in
/// ascending order without repeats; the length is always a multiple of 16.
///
/// Rules:
///  1. Reading takes no lock: the file is only ever replaced whole.
///  2. A change (Change) takes an exclusive flock on the lock file beside it
///     ("<file>.lock"), reads the file as it is then, applies the change and
///     replaces the file through a synced temporary file renamed over it,
///     all under the lock, so that two writers (a window and the command
///     line) never lose each other's decisions and a crash leaves the old or
///     the new file.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace paravis {

/// A picture's content as the decisions know it.
struct tContent {
  uint32_t crc = 0;
  uint32_t size = 0;
  uint64_t Key() const { return (uint64_t(size) << 32) | crc; }
  bool operator==(const tContent&) const = default;
};

class tNotDuplicates {
 public:
  using tPair = std::pair<tContent, tContent>;  ///< first before second

  tNotDuplicates() = default;
  /// The decisions in `file`; none when it does not exist. Throws on a read
  /// failure, on what is not a regular file or is larger than 1 GiB (never
  /// waiting on a FIFO or reading a device without end), and "The file
  /// "<file>" is corrupt, its size is no multiple of 16" when the length is
  /// wrong.
  static tNotDuplicates Load(const std::string& file);

  /// Whether the pair (in either order) is declared.
  bool Contains(tContent a, tContent b) const;
  /// All pairs, ordered.
  const std::vector<tPair>& Pairs() const { return pairs_; }
  bool empty() const { return pairs_.empty(); }

  /// Adds the pairs in `add` and removes those in `remove` (either order in
  /// a pair) in `file`, under its lock (rule 2). Returns the decisions as
  /// written, and in `changed` how many pairs were added or removed. A file
  /// that would hold more than kMaxPairs is left as it is (EInfMsg).
  static tNotDuplicates Change(const std::string& file, const std::vector<tPair>& add, const std::vector<tPair>& remove,
                               int* changed = nullptr);

  /// The pair in its stored order.
  static tPair Ordered(tContent a, tContent b);

  /// The most pairs the file holds (1 GiB of entries, what Load reads).
  static constexpr size_t kMaxPairs = (size_t{1} << 30) / 16;

  /// Every pair among `contents` (a content given twice counts once).
  /// Throws EInfMsg, before making any, when they are more than kMaxPairs.
  static std::vector<tPair> PairsAmong(std::vector<tContent> contents);

 private:
  std::vector<tPair> pairs_;  ///< ordered, unique
};

/// Where the decisions of this user live: NotDuplicates.dat in the folder of
/// the CRC repository.
std::string DefaultNotDuplicatesPath();

namespace not_duplicates_detail {
/// Called by Change once the temporary file is written, right before it is
/// synced and renamed over the file (for tests that end the process there).
void SetBeforeRename(void (*hook)());
/// The most pairs Change and PairsAmong allow (tests; 0: kMaxPairs).
void SetMaxPairs(size_t pairs);
}  // namespace not_duplicates_detail

}  // namespace paravis
