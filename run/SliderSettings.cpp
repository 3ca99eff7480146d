/*
 * Turns slider positions into the decimal text a person reads and back again, in whole steps of
 * 10^-Decimals so that no floating-point rounding enters. ReadDecimal is the base of the reading
 * side: PositionOf adds one slider's sign and range, WholeNumberOf a plain integer range.
 * SettingText is the base of the writing side, from which the ranges, the refusals and the
 * repeatable command are put together. The functions keep no state, and input that does not fit
 * comes back as an empty optional.
 */
#include "SliderSettings.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace quenlith {

namespace {

constexpr std::int64_t PowerOfTen(int n) {
  std::int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string SettingText(const SliderSetting& setting, int position) {
  const std::int64_t Value = std::int64_t{setting.Sign} * position;
  const std::int64_t Scale = PowerOfTen(setting.Decimals);
  const std::int64_t Magnitude = Value < 0 ? -Value : Value;
  // Appended piece by piece: a temporary sum of strings trips a false -Wrestrict in g++ 12 at -O3.
  std::string Text;
  // The sign is written apart, since the whole part of -5 at one decimal is 0 and would lose it:
  // -0.5.
  if (Value < 0) Text.push_back('-');
  Text.append(std::to_string(Magnitude / Scale));
  if (setting.Decimals > 0) {
    const std::string Fraction = std::to_string(Magnitude % Scale);
    Text.push_back('.');
    // The fraction's leading zeros are lost by to_string and put back: 5 at three decimals gives
    // "5", then two zeros before it, so 0.005.
    Text.append(static_cast<std::size_t>(setting.Decimals) - Fraction.size(), '0');
    Text.append(Fraction);
  }
  return Text;
}

std::optional<std::int64_t> ReadDecimal(std::string_view text, int decimals) {
  std::size_t i = 0;
  bool Negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) Negative = text[i++] == '-';
  // Whole and fraction digits, at least one of them; nothing else.
  const std::size_t WholeStart = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  const std::string_view Whole = text.substr(WholeStart, i - WholeStart);
  std::string_view Fraction;
  if (i < text.size() && text[i] == '.') {
    const std::size_t FractionStart = ++i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    Fraction = text.substr(FractionStart, i - FractionStart);
  }
  if (i != text.size() || (Whole.empty() && Fraction.empty())) return std::nullopt;

  // Zeros that change nothing go first, so that any length of them is taken.
  const std::string_view Significant = Whole.substr(std::min(Whole.find_first_not_of('0'), Whole.size()));
  while (!Fraction.empty() && Fraction.back() == '0') Fraction.remove_suffix(1);
  // With at most nine whole digits, the scaling below stays well inside 64 bits for the few
  // decimals used here.
  if (Fraction.size() > static_cast<std::size_t>(decimals) || Significant.size() > 9) return std::nullopt;

  std::int64_t Steps = 0;
  for (const char c : Significant) Steps = Steps * 10 + (c - '0');
  std::int64_t Tail = 0;
  for (const char c : Fraction) Tail = Tail * 10 + (c - '0');
  // "1.5" at three decimals: 1 * 1000 + 5 * 100 = 1500.
  Steps = Steps * PowerOfTen(decimals) + Tail * PowerOfTen(decimals - static_cast<int>(Fraction.size()));
  return Negative ? -Steps : Steps;
}

std::optional<int> WholeNumberOf(std::string_view text, int low, int high) {
  const std::optional<std::int64_t> Value = ReadDecimal(text, 0);
  // Compared at 64 bits, so the cast below cannot cut a large value.
  if (!Value || *Value < low || *Value > high) return std::nullopt;
  return static_cast<int>(*Value);
}

std::string Quoted(std::string_view text, std::size_t longest) {
  std::string Out = "'";
  std::size_t Shown = 0, i = 0;
  // i counts bytes and Shown counts characters; an escaped control byte counts as one.
  for (; i < text.size() && Shown < longest; ++i, ++Shown) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) {
      constexpr char Hex[] = "0123456789abcdef";
      Out.append("\\x").push_back(Hex[c >> 4]);
      Out.push_back(Hex[c & 15]);
    } else {
      Out.push_back(static_cast<char>(c));
      // The rest of a UTF-8 character goes with its first byte: a cut never splits one.
      while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xc0) == 0x80) Out.push_back(text[++i]);
    }
  }
  if (i < text.size()) Out.append("...");
  return Out.append("'");
}

std::optional<int> PositionOf(const SliderSetting& setting, std::string_view text) {
  const std::optional<std::int64_t> Steps = ReadDecimal(text, setting.Decimals);
  if (!Steps) return std::nullopt;
  // Sign is 1 or -1 and so undoes itself: "-2.5" for accel-limit-ref reads as -25 steps and
  // becomes position 25.
  const std::int64_t Position = *Steps * setting.Sign;
  const ControlLayout& Layout = LayoutOf(setting.Control);
  if (Position < Layout.Min || Position > Layout.Max) return std::nullopt;
  return static_cast<int>(Position);
}

std::string SettingRange(const SliderSetting& setting) {
  const ControlLayout& Layout = LayoutOf(setting.Control);
  std::string Low = SettingText(setting, Layout.Min), High = SettingText(setting, Layout.Max);
  // With a negative sign the lowest position has the highest value.
  if (setting.Sign < 0) std::swap(Low, High);
  return Low.append(" to ").append(High);
}

std::string SettingStep(const SliderSetting& setting) {
  // A sign of 1 keeps the step positive for accel-limit-ref too.
  return SettingText(SliderSetting{setting.Control, setting.Option, setting.Decimals, 1}, 1);
}

std::string SettingRefusal(const SliderSetting& setting, std::string_view text) {
  std::string Refusal = "--";
  Refusal.append(setting.Option).append(" takes ").append(SettingRange(setting)).append(" in steps of ");
  Refusal.append(SettingStep(setting));
  return Refusal.append(", not ").append(Quoted(text));
}

std::string SettingsCommand(const std::array<int, SliderCount>& positions, int width, int sweep) {
  std::string Command = "quenlith --sweep --width " + std::to_string(width);
  if (sweep > 1) Command += " --sweeps " + std::to_string(sweep);
  // Options follow the table's order, while positions are indexed by slider.
  for (const SliderSetting& s : SliderSettings)
    Command.append(" --").append(s.Option).append(" ").append(
        SettingText(s, positions[static_cast<std::size_t>(s.Control)]));
  return Command;
}

}  // namespace quenlith
