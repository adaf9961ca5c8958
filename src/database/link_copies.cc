/*
 * Replaces marked duplicate pictures by hard or symbolic links to an unmarked record of the same
 * group, CRC-32 and size. LinkMarkedCopies pairs each marked record with its kept file and writes
 * the whole batch to the operations journal before any file changes. It then calls ReplaceByLink
 * for each pair and marks the finished files done. ReplaceByLink checks file type, identity, file
 * system and SameBytes, makes the link under a temporary name and renames it over the copy.
 */
#include "database/link_copies.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <tuple>
#include <unordered_set>

#include "database/operations_journal.h"
#include "database/pvi_types.h"
#include "database/thumb.h"
#include "support/einfmsg.h"
#include "support/needful_things.h"
#include "support/streams.h"
#include "support/string_lists.h"

namespace paravis {

namespace {

/// Reads up to `n` bytes; fewer only at the end of the file. -1 on error.
ssize_t ReadUpTo(int fd, char* buf, size_t n) {
  // read may return fewer bytes than asked, so it is repeated. EINTR restarts it and 0 ends it, so
  // only the last block of a file comes back short.
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd, buf + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    got += size_t(r);
  }
  return ssize_t(got);
}

[[noreturn]] void Refuse(const std::string& copy, const std::string& why) {
  throw EStreamError(StrFormat("\"%s\" not replaced by a link: %s", copy.c_str(), why.c_str()));
}

}  // namespace

bool SameBytes(const std::string& a, const std::string& b) {
  // O_NONBLOCK keeps open from waiting on a FIFO or device; the S_ISREG test below then rejects
  // such a file.
  const int fa = ::open(a.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  const int fb = ::open(b.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  bool same = fa >= 0 && fb >= 0;
  struct stat sa {
  }, sb{};
  same = same && ::fstat(fa, &sa) == 0 && ::fstat(fb, &sb) == 0 && S_ISREG(sa.st_mode) && S_ISREG(sb.st_mode) &&
         sa.st_size == sb.st_size;
  // Compares in 1 MiB blocks. For two 2.5 MiB files, reads of 1 MiB, 1 MiB and 0.5 MiB match, the
  // fourth pair returns 0 and the loop stops with same still true.
  std::vector<char> ba(1 << 20), bb(1 << 20);
  while (same) {
    const ssize_t na = ReadUpTo(fa, ba.data(), ba.size()), nb = ReadUpTo(fb, bb.data(), bb.size());
    if (na < 0 || na != nb || std::memcmp(ba.data(), bb.data(), size_t(na)) != 0) same = false;
    if (na <= 0) break;
  }
  if (fa >= 0) ::close(fa);
  if (fb >= 0) ::close(fb);
  return same;
}

void ReplaceByLink(const std::string& kept, const std::string& copy, tLinkKind kind) {
  struct stat sk {
  }, sc{};
  // lstat does not follow links, so a copy that is itself a symbolic link is refused; stat on the
  // kept file follows them.
  if (::lstat(copy.c_str(), &sc) != 0 || !S_ISREG(sc.st_mode)) Refuse(copy, "it is not a regular file");
  if (::stat(kept.c_str(), &sk) != 0) Refuse(copy, StrFormat("the kept file \"%s\" is missing", kept.c_str()));
  if (sk.st_dev == sc.st_dev && sk.st_ino == sc.st_ino) Refuse(copy, "it is the kept file already");
  if (kind == tLinkKind::Hard && sk.st_dev != sc.st_dev)
    Refuse(copy, StrFormat("the kept file \"%s\" is on another file system", kept.c_str()));
  if (!SameBytes(kept, copy)) Refuse(copy, StrFormat("its bytes differ from the kept file \"%s\"", kept.c_str()));
  // The temporary link sits in the copy's folder so that rename stays on one file system. With no
  // '/', rfind gives npos, npos + 1 is 0 and the folder is empty, the current directory.
  const std::string folder = copy.substr(0, copy.rfind('/') + 1);
  const std::string target = kind == tLinkKind::Symbolic ? std::filesystem::absolute(kept).string() : kept;
  std::string temp;
  // A taken name tries the next n. Another error, or EEXIST once n passes 1000 (1002 tries),
  // refuses the copy with nothing changed.
  for (int n = 0;; ++n) {
    temp = folder + StrFormat(".paravis-link-%d-%d", int(::getpid()), n);
    const int made =
        kind == tLinkKind::Hard ? ::link(target.c_str(), temp.c_str()) : ::symlink(target.c_str(), temp.c_str());
    if (made == 0) break;
    if (errno != EEXIST || n > 1000) {
      const int err = errno;
      Refuse(copy, err == EXDEV ? std::string("the kept file is on another file system") : std::strerror(err));
    }
  }
  // rename replaces the copy in one step, so the path names either the old copy or the link; on
  // failure the temporary link is removed.
  if (::rename(temp.c_str(), copy.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    Refuse(copy, std::strerror(err));
  }
}

int32_t LinkMarkedCopies(const std::vector<tThumb*>& entries, tLinkKind kind, const std::string& database,
                         tObjectOwningStringList& errors) {
  // The unmarked records of each group by content: the files to link to.
  std::map<std::tuple<int32_t, uint32_t, uint32_t>, const tPVItem*> kept;
  std::vector<tPVItem*> marked;
  std::unordered_set<const tPVItem*> seen;
  for (const tThumb* e : entries) {
    tPVItem* item = e->Item();
    if (item->group_id == 0 || !seen.insert(item).second) continue;
    // emplace keeps the first unmarked record of a key; later unmarked ones with the same key are
    // not link targets.
    if (item->deletion_mark)
      marked.push_back(item);
    else
      kept.emplace(std::make_tuple(item->group_id, item->crc, item->file_size), item);
  }
  tJournalOperation op;
  op.kind = kind == tLinkKind::Hard ? tJournalKind::HardLink : tJournalKind::SymbolicLink;
  op.database = database;
  // pairs and op.files grow together, so index i of both names the same file when it is marked
  // done below.
  std::vector<std::pair<tPVItem*, const tPVItem*>> pairs;
  for (tPVItem* item : marked) {
    const auto found = kept.find(std::make_tuple(item->group_id, item->crc, item->file_size));
    if (found == kept.end()) {
      errors.Add(
          StrFormat("\"%s\" not replaced by a link: no unmarked exact copy in its group", item->GetFN().c_str()));
      continue;
    }
    // A copy that leads to the kept file already (linked before) is done.
    struct stat sk {
    }, sc{};
    // stat follows links, so a copy already linked to the kept file is skipped without an error
    // line or journal entry.
    if (::stat(found->second->GetFN().c_str(), &sk) == 0 && ::stat(item->GetFN().c_str(), &sc) == 0 &&
        sk.st_dev == sc.st_dev && sk.st_ino == sc.st_ino)
      continue;
    pairs.emplace_back(item, found->second);
    op.files.push_back(JournalFileAt(item->GetFN(), item->file_size, item->crc));
    op.files.back().target = found->second->GetFN();
  }
  if (pairs.empty()) return 0;
  tOperationsJournal* journal = OperationsJournal();
  if (journal) {
    try {
      // If the journal cannot record the batch, no file is replaced.
      journal->Begin(op);
    } catch (const std::exception& e) {
      errors.Add(StrFormat("No file replaced by a link: the operations journal cannot be written (%s)", e.what()));
      return 0;
    }
  }
  int32_t done = 0;
  for (size_t i = 0; i < pairs.size(); ++i) {
    try {
      ReplaceByLink(pairs[i].second->GetFN(), pairs[i].first->GetFN(), kind);
      op.files[i].done = true;
      pairs[i].first->deletion_mark = false;
      ++done;
    } catch (const std::exception& e) {
      errors.Add(e.what());
    }
  }
  if (journal) {
    try {
      journal->Complete(op);
    } catch (const std::exception& e) {
      errors.Add(StrFormat("The operations journal cannot be completed (%s)", e.what()));
    }
  }
  return done;
}

std::string LinkSummary(int32_t done, tLinkKind kind) {
  const char* what = kind == tLinkKind::Hard ? "hard link" : "symbolic link";
  if (done == 1) return StrFormat("1 file replaced by a %s", what);
  // "%ss" adds the plural s: 3 gives "3 files replaced by hard links", and 0 takes this plural
  // form too.
  return StrFormat("%d files replaced by %ss", int(done), what);
}

}  // namespace paravis
