#pragma once
/// Hand-made entries of a freedesktop trash folder, as a file manager (or
/// GIO) leaves them, for tests and benchmarks of undo.

#include <ctime>
#include <filesystem>
#include <string>

namespace paravis::testing {

/// Puts `content` into `trash` (its files/ and info/ folders are made) as
/// the entry `name` of the file `original`, deleted at `when`; the path is
/// percent-encoded as the trash writes it.
void WriteTrashEntry(const std::filesystem::path& trash, const std::string& name, const std::string& original,
                     const std::string& content, std::time_t when);

}  // namespace paravis::testing
