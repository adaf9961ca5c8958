// Camera raw files: one picture type for every camera's raw format. Most of
// them are TIFF-structured and must be told apart before the TIFF rule: a DNG
// by its DNGVersion tag, a CR2 by its "CR" mark behind the TIFF header, the
// others by a camera maker's name in the first directory together with a mark
// that ordinary TIFF files do not carry (sub-directories of the raw data, a
// maker's private data tag or a raw compression). The rest have marks of
// their own (CR3 brand, RAF, ORF, RW2 headers). The size is read by the raw
// library from the head of the file without unpacking the data.

#include <libraw/libraw.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "imaging/formats/head_reader.h"

namespace paravis::formats {
namespace {

using namespace std::string_view_literals;

enum Tag : uint16_t {
  kCompression = 0x0103,
  kMake = 0x010F,
  kSubIFDs = 0x014A,
  kDngVersion = 0xC612,
  kDngPrivateData = 0xC634,
  kSonyRawFileType = 0x7000,
};

constexpr std::string_view kRawMakers[] = {"Canon",      "NIKON",     "SONY",  "PENTAX",   "RICOH",   "OLYMPUS",
                                           "OM Digital", "Panasonic", "LEICA", "FUJIFILM", "SAMSUNG", "Hasselblad",
                                           "Phase One",  "Mamiya",    "Leaf",  "KODAK",    "Minolta", "KONICA MINOLTA",
                                           "SIGMA",      "Sinar",     "Nokia"};

// Compression values that only raw data uses.
constexpr uint32_t kRawCompressions[] = {32767, 32769, 32770, 34713, 65000, 65535};

bool IsRawMaker(std::string_view make) {
  for (std::string_view m : kRawMakers)
    if (make.size() >= m.size() && make.compare(0, m.size(), m) == 0) return true;
  return false;
}

enum class tTiffRaw { kNone, kRaw, kMakerMarks };

/// Classic TIFF with a DNG tag or the CR2 mark (a raw file for certain), or
/// with a camera maker's raw marks in IFD 0 (a raw file, or an editor's TIFF
/// of one that kept them).
tTiffRaw ClassifyTiff(tHeadReader& r) {
  const bool little = r.Matches(0, "II*\0"sv);
  if (!little && !r.Matches(0, "MM\0*"sv)) return tTiffRaw::kNone;
  if (little && r.Matches(8, "CR\x02"sv)) return tTiffRaw::kRaw;  // CR2
  uint8_t h[8];
  if (!r.Get(0, h, 8)) return tTiffRaw::kNone;
  auto u16 = [&](const uint8_t* p) { return little ? LE16(p) : BE16(p); };
  auto u32 = [&](const uint8_t* p) { return little ? LE32(p) : BE32(p); };
  const uint32_t ifd = u32(h + 4);
  uint8_t c[2];
  if (ifd < 8 || !r.Get(ifd, c, 2)) return tTiffRaw::kNone;
  const uint16_t entries = std::min<uint16_t>(u16(c), 1024);
  bool maker = false, raw_mark = false;
  for (uint16_t i = 0; i < entries; ++i) {
    uint8_t e[12];
    if (!r.Get(int64_t{ifd} + 2 + 12 * i, e, 12)) break;
    const uint16_t tag = u16(e), type = u16(e + 2);
    const uint32_t count = u32(e + 4);
    switch (tag) {
      case kDngVersion:
        return tTiffRaw::kRaw;
      case kMake: {
        char make[32] = {};
        const size_t n = std::min<size_t>(count, sizeof make - 1);
        if (type == 2 && (count <= 4 ? (std::memcpy(make, e + 8, n), true) : r.Get(u32(e + 8), make, n)))
          maker = IsRawMaker(make);
        break;
      }
      case kSubIFDs:
      case kDngPrivateData:
      case kSonyRawFileType:
        raw_mark = true;
        break;
      case kCompression: {
        const uint32_t v = type == 3 ? u16(e + 8) : u32(e + 8);
        raw_mark |=
            std::find(std::begin(kRawCompressions), std::end(kRawCompressions), v) != std::end(kRawCompressions);
        break;
      }
      default:
        break;
    }
  }
  return maker && raw_mark ? tTiffRaw::kMakerMarks : tTiffRaw::kNone;
}

/// The raw library reads the head through this stream, never the whole file.
class tHeadDatastream : public LibRaw_abstract_datastream {
 public:
  explicit tHeadDatastream(tHeadReader& r) : r_(r) {}
  int valid() override { return 1; }
  int read(void* buf, size_t size, size_t n) override {
    if (size == 0 || n == 0) return 0;
    auto* out = static_cast<uint8_t*>(buf);
    size_t want = size * n, got = 0;
    while (got < want && pos_ < r_.size()) {
      auto b = r_.Bytes(pos_, std::min(want - got, tHeadReader::kMaxSpan));
      if (b.empty()) break;
      std::memcpy(out + got, b.data(), b.size());
      got += b.size();
      pos_ += static_cast<int64_t>(b.size());
    }
    return static_cast<int>(got / size);
  }
  int seek(INT64 o, int whence) override {
    int64_t p = whence == SEEK_SET ? o : whence == SEEK_CUR ? pos_ + o : r_.size() + o;
    if (p < 0) return -1;
    pos_ = std::min<int64_t>(p, r_.size());
    return 0;
  }
  INT64 tell() override { return pos_; }
  INT64 size() override { return r_.size(); }
  int get_char() override {
    uint8_t c;
    if (!r_.Get(pos_, &c, 1)) return -1;
    ++pos_;
    return c;
  }
  char* gets(char* s, int n) override {
    if (n <= 0) return nullptr;
    int i = 0;
    while (i < n - 1) {
      int c = get_char();
      if (c < 0) break;
      s[i++] = static_cast<char>(c);
      if (c == '\n') break;
    }
    s[i] = 0;
    return i ? s : nullptr;
  }
  int scanf_one(const char* fmt, void* val) override {
    char buf[64];
    int i = 0;
    for (int c; i < 63 && (c = get_char()) >= 0;) {
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0) {
        if (i) break;
        continue;
      }
      buf[i++] = static_cast<char>(c);
    }
    buf[i] = 0;
    return i ? std::sscanf(buf, fmt, val) : -1;
  }
  int eof() override { return pos_ >= r_.size(); }
  void* make_jas_stream() override { return nullptr; }

 private:
  tHeadReader& r_;
  int64_t pos_ = 0;
};

}  // namespace

bool IsCameraRaw(tHeadReader& r) {
  return r.Matches(0, "FUJIFILMCCD-RAW "sv)                                             // RAF
         || r.Matches(0, "IIRO"sv) || r.Matches(0, "IIRS"sv) || r.Matches(0, "MMOR"sv)  // ORF
         || r.Matches(0, "IIU\0"sv)                                                     // RW2
         || IsIsoBrand(r, "crx ")                                                       // CR3
         || ClassifyTiff(r) != tTiffRaw::kNone;
}

bool IsTiffWithCameraMarks(tHeadReader& r) { return ClassifyTiff(r) == tTiffRaw::kMakerMarks; }

bool ReadCameraRawHeader(tHeadReader& r, tHeaderDims& d) {
  auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
  raw->set_dataerror_handler([](void*, const char*, int) {}, nullptr);  // no lines on stderr
  tHeadDatastream stream(r);
  if (raw->open_datastream(&stream) != LIBRAW_SUCCESS) return false;
  const auto& s = raw->imgdata.sizes;
  if (s.width == 0 || s.height == 0) return false;
  d.width = s.width;
  d.height = s.height;
  unsigned bits = 0;
  for (unsigned m = raw->imgdata.color.maximum; m; m >>= 1) ++bits;
  d.bits_per_pixel = ClampBpp(3u * (bits ? bits : 8));
  return true;
}

}  // namespace paravis::formats
