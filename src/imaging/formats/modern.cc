// The phone and web formats: WebP (RIFF container), HEIF and AVIF (ISO base
// media file boxes, told apart by their brands) and JPEG XL (bare code stream
// or box container). Sizes come from the container's own header boxes or
// chunks; the JPEG XL code stream header is read by its library.

#include <jxl/decode.h>
#include <webp/decode.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "imaging/formats/head_reader.h"

namespace paravis::formats {
namespace {

using namespace std::string_view_literals;

// ---- WebP ----

bool HasWebpChunk(tHeadReader& r) {
  return r.Matches(12, "VP8 "sv) || r.Matches(12, "VP8L"sv) || r.Matches(12, "VP8X"sv);
}

// ---- ISO base media boxes ----

struct tBox {
  int64_t start = 0;    ///< offset of the box header
  int64_t payload = 0;  ///< offset of the content
  int64_t end = 0;      ///< offset behind the box
  std::array<char, 4> type{};
  bool Is(std::string_view t) const { return std::string_view(type.data(), 4) == t; }
};

/// The box at `at`, which must end within `limit`.
std::optional<tBox> BoxAt(tHeadReader& r, int64_t at, int64_t limit) {
  uint8_t h[16];
  if (at + 8 > limit || !r.Get(at, h, 8)) return std::nullopt;
  tBox b;
  b.start = at;
  uint64_t size = BE32(h);
  std::copy(h + 4, h + 8, b.type.begin());
  b.payload = at + 8;
  if (size == 1) {
    if (at + 16 > limit || !r.Get(at + 8, h + 8, 8)) return std::nullopt;
    size = BE64(h + 8);
    b.payload = at + 16;
  } else if (size == 0) {
    size = static_cast<uint64_t>(limit - at);
  }
  if (size < static_cast<uint64_t>(b.payload - at) || size > static_cast<uint64_t>(limit - at)) return std::nullopt;
  b.end = at + static_cast<int64_t>(size);
  return b;
}

/// The first child box of `type` among the boxes from `from` to `to`.
std::optional<tBox> FindBox(tHeadReader& r, int64_t from, int64_t to, std::string_view type) {
  for (int n = 0; from < to && n < 4096; ++n) {
    auto b = BoxAt(r, from, to);
    if (!b) return std::nullopt;
    if (b->Is(type)) return b;
    from = b->end;
  }
  return std::nullopt;
}

/// The brands of the leading `ftyp` box: major brand first.
std::vector<std::string_view> Brands(tHeadReader& r, std::vector<char>& store) {
  std::vector<std::string_view> brands;
  auto ftyp = BoxAt(r, 0, r.size());
  if (!ftyp || !ftyp->Is("ftyp") || ftyp->end - ftyp->payload < 8 || ftyp->end - ftyp->payload > 1024) return brands;
  auto bytes = r.Bytes(ftyp->payload, static_cast<size_t>(ftyp->end - ftyp->payload));
  store.assign(bytes.begin(), bytes.end());
  if (store.size() < 8) return brands;
  brands.emplace_back(store.data(), 4);
  for (size_t i = 8; i + 4 <= store.size(); i += 4) brands.emplace_back(store.data() + i, 4);
  return brands;
}

bool IsAvifBrand(std::string_view b) { return b == "avif" || b == "avis"; }
bool IsHeifBrand(std::string_view b) {
  static constexpr std::string_view kBrands[] = {"heic", "heix", "hevc", "hevx", "heim", "heis", "hevm", "hevs"};
  return std::find(std::begin(kBrands), std::end(kBrands), b) != std::end(kBrands);
}
bool IsStillImageBrand(std::string_view b) { return b == "mif1" || b == "msf1" || b == "miaf"; }

enum class tIsoKind { None, Heif, Avif };

/// The major brand decides; a general still-image brand defers to the
/// compatible brands (AVIF first, then HEVC, then any image file).
tIsoKind IsoKind(tHeadReader& r) {
  std::vector<char> store;
  auto brands = Brands(r, store);
  if (brands.empty()) return tIsoKind::None;
  if (IsAvifBrand(brands[0])) return tIsoKind::Avif;
  if (IsHeifBrand(brands[0])) return tIsoKind::Heif;
  if (!IsStillImageBrand(brands[0])) return tIsoKind::None;
  if (std::any_of(brands.begin() + 1, brands.end(), IsAvifBrand)) return tIsoKind::Avif;
  return tIsoKind::Heif;
}

/// Width and height (`ispe`) and channel depths (`pixi`) of the primary item.
bool ReadIsoImageHeader(tHeadReader& r, tHeaderDims& d) {
  auto meta = FindBox(r, 0, r.size(), "meta");
  if (!meta) return false;
  const int64_t first = meta->payload + 4;  // full box: version and flags
  auto pitm = FindBox(r, first, meta->end, "pitm");
  auto iprp = FindBox(r, first, meta->end, "iprp");
  if (!pitm || !iprp) return false;
  uint8_t v[8];
  if (!r.Get(pitm->payload, v, 8)) return false;
  const uint32_t primary = v[0] == 0 ? BE16(v + 4) : BE32(v + 4);
  auto ipco = FindBox(r, iprp->payload, iprp->end, "ipco");
  if (!ipco) return false;
  // The properties by their 1-based index in `ipco`.
  std::vector<tBox> props;
  for (int64_t at = ipco->payload; at < ipco->end && props.size() < 4096;) {
    auto b = BoxAt(r, at, ipco->end);
    if (!b) return false;
    props.push_back(*b);
    at = b->end;
  }
  bool have_size = false;
  uint32_t bits = 0;
  for (int64_t at = iprp->payload; at < iprp->end;) {
    auto ipma = FindBox(r, at, iprp->end, "ipma");
    if (!ipma) break;
    at = ipma->end;
    if (ipma->end - ipma->payload > int64_t{1} << 20) return false;
    std::vector<uint8_t> m(static_cast<size_t>(ipma->end - ipma->payload));
    if (!r.Get(ipma->payload, m.data(), m.size()) || m.size() < 8) return false;
    const bool long_ids = m[0] >= 1, wide_index = (m[3] & 1) != 0;
    const uint32_t entries = BE32(&m[4]);
    size_t p = 8;
    for (uint32_t e = 0; e < entries; ++e) {
      if (p + (long_ids ? 5 : 3) > m.size()) return false;
      const uint32_t item = long_ids ? BE32(&m[p]) : BE16(&m[p]);
      p += long_ids ? 4 : 2;
      const uint8_t count = m[p++];
      for (uint8_t a = 0; a < count; ++a) {
        if (p + (wide_index ? 2 : 1) > m.size()) return false;
        const uint32_t index = wide_index ? (BE16(&m[p]) & 0x7FFF) : (m[p] & 0x7F);
        p += wide_index ? 2 : 1;
        if (item != primary || index == 0 || index > props.size()) continue;
        const tBox& prop = props[index - 1];
        uint8_t b[12];
        if (prop.Is("ispe") && r.Get(prop.payload, b, 12)) {
          d.width = BE32(b + 4);
          d.height = BE32(b + 8);
          have_size = true;
        } else if (prop.Is("pixi") && r.Get(prop.payload, b, 5)) {
          const uint8_t channels = b[4];
          for (uint8_t c = 0; c < channels && c < 8; ++c)
            if (r.Get(prop.payload + 5 + c, b, 1)) bits += b[0];
        }
      }
    }
  }
  d.bits_per_pixel = ClampBpp(bits ? bits : 24);
  return have_size && d.width > 0 && d.height > 0;
}

// ---- JPEG XL ----

constexpr std::string_view kJxlContainer = "\0\0\0\x0CJXL \x0D\x0A\x87\x0A"sv;
constexpr std::string_view kJxlCodeStream = "\xFF\x0A"sv;

}  // namespace

bool IsWebp(tHeadReader& r) { return r.Matches(0, "RIFF"sv) && r.Matches(8, "WEBP"sv) && HasWebpChunk(r); }

bool ReadWebpHeader(tHeadReader& r, tHeaderDims& d) {
  if (!IsWebp(r)) return false;
  auto head = r.Bytes(0, 4096);
  WebPBitstreamFeatures f;
  if (WebPGetFeatures(head.data(), head.size(), &f) != VP8_STATUS_OK || f.width <= 0 || f.height <= 0) return false;
  d.width = static_cast<uint32_t>(f.width);
  d.height = static_cast<uint32_t>(f.height);
  d.bits_per_pixel = f.has_alpha ? 32 : 24;
  return true;
}

bool IsHeif(tHeadReader& r) { return IsoKind(r) == tIsoKind::Heif; }
bool IsAvif(tHeadReader& r) { return IsoKind(r) == tIsoKind::Avif; }
bool ReadHeifHeader(tHeadReader& r, tHeaderDims& d) { return IsHeif(r) && ReadIsoImageHeader(r, d); }
bool ReadAvifHeader(tHeadReader& r, tHeaderDims& d) { return IsAvif(r) && ReadIsoImageHeader(r, d); }

bool IsIsoBrand(tHeadReader& r, std::string_view major) {
  std::vector<char> store;
  auto brands = Brands(r, store);
  return !brands.empty() && brands[0] == major;
}

bool IsJxl(tHeadReader& r) { return r.Matches(0, kJxlContainer) || r.Matches(0, kJxlCodeStream); }

bool ReadJxlHeader(tHeadReader& r, tHeaderDims& d) {
  if (!IsJxl(r)) return false;
  JxlDecoder* dec = JxlDecoderCreate(nullptr);
  if (!dec) return false;
  bool ok = false;
  if (JxlDecoderSubscribeEvents(dec, JXL_DEC_BASIC_INFO) == JXL_DEC_SUCCESS) {
    // The basic info sits at the start of the code stream; a container may put
    // other boxes first, so feed the head in growing steps.
    for (size_t n = 4096; !ok; n *= 4) {
      auto head = r.Bytes(0, std::min(n, tHeadReader::kMaxSpan));
      JxlDecoderReset(dec);
      JxlDecoderSubscribeEvents(dec, JXL_DEC_BASIC_INFO);
      JxlDecoderSetKeepOrientation(dec, JXL_TRUE);  // the size as stored
      // The input is left open: a short head asks for more instead of
      // failing (the library reports failures on stderr).
      JxlDecoderSetInput(dec, head.data(), head.size());
      const JxlDecoderStatus st = JxlDecoderProcessInput(dec);
      if (st == JXL_DEC_BASIC_INFO) {
        JxlBasicInfo info;
        if (JxlDecoderGetBasicInfo(dec, &info) == JXL_DEC_SUCCESS && info.xsize && info.ysize) {
          d.width = info.xsize;
          d.height = info.ysize;
          d.bits_per_pixel =
              ClampBpp(uint64_t{info.bits_per_sample} * (info.num_color_channels + info.num_extra_channels));
          ok = true;
        }
        break;
      }
      if (head.size() >= tHeadReader::kMaxSpan || static_cast<int64_t>(head.size()) >= r.size()) break;
    }
  }
  JxlDecoderDestroy(dec);
  return ok;
}

}  // namespace paravis::formats
