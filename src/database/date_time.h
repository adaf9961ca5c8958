#pragma once
/// File dates as the database stores them: local-time date-time doubles,
/// days since 1899-12-30, the fraction being the time of day.

#include <ctime>
#include <string>

namespace paravis {

/// A modification time (whole seconds) as the local-time date-time double.
double FileDateFromMTime(time_t mtime);

/// The broken-down local date and time of a date-time double (rounded to the
/// second). Dates before year 1 or after 9999 clamp to those years' ends.
struct tDateTimeParts {
  int year, month, day, hour, minute, second;
};
tDateTimeParts DecodeDateTime(double date);

/// "YYYY-MM-DDTHH:MM:SS".
std::string DateTimeToIso(double date);

}  // namespace paravis
