#pragma once
/// The quality a JPEG was saved at, estimated from its quantisation tables.
///
/// Only the headers up to the first scan are read (libjpeg's header reader),
/// never the picture data, and at most kMaxJpegHeaderBytes of them: a file
/// whose tables lie further in is not estimated.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace paravis {

/// Metadata segments before the tables beyond this many bytes make the
/// estimate give up (real files keep their tables in the first megabytes).
inline constexpr int64_t kMaxJpegHeaderBytes = 16 << 20;

/// The quality 1..100 whose standard tables (the ones encoders scale with a
/// quality setting) come nearest to the file's luminance and chrominance
/// tables; nullopt when `bytes` is no JPEG or its headers do not parse.
std::optional<int> EstimateJpegQuality(std::span<const uint8_t> bytes);

/// The same for the file `path`, read from its start; nullopt also when the
/// file cannot be opened.
std::optional<int> EstimateJpegQualityOfFile(const std::string& path);

}  // namespace paravis
