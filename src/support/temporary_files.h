#pragma once
/// Random identifiers, temporary file names and the list of files deleted when
/// the program ends. Temporary names and the list serialise on the file-name
/// lock; any thread may use them.

#include <string>

namespace paravis {

/// `length` characters drawn uniformly from A-Z, a-z and 0-9.
std::string GetRandomId(int length);

/// `directory` + "/" + 8 random characters + extension (given a leading "."
/// unless empty or already there), drawn until no such file exists. The file
/// is not created.
std::string GenerateTempFileName(const std::string& directory, const std::string& extension);
/// The same in the system's temporary folder; with `delete_at_end` the file is
/// also deleted when the program ends.
std::string GetTemporaryFileName(const std::string& extension, bool delete_at_end = false);
/// Deletes `path` (if it exists then) when the program ends normally.
void DeleteFileOnApplicationTerminate(const std::string& path);

}  // namespace paravis
