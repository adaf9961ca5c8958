/*
 * Holds folder paths normalised to end with '/'; a path or record belongs to the first folder that
 * is a byte-wise prefix of it.
 */
#include "database/reference_folders.h"

#include "database/pvi_types.h"

namespace paravis {

tReferenceFolders::tReferenceFolders(const std::vector<std::string>& folders) {
  for (std::string f : folders) {
    if (f.empty()) continue;
    // The delimiter keeps "/ref" from matching "/reference/".
    if (f.back() != '/') f.push_back('/');
    folders_.push_back(std::move(f));
  }
}

const std::string* tReferenceFolders::FolderOf(std::string_view path) const {
  for (const std::string& f : folders_)
    if (path.starts_with(f)) return &f;
  return nullptr;
}

bool tReferenceFolders::Holds(const tPVItem& item) const {
  // The record's folder path ends with '/', as the reference folders do.
  return !folders_.empty() && FolderOf(item.DirList()->GetPath(item.DirId())) != nullptr;
}

}  // namespace paravis
