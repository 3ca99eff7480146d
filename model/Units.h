#pragma once
// The units of the model's quantities, each declared once: a table or the CSV's description
// writes the symbol, the window's labels their own spelling where they show one, and a screen
// reader says the words.
#include <string_view>

namespace quenlith {

struct Unit {
  std::string_view Symbol;  // "m/s²"; empty for a plain number
  std::string_view Label;   // as the window's labels write it ("Kg"); empty where they show none
  std::string_view Spoken;  // "metres per second squared"; empty for a plain number
};

namespace Units {
inline constexpr Unit None{"", "", ""};
inline constexpr Unit Metres{"m", "", "metres"};
inline constexpr Unit MetresPerSecond{"m/s", "", "metres per second"};
inline constexpr Unit MetresPerSecondSquared{"m/s²", "", "metres per second squared"};
inline constexpr Unit PerSecond{"1/s", "", "per second"};
inline constexpr Unit Kilograms{"kg", "Kg", "kilograms"};
inline constexpr Unit KilometresPerHour{"km/h", "Km/Hr", "kilometres per hour"};
inline constexpr Unit Newtons{"N", "", "newtons"};
inline constexpr Unit Seconds{"s", "", "seconds"};
inline constexpr Unit PedalUnits{"pedal units", "", "pedal units"};
inline constexpr Unit PedalUnitsPerAcceleration{"pedal units per m/s²", "", "pedal units per metre per second squared"};
}  // namespace Units

}  // namespace quenlith
