#include "imaging/crc32.h"

#include <cstring>
#include <stdexcept>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PARAVIS_CRC_X86 1
#endif

#include "imaging/file_mapping.h"
#include "support/einfmsg.h"

namespace paravis {

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;

struct Tables {
  // t[0] is the table of the byte step; t[k][n] is t[0][n] run through k
  // further zero bytes, which lets eight bytes be looked up at once.
  uint32_t t[8][256];
};

constexpr Tables MakeTables() {
  Tables tables{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t r = n;
    for (int bit = 0; bit < 8; ++bit) r = (r & 1) ? (r >> 1) ^ kPolynomial : r >> 1;
    tables.t[0][n] = r;
  }
  for (int k = 1; k < 8; ++k)
    for (int n = 0; n < 256; ++n) {
      uint32_t prev = tables.t[k - 1][n];
      tables.t[k][n] = tables.t[0][prev & 0xFF] ^ (prev >> 8);
    }
  return tables;
}

constexpr Tables kTables = MakeTables();
static_assert(kTables.t[0][1] == 0x77073096u);
static_assert(kTables.t[0][255] == 0x2D02EF8Du);

inline uint64_t LoadLE64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  return v;
}

}  // namespace

namespace crc32_impl {

uint32_t Table(uint32_t crc, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) crc = kTables.t[0][(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

uint32_t Slicing8(uint32_t crc, const uint8_t* p, size_t n) {
  const auto& t = kTables.t;
  while (n >= 8) {
    uint64_t v = LoadLE64(p) ^ crc;
    crc = t[7][v & 0xFF] ^ t[6][(v >> 8) & 0xFF] ^ t[5][(v >> 16) & 0xFF] ^ t[4][(v >> 24) & 0xFF] ^
          t[3][(v >> 32) & 0xFF] ^ t[2][(v >> 40) & 0xFF] ^ t[1][(v >> 48) & 0xFF] ^ t[0][v >> 56];
    p += 8;
    n -= 8;
  }
  return Table(crc, p, n);
}

#ifdef PARAVIS_CRC_X86

bool HaveClmul() {
  static const bool have = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  }();
  return have;
}

namespace {

// Folding constants of the reflected polynomial: x^(k) mod P for the fold
// distances used below, bit-reflected and shifted left by one (see Gopal et
// al., "Fast CRC Computation for Generic Polynomials Using PCLMULQDQ").
alignas(16) const uint64_t kFold512[2] = {0x0154442bd4, 0x01c6e41596};  // 4 x 128 bits
alignas(16) const uint64_t kFold128[2] = {0x01751997d0, 0x00ccaa009e};  // 128 bits
alignas(16) const uint64_t kFold64[2] = {0x0163cd6124, 0};              // 64 -> 32 bits
alignas(16) const uint64_t kBarrett[2] = {0x01db710641, 0x01f7011641};  // P', mu

__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i acc, __m128i k, __m128i data) {
  __m128i lo = _mm_clmulepi64_si128(acc, k, 0x00);
  __m128i hi = _mm_clmulepi64_si128(acc, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(hi, lo), data);
}

inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// How far ahead the folding loops ask for the bytes they will read. A file
// read through a mapping lies in small pieces scattered over memory, and the
// processor stops fetching ahead at the end of each: a mapped file written
// in 64 KiB pieces was hashed at 6.4-6.9 GB/s without this and 9.6-10.0
// with it (`bench_crc --benchmark_filter=MappedFile`), the camera files of
// the scan benchmark at 5.2-5.8 and 6.5-6.7 GB/s.
constexpr size_t kPrefetchAhead = 4096;

// (The address may lie past the end of the bytes: a prefetch never faults.)
inline void Prefetch(const uint8_t* p) {
  _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) + kPrefetchAhead), _MM_HINT_T0);
}

// The folded 128 bits `x1` of everything before `p`, then the `n` bytes
// from `p` (a multiple of 16), down to the 32-bit register.
__attribute__((target("pclmul,sse4.1"))) uint32_t FinishBlocks(__m128i x1, const uint8_t* p, size_t n) {
  __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold128));
  while (n >= 16) {
    x1 = Fold(x1, k, Load(p));
    p += 16;
    n -= 16;
  }

  // 128 -> 64 bits.
  const __m128i mask32 = _mm_setr_epi32(~0, 0, ~0, 0);
  __m128i x2b = _mm_clmulepi64_si128(x1, k, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2b);
  // 64 -> 32 bits.
  k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kFold64));
  x2b = _mm_srli_si128(x1, 4);
  x1 = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k, 0x00);
  x1 = _mm_xor_si128(x1, x2b);
  // Barrett reduction to the 32-bit register.
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(kBarrett));
  x2b = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k, 0x10);
  x2b = _mm_clmulepi64_si128(_mm_and_si128(x2b, mask32), k, 0x00);
  x1 = _mm_xor_si128(x1, x2b);
  return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

// Needs n >= 64 and n a multiple of 16.
__attribute__((target("pclmul,sse4.1"))) uint32_t ClmulBlocks(uint32_t crc, const uint8_t* p, size_t n) {
  __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = Load(p + 16);
  __m128i x3 = Load(p + 32);
  __m128i x4 = Load(p + 48);
  p += 64;
  n -= 64;

  // Four independent lanes, each folded forward by 512 bits per round.
  __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold512));
  while (n >= 64) {
    Prefetch(p);
    x1 = Fold(x1, k, Load(p));
    x2 = Fold(x2, k, Load(p + 16));
    x3 = Fold(x3, k, Load(p + 32));
    x4 = Fold(x4, k, Load(p + 48));
    p += 64;
    n -= 64;
  }

  // The lanes into one.
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold128));
  x1 = Fold(x1, k, x2);
  x1 = Fold(x1, k, x3);
  x1 = Fold(x1, k, x4);
  return FinishBlocks(x1, p, n);
}

// The same folding four 128-bit lanes to a 512-bit register, four registers
// at a time (2048 bits a round). Constants as above for the distances used:
// 2048 bits, 512 bits, and 384 / 256 / 128 bits to bring the four lanes of
// the last register together.
alignas(16) const uint64_t kFold2048[2] = {0x011542778a, 0x01322d1430};
alignas(64) const uint64_t kLanesTo128[8] = {
    0x003db1ecdc, 0x0174359406, 0x00f1da05aa, 0x015a546366, 0x01751997d0, 0x00ccaa009e, 0, 0};

#define PARAVIS_CRC_AVX512 "avx512f,avx512vl,vpclmulqdq,pclmul,sse4.1"

__attribute__((target(PARAVIS_CRC_AVX512))) inline __m512i Fold(__m512i acc, __m512i k, __m512i data) {
  // acc.lo * k.lo ^ acc.hi * k.hi ^ data in every 128-bit lane.
  return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(acc, k, 0x00), _mm512_clmulepi64_epi128(acc, k, 0x11), data,
                                   0x96);
}

__attribute__((target(PARAVIS_CRC_AVX512))) inline __m512i Load512(const uint8_t* p) { return _mm512_loadu_si512(p); }

__attribute__((target(PARAVIS_CRC_AVX512))) inline __m512i Broadcast(const uint64_t (&k)[2]) {
  // The masked forms: GCC 12's unmasked ones start from an undefined register
  // that -Wuninitialized reports.
  return _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_load_si128(reinterpret_cast<const __m128i*>(k)));
}

// Needs n >= 256 and n a multiple of 16.
__attribute__((target(PARAVIS_CRC_AVX512))) uint32_t VpclmulBlocks(uint32_t crc, const uint8_t* p, size_t n) {
  __m512i z0 = _mm512_xor_si512(Load512(p), _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(crc))));
  __m512i z1 = Load512(p + 64);
  __m512i z2 = Load512(p + 128);
  __m512i z3 = Load512(p + 192);
  p += 256;
  n -= 256;
  __m512i k = Broadcast(kFold2048);
  while (n >= 256) {
    Prefetch(p);
    Prefetch(p + 64);
    Prefetch(p + 128);
    Prefetch(p + 192);
    z0 = Fold(z0, k, Load512(p));
    z1 = Fold(z1, k, Load512(p + 64));
    z2 = Fold(z2, k, Load512(p + 128));
    z3 = Fold(z3, k, Load512(p + 192));
    p += 256;
    n -= 256;
  }
  // The registers into one, then the remaining 64-byte blocks.
  k = Broadcast(kFold512);
  z1 = Fold(z0, k, z1);
  z2 = Fold(z1, k, z2);
  z3 = Fold(z2, k, z3);
  while (n >= 64) {
    z3 = Fold(z3, k, Load512(p));
    p += 64;
    n -= 64;
  }
  // Its lanes into one (the last lane's constants are 0: it stays as it is).
  const __m512i lanes = _mm512_load_si512(kLanesTo128);
  const __m512i moved = Fold(z3, lanes, _mm512_setzero_si512());
  __m128i x1 =
      _mm_xor_si128(_mm512_maskz_extracti32x4_epi32(0xF, moved, 0), _mm512_maskz_extracti32x4_epi32(0xF, moved, 1));
  x1 = _mm_xor_si128(x1, _mm512_maskz_extracti32x4_epi32(0xF, moved, 2));
  x1 = _mm_xor_si128(x1, _mm512_maskz_extracti32x4_epi32(0xF, z3, 3));
  return FinishBlocks(x1, p, n);
}

#undef PARAVIS_CRC_AVX512

}  // namespace

bool HaveVpclmul() {
  static const bool have = [] {
    __builtin_cpu_init();
    return HaveClmul() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("vpclmulqdq");
  }();
  return have;
}

uint32_t Vpclmul(uint32_t crc, const uint8_t* p, size_t n) {
  if (n >= 256) {
    const size_t blocks = n & ~size_t{15};
    crc = VpclmulBlocks(crc, p, blocks);
    p += blocks;
    n -= blocks;
  }
  return Clmul(crc, p, n);
}

uint32_t Clmul(uint32_t crc, const uint8_t* p, size_t n) {
  if (n >= 64) {
    size_t blocks = n & ~size_t{15};
    crc = ClmulBlocks(crc, p, blocks);
    p += blocks;
    n -= blocks;
  }
  return Slicing8(crc, p, n);
}

#else

bool HaveClmul() { return false; }
uint32_t Clmul(uint32_t crc, const uint8_t* p, size_t n) { return Slicing8(crc, p, n); }
bool HaveVpclmul() { return false; }
uint32_t Vpclmul(uint32_t crc, const uint8_t* p, size_t n) { return Slicing8(crc, p, n); }

#endif

}  // namespace crc32_impl

uint32_t UpdateCRC32(uint32_t crc, const void* buffer, size_t length) {
  const auto* p = static_cast<const uint8_t*>(buffer);
  if (length >= 256 && crc32_impl::HaveVpclmul()) return crc32_impl::Vpclmul(crc, p, length);
  if (length >= 64 && crc32_impl::HaveClmul()) return crc32_impl::Clmul(crc, p, length);
  return crc32_impl::Slicing8(crc, p, length);
}

uint32_t CalcCRC(const void* buffer, size_t length) { return FinishCRC32(UpdateCRC32(kCRC32Start, buffer, length)); }

namespace {

std::string StreamName(tHandleStream& stream) {
  if (auto* named = dynamic_cast<TFileStreamWithStoredFileName*>(&stream)) return named->FileName();
  return StrFormat("file descriptor %d", stream.Handle());
}

}  // namespace

bool crc32_impl::CalcMappedCRC(const uint8_t* p, size_t n, uint32_t* crc) {
  struct Job {
    const uint8_t* p;
    size_t n;
    uint32_t crc;
  } job{p, n, 0};
  if (!RunMappedAccess(
          [](void* j) {
            auto* job = static_cast<Job*>(j);
            job->crc = CalcCRC(job->p, job->n);
          },
          &job))
    return false;
  *crc = job.crc;
  return true;
}

uint32_t CalcCRC(tHandleStream& stream) {
  if (stream.Handle() >= 0 && stream.Size() == 0) return 0;
  TFileMapping mapping(stream);
  if (mapping.Size() == 0) return 0;
  uint32_t crc = 0;
  if (!crc32_impl::CalcMappedCRC(mapping.Data(), mapping.Size(), &crc))
    throw EStreamError(
        StrFormat("Stream read error: \"%s\" was shortened while it was read", StreamName(stream).c_str()));
  mapping.Close();
  return crc;
}

uint32_t CalcCRC(const std::string& file_name) {
  TFileStreamWithStoredFileName file(file_name, tFileMode::Read);
  return CalcCRC(static_cast<tHandleStream&>(file));
}

uint32_t CalcCRC(tCustomMemoryStream& stream) {
  stream.SetPosition(0);
  auto memory = stream.Memory();
  return CalcCRC(memory.data(), memory.size());
}

uint32_t CalcCRC(tStream& stream) {
  if (auto* memory = dynamic_cast<tCustomMemoryStream*>(&stream)) return CalcCRC(*memory);
  if (auto* handle = dynamic_cast<tHandleStream*>(&stream)) return CalcCRC(*handle);
  throw std::invalid_argument("CalcCRC: Stream must be either a tCustomMemory~ or tHandlestream!");
}

}  // namespace paravis
