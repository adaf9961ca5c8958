/*
 * Maps each SortOrderType to a three-way compare function over records and keeps the process-wide
 * second order that the integer-group rule applies inside a group. GetSortProcFor is the
 * dispatcher. SetIntGroupSecondOrderProc updates the second-order function and its type together
 * in two globals. ByIntGroup and OrderEndsInPath read those globals on every call. Most rules
 * break ties with SortByPath; the extents rule does not.
 */
#include "database/sort_orders.h"

#include <stdexcept>

namespace paravis {

namespace {

template <typename T>
int Cmp(T a, T b) {
  // Uses only operator<, so it serves integers and the double file dates alike; values where
  // neither is less than the other give 0.
  return a < b ? -1 : b < a ? 1 : 0;
}

int ByPath(const tPVItem& a, const tPVItem& b) { return SortByPath(a, b); }

int ByPicDim(const tPVItem& a, const tPVItem& b) {
  int r = Cmp(GraphicTypeInfo(a.info.type).sort_letter, GraphicTypeInfo(b.info.type).sort_letter);
  if (r) return r;
  // The products are taken in 64 bits so width times height cannot overflow. The arguments are
  // swapped so larger areas come first: 640x480 (307200) sorts before 320x240 (76800).
  r = Cmp(uint64_t(b.info.width) * b.info.height, uint64_t(a.info.width) * a.info.height);  // larger first
  if (r) return r;
  r = Cmp(b.file_size, a.file_size);
  return r ? r : SortByPath(a, b);
}

// Changed only through SetIntGroupSecondOrderProc, which keeps it in step with g_second_order_type
// below.
tSortProc g_second_order = ByPath;
SortOrderType g_second_order_type = SortOrderType::sotPath;

int ByIntGroup(const tPVItem& a, const tPVItem& b) {
  // Grouped records (id not 0) come before ungrouped ones: ids 5 and 0 give -1 when a holds 5.
  if ((a.group_id == 0) != (b.group_id == 0)) return a.group_id != 0 ? -1 : 1;
  int r = Cmp(a.group_id, b.group_id);
  return r ? r : g_second_order(a, b);
}

int ByCRC(const tPVItem& a, const tPVItem& b) {
  const bool in_a = a.GetCachedInCRCBlackList(), in_b = b.GetCachedInCRCBlackList();
  // Records whose CRC is blacklisted come first.
  if (in_a != in_b) return in_a ? -1 : 1;
  int r = Cmp(a.crc, b.crc);
  return r ? r : SortByPath(a, b);
}

int ByDate(const tPVItem& a, const tPVItem& b) {
  int r = Cmp(a.file_date, b.file_date);
  return r ? r : SortByPath(a, b);
}

int ByFileSize(const tPVItem& a, const tPVItem& b) {
  int r = Cmp(b.file_size, a.file_size);
  return r ? r : SortByPath(a, b);
}

// There is no path tie-break, so records of equal width and height compare 0; OrderEndsInPath
// answers false for this rule.
int ByExtents(const tPVItem& a, const tPVItem& b) {
  int r = Cmp(a.info.width, b.info.width);
  return r ? r : Cmp(a.info.height, b.info.height);
}

}  // namespace

tSortProc GetSortProcFor(SortOrderType order) {
  switch (order) {
    case SortOrderType::sotPath:
    case SortOrderType::sotPathInbound:
      return ByPath;
    case SortOrderType::sotPicDim:
      return ByPicDim;
    case SortOrderType::sotIntGroup:
      return ByIntGroup;
    case SortOrderType::sotCRC:
      return ByCRC;
    case SortOrderType::sotDate:
      return ByDate;
    case SortOrderType::sotFileSize:
      return ByFileSize;
    case SortOrderType::sotPicExtends:
      return ByExtents;
  }
  // Reached only by a value outside the enumerators, since the switch returns for each of them.
  throw std::invalid_argument("Class_PVI.GetSortProcFor: unhandled SortOrderType!");
}

void SetIntGroupSecondOrderProc(SortOrderType order) {
  // With ByIntGroup as its own second order, any tie inside a group would call ByIntGroup again
  // with the same records and never stop.
  if (order == SortOrderType::sotIntGroup) throw std::invalid_argument("sotIntGroup cannot be its own second order");
  g_second_order = GetSortProcFor(order);
  g_second_order_type = order;
}

SortOrderType IntGroupSecondOrder() { return g_second_order_type; }

bool OrderEndsInPath(SortOrderType order) {
  switch (order) {
    case SortOrderType::sotPicExtends:
      return false;
    case SortOrderType::sotIntGroup:
      // Recurses at most once, because the stored second order is never sotIntGroup.
      return OrderEndsInPath(g_second_order_type);
    default:
      return true;
  }
}

}  // namespace paravis
