// The rarer formats through GraphicsMagick (Magick++): SGI, Targa, PCX,
// Photo CD (base image), PNM, RLA, Dr. Halo CUT, WMF, and the second-chance
// decoders for BMP, icons, JPEG and GIF. The header is pinged first so that
// a picture above the pixel limit is refused before decoding, and the
// library's own pixel limits are set as well.
#include <Magick++.h>

#include <mutex>

#include "imaging/codecs/decoders.h"
#include "imaging/graphic_detect.h"

namespace paravis {
namespace {
using namespace MagickLib;

const char* MagickName(tMagickFormat f) {
  switch (f) {
    case tMagickFormat::SGI:
      return "SGI";
    case tMagickFormat::Targa:
      return "TGA";
    case tMagickFormat::PCX:
      return "PCX";
    case tMagickFormat::PhotoCD:
      return "PCD";
    case tMagickFormat::PNM:
      return "PNM";
    case tMagickFormat::RLA:
      return "RLA";
    case tMagickFormat::DrHalo:
      return "CUT";
    case tMagickFormat::WMF:
      return "WMF";
    case tMagickFormat::BMP:
      return "BMP";
    case tMagickFormat::ICO:
      return "ICO";
    case tMagickFormat::JPEG:
      return "JPEG";
    case tMagickFormat::GIF:
      return "GIF";
  }
  return "";
}

const char* DisplayName(tMagickFormat f) {
  switch (f) {
    case tMagickFormat::SGI:
      return "SGI";
    case tMagickFormat::Targa:
      return "Targa";
    case tMagickFormat::PCX:
      return "PCX";
    case tMagickFormat::PhotoCD:
      return "Photo CD";
    case tMagickFormat::PNM:
      return "PNM";
    case tMagickFormat::RLA:
      return "RLA";
    case tMagickFormat::DrHalo:
      return "Dr. Halo";
    case tMagickFormat::WMF:
      return "WMF";
    case tMagickFormat::BMP:
      return "BMP";
    case tMagickFormat::ICO:
      return "ICON";
    case tMagickFormat::JPEG:
      return "JPEG";
    case tMagickFormat::GIF:
      return "GIF";
  }
  return "";
}

void InitMagickOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    Magick::InitializeMagick(nullptr);
    // Decode in memory only: no pixel cache on disk, and one thread per
    // decode so that callers' own threads are not multiplied.
    SetMagickResourceLimit(DiskResource, 0);
    SetMagickResourceLimit(ThreadsResource, 1);
  });
}

void ApplyLimits() {
  const uint64_t limit = PixelLimit();
  SetMagickResourceLimit(PixelsResource, static_cast<magick_int64_t>(limit));
  SetMagickResourceLimit(WidthResource, static_cast<magick_int64_t>(std::min<uint64_t>(limit, 0x7FFFFFFF)));
  SetMagickResourceLimit(HeightResource, static_cast<magick_int64_t>(std::min<uint64_t>(limit, 0x7FFFFFFF)));
}

std::string Trimmed(const std::exception& e) {
  // "Magick: <reason> (<file>) reported by <where>" -> "<reason>"
  std::string s = e.what();
  if (s.rfind("Magick: ", 0) == 0) s.erase(0, 8);
  size_t p = s.find(" reported by ");
  if (p != std::string::npos) s.erase(p);
  p = s.find(" ()");
  if (p != std::string::npos) s.erase(p, 3);
  return s;
}

}  // namespace

tPicture DecodeWithMagick(tBytes data, tMagickFormat format, const tDecodeOptions& opt) {
  InitMagickOnce();
  ApplyLimits();
  const char* name = DisplayName(format);
  if (data.empty()) codec::Fail(name, "the file is empty");
  try {
    Magick::Blob blob(data.data(), data.size());
    Magick::Image image;
    image.magick(MagickName(format));
    if (format == tMagickFormat::PhotoCD) {
      image.subImage(3);  // the base image (768 x 512)
      image.subRange(1);
    } else {
      image.subRange(1);  // first image only
    }
    {
      Magick::Image probe;
      probe.magick(MagickName(format));
      if (format == tMagickFormat::PhotoCD) probe.subImage(3);
      probe.subRange(1);
      probe.ping(blob);
      codec::CheckPixelLimit(name, probe.columns(), probe.rows());
    }
    try {
      image.read(blob);
    } catch (const Magick::Warning&) {
      // A damaged file may still give a picture; keep it if it does.
      if (image.columns() == 0 || image.rows() == 0) throw;
    }
    // Some readers (Targa) record the row order instead of applying it.
    if (image.orientation() != MagickLib::UndefinedOrientation && image.orientation() != MagickLib::TopLeftOrientation)
      image.autoOrient();
    const uint32_t w = static_cast<uint32_t>(image.columns()), h = static_cast<uint32_t>(image.rows());
    codec::CheckPixelLimit(name, w, h);
    tPicture pic;
    pic.bitmap = tBitmap24(w, h);
    const bool has_alpha = image.matte();
    std::vector<uint8_t> rgba(size_t{w} * 4);
    if (has_alpha) pic.alpha.resize(size_t{w} * h);
    codec::tProgressReporter progress(opt.progress, h);
    for (uint32_t y = 0; y < h; ++y) {
      image.write(0, y, w, 1, "BGRA", Magick::CharPixel, rgba.data());
      uint8_t* dst = pic.bitmap.Row(y);
      for (uint32_t x = 0; x < w; ++x) {
        dst[x * 3] = rgba[x * 4], dst[x * 3 + 1] = rgba[x * 4 + 1], dst[x * 3 + 2] = rgba[x * 4 + 2];
        if (has_alpha) pic.alpha[size_t{y} * w + x] = rgba[x * 4 + 3];
      }
      progress.Step(y + 1);
    }
    if (format == tMagickFormat::JPEG && opt.scale > 0) {
      // Reduce to the requested scale by averaging blocks, as the DCT would.
      const uint32_t f = 1u << std::min(opt.scale, 3);
      const uint32_t nw = (w + f - 1) / f, nh = (h + f - 1) / f;
      tPicture small;
      small.bitmap = tBitmap24(nw, nh);
      for (uint32_t y = 0; y < nh; ++y)
        for (uint32_t x = 0; x < nw; ++x) {
          unsigned sum[3] = {0, 0, 0}, n = 0;
          for (uint32_t yy = y * f; yy < std::min(h, y * f + f); ++yy)
            for (uint32_t xx = x * f; xx < std::min(w, x * f + f); ++xx, ++n)
              for (int c = 0; c < 3; ++c) sum[c] += pic.bitmap.Pixel(xx, yy)[c];
          for (int c = 0; c < 3; ++c) small.bitmap.Pixel(x, y)[c] = static_cast<uint8_t>((sum[c] + n / 2) / n);
        }
      return small;
    }
    return pic;
  } catch (const EInfMsg&) {
    throw;
  } catch (const std::exception& e) {
    codec::Fail(name, "%s", Trimmed(e).c_str());
  }
}

}  // namespace paravis
