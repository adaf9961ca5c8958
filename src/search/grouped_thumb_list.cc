/*
 * Keeps a result list of names and thumb entries that stay paired by index in two parallel
 * vectors, and may own and free the entries. It mirrors its count into a bound list box unless
 * updates are suspended. Later changes reach the box either through SyncCount or, when `update_`
 * falls back to zero, through EndUpdate. Free functions read the list group by group, where a
 * group is a run of entries with the same Side(). They export those runs as text or a file, mark
 * every entry after the first in each run for deletion, and format the summary message.
 */
#include "search/grouped_thumb_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "database/pvi_types.h"
#include "database/text_compare.h"
#include "support/einfmsg.h"
#include "support/file_util.h"

namespace paravis {

TGroupedThumbList::TGroupedThumbList(IThumbListBox* box, bool owns_entries) : box_(box), owns_(owns_entries) {
  if (box_) box_->SetCount(0);
}

TGroupedThumbList::~TGroupedThumbList() {
  if (box_) box_->SetCount(0);
  if (owns_)
    for (tThumb* e : entries_) delete e;
}

void TGroupedThumbList::Bind(IThumbListBox* box) {
  box_ = box;
  if (box_) box_->SetCount(Count());
}

void TGroupedThumbList::Delete(int32_t index) {
  // The pointer is read before erasing, so that it can still be freed after both vectors have lost
  // the row.
  tThumb* entry = entries_[size_t(index)];
  names_.erase(names_.begin() + index);
  entries_.erase(entries_.begin() + index);
  if (owns_) delete entry;
}

std::pair<std::string, std::unique_ptr<tThumb>> TGroupedThumbList::Take(int32_t index) {
  // The returned unique_ptr takes over the entry, so only an owning list may hand one out. The row
  // then leaves both vectors.
  if (!owns_) throw std::logic_error("TGroupedThumbList::Take: the list does not own its entries");
  std::pair<std::string, std::unique_ptr<tThumb>> row(std::move(names_[size_t(index)]),
                                                      std::unique_ptr<tThumb>(entries_[size_t(index)]));
  names_.erase(names_.begin() + index);
  entries_.erase(entries_.begin() + index);
  return row;
}

void TGroupedThumbList::Insert(int32_t index, std::string name, std::unique_ptr<tThumb> entry) {
  names_.insert(names_.begin() + index, std::move(name));
  entries_.insert(entries_.begin() + index, owns_ ? entry.release() : entry.get());
  SyncCount();
}

void TGroupedThumbList::SyncCount() {
  if (box_ && update_ == 0) box_->SetCount(Count());
}

void TGroupedThumbList::Add(std::string name, std::unique_ptr<tThumb> entry) {
  // Room in both lists first, so that neither push can fail after the
  // other; growing by half keeps a long result linear.
  auto room = [](auto& v) {
    if (v.size() == v.capacity()) v.reserve(std::max<size_t>(16, v.size() + v.size() / 2));
  };
  room(names_);
  room(entries_);
  names_.push_back(std::move(name));
  entries_.push_back(owns_ ? entry.release() : entry.get());
  SyncCount();
}

void TGroupedThumbList::Assign(const TGroupedThumbList& other) {
  if (box_) box_->SetCount(0);
  FreeEntriesAndClear();
  // The list now shares the other list's pointers, so it gives up ownership. Its own entries were
  // freed first, under its old ownership.
  owns_ = false;
  names_ = other.names_;
  entries_ = other.entries_;
  SyncCount();
}

void TGroupedThumbList::Clear() {
  names_.clear();
  entries_.clear();
}

void TGroupedThumbList::FreeEntriesAndClear() {
  if (owns_)
    for (tThumb* e : entries_) delete e;
  Clear();
}

void TGroupedThumbList::EndUpdate() {
  // Only the call that brings `update_` to zero refreshes the box. Redraw is off while the count
  // changes, and it is switched back on even if the box throws.
  if (update_ > 0 && --update_ == 0 && box_) {
    box_->SetRedraw(false);
    try {
      const int32_t row = box_->ItemIndex();
      box_->SetCount(Count());
      // The selection is restored only if it still lies inside the new count. For example, row 5
      // survives a count of 6 but not a count of 5.
      if (row >= 0 && row < Count()) box_->SelectRow(row);
    } catch (...) {
      box_->SetRedraw(true);
      throw;
    }
    box_->SetRedraw(true);
  }
}

int32_t TGroupedThumbList::ItemIndexOfFileName(std::string_view file_name) {
  for (size_t i = 0; i < names_.size(); ++i)
    if (CompareTextCI(names_[i], file_name) == 0) return int32_t(i);
  return -1;
}

std::vector<std::string> ExportLines(const TGroupedThumbList& list) {
  std::vector<std::string> lines;
  for (int32_t i = 0; i < list.Count(); ++i) {
    // A blank line separates runs of different Side(). For example, sides A, A, B give the lines
    // a, b, "", c.
    if (i > 0 && list.Objects(i)->Side() != list.Objects(i - 1)->Side()) lines.emplace_back();
    lines.push_back(list.Objects(i)->GetFileName());
  }
  return lines;
}

std::string ExportText(const TGroupedThumbList& list, std::string_view eol) {
  std::string out;
  for (const auto& line : ExportLines(list)) {
    out += line;
    out += eol;
  }
  return out;
}

void ExportResultToFile(const TGroupedThumbList& list, const std::string& file) {
  // Lines end in CR LF.
  const std::string text = ExportText(list, "\r\n");
  try {
    tReplacementFile out(file, NewFileMode());
    out.Write(text.data(), text.size());
    ::close(out.Commit(false));
  } catch (const EFileError& e) {
    // Replace failures keep their own wording, and every other file error reads as a write
    // failure.
    const char* what = e.what_failed() == "Cannot replace" ? "Cannot replace" : "Cannot write";
    throw EInfMsg::Fmt("%s \"%s\": %s", what, file.c_str(), std::strerror(e.err()));
  }
}

int32_t Overkill(TGroupedThumbList& list) {
  int32_t marked = 0;
  for (int32_t i = 1; i < list.Count(); ++i) {
    tThumb* e = list.Objects(i);
    // The first entry of each run stays unmarked. For example, sides A, A, A, B, B mark the 2nd,
    // 3rd and 5th entries, which gives 3. An entry is counted only if its mark actually took.
    if (e->Side() != list.Objects(i - 1)->Side()) continue;
    e->SetDeletionMark(true);
    if (e->GetDeletionMark()) ++marked;
  }
  return marked;
}

std::string GroupsMessage(int64_t groups, int64_t files) {
  return StrFormat("%lld groups (%lld files)", static_cast<long long>(groups), static_cast<long long>(files));
}

}  // namespace paravis
