#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QStringList>
#include <climits>
#include <cstdio>
#include <string_view>
#include <vector>

#include "ParameterLabels.h"
#include "QtText.h"
#include "SliderSettings.h"
#include "Sweep.h"
#include "WriteOut.h"

namespace quenlith {

void SetApplicationIdentity() {
  QCoreApplication::setApplicationName(QStringLiteral("quenlith"));
  QCoreApplication::setApplicationVersion(QStringLiteral(QUENLITH_VERSION));
  QCoreApplication::setOrganizationDomain(QStringLiteral("quenlith.org"));
  QGuiApplication::setApplicationDisplayName(QStringLiteral("Quenlith"));
  // Ties the window to its installed desktop entry (the name, without ".desktop").
  QGuiApplication::setDesktopFileName(QStringLiteral("org.quenlith.Quenlith"));
}

void SetApplicationIcon() {
  // The icon theme's copy where one is installed, else the picture compiled into the program.
  QGuiApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.quenlith.Quenlith"),
                                                  QIcon(QStringLiteral(":/icons/org.quenlith.Quenlith.png"))));
}

namespace {

// Sweeps run back to back from the command line: enough for any study, and short of filling a
// disk by a slip of the keyboard (a default sweep is about 3 MB of CSV).
constexpr int MostSweeps = 1000;

// A refusal of the command line: what is wrong, then where to look.
int Refuse(const QString& why) {
  std::fprintf(stderr, "quenlith: %s\nTry 'quenlith --help'.\n", qPrintable(why));
  return 2;
}

// `text` quoted for a refusal, cut short.
QString Quote(const QString& text, std::size_t longest = 40) {
  return QString::fromStdString(Quoted(text.toStdString(), longest));
}

// The sweeps to standard output, or written to `path` as any result is kept.
int WriteSweeps(const SweepRunSettings& settings, const std::optional<QString>& path) {
  if (!path) {
    const bool Written = RunSweeps(settings, [](std::string_view text) {
      return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    });
    if (Written && std::fflush(stdout) == 0) return 0;
    std::fprintf(stderr, "quenlith: cannot write the sweep to standard output\n");
    return 1;
  }
  RemovePartWrittenOnSignal();
  const std::string Failed = WriteOut(QFile::encodeName(*path).toStdString(),
                                      [&settings](const TextSink& sink) { return RunSweeps(settings, sink); });
  if (Failed.empty()) return 0;
  std::fprintf(stderr, "quenlith: cannot write %s: %s\n", qPrintable(Quote(*path, PATH_MAX)), Failed.c_str());
  return 1;
}

}  // namespace

std::optional<int> HandleCommandLine(int argc, char* argv[]) {
  QStringList Arguments;
  for (int i = 0; i < argc; ++i) Arguments << QString::fromLocal8Bit(argv[i]);

  QCommandLineParser Parser;
  Parser.setApplicationDescription(
      QStringLiteral("An interactive simulation of a car that a cascaded controller brakes to a stop at a chosen "
                     "distance. Eight sliders set the controller, the car and the target while it runs; a button "
                     "switches between real time and fast time."));
  // Our own, not addHelpOption: its --help-all lists Qt's options, which are not taken here.
  const QCommandLineOption Help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Show this help and exit."));
  const QCommandLineOption Version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Show the version and exit."));
  const QCommandLineOption Sweep(QStringLiteral("sweep"),
                                 QStringLiteral("Run the first sweep the window would run, with no window, and write "
                                                "its numbers as CSV, one line per tick."));
  const QCommandLineOption Output(QStringLiteral("output"),
                                  QStringLiteral("With --sweep: write the CSV to <file> instead of standard output."),
                                  QStringLiteral("file"));
  const QCommandLineOption Width(
      QStringLiteral("width"),
      QStringLiteral("With --sweep: the chart's width in pixels, which sets the sweep's length (default 1280: "
                     "20480 ticks; %1 to %2).")
          .arg(NarrowestChart)
          .arg(WidestChart),
      QStringLiteral("pixels"), QStringLiteral("1280"));
  const QCommandLineOption Sweeps(QStringLiteral("sweeps"),
                                  QStringLiteral("With --sweep: run <n> sweeps back to back, as the window does "
                                                 "(default 1)."),
                                  QStringLiteral("n"), QStringLiteral("1"));
  Parser.addOption(Help);
  Parser.addOption(Version);
  Parser.addOption(Sweep);
  Parser.addOption(Output);
  Parser.addOption(Width);
  Parser.addOption(Sweeps);
  std::vector<QCommandLineOption> Settings;
  for (const SliderSetting& s : SliderSettings) {
    Settings.emplace_back(ToQString(s.Option),
                          QStringLiteral("With --sweep: %1, %2 (default %3).")
                              .arg(ToQString(detail::LabelName(s.Control)), QString::fromStdString(SettingRange(s)),
                                   QString::fromStdString(SettingText(s, LayoutOf(s.Control).Default))),
                          QStringLiteral("value"));
    Parser.addOption(Settings.back());
  }
  Parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  // Parsed without an application object, so that nothing here needs a display.
  if (!Parser.parse(Arguments)) {
    // The parser's own words quote an unknown name whole, however long.
    if (!Parser.unknownOptionNames().isEmpty())
      return Refuse(QStringLiteral("Unknown option %1").arg(Quote(Parser.unknownOptionNames().first())));
    return Refuse(Parser.errorText());
  }
  if (Parser.isSet(Help)) {
    // Without an application object the parser does not know the program's name.
    QString Text = Parser.helpText();
    Text.replace(QStringLiteral("<executable_name>"), QCoreApplication::applicationName());
    std::fputs(qPrintable(Text), stdout);
    return 0;
  }
  if (Parser.isSet(Version)) {
    std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
                qPrintable(QCoreApplication::applicationVersion()));
    return 0;
  }
  if (!Parser.positionalArguments().isEmpty())
    return Refuse(QStringLiteral("unexpected argument %1").arg(Quote(Parser.positionalArguments().first())));
  // Given twice, an option would silently take its last value: a script's slip. Only options
  // that take a value are asked: Qt 6.11 warns when a flag is asked for its values.
  std::vector<const QCommandLineOption*> Valued{&Output, &Width, &Sweeps};
  for (const QCommandLineOption& o : Settings) Valued.push_back(&o);
  for (const QCommandLineOption* o : Valued)
    if (Parser.values(*o).size() > 1)
      return Refuse(QStringLiteral("--%1 is given more than once; give it once").arg(o->names().first()));

  // The sweep's settings mean nothing to the window: given without --sweep they are refused.
  QStringList SweepOnly;
  for (const QCommandLineOption* o : {&Output, &Width, &Sweeps}) SweepOnly << o->names();
  for (const QCommandLineOption& o : Settings) SweepOnly << o.names();
  if (!Parser.isSet(Sweep)) {
    for (const QString& Name : Parser.optionNames())
      if (SweepOnly.contains(Name)) return Refuse(QStringLiteral("--%1 is a setting of --sweep").arg(Name));
    return std::nullopt;
  }

  SweepRunSettings Run;
  for (std::size_t i = 0; i < Settings.size(); ++i) {
    if (!Parser.isSet(Settings[i])) continue;
    const QByteArray Text = Parser.value(Settings[i]).toUtf8();
    const std::string_view Value(Text.constData(), static_cast<std::size_t>(Text.size()));
    const std::optional<int> Position = PositionOf(SliderSettings[i], Value);
    if (!Position) return Refuse(QString::fromStdString(SettingRefusal(SliderSettings[i], Value)));
    Run.Panel.SetPosition(SliderSettings[i].Control, *Position);
  }
  const std::optional<int> ChartWidth = WholeNumberOf(Parser.value(Width).toStdString(), NarrowestChart, WidestChart);
  if (!ChartWidth)
    return Refuse(QStringLiteral("--width takes a whole number of pixels from %1 to %2, not %3")
                      .arg(NarrowestChart)
                      .arg(WidestChart)
                      .arg(Quote(Parser.value(Width))));
  Run.Width = *ChartWidth;
  const std::optional<int> SweepCount = WholeNumberOf(Parser.value(Sweeps).toStdString(), 1, MostSweeps);
  if (!SweepCount)
    return Refuse(QStringLiteral("--sweeps takes a whole number from 1 to %1, not %2")
                      .arg(MostSweeps)
                      .arg(Quote(Parser.value(Sweeps))));
  Run.Sweeps = *SweepCount;
  std::optional<QString> Path;
  if (Parser.isSet(Output)) {
    Path = Parser.value(Output);
    // An empty name would otherwise mean standard output, which leaving --output out says.
    if (Path->isEmpty()) return Refuse(QStringLiteral("--output takes the name of a file, not ''"));
  }
  return WriteSweeps(Run, Path);
}

}  // namespace quenlith
