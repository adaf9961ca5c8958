#pragma once
/// Replacing exact copies by links: a marked copy whose bytes equal those of
/// a kept picture becomes a hard link to it (same file system only) or a
/// symbolic link. The link is made under a temporary name in the copy's
/// folder and renamed over the copy, so that the path is never missing. The
/// database keeps both records: their content is the same.

#include <cstdint>
#include <string>
#include <vector>

namespace paravis {

class tObjectOwningStringList;
class tPVI;
class tThumb;

enum class tLinkKind { Hard, Symbolic };

/// Whether the files hold the same bytes (false when either cannot be read).
bool SameBytes(const std::string& a, const std::string& b);

/// Replaces `copy` by a link to `kept` after comparing their bytes. Throws
/// EStreamError naming `copy` and the reason (different content, another
/// file system for a hard link, already the same file, ...).
void ReplaceByLink(const std::string& kept, const std::string& copy, tLinkKind kind);

/// Replaces each marked entry of `entries` whose group holds an unmarked
/// record of equal CRC-32 and size by a link to that record's file; the
/// operation is written to the process's journal when one is installed.
/// A file that cannot be replaced stays and gets one line in `errors`.
/// Returns how many were replaced.
int32_t LinkMarkedCopies(const std::vector<tThumb*>& entries, tLinkKind kind, const std::string& database,
                         tObjectOwningStringList& errors);

/// "3 files replaced by hard links", "1 file replaced by a symbolic link".
std::string LinkSummary(int32_t done, tLinkKind kind);

}  // namespace paravis
