#pragma once
/// The record orders: each SortOrderType names a compare rule over records.
/// Rules that end in path order use SortByPath (and so the priority
/// directory set).

#include <cstdint>
#include <functional>

#include "database/pvi_types.h"

namespace paravis {

enum class SortOrderType : uint8_t {
  sotPath = 0,
  sotPathInbound = 1,
  sotPicDim = 2,
  sotIntGroup = 3,
  sotCRC = 4,
  sotDate = 5,
  sotFileSize = 6,
  sotPicExtends = 7,
};

/// Negative when `a` comes first.
using tSortProc = int (*)(const tPVItem& a, const tPVItem& b);

/// The compare rule of `order`; throws std::invalid_argument
/// "Class_PVI.GetSortProcFor: unhandled SortOrderType!" for any other value.
/// sotCRC puts records in the process's CRC repository first (asked through
/// the record's cache).
tSortProc GetSortProcFor(SortOrderType order);

/// The order used by sotIntGroup inside a group (process-wide, initially
/// sotPath).
void SetIntGroupSecondOrderProc(SortOrderType order);
SortOrderType IntGroupSecondOrder();

/// Whether the rule of `order` ends in path order (and so never finds two
/// different records equal unless their paths are identical).
bool OrderEndsInPath(SortOrderType order);

}  // namespace paravis
