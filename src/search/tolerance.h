#pragma once
/// The tolerance controls of the search tab as plain functions and a small
/// state object the windows and the command line share: the presets with
/// their track-bar positions, the intensity control that scales colour and
/// disturbance tolerance together, the percentage labels, and the trash
/// threshold. The comparison itself is MusterVergleichen
/// (database/pattern_compare.h); the colour of a difference is DiffToColor.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "database/pattern_compare.h"

namespace paravis {

inline constexpr int32_t kColorToleranceMax = 767;        ///< tb_Farbe
inline constexpr int32_t kDisturbanceToleranceMax = 575;  ///< tb_Fehler
inline constexpr int32_t kTrashMin = 100;                 ///< tb_Trash
inline constexpr int32_t kTrashMax = 108000;
inline constexpr int32_t kTrashDefault = 75000;
inline constexpr int32_t kIntensityMin = -100;  ///< tb_Intensiv
inline constexpr int32_t kIntensityMax = 100;
/// Tag of the "user defined" entry.
inline constexpr int kPresetUserDefined = -1;
/// The preset executed at start-up ("small tolerance").
inline constexpr int kPresetDefault = 2;

struct tTolerancePreset {
  int tag;               ///< 1..8, or kPresetUserDefined
  const char* caption;   ///< e.g. "small tolerance"
  const char* cli_name;  ///< the command line's name, e.g. "small"; null for "user defined"
  double color_percent;  ///< -1 for "user defined"
  double disturbance_percent;
};

/// The nine entries in menu order (tags 1..8, then "user defined").
const tTolerancePreset* TolerancePresets();
inline constexpr int kTolerancePresetCount = 9;
/// The preset with `tag`; null for an unknown tag.
const tTolerancePreset* FindPreset(int tag);
/// The preset with the command-line name `name` ("none", "small", ...).
const tTolerancePreset* FindPresetByName(std::string_view name);

/// The track-bar position for `percent` % of `maximum`: the nearest integer,
/// halves to the even one, computed in extended precision (10 % of 767 is 77).
int32_t PercentToPosition(double percent, int32_t maximum);

/// The text of a percentage label: position / maximum x 100 with one
/// decimal and thousands separators, then " %" ("10.0 %").
std::string PercentLabel(int32_t position, int32_t maximum);

/// The state of the tolerance controls (track-bar positions, the two base
/// ratios the intensity scales, the checked preset and the name label).
/// Every setter behaves like the matching change handler of the search tab.
class tToleranceControls {
 public:
  /// Starts as the main window does: "small tolerance", trash 75000.
  tToleranceControls();

  int32_t Color() const { return color_; }
  int32_t Disturbance() const { return disturbance_; }
  int32_t Trash() const { return trash_; }
  int32_t Intensity() const { return intensity_; }
  /// The checked preset's tag (kPresetUserDefined after a manual move).
  int CheckedPreset() const { return checked_; }
  /// The tolerance name label: the caption with one blank on each side.
  const std::string& NameLabel() const { return name_label_; }
  std::string ColorLabel() const { return PercentLabel(color_, kColorToleranceMax); }
  std::string DisturbanceLabel() const { return PercentLabel(disturbance_, kDisturbanceToleranceMax); }
  std::string IntensityLabel() const { return PercentLabel(intensity_, kIntensityMax); }
  /// The trash label: the plain number.
  std::string TrashLabel() const { return std::to_string(trash_); }

  /// Chooses a preset (vordef_Click); unknown tags throw std::invalid_argument.
  void ApplyPreset(int tag);
  /// A manual move of tb_Farbe / tb_Fehler (clamped to the range): the
  /// intensity goes back to 0 and the tolerance becomes "user defined".
  void SetColor(int32_t position);
  void SetDisturbance(int32_t position);
  /// A move of the intensity control (clamped to -100..100): both
  /// tolerances become base x (1 + intensity / 100), rounded half to even and
  /// clamped to their ranges; the base ratios stay.
  void SetIntensity(int32_t intensity);
  /// tb_Trash, clamped to 100..108000.
  void SetTrash(int32_t position);

  /// The positions the intensity scales: the preset's or the last manual
  /// move's (equal to Color() and Disturbance() at intensity 0).
  int32_t BaseColor() const;
  int32_t BaseDisturbance() const;
  /// Brings back a state kept as CheckedPreset(), BaseColor(),
  /// BaseDisturbance(), Intensity() and Trash(); an unknown preset counts
  /// as user defined.
  void Restore(int preset, int32_t base_color, int32_t base_disturbance, int32_t intensity, int32_t trash);

 private:
  void ToleranzenSetzen(const tTolerancePreset& preset);
  void UpdateRatios();

  int32_t color_ = 0, disturbance_ = 0, trash_ = kTrashDefault, intensity_ = 0;
  double color_ratio_ = 0, disturbance_ratio_ = 0;
  int checked_ = kPresetDefault;
  std::string name_label_;
};

}  // namespace paravis
