#pragma once
/// The stored settings of the Zoomwell window: group "Properties" of the
/// program's INI file (support/settings.h). Every value is text: booleans
/// "0"/"1", integers decimal. A value that is missing or not a number gives
/// the default; any non-zero number counts as true.

#include <QString>
#include <array>
#include <string>
#include <string_view>

#include "imaging/graphic_types.h"

namespace paravis::scaler_ui {

/// The settings group.
inline constexpr char kPropertiesGroup[] = "Properties";

/// One file-type toggle of the window: its action, caption, hint (may be
/// empty), settings key, the picture type it selects and its default.
struct tTypeToggle {
  const char* action;
  const char* caption;
  const char* hint;
  const char* key;
  TGraphicType type;
  bool on_by_default;
};
inline constexpr size_t kTypeToggleCount = 19;
const std::array<tTypeToggle, kTypeToggleCount>& TypeToggles();

/// Scale modes as stored in ScaleOption.
enum class tScaleOption { WidthProp = 1, HeightProp = 2, BestFit = 3, Stretch = 4 };
/// A stored number read as a scale mode: 1, 2 and 4 are theirs, anything
/// else is "proportionally".
tScaleOption ScaleOptionFromNumber(long long n);

/// The width and height fields accept at most this many characters.
inline constexpr int kSizeFieldLength = 6;

struct tScalerSettings {
  bool show_progress = true;
  std::string source_dir;
  bool sub_dirs = false;
  /// The checked state of every toggle of TypeToggles(), in its order.
  std::array<bool, kTypeToggleCount> types{};
  /// The width and height fields' texts (numbers when valid).
  QString x, y;
  tScaleOption scale_option = tScaleOption::BestFit;
  bool remove_border = true;
  std::string dest_dir;
  bool dest_jpeg = true;
  bool dest_bmp = false;
  int jpeg_quality = 85;

  /// The picture types the toggles choose.
  TGraphicTypes Types() const;
};

/// The defaults: source and target are `pictures_folder`, width and height
/// the screen's size.
tScalerSettings DefaultScalerSettings(const std::string& pictures_folder, int screen_width, int screen_height);

/// Reads the stored settings; every value missing or malformed takes its
/// value from `defaults`.
tScalerSettings LoadScalerSettings(const tScalerSettings& defaults);

/// The value of a size field: a number 0..999999, or -1 when the text is
/// none.
int SizeFieldValue(const QString& text);

/// Checks every field and names the first wrong one (empty when all are
/// right): width and height must be numbers.
QString ScalerSettingsProblem(const tScalerSettings& s);

/// Writes all values at once (one rewrite of the file). Throws EInfMsg naming
/// the field when one is wrong; nothing is written then.
void SaveScalerSettings(const tScalerSettings& s);

}  // namespace paravis::scaler_ui
