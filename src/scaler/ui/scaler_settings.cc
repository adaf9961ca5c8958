/*
 * Defines the table of picture-type toggles and the scaler settings built on it: defaults, the
 * type bitmask, validation, and loading from and saving to the application's settings file. The
 * entries of tScalerSettings::types match the table by index, so defaults, loading, saving and
 * Types all walk the two side by side. Loading falls back field by field to the given defaults
 * when a value is missing or out of range. Saving refuses settings whose width or height is not a
 * plain number.
 */
#include "scaler/ui/scaler_settings.h"

#include <QCoreApplication>
#include <QSettings>
#include <cstdlib>
#include <optional>

#include "support/einfmsg.h"
#include "support/qt_paths.h"
#include "support/settings.h"

namespace paravis::scaler_ui {

// The table is built once, on the first call. Each row pairs an action name, caption, hint,
// settings key, picture type and whether the type starts switched on; xMF and Icon start off, and
// some rows have no hint.
const std::array<tTypeToggle, kTypeToggleCount>& TypeToggles() {
  // Captions and hints are translated where the main window shows them (its context).
  static const std::array<tTypeToggle, kTypeToggleCount> toggles = {{
      {"acn_UseJPEG", QT_TRANSLATE_NOOP("paravis::scaler_ui::TFrm_Main", "JPEG"),
       QT_TRANSLATE_NOOP("paravis::scaler_ui::TFrm_Main", "JPEG's will be added"), "UseJPEG", TGraphicType::JPEG, true},
      {"acn_UseBMP", QT_TRANSLATE_NOOP("paravis::scaler_ui::TFrm_Main", "BMP"),
       QT_TRANSLATE_NOOP("paravis::scaler_ui::TFrm_Main", "Bitmap's will be added"), "UseBMP", TGraphicType::BMP, true},
      {"acn_UseGIF", QT_TRANSLATE_NOOP("paravis::scaler_ui::TFrm_Main", "GIF"),
       QT_TRANSLATE_NOOP("paravis::scaler_ui::TFrm_Main", "GIF's will be added"), "UseGIF", TGraphicType::GIF, true},
      {"acn_UseXMF", QT_TRANSLATE_NOOP("paravis::scaler_ui::TFrm_Main", "xMF"),
       QT_TRANSLATE_NOOP("paravis::scaler_ui::TFrm_Main", "EMF's and WMF's will be added"), "UseXMF", TGraphicType::xMF,
       false},
      {"acn_UseICO", QT_TRANSLATE_NOOP("paravis::scaler_ui::TFrm_Main", "Icon"),
       QT_TRANSLATE_NOOP("paravis::scaler_ui::TFrm_Main", "Icon's will be added"), "UseICO", TGraphicType::ICON, false},
      {"acn_UsePNG", QT_TRANSLATE_NOOP("paravis::scaler_ui::TFrm_Main", "PNG"),
       QT_TRANSLATE_NOOP("paravis::scaler_ui::TFrm_Main", "PNG's will be added"), "UsePNG", TGraphicType::PNG, true},
      {"acn_UseTIFF", QT_TRANSLATE_NOOP("paravis::scaler_ui::TFrm_Main", "TIFF"), "", "UseTIFF", TGraphicType::TIFF,
       true},
      {"acn_UseTGA", QT_TRANSLATE_NOOP("paravis::scaler_ui::TFrm_Main", "TGA"), "", "UseTGA", TGraphicType::Targa,
       true},
      {"acn_UsePCX", QT_TRANSLATE_NOOP("paravis::scaler_ui::TFrm_Main", "PCX"), "", "UsePCX", TGraphicType::PCX, true},
      {"acn_UsePCD", QT_TRANSLATE_NOOP("paravis::scaler_ui::TFrm_Main", "PCD"), "", "UsePCD", TGraphicType::PhotoCD,
       true},
      {"acn_UsePPM", QT_TRANSLATE_NOOP("paravis::scaler_ui::TFrm_Main", "PPM"), "", "UsePPM", TGraphicType::PPM, true},
      {"acn_UsePSD", QT_TRANSLATE_NOOP("paravis::scaler_ui::TFrm_Main", "PSD"), "", "UsePSD", TGraphicType::PSD, true},
      {"acn_UsePSP", QT_TRANSLATE_NOOP("paravis::scaler_ui::TFrm_Main", "PSP"), "", "UsePSP", TGraphicType::PSP, true},
      {"acn_UseJP2", QT_TRANSLATE_NOOP("paravis::scaler_ui::TFrm_Main", "JP2"), "", "UseJP2", TGraphicType::JP2K, true},
      {"acn_UseWEBP", QT_TRANSLATE_NOOP("paravis::scaler_ui::TFrm_Main", "WebP"),
       QT_TRANSLATE_NOOP("paravis::scaler_ui::TFrm_Main", "WebP pictures will be added"), "UseWEBP", TGraphicType::WebP,
       true},
      {"acn_UseHEIF", QT_TRANSLATE_NOOP("paravis::scaler_ui::TFrm_Main", "HEIC"),
       QT_TRANSLATE_NOOP("paravis::scaler_ui::TFrm_Main", "HEIF/HEIC pictures will be added"), "UseHEIF",
       TGraphicType::HEIF, true},
      {"acn_UseAVIF", QT_TRANSLATE_NOOP("paravis::scaler_ui::TFrm_Main", "AVIF"),
       QT_TRANSLATE_NOOP("paravis::scaler_ui::TFrm_Main", "AVIF pictures will be added"), "UseAVIF", TGraphicType::AVIF,
       true},
      {"acn_UseJXL", QT_TRANSLATE_NOOP("paravis::scaler_ui::TFrm_Main", "JXL"),
       QT_TRANSLATE_NOOP("paravis::scaler_ui::TFrm_Main", "JPEG XL pictures will be added"), "UseJXL",
       TGraphicType::JXL, true},
      {"acn_UseRAW", QT_TRANSLATE_NOOP("paravis::scaler_ui::TFrm_Main", "RAW"),
       QT_TRANSLATE_NOOP("paravis::scaler_ui::TFrm_Main", "Camera raw files will be added"), "UseRAW",
       TGraphicType::RAW, true},
  }};
  return toggles;
}

tScaleOption ScaleOptionFromNumber(long long n) {
  // Stored numbers 1, 2 and 4 select a mode; any other value, such as 0 or 3, falls back to
  // BestFit.
  switch (n) {
    case 1:
      return tScaleOption::WidthProp;
    case 2:
      return tScaleOption::HeightProp;
    case 4:
      return tScaleOption::Stretch;
    default:
      return tScaleOption::BestFit;
  }
}

TGraphicTypes tScalerSettings::Types() const {
  // ORs in one bit per switched-on toggle; with every toggle off, the set is 0.
  TGraphicTypes set = 0;
  for (size_t i = 0; i < types.size(); ++i)
    if (types[i]) set |= GraphicTypeBit(TypeToggles()[i].type);
  return set;
}

tScalerSettings DefaultScalerSettings(const std::string& pictures_folder, int screen_width, int screen_height) {
  tScalerSettings s;
  // Both folders start at the pictures folder and the target size at the screen size; fields not
  // set here keep the values tScalerSettings starts with.
  s.source_dir = s.dest_dir = pictures_folder;
  for (size_t i = 0; i < s.types.size(); ++i) s.types[i] = TypeToggles()[i].on_by_default;
  s.x = QString::number(screen_width);
  s.y = QString::number(screen_height);
  return s;
}

namespace {

/// The stored number, or nothing when the value is missing or no number.
std::optional<long long> StoredNumber(const QSettings& ini, const char* key) {
  const QVariant v = ini.value(QString::fromLatin1(key));
  if (!v.isValid()) return std::nullopt;
  bool ok = false;
  // The value is read as text and trimmed, so " 12 " gives 12, while "abc" or an empty value gives
  // nothing.
  const long long n = v.toString().trimmed().toLongLong(&ok);
  return ok ? std::optional<long long>(n) : std::nullopt;
}

bool StoredBool(const QSettings& ini, const char* key, bool fallback) {
  const auto n = StoredNumber(ini, key);
  // Any non-zero number is true, so "2" counts as on; text that is not a number keeps the
  // fallback.
  return n ? *n != 0 : fallback;
}

std::string StoredPath(const QSettings& ini, const char* key, const std::string& fallback) {
  const QVariant v = ini.value(QString::fromLatin1(key));
  // A key that is present wins even when its value is empty; only a missing key keeps the
  // fallback.
  return v.isValid() ? PathOf(v.toString()) : fallback;
}

QString StoredSize(const QSettings& ini, const char* key, const QString& fallback) {
  const auto n = StoredNumber(ini, key);
  // Accepts 0 to 999999 and writes the number back out, so "007" becomes "7", while -5 or 1000000
  // keep the fallback.
  return n && *n >= 0 && *n <= 999999 ? QString::number(*n) : fallback;
}

const char* BoolText(bool b) { return b ? "1" : "0"; }

}  // namespace

tScalerSettings LoadScalerSettings(const tScalerSettings& d) {
  const auto file = OpenApplicationSettings();
  // ini refers to the object that file holds, so it is valid only while file lives, which is to
  // the end of this function.
  QSettings& ini = *file;
  ini.beginGroup(QString::fromLatin1(kPropertiesGroup));
  tScalerSettings s;
  s.show_progress = StoredBool(ini, "ShowProgress", d.show_progress);
  s.source_dir = StoredPath(ini, "SourceDir", d.source_dir);
  s.sub_dirs = StoredBool(ini, "SubDirs", d.sub_dirs);
  for (size_t i = 0; i < s.types.size(); ++i) s.types[i] = StoredBool(ini, TypeToggles()[i].key, d.types[i]);
  s.x = StoredSize(ini, "X", d.x);
  s.y = StoredSize(ini, "Y", d.y);
  const auto option = StoredNumber(ini, "ScaleOption");
  // A stored number is always mapped, so an unknown one becomes BestFit rather than the default.
  s.scale_option = option ? ScaleOptionFromNumber(*option) : d.scale_option;
  s.remove_border = StoredBool(ini, "RemoveBorder", d.remove_border);
  s.dest_dir = StoredPath(ini, "DestDir", d.dest_dir);
  s.dest_jpeg = StoredBool(ini, "DestJPEG", d.dest_jpeg);
  s.dest_bmp = StoredBool(ini, "DestBMP", d.dest_bmp);
  const auto quality = StoredNumber(ini, "JpegQuality");
  // A quality outside 5 to 100, or a missing one, keeps the default.
  s.jpeg_quality = quality && *quality >= 5 && *quality <= 100 ? static_cast<int>(*quality) : d.jpeg_quality;
  return s;
}

int SizeFieldValue(const QString& text) {
  // Returns -1 for an empty text, for one longer than kSizeFieldLength, or for any character
  // outside 0 to 9, so signs and blanks fail: "1920" gives 1920, while "-1" and "19 20" give -1.
  if (text.isEmpty() || text.size() > kSizeFieldLength) return -1;
  for (const QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return -1;
  return text.toInt();
}

QString ScalerSettingsProblem(const tScalerSettings& s) {
  // An empty result means the settings pass; only the width and height are checked, width first.
  if (SizeFieldValue(s.x) < 0)
    return QCoreApplication::translate("paravis::scaler_ui::TFrm_Main", "The width \"%1\" is not a number.").arg(s.x);
  if (SizeFieldValue(s.y) < 0)
    return QCoreApplication::translate("paravis::scaler_ui::TFrm_Main", "The height \"%1\" is not a number.").arg(s.y);
  return {};
}

void SaveScalerSettings(const tScalerSettings& s) {
  // The check comes first so that a bad size writes nothing to the file.
  if (const QString problem = ScalerSettingsProblem(s); !problem.isEmpty()) throw EInfMsg(problem.toStdString());
  const auto file = OpenApplicationSettings();
  QSettings& ini = *file;
  ini.beginGroup(QString::fromLatin1(kPropertiesGroup));
  auto put = [&](const char* key, const QString& value) { ini.setValue(QString::fromLatin1(key), value); };
  // Flags are written as "1" or "0", which StoredBool reads back as numbers.
  put("ShowProgress", QString::fromLatin1(BoolText(s.show_progress)));
  put("SourceDir", QPath(s.source_dir));
  put("SubDirs", QString::fromLatin1(BoolText(s.sub_dirs)));
  for (size_t i = 0; i < s.types.size(); ++i) put(TypeToggles()[i].key, QString::fromLatin1(BoolText(s.types[i])));
  // Sizes are written as their parsed values, so leading zeros are dropped.
  put("X", QString::number(SizeFieldValue(s.x)));
  put("Y", QString::number(SizeFieldValue(s.y)));
  put("ScaleOption", QString::number(static_cast<int>(s.scale_option)));
  put("RemoveBorder", QString::fromLatin1(BoolText(s.remove_border)));
  put("DestDir", QPath(s.dest_dir));
  put("DestJPEG", QString::fromLatin1(BoolText(s.dest_jpeg)));
  put("DestBMP", QString::fromLatin1(BoolText(s.dest_bmp)));
  put("JpegQuality", QString::number(s.jpeg_quality));
  ini.endGroup();
  // sync writes the file now so that its status can be checked; a failure is reported with the
  // file's name.
  ini.sync();
  if (ini.status() != QSettings::NoError)
    throw EInfMsg(
        QCoreApplication::translate("paravis::scaler_ui::TFrm_Main", "The settings could not be written to \"%1\".")
            .arg(ini.fileName())
            .toStdString());
}

}  // namespace paravis::scaler_ui
