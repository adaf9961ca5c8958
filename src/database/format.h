#pragma once
/// Constants of the .PVI database file. The byte layout, the torn-record
/// recovery and the version history are described in docs/pvi-format.md;
/// keep the two in step.

#include <cstddef>
#include <cstdint>

namespace paravis::pvi_format {

// Header, 19 bytes at offset 0.
inline constexpr size_t kHeaderSize = 19;
inline constexpr size_t kHeaderMagic1Offset = 0;  ///< length byte 3, then "PVI"
inline constexpr char kHeaderMagic1[] = "\003PVI";
inline constexpr size_t kHeaderVersionOffset = 4;   ///< uint16
inline constexpr size_t kHeaderReservedOffset = 6;  ///< 8 bytes, never interpreted
inline constexpr size_t kHeaderReservedSize = 8;
inline constexpr size_t kHeaderMagic2Offset = 14;  ///< length byte 4, then "KELM"
inline constexpr char kHeaderMagic2[] = "\004KELM";
inline constexpr uint16_t kCurrentVersion = 5;

// Record: a fixed block followed by the full path (no terminator).
inline constexpr size_t kThumbOffset = 0;  ///< 24 rows x 72 bytes, top row first, B G R
inline constexpr size_t kThumbSize = 1728;
inline constexpr size_t kFileSizeOffset = 1728;     ///< uint32
inline constexpr size_t kCrcOffset = 1732;          ///< uint32
inline constexpr size_t kFileDateOffset = 1736;     ///< IEEE 754 double, local date-time
inline constexpr size_t kGraphicInfoOffset = 1744;  ///< 16 bytes: type, 3 pad, w, h, bpp, 3 pad
inline constexpr size_t kNameLengthOffset = 1760;   ///< uint16
inline constexpr size_t kRecordFixedSize = 1762;
inline constexpr size_t kMaxNameLength = 0xFFFF;

}  // namespace paravis::pvi_format
