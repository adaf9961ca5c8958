#pragma once
/// The searches over an open database: the duplicate search by pattern
/// comparison (DuplikateSuchen), the exact-copy search by CRC and size
/// (markCRC), and the grouped view of their result (GetRegroupedList).
///
/// The result of DuplikateSuchen is defined by the plain loop in
/// DuplicateSearchReference: every outer record in the database order is
/// compared with the records after it; the matches of one outer record form
/// a block [reference (difference -1), matches (difference)], blocks
/// alternate their side, and every match joins the two records' groups. The
/// fast search gives the same result, bit for bit (blocks, order,
/// differences, group ids, message, progress reports and where a stop takes
/// effect), far faster.
///
/// All of these run in the caller's thread and report progress through
/// `progress` (kind Searching: position/maximum, 0 maximum ends the
/// display); setting its abort flag stops the search at that report, and the
/// blocks found so far stay. The database sorts report through its own
/// progress event.

#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "database/pvi.h"
#include "search/grouped_thumb_list.h"
#include "search/not_duplicates.h"

namespace paravis {

/// Receives the matching pairs of a search in place of its result.
class tPairSink {
 public:
  virtual ~tPairSink() = default;
  /// The record at position `inner` (in the search's order) matches the one
  /// at `outer`, as a block of the result would show it; false stops the
  /// search.
  virtual bool Pair(int64_t outer, int64_t inner, int32_t difference, uint8_t orientation) = 0;
};

struct tSearchParams {
  int32_t color_tolerance = 77;       ///< tb_Farbe
  int32_t trash_threshold = 75000;    ///< tb_Trash
  int32_t disturbance_tolerance = 6;  ///< tb_Fehler
  /// Only pictures of equal width and height are compared (the records are
  /// sorted by dimensions; the inbound directories are then ignored).
  bool same_dimensions = false;
  /// Inbound pictures are not compared with each other.
  bool exclusive = false;
  /// Inbound directories: only pictures in them are compared with the rest
  /// of the database. Empty: every picture with every other.
  std::vector<std::string> inbound;
  /// A pair also matches when the second picture passes the comparison with
  /// the first one turned by 90, 180 or 270 degrees or mirrored (the eight
  /// orientations of the square). Its difference is the smallest of the
  /// orientations that pass (the first orientation on a tie), and its entry
  /// carries that orientation: the match is its reference turned so.
  bool orientations = false;
  /// Compares the brightness of the pixels only: every pixel's three bytes
  /// hold its brightness (RGB2Bright) in both patterns, so a pixel
  /// difference is three times the brightness difference and the tolerances
  /// keep their meaning.
  bool ignore_colour = false;
  /// Pairs the user declared not to be duplicates (by content): a match
  /// between them is dropped before it reaches a block or a group.
  const tNotDuplicates* not_duplicates = nullptr;
  /// When set, receives how many matching pairs were dropped so.
  int64_t* hidden_pairs = nullptr;
  /// When set, every matching pair (outer records in the search's order,
  /// their matches in order) goes here instead: the result stays empty and
  /// no record gets a group.
  tPairSink* pair_sink = nullptr;
};

enum class tSearchMethod {
  Reference,  ///< the plain loop, one MusterVergleichen per pair
  Fast,       ///< bounds, SIMD comparison and two threads; same result
};

/// DuplikateSuchen ("search duplicates"): fills `result` (appending block by
/// block) and `message` ("%d groups (%d files)"). Clears every record's
/// deletion mark and group id first and leaves the group ids of the result on
/// the records; sorts the database by path (inbound directories first) or by
/// dimensions.
void DuplikateSuchen(tPVI& db, TGroupedThumbList& result, const tSearchParams& params, std::string& message,
                     const TPVIProgressEvent& progress = {}, tSearchMethod method = tSearchMethod::Fast);

/// The plain loop, kept as the definition of the result.
void DuplicateSearchReference(tPVI& db, TGroupedThumbList& result, const tSearchParams& params, std::string& message,
                              const TPVIProgressEvent& progress = {});

/// The same result through bounds, SIMD comparison and two threads
/// (fast_search.cc).
void DuplicateSearchFast(tPVI& db, TGroupedThumbList& result, const tSearchParams& params, std::string& message,
                         const TPVIProgressEvent& progress = {});

/// The inbound directories for the text of the inbound box: none for an
/// empty text; with `include_subdirectories` every directory of the
/// database whose path contains the text (any letter case, any position),
/// else the text itself. Throws EInfMsg "there are no pathnames in the
/// database which contain "%s"" when the text matches no directory.
std::vector<std::string> InboundDirectories(tPVI& db, const std::string& text, bool include_subdirectories);

/// The exact-copy search: runs of records with equal CRC and size (in CRC
/// order, records in the CRC repository first) become groups; every copy
/// after the first, and every file whose content is in the repository, is
/// marked for deletion. Entries have empty names and difference 0. With
/// fewer than two records nothing happens and `message` stays unchanged.
void markCRC(tPVI& db, TGroupedThumbList& result, std::string& message, const TPVIProgressEvent& progress = {});

/// The grouped view of the group ids a search left on the records: one
/// block per group, every picture once, in the second order of the
/// database (SetIntGroupSecondOrder); the first of each group is its
/// reference (difference -1), the others carry their full difference to it.
/// `result` is cleared first (entries it owns are freed).
/// With `compared_as` (the search's parameters) the differences are taken
/// as that search compared: in the orientation of the smallest difference,
/// which the entry carries, and on brightness.
void GetRegroupedList(tPVI& db, TGroupedThumbList& result, std::string& message, const TPVIProgressEvent& progress = {},
                      const tSearchParams* compared_as = nullptr);

namespace search_detail {
/// What both searches start from, made by StartSearch: the records in the
/// search's order with deletion marks and groups cleared and group numbers
/// starting at 1; the inbound directories; the first record outside them
/// (the record count when there is none or no inbound directory is given);
/// and the number of pairs to compare, for the progress.
struct tSearchStart {
  std::unordered_set<int32_t> inbound_ids;
  bool inbound_mode = false;
  int64_t first_outside = 0;
  int64_t total = 0;
};
tSearchStart StartSearch(tPVI& db, const tSearchParams& params);
/// Tells `progress` (when set) how far the search is, as a Searching
/// report; `abort` receives whether it asked to stop.
void ReportProgress(const TPVIProgressEvent& progress, int64_t position, int64_t maximum, bool* abort = nullptr);
/// One group's entries (a record and its matches), in list order.
using tBlock = std::vector<std::pair<std::string, std::unique_ptr<tThumb>>>;
/// Appends `block` to `result` in one update and empties it.
void AppendBlock(TGroupedThumbList& result, tBlock& block);
/// The instruction sets the fast search may use; the best one the processor
/// has is chosen at run time. Tests force each in turn.
enum class tIsa { Scalar, SSE41, AVX2, AVX512 };
tIsa BestIsa();
/// Forces an instruction set for later searches (clamped to what the
/// processor has); returns the one in use.
tIsa ForceIsa(tIsa isa);
/// Worker threads of the fast search (default 2; 0 means run in the caller).
void SetWorkerThreads(int threads);
/// Whether the fast search looks its inner records up in the projection
/// grid (which rules out most pairs without visiting them) or scans every
/// later record. `Auto` uses the grid for large databases where the sample
/// promises a saving.
enum class tIndexUse { Auto, Always, Never };
void SetIndexUse(tIndexUse use);
/// How many pairs of the last fast search reached each stage: all pairs
/// handed to the kernels, those past the coarse bound, past the fine bound,
/// and the matches; `indexed` tells whether the grid was used. With turned
/// thumbs and the grid a pair counts once for each orientation that meets
/// it.
struct tCounters {
  int64_t pairs = 0, coarse = 0, fine = 0, matches = 0;
  bool indexed = false;
  void Add(const tCounters& o) {
    pairs += o.pairs;
    coarse += o.coarse;
    fine += o.fine;
    matches += o.matches;
  }
};
tCounters LastCounters();
/// The parts of a fast search. Between the reports per outer record, and
/// before the first, the search repeats its last report at least every
/// heartbeat interval, so that progress and "stop process" are answered in
/// every part (a stop in the preparing parts ends the search with no
/// result).
enum class tPhase { Idle, Preparing, Grid, Pairs, Grouping };
/// The part the running fast search is in (Idle when none runs).
tPhase CurrentPhase();
/// The least time between the repeated reports (default 50 ms; tests set 0).
void SetHeartbeatInterval(std::chrono::milliseconds interval);
}  // namespace search_detail

}  // namespace paravis
