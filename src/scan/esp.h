#pragma once
/// Extended scan properties (the minimum-size filter of a scan) and the scan
/// statistics shown at the end of every addition mode.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "database/stats.h"  // FormatNumber
#include "imaging/graphic_types.h"

namespace paravis {

class tPVI;

/// The filter. `enabled` is the "use extended scan properties" switch; it is
/// not stored.
struct tESP {
  bool enabled = false;
  int32_t min_width = 120;
  int32_t min_height = 90;
  int64_t min_pixels = 120 * 90;  ///< min_width x min_height
  bool use_xy = false;            ///< width and height must both reach their minimums
  bool use_pixel = true;          ///< width x height must reach min_pixels

  /// Sets the minimums and min_pixels = width x height (64-bit, no overflow).
  void SetSize(int32_t width, int32_t height);
};

/// Whether a picture passes the filter; every picture passes when it is off.
bool ValidateESP(const tESP& esp, const TGraphicInfo& info);

/// The stored values ("ESP/x", "ESP/y", "ESP/UseXY", "ESP/UsePixel"), with
/// `enabled` off.
tESP LoadESP();
void SaveESP(const tESP& esp);

/// Removes every record whose picture info fails the database's validation
/// event and reorganises the file (records of missing pictures go too).
/// Nothing happens without a validation event; a read-only database throws
/// the read-only message. Returns the number of records removed.
int32_t ApplyESP(tPVI& db);

/// What an addition mode reports at its end.
struct tScanStatistics {
  double start = 0, stop = 0;  ///< local date-time values
  int32_t files_found = 0;
  int32_t picture_files = 0;
  int32_t added = 0;
  int32_t updated = 0;
  int64_t work_total = 0;
  int32_t failed = 0;  ///< files that ended without a record
  /// Files whose job ended, by how their bytes reached the engine: read by
  /// the engine's host itself, or uploaded.
  int32_t read_by_engine = 0, uploaded = 0;
  /// The run's length measured on a monotonic clock, in seconds; start and
  /// stop are local times and may jump (a change of summer time). Negative:
  /// not measured, the difference of start and stop stands in.
  double seconds = -1;
  /// The user stopped the run: files found or queued may not all have been
  /// handled.
  bool stopped = false;
};

/// "%d day(s), HH:MM:SS" of the time between two date-time values.
std::string FormatDuration(double start, double stop);
/// The same text for a length in seconds (negative counts as 0).
std::string FormatDuration(double seconds);
/// The caption/value pairs of the statistics, in display order ("Start :",
/// "Stop :", "Duration :", ..., "analyze speed [MB/s] :").
std::vector<std::pair<std::string, std::string>> ScanStatisticsLines(const tScanStatistics& stats);

}  // namespace paravis
