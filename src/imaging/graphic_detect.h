#pragma once
/// Picture type detection by content and header analysis. The file name is
/// never looked at. Detection reads only the head of a stream (never a whole
/// large file). All functions are re-entrant.

#include <cstdint>
#include <string>

#include "imaging/graphic_types.h"
#include "support/streams.h"

namespace paravis {

/// Detection only: the first rule that matches wins. The stream is left at 0.
TGraphicType GetGraphicType(tStream& stream);

/// Detection plus header analysis into `info`. The stream is left at position
/// 0 whatever happens. A picture whose header declares more than PixelLimit()
/// pixels is reported as it is, with `exceeds_pixel_limit` set.
void GetGraphicType(tStream& stream, TGraphicInfo& info);

/// Opens the file read-only and analyses it. A file that cannot be opened
/// gives the all-zero info (type 0) and no error; errors raised while
/// analysing an opened file reach the caller.
TGraphicInfo GetGraphicType(const std::string& file_name);

/// True when the stream holds an enhanced metafile header; position unchanged.
bool TestEMF(tStream& stream);

/// The 16-bit exclusive-or of the first ten little-endian 16-bit words.
uint16_t ComputeAldusChecksum(const uint8_t bytes[20]);

/// Largest width x height that header analysis accepts without flagging and
/// that loading will allocate. Default 2^28.
uint64_t PixelLimit();
void SetPixelLimit(uint64_t pixels);
inline constexpr uint64_t kDefaultPixelLimit = uint64_t{1} << 28;

}  // namespace paravis
