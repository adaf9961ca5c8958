#pragma once
/// The result window's undo stack: marks and file operations in the order
/// they were done, each with the text of its undo action and the function
/// that takes it back. Any part of the window (or a window built over it)
/// pushes its own entries with Push().

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace paravis {

class tUndoStack {
 public:
  /// How many entries are kept; the oldest go first.
  static constexpr size_t kLimit = 200;

  /// `text` completes "Undo: ..." (e.g. "delete 3 files").
  void Push(std::string text, std::function<void()> undo) {
    if (entries_.size() >= kLimit) entries_.erase(entries_.begin());
    entries_.push_back({std::move(text), std::move(undo)});
    Changed();
  }
  bool CanUndo() const { return !entries_.empty(); }
  size_t Count() const { return entries_.size(); }
  /// The text of the entry Undo() takes back (empty: none).
  std::string Text() const { return entries_.empty() ? std::string() : entries_.back().text; }
  /// Takes back the last entry. The entry leaves the stack before it runs:
  /// an undo that fails is not tried again by the next Ctrl+Z.
  void Undo() {
    if (entries_.empty()) return;
    std::function<void()> undo = std::move(entries_.back().undo);
    entries_.pop_back();
    Changed();
    undo();
  }
  void Clear() {
    entries_.clear();
    Changed();
  }
  /// Called after every change of the stack (the window's action follows it).
  void SetChanged(std::function<void()> changed) { changed_ = std::move(changed); }

 private:
  struct tEntry {
    std::string text;
    std::function<void()> undo;
  };
  void Changed() const {
    if (changed_) changed_();
  }
  std::vector<tEntry> entries_;
  std::function<void()> changed_;
};

}  // namespace paravis
