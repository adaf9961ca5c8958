// Quality estimate: libjpeg parses the markers up to the first scan and
// hands over the quantisation tables in natural order; they are compared
// with the standard tables scaled for every quality from 100 down, the way
// encoders scale them (libjpeg's quality scaling, limited to baseline
// values), and the nearest one wins.
// jpeglib.h needs size_t and FILE declared first.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include "imaging/jpeg_quality.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <csetjmp>
#include <cstdlib>
#include <limits>

#include "imaging/codecs/jpeg_errors.h"

namespace paravis {
namespace {

using codec::tJpegErrorMgr;

constexpr std::array<uint16_t, 64> kStdLuminance = {
    16, 11,  10,  16, 24, 40, 51, 61, 12,  12,  14,  19,  26, 58, 60, 55,  14,  13,  16,  24, 40, 57,
    69, 56,  14,  17, 22, 29, 51, 87, 80,  62,  18,  22,  37, 56, 68, 109, 103, 77,  24,  35, 55, 64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98,  112, 100, 103, 99};
constexpr std::array<uint16_t, 64> kStdChrominance = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                                      24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                                      99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                                      99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

int64_t Distance(const JQUANT_TBL& table, const std::array<uint16_t, 64>& standard, int quality) {
  const long scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
  int64_t sum = 0;
  for (size_t i = 0; i < 64; ++i) {
    long v = (long(standard[i]) * scale + 50) / 100;
    v = v < 1 ? 1 : v > 255 ? 255 : v;
    sum += std::labs(long(table.quantval[i]) - v);
  }
  return sum;
}

int NearestQuality(const jpeg_decompress_struct& cinfo) {
  const JQUANT_TBL* luma = cinfo.quant_tbl_ptrs[0];
  const JQUANT_TBL* chroma = cinfo.quant_tbl_ptrs[1];
  int best = 0;
  int64_t best_distance = std::numeric_limits<int64_t>::max();
  for (int q = 100; q >= 1; --q) {
    int64_t d = luma ? Distance(*luma, kStdLuminance, q) : 0;
    if (chroma) d += Distance(*chroma, kStdChrominance, q);
    if (d < best_distance) {
      best_distance = d;
      best = q;
    }
  }
  return best;
}

// A source reading a file in small pieces, ending it with an end-of-image
// marker after kMaxJpegHeaderBytes (or at the real end), so the header
// reader stops with an error instead of reading on.
struct tCappedFileSource {
  jpeg_source_mgr pub;
  int fd;
  int64_t consumed;
  JOCTET buffer[4096];
};

void InitSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<tCappedFileSource*>(cinfo->src);
  ssize_t n = 0;
  if (src->consumed < kMaxJpegHeaderBytes) {
    do n = ::read(src->fd, src->buffer, sizeof src->buffer);
    while (n < 0 && errno == EINTR);
  }
  if (n <= 0) {
    src->buffer[0] = 0xFF;
    src->buffer[1] = JPEG_EOI;
    n = 2;
  }
  src->consumed += n;
  src->pub.next_input_byte = src->buffer;
  src->pub.bytes_in_buffer = size_t(n);
  return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count) {
  auto* src = reinterpret_cast<tCappedFileSource*>(cinfo->src);
  while (count > 0) {
    if (src->pub.bytes_in_buffer == 0) FillInput(cinfo);
    const size_t step = std::min(size_t(count), src->pub.bytes_in_buffer);
    src->pub.next_input_byte += step;
    src->pub.bytes_in_buffer -= step;
    count -= long(step);
  }
}

void TermSource(j_decompress_ptr) {}

void Quiet(j_common_ptr, int) {}

// Reads the headers through whatever source `attach` installs; nullopt on
// any error of libjpeg.
template <typename Attach>
std::optional<int> ReadTables(Attach attach) {
  jpeg_decompress_struct cinfo{};
  tJpegErrorMgr err;
  cinfo.err = codec::UseJpegErrors(err);
  err.pub.emit_message = Quiet;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return std::nullopt;
  }
  jpeg_create_decompress(&cinfo);
  attach(cinfo);
  jpeg_read_header(&cinfo, TRUE);
  const bool tables = cinfo.quant_tbl_ptrs[0] || cinfo.quant_tbl_ptrs[1];
  const int quality = tables ? NearestQuality(cinfo) : 0;
  jpeg_destroy_decompress(&cinfo);
  if (!tables) return std::nullopt;
  return quality;
}

}  // namespace

std::optional<int> EstimateJpegQuality(std::span<const uint8_t> bytes) {
  if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return std::nullopt;
  const size_t n = std::min(bytes.size(), size_t(kMaxJpegHeaderBytes));
  return ReadTables([&](jpeg_decompress_struct& cinfo) { jpeg_mem_src(&cinfo, bytes.data(), (unsigned long)n); });
}

std::optional<int> EstimateJpegQualityOfFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  unsigned char magic[2] = {};
  std::optional<int> quality;
  if (::pread(fd, magic, 2, 0) == 2 && magic[0] == 0xFF && magic[1] == 0xD8) {
    tCappedFileSource src{};
    src.fd = fd;
    src.pub.init_source = InitSource;
    src.pub.fill_input_buffer = FillInput;
    src.pub.skip_input_data = SkipInput;
    src.pub.resync_to_restart = jpeg_resync_to_restart;
    src.pub.term_source = TermSource;
    quality = ReadTables([&](jpeg_decompress_struct& cinfo) { cinfo.src = &src.pub; });
  }
  ::close(fd);
  return quality;
}

}  // namespace paravis
