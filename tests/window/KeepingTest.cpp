// What an operator keeps of the window: the picture copied and saved, the sweep's numbers
// exported, through the actions, their keys and the context menu, and what a failed write
// leaves and says.
#include <sys/resource.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QSlider>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <mutex>
#include <set>
#include <string_view>

#include "Keeping.h"
#include "PipeReader.h"
#include "Sweep.h"
#include "WindowFixture.h"

namespace quenlith::testing {
namespace {

class KeepingTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_TRUE(Files.isValid());
    Window->Keep().Finished = [this](const QString& path, const QString& failure) { Done.push_back({path, failure}); };
  }
  void TearDown() override {
    // Dialogs and boxes left open go with the window.
    WindowTest::TearDown();
  }

  // The save dialog the action opened, answered with `path`.
  void Answer(const QString& path) {
    QFileDialog* Dialog = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (Dialog = Showing<QFileDialog>()) != nullptr; })) << "no file dialog";
    // Typed into the name field, as the operator does; selectFile alone can be undone by the
    // dialog's own listing of the folder when that arrives.
    auto* Name = Dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(Name, nullptr) << "no name field in the dialog";
    Name->setText(path);
    // As the Save button does.
    QMetaObject::invokeMethod(Dialog, "accept");
  }

  // Waits for the write to `path` (empty: the clipboard) to finish; its failure, empty if none.
  QString Finished(const QString& path) {
    QString Failure = QStringLiteral("<not finished>");
    EXPECT_TRUE(WaitUntil([&] {
      for (const auto& [p, f] : Done)
        if (p == path) {
          Failure = f;
          return true;
        }
      return false;
    })) << (Done.empty() ? std::string("nothing finished") : "last finished: " + Done.back().first.toStdString())
        << "; no end of the write to " << path.toStdString();
    return Failure;
  }

  // Whether no `T` of the window is showing; one closed may wait for its deletion until the
  // outermost loop runs.
  template <class T>
  bool NoneShowing() const {
    const QList<T*> Found = Window->findChildren<T*>();
    return std::none_of(Found.begin(), Found.end(), [](const T* w) { return w->isVisible(); });
  }

  template <class T>
  T* Showing() const {
    for (T* w : Window->findChildren<T*>())
      if (w->isVisible()) return w;
    return nullptr;
  }

  // The file the dialog the action opened names, as if chosen there; for names a dialog would
  // not let through, such as a folder that is not there.
  void Choose(const QString& path) {
    QFileDialog* Dialog = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (Dialog = Showing<QFileDialog>()) != nullptr; })) << "no file dialog";
    QMetaObject::invokeMethod(Dialog, "fileSelected", Q_ARG(QString, path));
    Dialog->close();
  }

  static QByteArray Read(const QString& path) {
    QFile File(path);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
  }

  QTemporaryDir Files;
  std::vector<std::pair<QString, QString>> Done;
};

// The window's export of a sweep started fresh is the sweep run without a window at the same
// width, line for line, as far as the window had come.
TEST_F(KeepingTest, ExportHoldsTheSweepSoFarAsTheHeadlessRunWritesIt) {
  Window->SliderControl(Slider::pgain)->setValue(417);
  Window->SliderControl(Slider::SetAccelRef)->setValue(37);
  ShowAndTick(300);
  // The rows taken are those of the moment the action is taken, between two ticks.
  const std::size_t Before = Window->Snapshot().Record.size();
  Window->Keep().ExportSweepData()->trigger();
  const std::size_t After = Window->Snapshot().Record.size();
  const QString Path = Files.filePath(QStringLiteral("sweep.csv"));
  Answer(Path);
  ASSERT_EQ(Finished(Path), QString());
  const QByteArray Written = Read(Path);

  SweepRunSettings Headless;
  Headless.Width = ClientW;
  Headless.Panel.SetPosition(Slider::pgain, 417);
  Headless.Panel.SetPosition(Slider::SetAccelRef, 37);
  QByteArray Whole;
  RunSweeps(Headless, [&Whole](std::string_view part) {
    Whole.append(part.data(), static_cast<qsizetype>(part.size()));
    return true;
  });
  ASSERT_GE(Before, 300u);
  const std::size_t Rows = static_cast<std::size_t>(Written.count('\n')) - 1;
  EXPECT_GE(Rows, Before) << "the header and every tick up to the press";
  EXPECT_LE(Rows, After);
  EXPECT_TRUE(Whole.startsWith(Written)) << "first line that differs: "
                                         << Written.mid(Written.lastIndexOf('\n', Written.size() - 2)).toStdString();
}

TEST_F(KeepingTest, SaveWritesThePictureAsDrawnAndCopyPutsItOnTheClipboard) {
  ShowAndTick(50);
  // The picture as one tick left it: every tick's, as the tick thread drew it, by its hash.
  std::mutex Lock;
  std::set<std::size_t> Ticked;
  Window->SetTickObserver([&](TFQuenlith::Clock::time_point, const Simulation&, const RasterCanvas& canvas) {
    const QImage& Now = canvas.Picture();
    const std::size_t Hash = qHashBits(Now.constBits(), static_cast<std::size_t>(Now.sizeInBytes()));
    const std::lock_guard<std::mutex> Held(Lock);
    Ticked.insert(Hash);
  });
  // A tick since, so that the picture to be taken is one the observer saw.
  ASSERT_TRUE(WaitUntil([&] {
    const std::lock_guard<std::mutex> Held(Lock);
    return !Ticked.empty();
  }));
  QImage Drawn;
  bool OneTicks = false;
  Window->Keep().PictureTaken = [&](const QImage& taken) {
    Drawn = taken.copy();
    const std::lock_guard<std::mutex> Held(Lock);
    OneTicks = Ticked.count(qHashBits(Drawn.constBits(), static_cast<std::size_t>(Drawn.sizeInBytes()))) == 1;
  };
  Window->Keep().SavePicture()->trigger();
  ASSERT_TRUE(WaitUntil([&] { return !Drawn.isNull(); }));
  EXPECT_TRUE(OneTicks) << "the picture taken is no tick's whole picture";
  const QString Path = Files.filePath(QStringLiteral("picture"));
  Answer(Path);
  // The dialog adds the extension to a name given without one.
  const QString Png = Path + QStringLiteral(".png");
  ASSERT_EQ(Finished(Png), QString());
  const QImage Saved(Png, "png");
  ASSERT_FALSE(Saved.isNull());
  EXPECT_EQ(Saved.size(), Drawn.size());
  EXPECT_TRUE(Saved.convertToFormat(QImage::Format_RGB32) == Drawn.convertToFormat(QImage::Format_RGB32));

  Drawn = QImage();
  OneTicks = false;
  Window->Keep().CopyPicture()->trigger();
  ASSERT_TRUE(WaitUntil([&] { return !Drawn.isNull(); }));
  EXPECT_TRUE(OneTicks) << "the picture taken is no tick's whole picture";
  Window->SetTickObserver(nullptr);
  ASSERT_EQ(Finished(QString()), QString());
  const QMimeData* Data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(Data, nullptr);
  const QImage Pasted = QImage::fromData(Data->data(QStringLiteral("image/png")), "png");
  ASSERT_FALSE(Pasted.isNull()) << "no PNG on the clipboard";
  ASSERT_FALSE(Drawn.isNull());
  EXPECT_TRUE(Pasted.convertToFormat(QImage::Format_RGB32) == Drawn.convertToFormat(QImage::Format_RGB32));
}

// The keys work from any control and do nothing else there; the controls' own keys still do
// what they did.
TEST_F(KeepingTest, TheKeysWorkFromEveryControlAndMoveNothing) {
  ShowAndTick(1);
  struct Key {
    Qt::Key Code;
    QAction* Action;
  };
  const Key Keys[] = {{Qt::Key_C, Window->Keep().CopyPicture()},
                      {Qt::Key_S, Window->Keep().SavePicture()},
                      {Qt::Key_E, Window->Keep().ExportSweepData()}};
  for (QWidget* Control : Controls()) {
    SCOPED_TRACE(Control->objectName().toStdString());
    Control->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return Control->hasFocus(); }));
    for (const Key& k : Keys) {
      SCOPED_TRACE(k.Action->text().toStdString());
      std::vector<int> Positions;
      for (const ControlLayout& l : WindowControls)
        if (l.IsSlider) Positions.push_back(Window->SliderControl(l.Id)->value());
      const bool RealTime = Window->Snapshot().RunControl.RealTimeMode;
      int Triggered = 0;
      const QMetaObject::Connection Counting = QObject::connect(k.Action, &QAction::triggered, [&] { ++Triggered; });
      QTest::keyClick(Control, k.Code, Qt::ControlModifier);
      QObject::disconnect(Counting);
      EXPECT_EQ(Triggered, 1);
      std::vector<int> After;
      for (const ControlLayout& l : WindowControls)
        if (l.IsSlider) After.push_back(Window->SliderControl(l.Id)->value());
      EXPECT_EQ(After, Positions);
      EXPECT_EQ(Window->Snapshot().RunControl.RealTimeMode, RealTime);
      // A dialog the key opened is dismissed, and the focus goes back.
      if (k.Action != Window->Keep().CopyPicture()) {
        QFileDialog* Dialog = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (Dialog = Showing<QFileDialog>()) != nullptr; })) << "no dialog";
        Dialog->close();
      }
      ASSERT_TRUE(WaitUntil([&] { return NoneShowing<QFileDialog>(); }));
      Window->activateWindow();
      Control->setFocus();
      ASSERT_TRUE(WaitUntil([&] { return Control->hasFocus(); }));
    }
  }
  QSlider* Track = Window->SliderControl(Slider::pgain);
  Track->setFocus();
  QTest::keyClick(Track, Qt::Key_Home);
  EXPECT_EQ(Track->value(), Track->minimum());
}

TEST_F(KeepingTest, ARightClickOrTheMenuKeyOffersTheThreeWithTheirKeys) {
  ShowAndTick(1);
  struct Case {
    const char* Name;
    QWidget* Target;
    QContextMenuEvent::Reason Reason;
  };
  const Case Cases[] = {{"right click on the picture", Window.get(), QContextMenuEvent::Mouse},
                        {"Menu key on a slider", Window->SliderControl(Slider::Cmass), QContextMenuEvent::Keyboard}};
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Name);
    QContextMenuEvent Event(c.Reason, QPoint(400, 300), c.Target->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(c.Target, &Event);
    QMenu* Menu = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (Menu = Showing<QMenu>()) != nullptr; }));
    const QList<QAction*> Offered = Menu->actions();
    ASSERT_EQ(Offered.size(), 3);
    EXPECT_EQ(Offered[0]->text(), QStringLiteral("Copy picture"));
    EXPECT_EQ(Offered[0]->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));
    EXPECT_EQ(Offered[1]->text(), QStringLiteral("Save picture\u2026"));
    EXPECT_EQ(Offered[1]->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_EQ(Offered[2]->text(), QStringLiteral("Export sweep data\u2026"));
    EXPECT_EQ(Offered[2]->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
    // Ticks go on while it is open.
    const long Before = Window->Stats().Ticks;
    EXPECT_TRUE(WaitUntil([&] { return Window->Stats().Ticks > Before + 10; }));
    Menu->close();
    ASSERT_TRUE(WaitUntil([&] { return NoneShowing<QMenu>(); }));
  }
}

TEST_F(KeepingTest, AFailedWriteSaysWhichFileAndWhyAndLeavesNothing) {
  ShowAndTick(20);
  struct Case {
    const char* Name;
    QString Path;
    const char* Reason;
  };
  const Case Cases[] = {
      {"a folder that is not there", Files.filePath(QStringLiteral("missing/sweep.csv")), "No such file or directory"},
      {"a folder", Files.path(), "it is a folder"},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Name);
    Done.clear();
    Window->Keep().ExportSweepData()->trigger();
    Choose(c.Path);
    const QString Failure = Finished(c.Path);
    EXPECT_TRUE(Failure.contains(QString::fromLatin1(c.Reason))) << Failure.toStdString();
    QMessageBox* Box = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (Box = Showing<QMessageBox>()) != nullptr; })) << "no message box";
    EXPECT_TRUE(Box->text().contains(QDir::toNativeSeparators(c.Path))) << Box->text().toStdString();
    EXPECT_TRUE(Box->text().contains(QString::fromLatin1(c.Reason))) << Box->text().toStdString();
    // Ticks go on while it is open.
    const long Before = Window->Stats().Ticks;
    EXPECT_TRUE(WaitUntil([&] { return Window->Stats().Ticks > Before + 10; }));
    Box->close();
    ASSERT_TRUE(WaitUntil([&] { return NoneShowing<QMessageBox>(); }));
  }
  EXPECT_TRUE(QDir(Files.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// A named pipe chosen in the dialog is written in place to its reader, and stays a pipe; one
// that nobody reads is a failure at once, not a write that waits for ever.
TEST_F(KeepingTest, APipeIsWrittenToItsReaderAndNeverWaitedOn) {
  // Well past the 50 rows asked below, whatever the frame shown lags behind the ticks.
  ShowAndTick(100);
  const QString Fifo = Files.filePath(QStringLiteral("fifo"));
  ASSERT_EQ(mkfifo(QFile::encodeName(Fifo).constData(), 0600), 0);
  for (QAction* Action : {Window->Keep().ExportSweepData(), Window->Keep().SavePicture()}) {
    SCOPED_TRACE(Action->text().toStdString());
    Done.clear();
    PipeReader Reader(Fifo.toStdString());
    ASSERT_TRUE(Reader.Opened());
    Action->trigger();
    Choose(Fifo);
    ASSERT_EQ(Finished(Fifo), QString());
    const QByteArray Got = QByteArray::fromStdString(Reader.Finish());
    if (Action == Window->Keep().ExportSweepData()) {
      EXPECT_TRUE(Got.startsWith("sweep,tick,")) << Got.left(100).toStdString();
      EXPECT_GT(Got.count('\n'), 50);
    } else {
      EXPECT_FALSE(QImage::fromData(Got, "png").isNull()) << "no whole PNG came through the pipe";
    }
  }
  Done.clear();
  Window->Keep().ExportSweepData()->trigger();
  Choose(Fifo);
  EXPECT_EQ(Finished(Fifo), QStringLiteral("no program is reading from it"));
  struct stat Status {};
  ASSERT_EQ(lstat(QFile::encodeName(Fifo).constData(), &Status), 0);
  EXPECT_TRUE(S_ISFIFO(Status.st_mode)) << "the pipe was replaced";
}

// A disk that fills mid-way: what was under the name stays, and nothing is left beside it.
TEST(KeepingFiles, AWriteCutShortKeepsWhatWasThere) {
  QTemporaryDir Files;
  ASSERT_TRUE(Files.isValid());
  const QString Path = Files.filePath(QStringLiteral("sweep.csv"));
  {
    QFile Old(Path);
    ASSERT_TRUE(Old.open(QIODevice::WriteOnly) && Old.write("kept\n") == 5);
  }
  SweepRecord Record;
  ModelState Model{};
  Model.CarPos = 0.1;
  Record.BeginSweep(FixedControlPanel(), SweepRecord::Ending::Cut, DisplayState{});
  for (int i = 0; i < 20000; ++i) Record.AddStep(Model);
  const SweepRows Rows = Record.Taken();
  const auto Previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit Limit{};
  getrlimit(RLIMIT_FSIZE, &Limit);
  const rlimit Small{65536, Limit.rlim_max};
  setrlimit(RLIMIT_FSIZE, &Small);
  const QString Failure = WriteSweepData(Rows, Path);
  setrlimit(RLIMIT_FSIZE, &Limit);
  std::signal(SIGXFSZ, Previous);
  EXPECT_TRUE(Failure.contains(QStringLiteral("File too large"))) << Failure.toStdString();
  QFile Kept(Path);
  ASSERT_TRUE(Kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(Kept.readAll(), QByteArray("kept\n"));
  EXPECT_EQ(QDir(Files.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("sweep.csv")});
}

TEST(KeepingFiles, TheProposedNameCarriesTheMoment) {
  const QDateTime At(QDate(2026, 12, 17), QTime(9, 5, 7));
  EXPECT_EQ(ProposedName(At, QStringLiteral("png")), QStringLiteral("quenlith-20261217-090507.png"));
  EXPECT_EQ(ProposedName(At, QStringLiteral("csv")), QStringLiteral("quenlith-20261217-090507.csv"));
}

}  // namespace
}  // namespace quenlith::testing
