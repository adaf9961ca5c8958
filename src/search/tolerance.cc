/*
 * Preset tables and track-bar arithmetic for the search tolerance controls, plus the state object
 * that keeps positions, base ratios, intensity, trash and the checked preset consistent. Every
 * position change goes through UpdateRatios, which stores the positions as base ratios that
 * SetIntensity scales without altering, so intensity moves are always measured from the last
 * preset or manual move. Presets and manual moves end in ApplyPreset, which sets the name label
 * and checked tag. Restore replays these setters in that order: preset or positions first, then
 * intensity, then trash.
 */
#include "search/tolerance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace paravis {

namespace {
// Percent pairs become positions through PercentToPosition, e.g. tag 7: 33 % of 767 = 253.11 → 253
// and 3.3 % of 575 = 18.975 → 19; the user-defined entry's -1 pair makes ToleranzenSetzen leave
// the positions alone.
const tTolerancePreset kPresets[kTolerancePresetCount] = {
    {1, "no tolerance", "none", 0, 0},
    {2, "small tolerance", "small", 10, 1},
    {3, "normal tolerance", "normal", 10, 2},
    {4, "higher tolerance", "higher", 25, 5},
    {5, "generally high tolerance", "general", 15, 15},
    {6, "high disturbance tolerance", "disturbance", 20, 25},
    {7, "extremely high color tolerance", "color", 33, 3.3},
    {8, "extremely high disturbance tolerance", "extreme-disturbance", 6, 60},
    {kPresetUserDefined, "user defined", nullptr, -1, -1},
};

/// Nearest integer, halves to even (the default rounding mode).
int32_t RoundEven(long double v) { return int32_t(std::nearbyintl(v)); }
}  // namespace

const tTolerancePreset* TolerancePresets() { return kPresets; }

const tTolerancePreset* FindPreset(int tag) {
  for (const auto& p : kPresets)
    if (p.tag == tag) return &p;
  return nullptr;
}

const tTolerancePreset* FindPresetByName(std::string_view name) {
  for (const auto& p : kPresets)
    if (p.cli_name && name == p.cli_name) return &p;
  return nullptr;
}

int32_t PercentToPosition(double percent, int32_t maximum) {
  // Long double keeps products such as 50 % of 767 = 383.5 an exact half, which then rounds to the
  // even 384.
  return RoundEven(static_cast<long double>(percent) / 100.0L * maximum);
}

std::string PercentLabel(int32_t position, int32_t maximum) {
  // One decimal; the values stay within -100..100, so no thousands separator
  // is ever due.
  char buf[32];
  // maximum must be non-zero; e.g. 77 / 767 x 100 = 10.04 prints as "10.0 %".
  std::snprintf(buf, sizeof buf, "%.1f %%", double(position) / maximum * 100.0);
  return buf;
}

tToleranceControls::tToleranceControls() { ApplyPreset(kPresetDefault); }

void tToleranceControls::UpdateRatios() {
  // These ratios are the base the intensity scales; SetIntensity never recomputes them.
  color_ratio_ = color_ / double(kColorToleranceMax);
  disturbance_ratio_ = disturbance_ / double(kDisturbanceToleranceMax);
}

void tToleranceControls::ToleranzenSetzen(const tTolerancePreset& preset) {
  // Only the user-defined entry has a negative sum (-2), so it changes just the label and keeps
  // positions, intensity and ratios.
  if (preset.color_percent + preset.disturbance_percent >= 0) {
    color_ = std::clamp(PercentToPosition(preset.color_percent, kColorToleranceMax), 0, kColorToleranceMax);
    disturbance_ = std::clamp(PercentToPosition(preset.disturbance_percent, kDisturbanceToleranceMax), 0,
                              kDisturbanceToleranceMax);
    intensity_ = 0;
    UpdateRatios();
  }
  // The label is built even for user defined, giving " user defined ".
  name_label_ = std::string(" ") + preset.caption + " ";
}

void tToleranceControls::ApplyPreset(int tag) {
  const tTolerancePreset* preset = FindPreset(tag);
  // Throws before anything changes, so an unknown tag leaves the whole state as it was.
  if (!preset) throw std::invalid_argument("unknown tolerance preset " + std::to_string(tag));
  ToleranzenSetzen(*preset);
  checked_ = tag;
}

void tToleranceControls::SetColor(int32_t position) {
  color_ = std::clamp(position, 0, kColorToleranceMax);
  // Both ratios are taken from the current positions, so an intensity-scaled disturbance becomes
  // the new base for disturbance too.
  UpdateRatios();
  intensity_ = 0;
  // The user-defined preset only relabels and sets checked_ to -1; it leaves the position just set
  // untouched.
  ApplyPreset(kPresetUserDefined);
}

void tToleranceControls::SetDisturbance(int32_t position) {
  disturbance_ = std::clamp(position, 0, kDisturbanceToleranceMax);
  UpdateRatios();
  intensity_ = 0;
  ApplyPreset(kPresetUserDefined);
}

void tToleranceControls::SetIntensity(int32_t intensity) {
  intensity_ = std::clamp(intensity, kIntensityMin, kIntensityMax);
  const double b = intensity_ / 100.0;
  // Equals base x (1 + intensity / 100); e.g. base 500 at intensity 100 gives 1000, clamped to
  // 767, and at -50 gives 250.
  const double c = 767.0 * color_ratio_ + color_ratio_ * b * 767.0;
  const double d = 575.0 * disturbance_ratio_ + disturbance_ratio_ * b * 575.0;
  color_ = std::clamp(int32_t(std::nearbyint(c)), 0, kColorToleranceMax);
  disturbance_ = std::clamp(int32_t(std::nearbyint(d)), 0, kDisturbanceToleranceMax);
}

void tToleranceControls::SetTrash(int32_t position) { trash_ = std::clamp(position, kTrashMin, kTrashMax); }

// Converts the stored ratio back to a position: e.g. 500 / 767 x 767 = 500, even while Color()
// shows the clamped 767.
int32_t tToleranceControls::BaseColor() const { return int32_t(std::nearbyint(color_ratio_ * kColorToleranceMax)); }

int32_t tToleranceControls::BaseDisturbance() const {
  return int32_t(std::nearbyint(disturbance_ratio_ * kDisturbanceToleranceMax));
}

void tToleranceControls::Restore(int preset, int32_t base_color, int32_t base_disturbance, int32_t intensity,
                                 int32_t trash) {
  // Tag 42 or any other unknown tag takes the user-defined path and is restored from the base
  // positions.
  if (preset != kPresetUserDefined && FindPreset(preset)) {
    ApplyPreset(preset);
  } else {
    SetColor(base_color);
    SetDisturbance(base_disturbance);
  }
  // Intensity 0 is skipped, since scaling by 1 would only reproduce the base positions.
  if (intensity != 0) SetIntensity(intensity);
  SetTrash(trash);
}

}  // namespace paravis
