#pragma once
/// Owning string lists: the error lists of long operations, whose entries carry
/// the call stack and context captured when a failure was recorded.

#include <memory>
#include <string>
#include <vector>

namespace paravis {

/// Base of the objects a tObjectOwningStringList owns.
class tListObject {
 public:
  virtual ~tListObject() = default;
};

/// A list object holding lines, e.g. the call stack and context of an error.
class tStringsObject : public tListObject {
 public:
  tStringsObject() = default;
  explicit tStringsObject(std::vector<std::string> lines) : lines(std::move(lines)) {}
  std::vector<std::string> lines;
};

/// A string list whose entries may carry an object that the list owns.
/// Clearing frees every entry's object, first entry first, then removes the
/// strings; destroying the list clears it.
class tObjectOwningStringList {
 public:
  tObjectOwningStringList() = default;
  ~tObjectOwningStringList() { Clear(); }
  tObjectOwningStringList(const tObjectOwningStringList&) = delete;
  tObjectOwningStringList& operator=(const tObjectOwningStringList&) = delete;

  /// Appends an entry; returns its index.
  size_t Add(std::string text, std::unique_ptr<tListObject> object = nullptr);
  size_t Count() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }
  const std::string& Strings(size_t index) const { return entries_.at(index).text; }
  /// The entry's object, owned by the list; null when it has none.
  tListObject* Objects(size_t index) const { return entries_.at(index).object.get(); }
  void Clear();
  /// Appends the entries of `other` with their objects, in order; `other`
  /// is empty afterwards.
  void TakeOver(tObjectOwningStringList& other);

 private:
  struct Entry {
    std::string text;
    std::unique_ptr<tListObject> object;
  };
  std::vector<Entry> entries_;
};

}  // namespace paravis
