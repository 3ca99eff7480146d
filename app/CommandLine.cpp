#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QStringList>
#include <cstdio>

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

std::optional<int> HandleCommandLine(int argc, char* argv[]) {
  QStringList Arguments;
  for (int i = 0; i < argc; ++i) Arguments << QString::fromLocal8Bit(argv[i]);

  QCommandLineParser Parser;
  Parser.setApplicationDescription(QStringLiteral(
      "An interactive simulation of a car that a cascaded controller brakes to a stop at a chosen "
      "distance. Eight sliders set the controller, the car and the target while it runs; a button "
      "switches between real time and fast time."));
  // Our own, not addHelpOption: its --help-all lists Qt's options, which are not taken here.
  const QCommandLineOption Help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit."));
  const QCommandLineOption Version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Show the version and exit."));
  Parser.addOption(Help);
  Parser.addOption(Version);
  Parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  // Parsed without an application object, so that nothing here needs a display.
  if (!Parser.parse(Arguments)) {
    std::fprintf(stderr, "quenlith: %s\nTry 'quenlith --help'.\n", qPrintable(Parser.errorText()));
    return 2;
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
  if (!Parser.positionalArguments().isEmpty()) {
    std::fprintf(stderr, "quenlith: unexpected argument '%s'\nTry 'quenlith --help'.\n",
                 qPrintable(Parser.positionalArguments().first()));
    return 2;
  }
  return std::nullopt;
}

}  // namespace quenlith
