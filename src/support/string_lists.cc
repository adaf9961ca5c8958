/*
 * Implements the owning string list on a vector of text and object entries.
 */
#include "support/string_lists.h"

#include "support/source_units.h"

PARAVIS_SOURCE_UNIT()

namespace paravis {

size_t tObjectOwningStringList::Add(std::string text, std::unique_ptr<tListObject> object) {
  entries_.push_back({std::move(text), std::move(object)});
  return entries_.size() - 1;
}

void tObjectOwningStringList::Clear() {
  // Objects are released front to back explicitly before the vector is cleared, which gives the
  // documented order.
  for (auto& entry : entries_) entry.object.reset();
  entries_.clear();
}

void tObjectOwningStringList::TakeOver(tObjectOwningStringList& other) {
  if (&other == this) return;
  for (auto& entry : other.entries_) entries_.push_back(std::move(entry));
  other.entries_.clear();
}

}  // namespace paravis
