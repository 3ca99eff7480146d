#pragma once
// The sliders' settings as a person writes them: in the units of each slider's label, one
// decimal step per position. What the command line reads and refuses.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Display.h"

namespace quenlith {

// One slider as a setting: its option name, and its label's value at a position, which is
// Sign * Position / 10^Decimals exactly.
struct SliderSetting {
  Slider Control;
  std::string_view Option;  // without the leading "--"
  int Decimals;
  int Sign;
};

inline constexpr std::array<SliderSetting, SliderCount> SliderSettings{{
    {Slider::pgain, "pos-gain", 3, 1},
    {Slider::Vgain, "vel-gain", 2, 1},
    {Slider::AGain, "accel-gain", 2, 1},
    {Slider::Cmass, "car-mass", 0, 1},
    {Slider::SetPos, "ref-pos", 0, 1},
    {Slider::InitSpeed, "initial-vel", 0, 1},
    {Slider::SetAcLimGain, "accel-limit-gain", 1, 1},
    {Slider::SetAccelRef, "accel-limit-ref", 1, -1},
}};

inline constexpr std::array<std::size_t, SliderCount> SettingEntries =
    EntryOfEachSlider(SliderSettings, [](const SliderSetting& s) { return std::optional(s.Control); });

constexpr const SliderSetting& SettingOf(Slider slider) {
  return SliderSettings[SettingEntries[static_cast<std::size_t>(slider)]];
}

// The label's value at `position`, written with the setting's decimals and '.': "0.417".
std::string SettingText(const SliderSetting& setting, int position);

// The one rule for every number on the command line: an optional sign, digits, and an
// optional '.' with more digits, read with '.' whatever the locale; no spaces, no exponent.
// The value in units of 10^-decimals when `text` writes it exactly ("0.4170" as 417 at three
// decimals), else none: malformed, finer than that, or more than nine significant digits.
std::optional<std::int64_t> ReadDecimal(std::string_view text, int decimals);

// A whole number from `low` to `high` written by that rule ("1280", "+1280", "1280.0"), or none.
std::optional<int> WholeNumberOf(std::string_view text, int low, int high);

// `text` as a refusal quotes it: in single quotes, control characters escaped, and cut to its
// first `longest` characters with "..." after (a few dozen by default), so that no value
// floods a terminal.
std::string Quoted(std::string_view text, std::size_t longest = 40);

// The position whose value `text` writes exactly ("0.4170" and "0.417" alike), read with '.'
// whatever the locale; none for a malformed number, a value between two steps, or one beyond
// the slider's range.
std::optional<int> PositionOf(const SliderSetting& setting, std::string_view text);

// The setting's range, low to high: "0.125 to 1.000".
std::string SettingRange(const SliderSetting& setting);

// One step of the setting: "0.001".
std::string SettingStep(const SliderSetting& setting);

// The command that runs, without a window, the sweeps of a run whose sliders stood at
// `positions` at every sweep's reset, over a chart `width` wide, up to sweep `sweep`: "quenlith
// --sweep --width 1280 --pos-gain 0.400 ...", with "--sweeps N" past the first, every setting
// given (a later version's defaults cannot change what it runs).
std::string SettingsCommand(const std::array<int, SliderCount>& positions, int width, int sweep);

// Why `text` is refused, naming the option, its range and its step.
std::string SettingRefusal(const SliderSetting& setting, std::string_view text);

}  // namespace quenlith
