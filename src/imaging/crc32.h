#pragma once
/// CRC-32 as the database, the CRC repository and the engine store it: the
/// reflected polynomial 0xEDB88320, register started at 0xFFFFFFFF and
/// complemented at the end ("123456789" gives 0xCBF43926).
///
/// The whole content of a stream is always hashed, from offset 0 to its end,
/// whatever the stream's position; files are hashed through a read-only
/// mapping of the whole file, released as soon as the value is known.

#include <cstddef>
#include <cstdint>
#include <string>

#include "support/streams.h"

namespace paravis {

/// The register before the first byte, and the value a register gives
/// after the last: hashing in pieces is kCRC32Start, UpdateCRC32 over each
/// piece in turn, then FinishCRC32.
inline constexpr uint32_t kCRC32Start = 0xFFFFFFFFu;
inline constexpr uint32_t FinishCRC32(uint32_t crc) { return ~crc; }

/// Runs the table step over `length` bytes and returns the new register;
/// no initial value and no final complement. Uses carry-less multiplication
/// (on 512-bit registers where the processor has them) when the processor has
/// it, else slicing-by-8; all give the table step's values.
uint32_t UpdateCRC32(uint32_t crc, const void* buffer, size_t length);

/// The complement of UpdateCRC32 started with 0xFFFFFFFF; 0 for no bytes.
uint32_t CalcCRC(const void* buffer, size_t length);

/// The whole file behind a handle stream: 0 for an empty file (nothing is
/// mapped), else the buffer form over a read-only mapping of the file. The
/// stream's position is not moved. Throws EFileMappingError when the file
/// cannot be mapped and EStreamError when it shrinks while it is hashed.
uint32_t CalcCRC(tHandleStream& stream);

/// Opens `file_name` read-only (others may read and write it) and returns the
/// file form; the file is closed afterwards. Throws EFOpenError when it
/// cannot be opened.
uint32_t CalcCRC(const std::string& file_name);

/// Sets the position to 0 and hashes the stream's whole memory.
uint32_t CalcCRC(tCustomMemoryStream& stream);

/// A memory stream takes the memory form, a handle stream the file form;
/// any other stream raises std::invalid_argument.
uint32_t CalcCRC(tStream& stream);

/// The single implementations behind UpdateCRC32, exposed for the tests and
/// the benchmark. All return the same values.
namespace crc32_impl {
/// One byte at a time through the 256-entry table: the defining step.
uint32_t Table(uint32_t crc, const uint8_t* p, size_t n);
/// Eight bytes at a time through eight tables.
uint32_t Slicing8(uint32_t crc, const uint8_t* p, size_t n);
/// True when the processor can run Clmul().
bool HaveClmul();
/// Folding with carry-less multiplication (PCLMULQDQ); only when HaveClmul().
uint32_t Clmul(uint32_t crc, const uint8_t* p, size_t n);
/// True when the processor can run Vpclmul() (AVX-512 with VPCLMULQDQ).
bool HaveVpclmul();
/// The same folding on 512-bit registers, four times the bytes a round;
/// only when HaveVpclmul().
uint32_t Vpclmul(uint32_t crc, const uint8_t* p, size_t n);
/// CalcCRC over mapped file bytes whose pages may vanish (the file shrank):
/// returns false instead of dying of SIGBUS when they do.
bool CalcMappedCRC(const uint8_t* p, size_t n, uint32_t* crc);
}  // namespace crc32_impl

}  // namespace paravis
