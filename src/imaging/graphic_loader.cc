/*
 * Loads a picture from a stream into a tPicture and builds preview bitmaps from it. Load works in
 * four steps: it detects the type with GetGraphicType, reads the whole content through
 * tStreamBytes, tries FirstDecoder, and falls back to Fallback when that yields an empty bitmap.
 * It can then turn the picture by its orientation. The public wrappers restore the stream position
 * and, unless raise_errors is set, turn any exception into nullptr. Preview tries the type's own
 * decoder first, then the generic loader, and logs each failure instead of throwing.
 * PreviewFileType and CheckOtherFileType map types to the previewer's numbers.
 */
#include "imaging/graphic_loader.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>
#include <vector>

#include "imaging/bmp_utils.h"
#include "imaging/graphic_detect.h"
#include "support/needful_things.h"

namespace paravis {

// Passes the fixed message text to EInfMsg, so every instance carries the same text.
eUnknownPictureFormat::eUnknownPictureFormat() : EInfMsg(kUnknownPictureFormatText) {}

namespace {

// Larger files are refused before they are read into memory: no picture
// within the pixel limit needs that much.
constexpr int64_t kMaxFileBytes = int64_t{2} << 30;

/// The stream's whole content, without copying when it is memory already.
class tStreamBytes {
 public:
  explicit tStreamBytes(tStream& s) {
    // Memory streams are viewed in place, so the returned bytes are tied to that stream's buffer.
    if (auto* mem = dynamic_cast<tCustomMemoryStream*>(&s)) {
      bytes_ = mem->Memory();
      return;
    }
    int64_t size = s.Size();
    // The size is checked before anything is allocated: a 3 GiB stream exceeds 2 << 30 =
    // 2147483648 bytes and raises EDecodeError.
    if (size > kMaxFileBytes) throw EDecodeError(StrFormat("the file is too large (%lld bytes)", (long long)size));
    copy_.resize(static_cast<size_t>(size));
    // Reads from offset 0 whatever the stream's current position is, so detection having moved the
    // position does not matter.
    size_t got = s.ReadAt(0, copy_.data(), copy_.size());
    // A short read shrinks the vector, so bytes() covers only what was actually read.
    copy_.resize(got);
    // bytes_ refers to copy_, so the view is valid only while this object lives.
    bytes_ = copy_;
  }
  tBytes bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> copy_;
  tBytes bytes_;
};

/// The type's first decoder; empty result when the type has none here.
tPicture FirstDecoder(TGraphicType type, tBytes data, const tDecodeOptions& opt, bool& has_decoder) {
  // has_decoder starts true and only the default case clears it; a decoder that returns an empty
  // bitmap still leaves it true. The callers here look at the bitmap, not at this flag.
  has_decoder = true;
  // Unknown, BMP and xMF have no case here and reach the default, which leaves them to Fallback.
  switch (type) {
    case TGraphicType::JPEG:
      return DecodeJPEG(data, opt);
    case TGraphicType::GIF:
      return DecodeGIF(data, opt);
    case TGraphicType::ICON:
      return DecodeICO(data, opt);
    case TGraphicType::PNG:
      return DecodePNG(data, opt);
    case TGraphicType::TIFF:
      return DecodeTIFF(data, opt);
    case TGraphicType::JP2K:
      return DecodeJP2K(data, opt);
    case TGraphicType::SGI:
      return DecodeWithMagick(data, tMagickFormat::SGI, opt);
    case TGraphicType::Targa:
      return DecodeWithMagick(data, tMagickFormat::Targa, opt);
    case TGraphicType::PCX:
      return DecodeWithMagick(data, tMagickFormat::PCX, opt);
    case TGraphicType::PhotoCD:
      return DecodeWithMagick(data, tMagickFormat::PhotoCD, opt);
    case TGraphicType::PPM:
      return DecodeWithMagick(data, tMagickFormat::PNM, opt);
    case TGraphicType::DrHalo:
      return DecodeWithMagick(data, tMagickFormat::DrHalo, opt);
    case TGraphicType::RLA:
      return DecodeWithMagick(data, tMagickFormat::RLA, opt);
    case TGraphicType::EPS:
      return DecodeEPS(data, opt);
    case TGraphicType::AutoDesk:
      return DecodeCEL(data, opt);
    case TGraphicType::PSD:
      return DecodePSD(data, opt);
    case TGraphicType::PSP:
      return DecodePSP(data, opt);
    case TGraphicType::WebP:
      return DecodeWebP(data, opt);
    case TGraphicType::HEIF:
      return DecodeHEIF(data, opt);
    case TGraphicType::AVIF:
      return DecodeAVIF(data, opt);
    case TGraphicType::JXL:
      return DecodeJXL(data, opt);
    case TGraphicType::RAW:
      return DecodeRAW(data, opt);
    default:
      has_decoder = false;
      return {};
  }
}

/// The second-chance decoders, and the only ones of BMP and metafiles.
tPicture Fallback(TGraphicType type, const TGraphicInfo& info, tBytes data, const tDecodeOptions& opt) {
  // Any type without a case here, including those whose first decoder just gave nothing (such as
  // PNG), ends in eUnknownPictureFormat.
  switch (type) {
    case TGraphicType::JPEG:
      // A 32-bit JPEG is refused with its own message instead of being retried with the Magick
      // decoder.
      if (info.bits_per_pixel == 32) throw EInfMsg(k32BitJpegText);
      return DecodeWithMagick(data, tMagickFormat::JPEG, opt);
    case TGraphicType::BMP:
      return DecodeBMP(data, opt);
    case TGraphicType::GIF:
      return DecodeWithMagick(data, tMagickFormat::GIF, opt);
    case TGraphicType::ICON:
      return DecodeWithMagick(data, tMagickFormat::ICO, opt);
    case TGraphicType::xMF: {
      // Checks for a first little-endian word of 1 and the text " EMF" at offsets 40 to 43.
      // Anything else, including content of 44 bytes or fewer, is treated as WMF.
      bool emf = data.size() > 44 && data[0] == 1 && data[1] == 0 && data[2] == 0 && data[3] == 0 && data[40] == ' ' &&
                 data[41] == 'E' && data[42] == 'M' && data[43] == 'F';
      return emf ? DecodeEMF(data, opt) : DecodeWithMagick(data, tMagickFormat::WMF, opt);
    }
    default:
      throw eUnknownPictureFormat();
  }
}

/// Pictures turned for display: the orientation a decoder reported (the JPEG
/// decoder leaves it to this step) is applied.
void Turn(tPicture& pic, TGraphicType type, tBytes data) {
  // For JPEG the Exif orientation is read from the raw bytes and overwrites whatever the decoder
  // set; other types keep the orientation their decoder reported.
  if (type == TGraphicType::JPEG) pic.orientation = codec::JpegExifOrientation(data);
  TurnByOrientation(pic);
}

// Runs the full load. Progress reports Starting first. A picture from the first decoder returns
// early, before the Ending report, while a fallback load reports Ending at 100. Any exception
// propagates to the caller.
std::unique_ptr<tPicture> Load(tStream& stream, int scale, const tProgressEvent& progress, const tRowsDone& rows_done,
                               bool turned = false) {
  if (progress) progress(tProgressStage::Starting, 0, kLoadingText);
  TGraphicInfo info;
  GetGraphicType(stream, info);
  // The pixel limit is checked from the header before the content is read, so oversized pictures
  // never allocate the file buffer or pixels.
  if (info.exceeds_pixel_limit) codec::CheckPixelLimit(GraphicTypeName(info.type).data(), info.width, info.height);
  tStreamBytes content(stream);
  tDecodeOptions opt;
  opt.scale = scale;
  opt.progress = progress;
  opt.rows_done = rows_done;
  opt.transformed = turned;
  bool has_decoder = false;
  auto pic = std::make_unique<tPicture>(FirstDecoder(info.type, content.bytes(), opt, has_decoder));
  if (!pic->bitmap.empty()) {
    if (turned) Turn(*pic, info.type, content.bytes());
    return pic;
  }
  *pic = Fallback(info.type, info, content.bytes(), opt);
  if (pic->bitmap.empty()) throw eUnknownPictureFormat();
  if (turned) Turn(*pic, info.type, content.bytes());
  if (progress) progress(tProgressStage::Ending, 100, kLoadingText);
  return pic;
}

// Demangles the type name and falls back to the raw name when demangling fails; std::free on a
// null pointer does nothing. The namespace prefix is stripped: "paravis::EDecodeError" becomes
// "EDecodeError" (9 is the length of "paravis::").
std::string TypeName(const std::type_info& t) {
  int status = 0;
  char* name = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
  std::string s = status == 0 && name ? name : t.name();
  std::free(name);
  if (s.rfind("paravis::", 0) == 0) s.erase(0, 9);
  return s;
}
std::string ClassName(const std::exception& e) { return TypeName(typeid(e)); }

/// The name log lines give the source: the file name, or "{<class>-Stream}".
std::string SourceName(tStream& stream) {
  // File streams are logged by their file name; any other stream by its class, such as
  // "{tCustomMemoryStream-Stream}".
  if (auto* f = dynamic_cast<TFileStreamWithStoredFileName*>(&stream)) return f->FileName();
  return "{" + TypeName(typeid(stream)) + "-Stream}";
}

}  // namespace

std::unique_ptr<tPicture> LoadGenericGraphic(tStream& stream, bool raise_errors, int scale,
                                             const tProgressEvent& progress, const tRowsDone& rows_done) {
  // The guard restores the stream position on both return and throw, so callers can reuse the
  // stream.
  tStreamPositionGuard keep(stream);
  try {
    // catch (...) also swallows non-std exceptions when raise_errors is off.
    return Load(stream, scale, progress, rows_done);
  } catch (...) {
    if (raise_errors) throw;
    return nullptr;
  }
}

std::unique_ptr<tPicture> LoadTurnedGraphic(tStream& stream, bool raise_errors, int scale,
                                            const tProgressEvent& progress) {
  tStreamPositionGuard keep(stream);
  try {
    return Load(stream, scale, progress, {}, true);
  } catch (...) {
    if (raise_errors) throw;
    return nullptr;
  }
}

// The file is opened inside the try block, so an open failure also becomes nullptr. The inner call
// always raises, which lets this catch decide.
std::unique_ptr<tPicture> LoadTurnedGraphic(const std::string& file_name, bool raise_errors) {
  try {
    TFileStreamWithStoredFileName file(file_name, tFileMode::Read);
    return LoadTurnedGraphic(file, true);
  } catch (...) {
    if (raise_errors) throw;
    return nullptr;
  }
}

std::unique_ptr<tPicture> LoadGenericGraphic(const std::string& file_name, bool raise_errors) {
  try {
    TFileStreamWithStoredFileName file(file_name, tFileMode::Read);
    return LoadGenericGraphic(file, true);
  } catch (...) {
    if (raise_errors) throw;
    return nullptr;
  }
}

// kTypes is indexed by type number; a number outside the table gives 0.
int PreviewFileType(TGraphicType type) {
  static const int kTypes[kGraphicTypeCount] = {0,   3,  5, 2,   9,   6,   8,   105, 1,   106,
                                                108, 11, 4, 101, 109, 107, 104, 102, 103, 13};
  unsigned i = static_cast<unsigned>(type);
  return i < kGraphicTypeCount ? kTypes[i] : 0;
}

namespace {
// Types the previewer reads itself map to their preview number, any other known type to 10000, and
// Unknown to 0.
int CheckOtherFileType(const TGraphicInfo& info) {
  switch (info.type) {
    case TGraphicType::Unknown:
      return 0;
    case TGraphicType::JPEG:
    case TGraphicType::BMP:
    case TGraphicType::GIF:
    case TGraphicType::xMF:
    case TGraphicType::ICON:
    case TGraphicType::PNG:
    case TGraphicType::TIFF:
    case TGraphicType::Targa:
    case TGraphicType::PCX:
      return PreviewFileType(info.type);
    default:
      return 10000;
  }
}
}  // namespace

int CheckOtherFileType(tStream& stream) {
  tStreamPositionGuard keep(stream);
  TGraphicInfo info;
  GetGraphicType(stream, info);
  return CheckOtherFileType(info);
}

// Tries eighth, then quarter, then half. For 4000 x 3000 with 400 x 300 wanted, scale 3 gives 500
// x 375 and is chosen; with 600 x 400 wanted, 500 < 600 fails and scale 2 gives 1000 x 750.
int ChoosePreviewScale(uint32_t width, uint32_t height, uint32_t wanted_width, uint32_t wanted_height) {
  if (wanted_width == 0 || wanted_height == 0) return 0;
  for (int scale = 3; scale >= 1; --scale) {
    uint32_t f = 1u << scale;
    if (width / f >= wanted_width && height / f >= wanted_height) return scale;
  }
  return 0;
}

namespace {
// Detection failure or Unknown returns load_source 0. Metafiles, BMP and pictures over the pixel
// limit skip the first attempt; the rest try FirstDecoder, and on an empty bitmap or exception
// they go to the generic loader. The first path describes the decoded bitmap; the second uses the
// header values.
TGenericLoadSource Preview(tStream& stream, uint32_t wanted_width, uint32_t wanted_height,
                           const tProgressEvent& progress, bool turned) {
  TGenericLoadSource result;
  tStreamPositionGuard keep(stream);
  const std::string source = SourceName(stream);
  TGraphicInfo info;
  try {
    GetGraphicType(stream, info);
  } catch (const std::exception& e) {
    OutputDebugStrF(kErrorLevel, true, 0, "!! detection failed: %s [%s] (%s)", e.what(), ClassName(e).c_str(),
                    source.c_str());
    return result;
  }
  if (info.type == TGraphicType::Unknown) return result;
  const int scale = ChoosePreviewScale(info.width, info.height, wanted_width, wanted_height);
  static const char* const kScaleNames[] = {"1/1", "1/2", "1/4", "1/8"};

  // First attempt: the type's own decoder (metafiles have none here).
  if (info.type != TGraphicType::xMF && info.type != TGraphicType::BMP && !info.exceeds_pixel_limit) {
    try {
      tStreamBytes content(stream);
      tDecodeOptions opt;
      // Only the JPEG decoder gets the reduced scale; other types decode at full size.
      opt.scale = info.type == TGraphicType::JPEG ? scale : 0;
      opt.progress = progress;
      opt.transformed = turned;
      bool has_decoder = false;
      tPicture pic = FirstDecoder(info.type, content.bytes(), opt, has_decoder);
      if (!pic.bitmap.empty()) {
        if (turned) Turn(pic, info.type, content.bytes());
        result.params.file_type = PreviewFileType(info.type);
        result.params.width = pic.bitmap.width();
        result.params.height = pic.bitmap.height();
        result.params.bits_per_sample = 8;
        // Reports 4 samples when an alpha channel was decoded, even though EnsurePicIsBMP flattens
        // it onto black just below.
        result.params.samples_per_pixel = pic.alpha.empty() ? 3 : 4;
        result.params.jpeg_scale = opt.scale;
        EnsurePicIsBMP(pic, tRGBColor{0, 0, 0, false});
        result.bitmap = std::move(pic.bitmap);
        result.load_source = 1;
        return result;
      }
    } catch (const std::exception& e) {
      OutputDebugStrF(kErrorLevel, true, 0, "!! decoder exception: %s [%s] (%s)", e.what(), ClassName(e).c_str(),
                      source.c_str());
    }
    OutputDebugStrF(kWarningLevel, true, 0, "retrying load... (%s)", source.c_str());
  }

  // Second attempt: the generic loader.
  OutputDebugStrF(kWarningLevel, true, 0, "loading with GraphicUtils.LoadGenericGraphic (%s)", kScaleNames[scale]);
  std::unique_ptr<tPicture> pic;
  try {
    // The reduced scale again applies to JPEG only; scale is 0 to 3, which keeps the kScaleNames
    // index above in range.
    const int generic_scale = info.type == TGraphicType::JPEG ? scale : 0;
    // raise_errors is passed as true so failures reach the catch below and are logged with their
    // class.
    pic = turned ? LoadTurnedGraphic(stream, true, generic_scale, progress)
                 : LoadGenericGraphic(stream, true, generic_scale, progress);
  } catch (const std::exception& e) {
    OutputDebugStrF(kErrorLevel, true, 0, "GraphicUtils failed: %s [%s] (%s)", e.what(), ClassName(e).c_str(),
                    source.c_str());
  }
  if (!pic) {
    OutputDebugStrF(kErrorLevel, true, 0, "GraphicUtils \"Pic\" is nil! (%s)", source.c_str());
    return result;
  }
  EnsurePicIsBMP(*pic, tRGBColor{0, 0, 0, false});
  result.bitmap = std::move(pic->bitmap);
  // These params come from the header info, not from the bitmap the generic loader produced.
  result.params.file_type = PreviewFileType(info.type);
  result.params.width = info.width;
  result.params.height = info.height;
  result.params.bits_per_sample = info.bits_per_pixel;
  result.params.samples_per_pixel = 1;
  result.params.jpeg_scale = info.type == TGraphicType::JPEG ? scale : 0;
  result.load_source = 2;
  return result;
}
}  // namespace

TGenericLoadSource LoadPreviewGraphic(tStream& stream, uint32_t wanted_width, uint32_t wanted_height,
                                      const tProgressEvent& progress) {
  return Preview(stream, wanted_width, wanted_height, progress, false);
}

TGenericLoadSource LoadTurnedPreviewGraphic(tStream& stream, uint32_t wanted_width, uint32_t wanted_height,
                                            const tProgressEvent& progress) {
  return Preview(stream, wanted_width, wanted_height, progress, true);
}

}  // namespace paravis
