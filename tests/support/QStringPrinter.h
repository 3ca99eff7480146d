#pragma once
// Test failures show a QString as its text rather than as an array of UTF-16 units.
#include <QString>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
