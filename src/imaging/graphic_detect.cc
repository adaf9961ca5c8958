// Picture type detection by content, and header analysis.
//
// The rules and their order are described in docs/detection.md; the order is
// part of the behaviour (the first rule that matches wins) and must not
// change. Every rule looks only at the head of the stream through a
// tHeadReader, so a large file costs a few small reads.

#include "imaging/graphic_detect.h"

#include <cstdlib>
#include <memory>

#include "imaging/formats/head_reader.h"

namespace paravis {
namespace {

using formats::tHeaderDims;
using formats::tHeadReader;
using T = TGraphicType;

constexpr uint32_t kPlaceableMetafileKey = 0x9AC6CDD7;
constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr size_t kEmfHeadSize = 100;

struct ContentRule {
  TGraphicType type;
  bool (*test)(tHeadReader&);
};

// Rule 6 (ahead of the older rules): the phone, web and camera formats. All
// have strong marks; the TIFF-structured raw files must come before TIFF.
constexpr ContentRule kCameraFormatRules[] = {
    {T::RAW, formats::IsCameraRaw}, {T::WebP, formats::IsWebp}, {T::AVIF, formats::IsAvif},
    {T::HEIF, formats::IsHeif},     {T::JXL, formats::IsJxl},
};

// Rule 7: the rarer formats, strongest marks first, the formats without a
// magic number last.
constexpr ContentRule kRareFormatRules[] = {
    {T::PSD, formats::IsPsd},        {T::PSP, formats::IsPsp},
    {T::SGI, formats::IsSgi},        {T::AutoDesk, formats::IsAutodeskCel},
    {T::EPS, formats::IsEps},        {T::PhotoCD, formats::IsPhotoCd},
    {T::PPM, formats::IsPnm},        {T::RLA, formats::IsRla},
    {T::Targa, formats::IsTarga},    {T::PCX, formats::IsPcx},
    {T::DrHalo, formats::IsHaloCut},
};

// Rule 8: sniffing of the common formats.
constexpr ContentRule kSniffingRules[] = {
    {T::TIFF, formats::IsTiff},       {T::GIF, formats::IsGif}, {T::JPEG, formats::IsJpegSoi},
    {T::ICON, formats::IsIconStrict}, {T::PNG, formats::IsPng}, {T::JP2K, formats::IsJp2},
};

bool IsEmfHead(tHeadReader& r, int64_t at) {
  if (r.size() - at <= static_cast<int64_t>(kEmfHeadSize)) return false;
  auto b = r.Bytes(at, kEmfHeadSize);
  return b.size() == kEmfHeadSize && formats::LE32(&b[0]) == 1 && formats::LE32(&b[40]) == kEmfSignature;
}

bool IsPlaceableMetafile(tHeadReader& r) {
  auto b = r.Bytes(0, 22);
  if (r.size() <= 22 || b.size() < 22 || formats::LE32(&b[0]) != kPlaceableMetafileKey) return false;
  return formats::LE16(&b[20]) == ComputeAldusChecksum(b.data());
}

TGraphicType Detect(tHeadReader& r) {
  if (r.size() <= 8) return T::Unknown;         // 1
  if (formats::IsBmp(r)) return T::BMP;         // 2
  if (formats::IsJpegMagic(r)) return T::JPEG;  // 3
  if (IsEmfHead(r, 0)) return T::xMF;           // 4
  if (IsPlaceableMetafile(r)) return T::xMF;    // 5
  for (const auto& rule : kCameraFormatRules)   // 6
    if (rule.test(r)) return rule.type;
  for (const auto& rule : kRareFormatRules)  // 7
    if (rule.test(r)) return rule.type;
  for (const auto& rule : kSniffingRules)  // 8
    if (rule.test(r)) return rule.type;
  if (formats::IsIconHeader(r)) return T::ICON;  // 9
  return T::Unknown;                             // 10
}

bool ReadHeader(TGraphicType type, tHeadReader& r, tHeaderDims& d) {
  switch (type) {
    case T::JPEG:
      return formats::ReadJpegHeader(r, d);
    case T::BMP:
      return formats::ReadBmpHeader(r, d);
    case T::GIF:
      return formats::ReadGifHeader(r, d);
    case T::ICON:
      return formats::ReadIconHeader(r, d);
    case T::PNG:
      return formats::ReadPngHeader(r, d);
    case T::SGI:
      return formats::ReadSgiHeader(r, d);
    case T::TIFF:
      return formats::ReadTiffHeader(r, d);
    case T::AutoDesk:
      return formats::ReadAutodeskCelHeader(r, d);
    case T::EPS:
      return formats::ReadEpsHeader(r, d);
    case T::Targa:
      return formats::ReadTargaHeader(r, d);
    case T::PCX:
      return formats::ReadPcxHeader(r, d);
    case T::PhotoCD:
      return formats::ReadPhotoCdHeader(r, d);
    case T::PPM:
      return formats::ReadPnmHeader(r, d);
    case T::DrHalo:
      return formats::ReadHaloCutHeader(r, d);
    case T::RLA:
      return formats::ReadRlaHeader(r, d);
    case T::PSD:
      return formats::ReadPsdHeader(r, d);
    case T::PSP:
      return formats::ReadPspHeader(r, d);
    case T::JP2K:
      return formats::ReadJp2Header(r, d);
    case T::WebP:
      return formats::ReadWebpHeader(r, d);
    case T::HEIF:
      return formats::ReadHeifHeader(r, d);
    case T::AVIF:
      return formats::ReadAvifHeader(r, d);
    case T::JXL:
      return formats::ReadJxlHeader(r, d);
    case T::RAW:
      return formats::ReadCameraRawHeader(r, d);
    case T::Unknown:
    case T::xMF:
      break;
  }
  return false;
}

}  // namespace

uint16_t ComputeAldusChecksum(const uint8_t bytes[20]) {
  uint16_t sum = 0;
  for (int i = 0; i < 20; i += 2) sum ^= formats::LE16(bytes + i);
  return sum;
}

bool TestEMF(tStream& stream) {
  const int64_t at = stream.Position();
  tStreamPositionGuard guard(stream, at);
  tHeadReader r(stream);
  return IsEmfHead(r, at);
}

TGraphicType GetGraphicType(tStream& stream) {
  tStreamPositionGuard guard(stream, 0);
  tHeadReader r(stream);
  return Detect(r);
}

void GetGraphicType(tStream& stream, TGraphicInfo& info) {
  info = TGraphicInfo{};
  tStreamPositionGuard guard(stream, 0);
  tHeadReader r(stream);
  TGraphicType type = Detect(r);
  tHeaderDims d;
  // Metafiles have no pixel size; a type whose header cannot be read is unknown.
  if (type == T::xMF) info.type = type;
  if (type == T::Unknown || type == T::xMF) return;
  if (!ReadHeader(type, r, d)) {
    // A TIFF that carries a camera maker's marks (an editor keeps the Make
    // tag and sub-directories of the shot it came from) is no raw file the
    // raw library can read: it is the TIFF it is.
    if (type != T::RAW || !formats::IsTiffWithCameraMarks(r) || !formats::ReadTiffHeader(r, d)) return;
    type = T::TIFF;
  }
  info.type = type;
  info.width = d.width;
  info.height = d.height;
  info.bits_per_pixel = d.bits_per_pixel;
  // A top-down bitmap stores its height negated; the info keeps the stored
  // value, but its size is what counts against the limit.
  const uint64_t rows =
      type == T::BMP ? static_cast<uint64_t>(std::llabs(int64_t{static_cast<int32_t>(d.height)})) : d.height;
  info.exceeds_pixel_limit = uint64_t{d.width} * rows > PixelLimit();
}

TGraphicInfo GetGraphicType(const std::string& file_name) {
  TGraphicInfo info;
  std::unique_ptr<TFileStreamWithStoredFileName> file;
  try {
    file = std::make_unique<TFileStreamWithStoredFileName>(file_name, tFileMode::Read);
  } catch (const EStreamError&) {
    return info;  // cannot be opened: all zero, no error
  }
  GetGraphicType(*file, info);
  return info;
}

}  // namespace paravis
