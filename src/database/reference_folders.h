#pragma once
/// Reference folders: the folders whose pictures are the originals the user
/// keeps. Their pictures are never marked by a rule or by overkill, and the
/// delete and move of marked files leaves them where they are.

#include <string>
#include <string_view>
#include <vector>

namespace paravis {

class tPVItem;

class tReferenceFolders {
 public:
  tReferenceFolders() = default;
  /// `folders`: full paths, with or without '/' at the end.
  explicit tReferenceFolders(const std::vector<std::string>& folders);

  bool empty() const { return folders_.empty(); }
  /// The folders, each ending with '/'.
  const std::vector<std::string>& Folders() const { return folders_; }
  /// The reference folder below which the file or folder `path` (a full
  /// path) lies, at any depth; nullptr when it lies below none.
  const std::string* FolderOf(std::string_view path) const;
  /// Whether the record's picture lies below a reference folder.
  bool Holds(const tPVItem& item) const;

 private:
  std::vector<std::string> folders_;
};

}  // namespace paravis
