#include "database/date_time.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace paravis {

namespace {
// Days from 1899-12-30 to 1970-01-01.
constexpr int64_t kUnixEpochDays = 25569;
}  // namespace

double FileDateFromMTime(time_t mtime) {
  struct tm t {};
  localtime_r(&mtime, &t);
  using namespace std::chrono;
  const sys_days day = year{t.tm_year + 1900} / month{unsigned(t.tm_mon + 1)} / std::chrono::day{unsigned(t.tm_mday)};
  const int64_t days = day.time_since_epoch().count() + kUnixEpochDays;
  const double seconds = t.tm_hour * 3600.0 + t.tm_min * 60.0 + t.tm_sec;
  return double(days) + seconds / 86400.0;
}

tDateTimeParts DecodeDateTime(double date) {
  using namespace std::chrono;
  // Clamp to years 1..9999 so that garbage in a file never overflows.
  constexpr double kMin = -693593.0, kMax = 2958465.99999;
  if (!std::isfinite(date)) date = 0;
  date = std::fmax(kMin, std::fmin(kMax, date));
  // Whole seconds, rounded; negative dates count days backward with the time
  // of day forward, as the date-time double does.
  double whole_days = std::trunc(date);
  double frac = std::fabs(date - whole_days);
  int64_t secs = std::llround(frac * 86400.0);
  int64_t days = int64_t(whole_days);
  if (secs >= 86400) {
    secs -= 86400;
    days += date < 0 ? -1 : 1;
  }
  const year_month_day ymd{sys_days{std::chrono::days{days - kUnixEpochDays}}};
  return {int(ymd.year()),  int(unsigned(ymd.month())), int(unsigned(ymd.day())),
          int(secs / 3600), int(secs / 60 % 60),        int(secs % 60)};
}

std::string DateTimeToIso(double date) {
  tDateTimeParts p = DecodeDateTime(date);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute, p.second);
  return buf;
}

}  // namespace paravis
