#pragma once
// What the program's AT-SPI objects offer over D-Bus: each interface Qt's accessibility bridge
// answers for, with each method's input and output signature and each property's type. The
// guard in AtSpiBridge.cpp lets through only requests that fit it, and describes the objects
// from it when asked to introspect them.
#include <span>
#include <string_view>
#include <vector>

namespace quenlith::atspi {

struct Method {
  std::string_view Name;
  std::string_view In;   // D-Bus signature of the arguments, "" for none
  std::string_view Out;  // and of the answer
};

struct Property {
  std::string_view Name;
  std::string_view Type;  // D-Bus signature of the value
  bool Writable;
};

struct Interface {
  std::string_view Name;
  std::span<const Method> Methods;
  std::span<const Property> Properties;
};

inline constexpr std::string_view AccessibleInterface = "org.a11y.atspi.Accessible";
inline constexpr std::string_view PropertiesInterface = "org.freedesktop.DBus.Properties";
inline constexpr std::string_view IntrospectableInterface = "org.freedesktop.DBus.Introspectable";

// Every interface, the two of D-Bus itself (properties, introspection) last.
std::span<const Interface> Interfaces();

// Null when there is none of that name.
const Interface* FindInterface(std::string_view name);
const Method* FindMethod(const Interface& interface, std::string_view name);
const Property* FindProperty(const Interface& interface, std::string_view name);

// The complete types a signature is made of: "ia(so)" -> "i", "a(so)".
std::vector<std::string_view> CompleteTypes(std::string_view signature);

}  // namespace quenlith::atspi
