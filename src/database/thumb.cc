/*
 * tThumb reads a record's fields through the pointer it holds, formatting some of them for
 * display. Every call dereferences item_, so the record must outlive the thumb. The bitmap and the
 * pairwise difference both come from the record's pattern.
 */
#include "database/thumb.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>

#include "database/crc_repository.h"
#include "database/date_time.h"
#include "database/pvi_types.h"

namespace paravis {

std::string tThumb::GetFileName() const { return item_->GetFN(); }
uint32_t tThumb::GetFileSize() const { return item_->file_size; }

std::string tThumb::GetCRC() const {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08X", item_->crc);
  return buf;
}

std::string tThumb::GetFileDate() const {
  tDateTimeParts p = DecodeDateTime(item_->file_date);
  // Only year, month and day are set before %x prints the locale's date form. A result too long
  // for the buffer makes strftime return 0, which yields an empty string.
  struct tm t {};
  t.tm_year = p.year - 1900;
  t.tm_mon = p.month - 1;
  t.tm_mday = p.day;
  char buf[64];
  size_t n = std::strftime(buf, sizeof buf, "%x", &t);
  return std::string(buf, n);
}

TGraphicType tThumb::GetGraphicType() const { return item_->info.type; }
double tThumb::GetCompressionPercent() const { return item_->GetCompressionPercent(); }
tBitmap24 tThumb::GetBMP() const { return GetBitmapFromMuster(item_->Pattern()); }
bool tThumb::GetDeletionMark() const { return item_->deletion_mark; }

void tThumb::SetDeletionMark(bool flag) {
  struct stat st {};
  // Existence means a successful stat of the path, so a missing or unreachable file clears the
  // mark even when flag is true.
  item_->deletion_mark = flag && ::stat(item_->GetFN().c_str(), &st) == 0;
}

bool tThumb::IsInCrcList() const {
  const tCRCList* repository = CRCRepository();
  // With no repository set, the answer is false.
  return repository && repository->CheckCRCExists(item_->crc, item_->file_size);
}

int32_t tThumb::GetDifference(const tThumb& a, const tThumb& b) {
  return PatternDifference(a.item_->Pattern(), b.item_->Pattern());
}

}  // namespace paravis
