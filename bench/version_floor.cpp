// The floor of a process's start and exit: a C++ program that links the C++ library and
// nothing else, and prints a version line as `quenlith --version` does.
#include <iostream>
#include <string>

int main() {
  const std::string Name = "quenlith";
  std::cout << Name << " 0.1\n";
  return std::cout.flush() ? 0 : 1;
}
