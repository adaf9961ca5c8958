/*
 * Checks pictures against the extended scan properties, loads and stores those properties as "ESP"
 * values, and applies the filter to a whole database by dropping the records that fail the
 * database's validation event. It also turns the figures of a finished addition mode into the
 * caption/value lines of the statistics display, with lengths of time formatted as days and clock
 * time.
 */
#include "scan/esp.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "database/date_time.h"
#include "database/pvi.h"
#include "scan/settings.h"

namespace paravis {

void tESP::SetSize(int32_t width, int32_t height) {
  min_width = width;
  min_height = height;
  min_pixels = int64_t{width} * int64_t{height};
}

// With neither use_pixel nor use_xy set, an enabled filter passes every picture. Example: 100 x
// 100 against 120 x 90 under use_pixel gives 10000 < 10800, so it fails.
bool ValidateESP(const tESP& esp, const TGraphicInfo& info) {
  if (!esp.enabled) return true;
  const int64_t w = info.width, h = info.height;
  bool pass = true;
  // The product of two 32-bit sizes fits only an unsigned 64-bit value.
  if (esp.use_pixel) pass = esp.min_pixels < 0 || uint64_t(w) * uint64_t(h) >= uint64_t(esp.min_pixels);
  if (!esp.use_xy) return pass;
  // A negative minimum switches off the check of that side only.
  if (esp.min_width >= 0 && w < esp.min_width) return false;
  if (esp.min_height >= 0 && h < esp.min_height) return false;
  return pass;
}

namespace {
// Only a string that is wholly a number in the int32 range counts. "120px", an empty string or a
// value beyond 32 bits gives `dflt`, since std::stol throws or leaves characters unused.
int32_t ToInt(const std::string& s, int32_t dflt) {
  try {
    size_t used = 0;
    const long v = std::stol(s, &used);
    if (used == s.size() && v >= INT32_MIN && v <= INT32_MAX) return static_cast<int32_t>(v);
  } catch (...) {
  }
  return dflt;
}
// Any spelling other than these six gives `dflt`.
bool ToBool(const std::string& s, bool dflt) {
  if (s == "1" || s == "true" || s == "True") return true;
  if (s == "0" || s == "false" || s == "False") return false;
  return dflt;
}
}  // namespace

// `enabled` keeps its default of off, so a loaded filter passes everything until the caller
// switches it on.
tESP LoadESP() {
  tESP esp;
  esp.SetSize(ToInt(ReadRegValue("ESP", "x", "120"), 120), ToInt(ReadRegValue("ESP", "y", "90"), 90));
  esp.use_xy = ToBool(ReadRegValue("ESP", "UseXY", "0"), false);
  esp.use_pixel = ToBool(ReadRegValue("ESP", "UsePixel", "1"), true);
  return esp;
}

void SaveESP(const tESP& esp) {
  WriteRegValue("ESP", "x", std::to_string(esp.min_width));
  WriteRegValue("ESP", "y", std::to_string(esp.min_height));
  WriteRegValue("ESP", "UseXY", esp.use_xy ? "1" : "0");
  WriteRegValue("ESP", "UsePixel", esp.use_pixel ? "1" : "0");
}

int32_t ApplyESP(tPVI& db) {
  const TPVIValidateEvent& validate = db.ValidateEvent();
  if (!validate) return 0;
  db.CheckWritable();
  const int32_t before = db.GetCount();
  // Records for which the validation event returns false are dropped; the count before minus the
  // count after is the number removed.
  db.CompressDropping([&validate](const tPVItem& item) { return !validate(item.info); });
  return before - db.GetCount();
}

// Date-time values count in days, so the difference is scaled by 86400 into seconds: 1.5 days
// gives "1 day(s), 12:00:00".
std::string FormatDuration(double start, double stop) { return FormatDuration((stop - start) * 86400.0); }

std::string FormatDuration(double length) {
  // Rounds to the nearest second, with zero, negative and NaN lengths taken as 0. Example: 3725.4
  // gives "0 day(s), 01:02:05".
  int64_t seconds = length > 0 ? std::llround(length) : 0;
  const int64_t days = seconds / 86400;
  seconds %= 86400;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%lld day(s), %02lld:%02lld:%02lld", static_cast<long long>(days),
                static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                static_cast<long long>(seconds % 60));
  return buf;
}

std::vector<std::pair<std::string, std::string>> ScanStatisticsLines(const tScanStatistics& s) {
  auto when = [](double t) {
    std::string iso = DateTimeToIso(t);
    // Replaces the ISO separator 'T' between date and time with a space for display.
    if (iso.size() > 10 && iso[10] == 'T') iso[10] = ' ';
    return iso;
  };
  // Amount in MB: the work counter counts 3 bytes per unit of 1/349525.33 MB.
  const double m = double(s.work_total) / 349525.33333333333334;
  // The monotonic measurement is preferred; without it the difference of the local times is used.
  const double seconds = s.seconds >= 0 ? s.seconds : (s.stop - s.start) * 86400.0;
  return {
      {"Start :", when(s.start)},
      {"Stop :", when(s.stop)},
      {"Duration :", FormatDuration(seconds)},
      {"files found :", std::to_string(s.files_found)},
      {"picture files :", std::to_string(s.picture_files)},
      {"failed :", std::to_string(s.failed)},
      {"new in database :", std::to_string(s.added)},
      {"updated in database :", std::to_string(s.updated)},
      {"analyzed pictures :", std::to_string(s.added + s.updated)},
      {"read by the engines :", std::to_string(s.read_by_engine)},
      {"sent to the engines :", std::to_string(s.uploaded)},
      {"amount analyzed [GB] :", FormatNumber(m / 1024.0)},
      {"analyze speed [MB/s] :", FormatNumber(seconds > 0 ? m / seconds : 0.0)},
  };
}

}  // namespace paravis
