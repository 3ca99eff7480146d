// QUENLITH_DISPLAYS as the harness reads it: a range, one number, or a refusal that names the
// value; unset, the fallback range and any number the server finds.
#include <gtest/gtest.h>

#include <QByteArray>

#include "DisplayNumbers.h"

namespace {

using quenlith::testing::ChosenDisplays;
using quenlith::testing::DisplayRange;

TEST(DisplayNumbers, QuenlithDisplaysGivesTheRangeOrSaysWhyNot) {
  struct Case {
    const char* Value;  // nullptr: unset
    int First, Last;
    bool Given, Refused;
  };
  const Case Cases[] = {
      {nullptr, 100, 999, false, false}, {"600-699", 600, 699, true, false}, {" 620 ", 620, 620, true, false},
      {"0-0", 0, 0, true, false},        {"700-600", 0, 0, true, true},      {"6x0-699", 0, 0, true, true},
      {"600-", 0, 0, true, true},        {"1-2-3", 0, 0, true, true},        {"-5", 0, 0, true, true},
  };
  const QByteArray Before = qgetenv("QUENLITH_DISPLAYS");
  const bool WasSet = qEnvironmentVariableIsSet("QUENLITH_DISPLAYS");
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Value ? c.Value : "(unset)");
    if (c.Value)
      qputenv("QUENLITH_DISPLAYS", c.Value);
    else
      qunsetenv("QUENLITH_DISPLAYS");
    const DisplayRange Range = ChosenDisplays();
    EXPECT_EQ(Range.Given, c.Given);
    EXPECT_EQ(!Range.Error.empty(), c.Refused) << Range.Error;
    if (c.Refused) {
      EXPECT_NE(Range.Error.find(c.Value), std::string::npos) << "the refusal does not name the value";
    } else {
      EXPECT_EQ(Range.First, c.First);
      EXPECT_EQ(Range.Last, c.Last);
    }
  }
  if (WasSet)
    qputenv("QUENLITH_DISPLAYS", Before);
  else
    qunsetenv("QUENLITH_DISPLAYS");
}

}  // namespace
