#pragma once
/// The databases opened last, for the File menu: most recent first, at most
/// ten, each file once (two names of the same file, through a link or "..",
/// count as one). Kept in the program's settings under "History/Databases".

#include <cstddef>
#include <string>
#include <vector>

namespace paravis {

inline constexpr size_t kRecentDatabasesMax = 10;

/// `list` after `path` was opened: the canonical name of `path` first, every
/// other entry naming the same file dropped, cut to `max` entries.
std::vector<std::string> WithRecent(std::vector<std::string> list, const std::string& path,
                                    size_t max = kRecentDatabasesMax);
/// `list` without the entries naming the same file as `path`.
std::vector<std::string> WithoutRecent(std::vector<std::string> list, const std::string& path);

/// The stored list, most recent first.
std::vector<std::string> RecentDatabases();
/// Puts `path` first in the stored list.
void RememberRecentDatabase(const std::string& path);
/// Takes `path` out of the stored list.
void ForgetRecentDatabase(const std::string& path);
void ClearRecentDatabases();

}  // namespace paravis
