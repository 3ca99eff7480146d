#include "Keeping.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>
#include <algorithm>
#include <span>
#include <string>
#include <utility>

namespace quenlith {

namespace {

// The file under `path` whole, from `fill`, or why not.
QString WriteWhole(const QString& path, const std::function<bool(QSaveFile&)>& fill) {
  if (QFileInfo(path).isDir()) return QStringLiteral("it is a folder");
  QSaveFile File(path);
  if (!File.open(QIODevice::WriteOnly)) return File.errorString();
  if (!fill(File)) {
    // A write cut short sets no error of the file's: say what happened instead of "Unknown error".
    const QString Reason =
        File.error() == QFileDevice::NoError
            ? QStringLiteral("the file system took only part of it (a full disk, or a limit on file size)")
            : File.errorString();
    File.cancelWriting();
    return Reason;
  }
  if (!File.commit()) return File.errorString();
  return {};
}

bool WriteAll(QSaveFile& file, const char* data, qint64 size) { return file.write(data, size) == size; }

// The user's folder of that kind, or home where there is none yet.
QString Folder(QStandardPaths::StandardLocation kind) {
  const QString Path = QStandardPaths::writableLocation(kind);
  return !Path.isEmpty() && QFileInfo(Path).isDir() ? Path : QDir::homePath();
}

}  // namespace

QString WritePicture(const QImage& image, const QString& path) {
  return WriteWhole(path, [&image](QSaveFile& file) {
    QImageWriter Writer(&file, "png");
    return Writer.write(image);
  });
}

QString WriteSweepData(const std::vector<SweepRow>& rows, const QString& path) {
  return WriteWhole(path, [&rows](QSaveFile& file) {
    const std::string Header = CsvHeader();
    if (!WriteAll(file, Header.data(), static_cast<qint64>(Header.size()))) return false;
    // A block at a time, as the sweep run without a window writes it.
    constexpr std::size_t RowsPerBlock = 512;
    std::string Text;
    for (std::size_t First = 0; First < rows.size(); First += RowsPerBlock) {
      Text.clear();
      AppendCsvRows(Text, std::span(rows).subspan(First, std::min(RowsPerBlock, rows.size() - First)));
      if (!WriteAll(file, Text.data(), static_cast<qint64>(Text.size()))) return false;
    }
    return true;
  });
}

QString ProposedName(const QDateTime& at, const QString& extension) {
  return QStringLiteral("quenlith-%1.%2").arg(at.toString(QStringLiteral("yyyyMMdd-HHmmss")), extension);
}

Keeping::Keeping(QWidget& window, std::function<QImage()> picture, const SweepRecord& record)
    : QObject(&window), Window(window), Picture(std::move(picture)), Record(record) {
  const auto Make = [this](const QString& text, QKeySequence keys) {
    auto* Action = new QAction(text, &Window);
    Action->setShortcut(keys);
    // Whatever control has the focus; none of the controls takes these keys itself.
    Action->setShortcutContext(Qt::WindowShortcut);
    Window.addAction(Action);
    return Action;
  };
  Copy = Make(QStringLiteral("Copy picture"), QKeySequence(Qt::CTRL | Qt::Key_C));
  Save = Make(QStringLiteral("Save picture\u2026"), QKeySequence(Qt::CTRL | Qt::Key_S));
  Export = Make(QStringLiteral("Export sweep data\u2026"), QKeySequence(Qt::CTRL | Qt::Key_E));

  connect(Copy, &QAction::triggered, this, [this] {
    // Encoded beside the ticks; the clipboard gets PNG bytes, so that no paste asks the main
    // thread to convert.
    QPointer<Keeping> Self(this);
    QThreadPool::globalInstance()->start([Self, Image = Picture().copy()] {
      QByteArray Png;
      QBuffer Buffer(&Png);
      const bool Encoded = Buffer.open(QIODevice::WriteOnly) && QImageWriter(&Buffer, "png").write(Image);
      // Back on the main thread, where alone Self can be asked whether the window is still there.
      QMetaObject::invokeMethod(QCoreApplication::instance(), [Self, Png, Encoded] {
        if (!Self) return;
        if (Encoded) {
          auto* Data = new QMimeData;
          Data->setData(QStringLiteral("image/png"), Png);
          QGuiApplication::clipboard()->setMimeData(Data);
        }
        Self->Report(QString(), Encoded ? QString() : QStringLiteral("the picture could not be encoded"));
      });
    });
  });
  connect(Save, &QAction::triggered, this, [this] {
    const QImage Image = Picture().copy();
    AskAndWrite(QStringLiteral("Save picture"), Folder(QStandardPaths::PicturesLocation), QStringLiteral("png"),
                QStringLiteral("PNG images (*.png)"),
                [Image](const QString& path) { return WritePicture(Image, path); });
  });
  connect(Export, &QAction::triggered, this, [this] {
    std::vector<SweepRow> Rows = Record.Rows();
    AskAndWrite(QStringLiteral("Export sweep data"), Folder(QStandardPaths::DocumentsLocation), QStringLiteral("csv"),
                QStringLiteral("CSV files (*.csv)"),
                [Rows = std::move(Rows)](const QString& path) { return WriteSweepData(Rows, path); });
  });
}

void Keeping::ShowMenu(const QContextMenuEvent& event) {
  auto* Menu = new QMenu(&Window);
  Menu->setAttribute(Qt::WA_DeleteOnClose);
  Menu->addActions({Copy, Save, Export});
  // Shown without a loop of its own: the ticks go on, and nothing runs inside a handler.
  Menu->popup(event.globalPos());
}

void Keeping::AskAndWrite(const QString& title, const QString& folder, const QString& extension, const QString& filter,
                          std::function<QString(const QString&)> write) {
  auto* Dialog = new QFileDialog(&Window, title, folder, filter);
  Dialog->setAttribute(Qt::WA_DeleteOnClose);
  Dialog->setAcceptMode(QFileDialog::AcceptSave);
  Dialog->setDefaultSuffix(extension);
  Dialog->selectFile(ProposedName(QDateTime::currentDateTime(), extension));
  QPointer<Keeping> Self(this);
  connect(Dialog, &QFileDialog::fileSelected, this, [Self, write = std::move(write)](const QString& path) {
    QThreadPool::globalInstance()->start([Self, write, path] {
      const QString Failure = write(path);
      QMetaObject::invokeMethod(QCoreApplication::instance(), [Self, path, Failure] {
        if (Self) Self->Report(path, Failure);
      });
    });
  });
  // Window-modal and without a loop of its own, as the menu.
  Dialog->open();
}

void Keeping::Report(const QString& path, const QString& failure) {
  if (!failure.isEmpty()) {
    auto* Box = new QMessageBox(
        QMessageBox::Warning, QStringLiteral("Quenlith"),
        path.isEmpty() ? QStringLiteral("The picture could not be copied: %1.").arg(failure)
                       : QStringLiteral("%1 could not be written: %2.").arg(QDir::toNativeSeparators(path), failure),
        QMessageBox::Ok, &Window);
    Box->setAttribute(Qt::WA_DeleteOnClose);
    Box->open();
  }
  if (Finished) Finished(path, failure);
}

}  // namespace quenlith
