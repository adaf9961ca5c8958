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
/// sotCRC here orders by CRC and path only: membership in the CRC repository
/// is not known to this layer yet.
tSortProc GetSortProcFor(SortOrderType order);

/// The order used by sotIntGroup inside a group (process-wide, initially
/// sotPath).
void SetIntGroupSecondOrderProc(SortOrderType order);

}  // namespace paravis
