/*
 * Writes one hand-made trash entry. The content goes under files/, and a matching .trashinfo under
 * info/ gives the encoded original path and a local-time deletion date.
 */
#include "database/testing/trash_entry.h"

#include <fstream>

#include "database/operations_journal.h"

namespace paravis::testing {

void WriteTrashEntry(const std::filesystem::path& trash, const std::string& name, const std::string& original,
                     const std::string& content, std::time_t when) {
  std::filesystem::create_directories(trash / "files");
  std::filesystem::create_directories(trash / "info");
  std::ofstream(trash / "files" / name, std::ios::binary) << content;
  char date[32];
  std::tm tm{};
  localtime_r(&when, &tm);
  // Local time to the second without a zone, the same layout that undo's deletion-date parser
  // reads back.
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &tm);
  std::ofstream(trash / "info" / (name + ".trashinfo"))
      << "[Trash Info]\nPath=" << JournalField(original) << "\nDeletionDate=" << date << "\n";
}

}  // namespace paravis::testing
