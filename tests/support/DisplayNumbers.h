#pragma once
// The X display numbers a run may claim. QUENLITH_DISPLAYS confines them to a range ("600-699",
// or one number), so that runs side by side, or beside servers of someone else's, keep to
// numbers of their own; scripts/display-server.sh reads the same variable.
#include <sys/stat.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string>

namespace quenlith::testing {

struct DisplayRange {
  int First = 0, Last = -1;
  bool Given = false;  // false: QUENLITH_DISPLAYS unset, any number the server finds free
  std::string Error;   // the variable's value is not a range
};

// The range in QUENLITH_DISPLAYS, else `fallback` marked as not given.
inline DisplayRange ChosenDisplays(int fallbackFirst = 100, int fallbackLast = 999) {
  const QString Text = qEnvironmentVariable("QUENLITH_DISPLAYS").trimmed();
  if (Text.isEmpty()) return {fallbackFirst, fallbackLast, false, {}};
  const QStringList Ends = Text.split(QLatin1Char('-'));
  bool FirstOk = false, LastOk = Ends.size() == 1;
  DisplayRange Range;
  Range.Given = true;
  Range.First = Ends.first().toInt(&FirstOk);
  Range.Last = Ends.size() == 2 ? Ends.last().toInt(&LastOk) : Range.First;
  if (Ends.size() > 2 || !FirstOk || !LastOk || Range.First < 0 || Range.Last < Range.First)
    Range.Error = "QUENLITH_DISPLAYS=" + Text.toStdString() + " is not a range of display numbers such as 600-699";
  return Range;
}

// Whether another server, or a test's held number, has display `n`: its lock file or its socket
// is there. Such a number is passed over, never taken from its owner.
inline bool DisplayTaken(int n) {
  struct stat Seen {};
  return stat(QByteArray("/tmp/.X" + QByteArray::number(n) + "-lock").constData(), &Seen) == 0 ||
         stat(QByteArray("/tmp/.X11-unix/X" + QByteArray::number(n)).constData(), &Seen) == 0;
}

}  // namespace quenlith::testing
