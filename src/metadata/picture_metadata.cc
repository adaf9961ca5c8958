#include "metadata/picture_metadata.h"

#include <lcms2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <exiv2/exiv2.hpp>
#include <exiv2/webpimage.hpp>
#include <initializer_list>
#include <memory>
#include <mutex>

#include "support/file_util.h"

namespace paravis {
namespace {

// libexiv2 reports what it skips in a file (a directory out of bounds, a
// tag of the wrong size) as a warning and goes on; such a file is read as
// far as it goes and counts as incomplete. Nothing is printed.
thread_local bool g_skipped = false;

void NoteSkipped(int level, const char*) {
  if (level >= Exiv2::LogMsg::warn) g_skipped = true;
}

void InitOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    Exiv2::XmpParser::initialize();  // not thread-safe on first use
    Exiv2::enableBMFF();             // HEIF, AVIF, CR3: off unless asked for
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::warn);
    Exiv2::LogMsg::setHandler(NoteSkipped);
    cmsSetLogErrorHandler(nullptr);
  });
}

std::string Trimmed(std::string s) {
  // EXIF strings are often padded with blanks or NULs.
  const size_t end = s.find_last_not_of(std::string(" \t\r\n\0", 5));
  if (end == std::string::npos) return {};
  s.erase(end + 1);
  s.erase(0, s.find_first_not_of(" \t\r\n"));
  if (s.size() > kMaxMetadataText) s.resize(kMaxMetadataText);
  return s;
}

/// The description of the ICC profile `icc`; empty when it has none or
/// does not parse.
std::string IccDescription(const Exiv2::DataBuf& icc) {
  if (icc.size_ <= 0 || size_t(icc.size_) > kMaxIccProfileBytes) return {};
  cmsHPROFILE h = cmsOpenProfileFromMem(icc.pData_, cmsUInt32Number(icc.size_));
  if (!h) return {};
  char text[kMaxMetadataText + 1] = {};
  cmsGetProfileInfoASCII(h, cmsInfoDescription, "en", "US", text, sizeof text);
  cmsCloseProfile(h);
  return Trimmed(text);
}

/// Reads the metadata of one image object, each field on its own so that a
/// value libexiv2 cannot convert costs that field only.
class tReader {
 public:
  tReader(Exiv2::Image& image, tPictureMetadata& m) : image_(image), m_(m) {}

  void Read() {
    Field([&] {
      m_.date_taken = Text({"Exif.Photo.DateTimeOriginal", "Exif.Image.DateTimeOriginal",
                            "Exif.Photo.DateTimeDigitized", "Xmp.exif.DateTimeOriginal", "Xmp.photoshop.DateCreated"});
    });
    Field([&] { m_.make = Text({"Exif.Image.Make", "Xmp.tiff.Make"}); });
    Field([&] { m_.model = Text({"Exif.Image.Model", "Xmp.tiff.Model"}); });
    Field([&] { m_.lens = Text({"Exif.Photo.LensModel", "Xmp.aux.Lens", "Exif.Photo.LensMake"}); });
    Field([&] { m_.exposure_time = Positive({"Exif.Photo.ExposureTime", "Exif.Image.ExposureTime"}); });
    Field([&] { m_.f_number = Positive({"Exif.Photo.FNumber", "Exif.Image.FNumber"}); });
    Field([&] {
      const auto iso = Positive({"Exif.Photo.ISOSpeedRatings", "Exif.Image.ISOSpeedRatings"});
      if (iso && *iso < 1e7) m_.iso = uint32_t(std::lround(*iso));
    });
    Field([&] { m_.focal_length = Positive({"Exif.Photo.FocalLength", "Exif.Image.FocalLength"}); });
    Field([&] { ReadGps(); });
    Field([&] {
      const auto* d = Exif("Exif.Image.Orientation");
      const long o = d && d->count() > 0 ? d->toLong(0) : 0;
      m_.orientation = o >= 1 && o <= 8 ? int(o) : 0;
    });
    Field([&] { ReadColourProfile(); });
  }

 private:
  template <typename F>
  void Field(F&& f) {
    try {
      f();
    } catch (...) {
      m_.incomplete = true;
    }
  }

  /// Value `i` of `d` as a fraction (rationals are taken exactly); NaN for
  /// a zero denominator.
  static double Number(const Exiv2::Exifdatum& d, long i) {
    const Exiv2::Rational r = d.toRational(i);
    return r.second == 0 ? std::nan("") : double(r.first) / r.second;
  }

  const Exiv2::Exifdatum* Exif(const char* key) const {
    const Exiv2::ExifData& exif = image_.exifData();
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    return it == exif.end() ? nullptr : &*it;
  }

  std::string Text(std::initializer_list<const char*> keys) const {
    for (const char* key : keys) {
      std::string value;
      if (key[0] == 'E') {
        if (const auto* d = Exif(key)) value = Trimmed(d->toString());
      } else {
        const Exiv2::XmpData& xmp = image_.xmpData();
        const auto it = xmp.findKey(Exiv2::XmpKey(key));
        if (it != xmp.end()) value = Trimmed(it->toString());
      }
      if (!value.empty()) return value;
    }
    return {};
  }

  std::optional<double> Positive(std::initializer_list<const char*> keys) const {
    for (const char* key : keys) {
      const auto* d = Exif(key);
      if (!d || d->count() == 0) continue;
      const double v = Number(*d, 0);
      if (std::isfinite(v) && v > 0) return v;
    }
    return std::nullopt;
  }

  /// Degrees, minutes and seconds (as many as the tag has) with the sign of
  /// its reference ("S" and "W" are negative); nullopt when absent or beyond
  /// `limit`.
  std::optional<double> Coordinate(const char* key, const char* ref_key, char negative, double limit) const {
    const auto* d = Exif(key);
    if (!d || d->count() == 0) return std::nullopt;
    double value = 0, unit = 1;
    for (long i = 0; i < std::min<long>(d->count(), 3); ++i, unit *= 60) {
      double part = Number(*d, i);
      if (std::isnan(part)) part = 0;  // writers leave unknown seconds as 0/0
      if (!std::isfinite(part) || part < 0) return std::nullopt;
      value += part / unit;
    }
    if (const auto* ref = Exif(ref_key); ref && Trimmed(ref->toString()) == std::string(1, negative)) value = -value;
    if (!(std::abs(value) <= limit)) return std::nullopt;
    return value;
  }

  void ReadGps() {
    const auto lat = Coordinate("Exif.GPSInfo.GPSLatitude", "Exif.GPSInfo.GPSLatitudeRef", 'S', 90);
    const auto lon = Coordinate("Exif.GPSInfo.GPSLongitude", "Exif.GPSInfo.GPSLongitudeRef", 'W', 180);
    if (lat && lon) m_.gps = tGpsPosition{*lat, *lon};
  }

  void ReadColourProfile() {
    if (image_.iccProfileDefined()) {
      m_.colour_profile = IccDescription(*image_.iccProfile());
      if (!m_.colour_profile.empty()) return;
      m_.incomplete = true;  // a profile without a readable name
    }
    const auto* space = Exif("Exif.Photo.ColorSpace");
    if (!space || space->count() == 0) return;
    if (space->toLong(0) == 1) {
      m_.colour_profile = "sRGB";
    } else if (const auto* index = Exif("Exif.Iop.InteroperabilityIndex");
               index && Trimmed(index->toString()) == "R03") {
      m_.colour_profile = "Adobe RGB";  // the EXIF convention for it: uncalibrated + "R03"
    }
  }

  Exiv2::Image& image_;
  tPictureMetadata& m_;
};

/// Whether libexiv2's reader for `type` is one of a picture format. Its
/// video readers (QuickTime, RIFF, Matroska, ASF) are never run: pictures
/// do not need them, and the QuickTime one loops for ever on some files
/// (an AVIF brand it takes for a film, say); nor are its own metadata and
/// sidecar containers.
bool IsPictureType(int type) {
  namespace t = Exiv2::ImageType;
  for (int picture : {t::jpeg, t::tiff, t::png, t::webp, t::bmff, t::jp2, t::gif, t::bmp, t::tga, t::psd, t::eps,
                      t::pgf, t::crw, t::cr2, t::mrw, t::orf, t::raf, t::rw2})
    if (type == picture) return true;
  return false;
}

// libexiv2 0.27 hands its objects over in std::auto_ptr; they are taken
// into a std::unique_ptr at once.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
std::unique_ptr<Exiv2::Image> OpenFile(const std::string& name) {
  Exiv2::BasicIo::AutoPtr io(new Exiv2::FileIo(name));
  if (!IsPictureType(Exiv2::ImageFactory::getType(*io))) return nullptr;
  return std::unique_ptr<Exiv2::Image>(Exiv2::ImageFactory::open(io).release());
}

std::unique_ptr<Exiv2::Image> OpenBytes(std::span<const uint8_t> bytes) {
  if (!IsPictureType(Exiv2::ImageFactory::getType(bytes.data(), long(bytes.size())))) return nullptr;
  return std::unique_ptr<Exiv2::Image>(Exiv2::ImageFactory::open(bytes.data(), long(bytes.size())).release());
}
#pragma GCC diagnostic pop

/// Opens, reads and fills `m` from `open()`'s image; every exception of
/// libexiv2 is caught. What readMetadata had decoded before it threw is
/// still used.
template <typename Open>
void ReadInto(tPictureMetadata& m, Open&& open) {
  InitOnce();
  g_skipped = false;
  std::unique_ptr<Exiv2::Image> image;
  try {
    image = open();
  } catch (...) {
    return;  // not a picture libexiv2 knows: no metadata
  }
  if (!image) return;
  try {
    image->readMetadata();
  } catch (...) {
    m.incomplete = true;
  }
  try {
    tReader(*image, m).Read();
  } catch (...) {
    m.incomplete = true;
  }
  if (g_skipped) m.incomplete = true;
}

}  // namespace

tPictureMetadata ReadPictureMetadata(const std::string& path) {
  tPictureMetadata m;
  int fd = -1;
  try {
    int64_t size = 0;
    fd = OpenRegularFile(path, kMaxMetadataFileBytes, size);
  } catch (const std::exception&) {
    return m;  // not a regular file, too large or not readable
  }
  if (fd < 0) return m;
  const struct tCloser {
    int fd;
    ~tCloser() { ::close(fd); }
  } closer{fd};
  struct stat st;
  if (::fstat(fd, &st) == 0) m.file_date = int64_t(st.st_mtime);
  // libexiv2 opens by name: the name of the descriptor checked above, so
  // that what is read is that regular file. (ImageFactory::open(path) would
  // also fetch names that look like addresses over the network.)
  const std::string opened = "/proc/self/fd/" + std::to_string(fd);
  ReadInto(m, [&] { return OpenFile(opened); });
  return m;
}

tPictureMetadata ReadPictureMetadata(std::span<const uint8_t> bytes) {
  tPictureMetadata m;
  if (bytes.empty()) return m;
  ReadInto(m, [&] { return OpenBytes(bytes); });
  return m;
}

}  // namespace paravis
