#pragma once
// What to tell the user when Qt gives up opening the window system at start-up. Qt's own last
// word there is that reinstalling may help, which it never does; what it logged on the way
// (which platform plugins it tried, which were missing, which could not connect), read beside
// the environment, says what is actually missing.
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <vector>

namespace quenlith {

// One message as Qt logged it, kept beyond the call that logged it.
struct LoggedMessage {
  QtMsgType Type;
  QByteArray Category, File, Function;
  int Line;
  QString Text;

  static LoggedMessage Of(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    return {type, QByteArray(context.category), QByteArray(context.file), QByteArray(context.function), context.line, text};
  }
  // Valid while this message lives.
  QMessageLogContext Context() const {
    const auto OrNull = [](const QByteArray& b) { return b.isEmpty() ? nullptr : b.constData(); };
    return QMessageLogContext(OrNull(File), Line, OrNull(Function), OrNull(Category));
  }
};

// The text for standard error, ending in a newline: one line for each platform that could not
// start, saying what is missing, then what to do. Where the log leaves that unclear, Qt's own
// messages as they came (less a hint that the log shows to be beside the point) and a line
// that sums them up.
QString ExplainFailedStart(const std::vector<LoggedMessage>& before, const LoggedMessage& fatal);

}  // namespace quenlith
