#include "StartChecks.h"

#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>


#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#define QUENLITH_DESCRIPTOR_LIMIT 1
#endif

namespace quenlith {

namespace {

int Refuse(const QString& line) {
  std::fprintf(stderr, "quenlith: %s\n", line.toLocal8Bit().constData());
  return EXIT_FAILURE;
}

// The variables Qt takes the scale factor from, as they are set, or the screen's own ratio.
QString FactorSource() {
  QStringList Set;
  // QT_FONT_DPI counts too: on X11 Qt derives the ratio from the font resolution.
  for (const char* Name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI"})
    if (qEnvironmentVariableIsSet(Name))
      Set << QStringLiteral("%1=%2").arg(QLatin1String(Name), qEnvironmentVariable(Name));
  return Set.isEmpty() ? QStringLiteral("the screen's own") : Set.join(QStringLiteral(", "));
}

QString Factor(double factor) { return QString::number(factor, 'g', 4); }

}  // namespace

std::optional<int> CheckDescriptors() {
#ifdef QUENLITH_DESCRIPTOR_LIMIT
  // Opened rather than worked out from the limit: descriptors inherited from the parent take
  // places below it too.
  int Opened[DescriptorsNeeded];
  int Count = 0;
  int Error = 0;
  while (Count < DescriptorsNeeded) {
    const int Descriptor = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (Descriptor < 0) {
      Error = errno;
      break;
    }
    Opened[Count++] = Descriptor;
  }
  for (int i = 0; i < Count; ++i) close(Opened[i]);
  // Anything but the limit (no /dev/null in a bare root) says nothing about it.
  if (Count == DescriptorsNeeded || Error != EMFILE) return std::nullopt;
  rlimit Limit{};
  getrlimit(RLIMIT_NOFILE, &Limit);
  return Refuse(
      QStringLiteral("too few file descriptors: only %1 more can be opened under the limit of %2 (ulimit -n), and it "
                     "needs %3; raise the limit with ulimit -n %4 (or more) and start it again.")
          .arg(Count)
          .arg(static_cast<qulonglong>(Limit.rlim_cur))
          .arg(DescriptorsNeeded)
          .arg(std::max<qulonglong>(64, static_cast<qulonglong>(Limit.rlim_cur) + DescriptorsNeeded - Count)));
#else
  return std::nullopt;
#endif
}

std::optional<int> CheckScreen(QSize least, int largest) {
  const QScreen* Screen = QGuiApplication::primaryScreen();
  if (!Screen) return std::nullopt;
  if (Screen->depth() < LeastScreenDepth)
    return Refuse(
        QStringLiteral("the screen has %1 bits per pixel, too few for the window's colours, which need %2 or more; "
                       "run it on a screen of 24 bits per pixel (Xvfb -screen 0 1280x1024x24, say).")
            .arg(Screen->depth())
            .arg(LeastScreenDepth));

  const double Ratio = Screen->devicePixelRatio();
  const QString Source = FactorSource();
  if (!std::isfinite(Ratio) || !(Ratio > 0))
    return Refuse(
        QStringLiteral(
            "the scale factor %1 (%2) is not a positive number; use a scale factor of %3 or more, or unset it.")
            .arg(Factor(Ratio), Source, Factor(LeastScaleFactor)));
  if (Ratio < LeastScaleFactor)
    return Refuse(
        QStringLiteral(
            "at the scale factor %1 (%2) the window's labels are too small to read; use a scale factor of %3 or more.")
            .arg(Factor(Ratio), Source, Factor(LeastScaleFactor)));

  const QSize Free = Screen->availableGeometry().size();
  // Only a scale factor makes it a fault: at 1 or below, a small screen shows part of the
  // window, as any program's too large for it, at no more memory than the screen's own size.
  if (Ratio > 1 && (Free.width() < least.width() || Free.height() < least.height())) {
    // The factor at which the same screen holds the window.
    const double Fits = Ratio * std::min(double(Free.width()) / least.width(), double(Free.height()) / least.height());
    return Refuse(
        QStringLiteral("at the scale factor %1 (%2) the screen's free area is %3 x %4 logical pixels, too small for "
                       "the window's %5 x %6; use a scale factor of %7 or less.")
            .arg(Factor(Ratio), Source)
            .arg(Free.width())
            .arg(Free.height())
            .arg(least.width())
            .arg(least.height())
            .arg(std::floor(Fits * 100) / 100));
  }
  if (Free.width() > largest || Free.height() > largest) {
    const double Fits = Ratio * std::max(double(Free.width()) / largest, double(Free.height()) / largest);
    return Refuse(
        QStringLiteral("at the scale factor %1 (%2) the screen's free area is %3 x %4 logical pixels, more than the "
                       "window's picture holds (%5 on a side); use a scale factor of %6 or more.")
            .arg(Factor(Ratio), Source)
            .arg(Free.width())
            .arg(Free.height())
            .arg(largest)
            .arg(std::ceil(Fits * 100) / 100));
  }
  return std::nullopt;
}

}  // namespace quenlith
