// JPEG 2000 through OpenJPEG: JP2 files and bare J2K code streams. One, two
// (grey + alpha), three or four (RGB + alpha) components; sub-sampled
// components are taken at their nearest sample.
#include <openjpeg.h>

#include <cstring>

#include "imaging/codecs/decoders.h"

namespace paravis {
namespace {

// Read cursor over the whole file for the OpenJPEG stream callbacks; pos stays within
// 0..data.size().
struct tJ2kSource {
  tBytes data;
  size_t pos = 0;
};

OPJ_SIZE_T OnRead(void* buf, OPJ_SIZE_T n, void* user) {
  auto* s = static_cast<tJ2kSource*>(user);
  // Returning (OPJ_SIZE_T)-1 tells OpenJPEG the stream has ended; otherwise a short read returns
  // what is left.
  if (s->pos >= s->data.size()) return static_cast<OPJ_SIZE_T>(-1);
  size_t k = std::min<size_t>(n, s->data.size() - s->pos);
  std::memcpy(buf, s->data.data() + s->pos, k);
  s->pos += k;
  return k;
}
// A backward skip past the start fails with -1; a forward skip is cut at the end and returns the
// distance moved: pos 100, size 150, n 80 gives 50 and pos 150.
OPJ_OFF_T OnSkip(OPJ_OFF_T n, void* user) {
  auto* s = static_cast<tJ2kSource*>(user);
  if (n < 0) {
    if (static_cast<size_t>(-n) > s->pos) return -1;
  } else if (static_cast<uint64_t>(n) > s->data.size() - s->pos) {
    n = static_cast<OPJ_OFF_T>(s->data.size() - s->pos);
  }
  s->pos = static_cast<size_t>(static_cast<OPJ_OFF_T>(s->pos) + n);
  return n;
}
// Absolute positions from 0 to data.size() inclusive are accepted.
OPJ_BOOL OnSeek(OPJ_OFF_T n, void* user) {
  auto* s = static_cast<tJ2kSource*>(user);
  if (n < 0 || static_cast<uint64_t>(n) > s->data.size()) return OPJ_FALSE;
  s->pos = static_cast<size_t>(n);
  return OPJ_TRUE;
}
// Info and warning messages are dropped.
void OnMessage(const char*, void*) {}
// Keeps only the first error, without trailing newlines or spaces, as the text for codec::Fail.
void OnError(const char* msg, void* user) {
  auto* text = static_cast<std::string*>(user);
  if (text->empty()) {
    *text = msg;
    while (!text->empty() && (text->back() == '\n' || text->back() == ' ')) text->pop_back();
  }
}

// Signed samples are shifted up by half the range first; more than 8 bits drop the low bits, fewer
// are stretched: prec 12 value 4095 gives 255, prec 4 value 15 gives 255, signed prec 8 value -128
// gives 0.
uint8_t To8(int64_t v, const opj_image_comp_t& c) {
  if (c.sgnd) v += int64_t{1} << (c.prec - 1);
  if (c.prec > 8)
    v >>= (c.prec - 8);
  else if (c.prec < 8)
    v = v * 255 / ((int64_t{1} << c.prec) - 1);
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

}  // namespace

tPicture DecodeJP2K(tBytes data, const tDecodeOptions& opt) {
  static const uint8_t kJ2kMagic[] = {0xFF, 0x4F, 0xFF, 0x51};
  // SOC followed by SIZ marks a bare code stream; anything else is opened as a JP2 file.
  bool raw = data.size() >= 4 && std::memcmp(data.data(), kJ2kMagic, 4) == 0;
  std::string error;
  tJ2kSource src{data};
  // Frees the image, stream and codec on every exit, including through codec::Fail.
  struct tHolder {
    opj_codec_t* codec = nullptr;
    opj_stream_t* stream = nullptr;
    opj_image_t* image = nullptr;
    ~tHolder() {
      if (image) opj_image_destroy(image);
      if (stream) opj_stream_destroy(stream);
      if (codec) opj_destroy_codec(codec);
    }
  } h;
  h.codec = opj_create_decompress(raw ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
  opj_set_info_handler(h.codec, OnMessage, nullptr);
  opj_set_warning_handler(h.codec, OnMessage, nullptr);
  opj_set_error_handler(h.codec, OnError, &error);
  opj_dparameters_t params;
  opj_set_default_decoder_parameters(&params);
  if (!opj_setup_decoder(h.codec, &params)) codec::Fail("JPEG 2000", "cannot set up the decoder");
  h.stream = opj_stream_create(64 * 1024, OPJ_TRUE);
  opj_stream_set_user_data(h.stream, &src, nullptr);
  opj_stream_set_user_data_length(h.stream, data.size());
  opj_stream_set_read_function(h.stream, OnRead);
  opj_stream_set_skip_function(h.stream, OnSkip);
  opj_stream_set_seek_function(h.stream, OnSeek);
  if (!opj_read_header(h.stream, h.codec, &h.image) || !h.image)
    codec::Fail("JPEG 2000", "%s", error.empty() ? "cannot read the header" : error.c_str());
  // Computed in 64 bits before the check below, which rejects reversed corners.
  const uint64_t w = uint64_t{h.image->x1} - h.image->x0, ht = uint64_t{h.image->y1} - h.image->y0;
  if (h.image->x1 < h.image->x0 || h.image->y1 < h.image->y0) codec::Fail("JPEG 2000", "invalid image area");
  codec::CheckPixelLimit("JPEG 2000", w, ht);
  if (h.image->numcomps == 0 || h.image->numcomps > 4)
    codec::Fail("JPEG 2000", "unsupported number of components (%u)", h.image->numcomps);
  if (opt.progress) opt.progress(tProgressStage::Running, 0, kLoadingText);
  if (!opj_decode(h.codec, h.stream, h.image) || !opj_end_decompress(h.codec, h.stream))
    codec::Fail("JPEG 2000", "%s", error.empty() ? "cannot decode the picture" : error.c_str());
  const opj_image_t& im = *h.image;
  for (unsigned c = 0; c < im.numcomps; ++c) {
    const auto& comp = im.comps[c];
    // These checks keep sample() from dividing by zero or indexing comp.w - 1 of an empty
    // component, and keep To8's shifts within range.
    if (!comp.data || comp.w == 0 || comp.h == 0 || comp.dx == 0 || comp.dy == 0 || comp.prec == 0 || comp.prec > 31)
      codec::Fail("JPEG 2000", "component %u is missing or invalid", c);
  }
  const bool grey = im.numcomps <= 2;
  const int alpha_comp = im.numcomps == 2 ? 1 : im.numcomps == 4 ? 3 : -1;
  const bool ycc = im.color_space == OPJ_CLRSPC_SYCC && !grey;
  tPicture pic;
  pic.bitmap = tBitmap24(static_cast<uint32_t>(w), static_cast<uint32_t>(ht));
  if (alpha_comp >= 0) pic.alpha.resize(w * ht);
  // Maps an image pixel to its component's grid. With x0 = 3 and dx = 2, ox = 2: pixel 0 gives
  // (0+3)/2 = 1, below ox, so 0; pixel 3 gives 3 - 2 = 1. Indices past the component are clamped
  // to its last sample.
  auto sample = [&](unsigned c, uint64_t x, uint64_t y) {
    const auto& comp = im.comps[c];
    // Component sample grid relative to the image area.
    uint64_t cx = (x + im.x0) / comp.dx, cy = (y + im.y0) / comp.dy;
    uint64_t ox = (im.x0 + comp.dx - 1) / comp.dx, oy = (im.y0 + comp.dy - 1) / comp.dy;
    cx = cx >= ox ? cx - ox : 0;
    cy = cy >= oy ? cy - oy : 0;
    if (cx >= comp.w) cx = comp.w - 1;
    if (cy >= comp.h) cy = comp.h - 1;
    return comp.data[cy * comp.w + cx];
  };
  for (uint64_t y = 0; y < ht; ++y) {
    uint8_t* dst = pic.bitmap.Row(static_cast<uint32_t>(y));
    for (uint64_t x = 0; x < w; ++x, dst += 3) {
      if (grey) {
        dst[0] = dst[1] = dst[2] = To8(sample(0, x, y), im.comps[0]);
      } else if (ycc) {
        const auto& c0 = im.comps[0];
        // Chroma is centred using component 0's precision; the results are clamped to 0..2e9 and
        // converted with an unsigned copy of component 0, so To8 adds no offset again. Example at
        // 8 bits: Y 100 with Cb and Cr 128 gives grey 100.
        int off = 1 << (c0.prec - 1);
        double Y = sample(0, x, y), cb = sample(1, x, y) - off, cr = sample(2, x, y) - off;
        auto clamp = [&](double v) { return static_cast<int64_t>(v < 0 ? 0 : v > 2e9 ? 2e9 : v); };
        opj_image_comp_t unsigned_comp = c0;
        unsigned_comp.sgnd = 0;
        dst[2] = To8(clamp(Y + 1.402 * cr), unsigned_comp);
        dst[1] = To8(clamp(Y - 0.344136 * cb - 0.714136 * cr), unsigned_comp);
        dst[0] = To8(clamp(Y + 1.772 * cb), unsigned_comp);
      } else {
        // Components are R, G, B; the bitmap stores B, G, R.
        dst[2] = To8(sample(0, x, y), im.comps[0]);
        dst[1] = To8(sample(1, x, y), im.comps[1]);
        dst[0] = To8(sample(2, x, y), im.comps[2]);
      }
      if (alpha_comp >= 0) pic.alpha[y * w + x] = To8(sample(alpha_comp, x, y), im.comps[alpha_comp]);
    }
  }
  return pic;
}

}  // namespace paravis
