#pragma once
// The C library's locale set for real for one scope, as QApplication sets it from the
// environment with setlocale(LC_ALL, ""), and the previous one put back after.
#include <clocale>
#include <string>

namespace quenlith::testing {

// A locale whose printf writes a decimal comma; scripts/install-deps.sh generates it.
inline constexpr const char* CommaLocale = "de_DE.UTF-8";

class CLibraryLocale {
 public:
  CLibraryLocale(int category, const char* name) : Category(category), Previous(Name(category)) {
    Set = std::setlocale(category, name) != nullptr;
  }
  ~CLibraryLocale() { std::setlocale(Category, Previous.c_str()); }
  CLibraryLocale(const CLibraryLocale&) = delete;
  CLibraryLocale& operator=(const CLibraryLocale&) = delete;

  // Whether the locale was there to set; when not, nothing changed.
  bool Set = false;

  // Why it could not be set, for the failure message.
  static std::string Missing(const char* name) {
    return std::string("the C library cannot set the locale ") + name +
           "; scripts/install-deps.sh generates it";
  }

 private:
  static std::string Name(int category) {
    const char* name = std::setlocale(category, nullptr);
    return name ? name : "C";
  }
  int Category;
  std::string Previous;  // glibc's composite "LC_CTYPE=...;..." form when categories differ
};

}  // namespace quenlith::testing
