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
#include <QTest>
#include <algorithm>
#include <csignal>
#include <mutex>
#include <set>
#include <string_view>

#include "Keeping.h"
#include "PipeReader.h"
#include "Run.h"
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

TEST_F(KeepingTest, ARightClickOrTheMenuKeyOffersEveryActionWithItsKey) {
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
    // In groups: the sweep in progress, the last whole sweep, the settings.
    QList<QAction*> Offered = Menu->actions();
    Offered.removeIf([](const QAction* a) { return a->isSeparator(); });
    const std::pair<QString, QString> Expected[] = {
        {QStringLiteral("Copy picture"), QStringLiteral("Ctrl+C")},
        {QStringLiteral("Save picture\u2026"), QStringLiteral("Ctrl+S")},
        {QStringLiteral("Export sweep data\u2026"), QStringLiteral("Ctrl+E")},
        {QStringLiteral("Copy last sweep's picture"), QStringLiteral("Ctrl+Shift+C")},
        {QStringLiteral("Save last sweep's picture\u2026"), QStringLiteral("Ctrl+Shift+S")},
        {QStringLiteral("Export last sweep's data\u2026"), QStringLiteral("Ctrl+Shift+E")},
        {QStringLiteral("Copy run figures"), QStringLiteral("Ctrl+Shift+F")},
        {QStringLiteral("Copy settings as command line"), QStringLiteral("Ctrl+Shift+K")},
    };
    ASSERT_EQ(Offered.size(), static_cast<qsizetype>(std::size(Expected)));
    for (std::size_t i = 0; i < std::size(Expected); ++i) {
      EXPECT_EQ(Offered[static_cast<qsizetype>(i)]->text(), Expected[i].first);
      EXPECT_EQ(Offered[static_cast<qsizetype>(i)]->shortcut(), QKeySequence(Expected[i].second));
    }
    // No sweep has ended yet: nothing to take of the last one.
    for (qsizetype i = 3; i < 7; ++i) EXPECT_FALSE(Offered[i]->isEnabled()) << Offered[i]->text().toStdString();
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

// The window's run from its start, without a window: the sweeps before the last whole one
// drawn live on a canvas of the window's, and the last one up to its last tick, before the
// reset that wipes it.
QImage LastSweepLive(TFQuenlith& window, const RasterCanvas::Lettering& letters, qreal ratio, int sweeps) {
  Simulation Sim(window.Snapshot().DecimalSeparator);
  Sim.RunControl.SweepResetPending = true;
  RasterCanvas Canvas(PictureSize(window.size()), letters, ratio);
  FixedControlPanel Panel;
  for (std::size_t s = 0; s < SliderCount; ++s)
    Panel.SetPosition(static_cast<Slider>(s), window.Panel().Position(static_cast<Slider>(s)));
  for (int Sweep = 1; Sweep < sweeps; ++Sweep) {
    do RunTick(Sim, Canvas, Panel);
    while (Sim.Display.TickCount != 0);
  }
  RunTick(Sim, Canvas, Panel);
  while (!ChartFull(Sim.Display, Canvas)) {
    SimulationStep(Sim.Model);
    DrawTick(Sim.Drawing(), Canvas);
  }
  return Canvas.Picture().copy();
}

// Text written by a run without a window.
std::string Headless(SweepRunSettings settings) {
  std::string Text;
  RunSweeps(settings, [&Text](std::string_view part) {
    Text.append(part);
    return true;
  });
  return Text;
}

// The lines of sweep `sweep` in a CSV of several, the header first.
std::string SweepLines(const std::string& csv, int sweep) {
  const std::string Prefix = std::to_string(sweep) + ",";
  std::string Lines = csv.substr(0, csv.find('\n') + 1);
  for (std::size_t At = Lines.size(); At < csv.size();) {
    const std::size_t End = csv.find('\n', At) + 1;
    if (csv.compare(At, Prefix.size(), Prefix) == 0) Lines.append(csv, At, End - At);
    At = End;
  }
  return Lines;
}

class LastSweepTest : public KeepingTest {
 protected:
  // Runs in fast time until sweeps have ended, then on in real time: the last whole sweep
  // stays the same for the minute the next one lasts.
  void PastTheFirstSweeps() {
    ShowAndTick(1);
    Window->Button1Click();
    ASSERT_TRUE(WaitUntil([this] { return Window->Snapshot().Record.Sweep() >= 3; }));
    Window->Button1Click();
    ASSERT_TRUE(WaitUntil([this] { return Window->Keep().SaveLastPicture()->isEnabled(); }));
    Window->OnTickThread([this](Simulation& sim, RasterCanvas& canvas) {
      Sweep = sim.Record.LastWhole().Rows[0].Sweep;
      Letters = canvas.Letters();
      Ratio = canvas.DevicePixelRatio();
    });
  }
  SweepRunSettings Settings() const {
    SweepRunSettings Run;
    Run.Width = PictureSize(Window->size()).width();
    Run.Sweeps = Sweep;
    for (std::size_t s = 0; s < SliderCount; ++s)
      Run.Panel.SetPosition(static_cast<Slider>(s), Window->Panel().Position(static_cast<Slider>(s)));
    return Run;
  }

  int Sweep = 0;
  RasterCanvas::Lettering Letters;
  qreal Ratio = 1;
};

// The last whole sweep's picture is the one its last tick left, whatever the ticks have drawn
// since; its data and figures are those of the same sweep run without a window.
TEST_F(LastSweepTest, TheLastWholeSweepIsKeptAsItStoodAtItsLastTick) {
  Window->SliderControl(Slider::pgain)->setValue(417);
  Window->SliderControl(Slider::SetAccelRef)->setValue(37);
  PastTheFirstSweeps();
  ASSERT_GE(Sweep, 2);
  const QImage Expected = LastSweepLive(*Window, Letters, Ratio, Sweep);

  Window->Keep().SaveLastPicture()->trigger();
  const QString Png = Files.filePath(QStringLiteral("last.png"));
  Answer(Png);
  ASSERT_EQ(Finished(Png), QString());
  const QImage Saved(Png, "png");
  ASSERT_EQ(Saved.size(), Expected.size());
  EXPECT_TRUE(Saved.convertToFormat(QImage::Format_RGB32) == Expected.convertToFormat(QImage::Format_RGB32));
  // Nothing of the window's own picture changed: the sweep in progress is still drawn on it.
  EXPECT_FALSE(Picture().convertToFormat(QImage::Format_RGB32) == Expected.convertToFormat(QImage::Format_RGB32));

  Done.clear();
  Window->Keep().CopyLastPicture()->trigger();
  ASSERT_EQ(Finished(QString()), QString());
  const QMimeData* Data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(Data, nullptr);
  const QImage Pasted = QImage::fromData(Data->data(QStringLiteral("image/png")), "png");
  EXPECT_TRUE(Pasted.convertToFormat(QImage::Format_RGB32) == Expected.convertToFormat(QImage::Format_RGB32));

  const SweepRunSettings Run = Settings();
  Window->Keep().ExportLastSweepData()->trigger();
  const QString Csv = Files.filePath(QStringLiteral("last.csv"));
  Answer(Csv);
  ASSERT_EQ(Finished(Csv), QString());
  EXPECT_EQ(Read(Csv).toStdString(), SweepLines(Headless(Run), Sweep));

  Done.clear();
  Window->Keep().CopyRunFigures()->trigger();
  ASSERT_EQ(Finished(QString()), QString());
  SweepRunSettings Figures = Run;
  Figures.Summary = true;
  const std::string Summary = Headless(Figures);
  const std::string Header = Summary.substr(0, Summary.find('\n') + 1);
  const std::string LastLine = Summary.substr(Summary.rfind('\n', Summary.size() - 2) + 1);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), Header + LastLine);
}

// A picture is saved as the type its name asks for, or for a name with none, the type chosen in
// the dialog: vector files drawn from the sweep's record, text as text.
TEST_F(LastSweepTest, APictureIsSavedAsTheTypeItsNameOrTheDialogChooses) {
  PastTheFirstSweeps();
  Window->Keep().SaveLastPicture()->trigger();
  const QString Svg = Files.filePath(QStringLiteral("last.svg"));
  Answer(Svg);
  ASSERT_EQ(Finished(Svg), QString());
  const QByteArray SvgText = Read(Svg);
  EXPECT_TRUE(SvgText.startsWith("<?xml")) << SvgText.left(80).toStdString();
  EXPECT_TRUE(SvgText.contains("<svg") && SvgText.contains(">BRAKE START at"));

  Window->Keep().SavePicture()->trigger();
  const QString Pdf = Files.filePath(QStringLiteral("now.PDF"));
  Answer(Pdf);
  ASSERT_EQ(Finished(Pdf), QString());
  EXPECT_TRUE(Read(Pdf).startsWith("%PDF-"));

  // A name without a suffix, the SVG type chosen: the dialog adds the type's suffix.
  Window->Keep().SavePicture()->trigger();
  QFileDialog* Dialog = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (Dialog = Showing<QFileDialog>()) != nullptr; }));
  QMetaObject::invokeMethod(Dialog, "filterSelected", Q_ARG(QString, QStringLiteral("SVG images (*.svg)")));
  Answer(Files.filePath(QStringLiteral("plain")));
  const QString Plain = Files.filePath(QStringLiteral("plain.svg"));
  ASSERT_EQ(Finished(Plain), QString());
  EXPECT_TRUE(Read(Plain).contains("<svg"));
}

// The arguments of a command line as a shell splits one without quotes.
std::vector<std::string> Words(const QString& command) {
  std::vector<std::string> Split;
  for (const QString& w : command.split(QLatin1Char(' '), Qt::SkipEmptyParts)) Split.push_back(w.toStdString());
  return Split;
}

// The window opens at the command line's settings, and the command it copies runs, without a
// window, the sweeps that lead to the one in progress: its rows, as far as the window has come.
TEST_F(LastSweepTest, TheCopiedCommandRepeatsTheSweepInProgressUntilASliderMoves) {
  std::vector<std::string> Given = {"--pos-gain", "0.300", "--car-mass", "2500", "--accel-limit-ref", "-3.7"};
  const CommandLineRequest Asked = ReadCommandLine(Given);
  ASSERT_EQ(Asked.What, CommandLineRequest::Kind::Window) << Asked.Text;
  Window->SetSliders(Asked.Positions);
  PastTheFirstSweeps();
  const Simulation Now = Window->Snapshot();
  EXPECT_EQ(Now.Record.Positions(), Asked.Positions);
  EXPECT_EQ(Now.Model.PosGain, PosGainFromSlider(300, LayoutOf(Slider::pgain).Max));

  Window->Keep().CopySettings()->trigger();
  ASSERT_EQ(Finished(QString()), QString());
  const QString Command = QGuiApplication::clipboard()->text();
  std::vector<std::string> Arguments = Words(Command);
  ASSERT_FALSE(Arguments.empty());
  EXPECT_EQ(Arguments.front(), "quenlith");
  Arguments.erase(Arguments.begin());
  const CommandLineRequest Repeat = ReadCommandLine(Arguments);
  ASSERT_EQ(Repeat.What, CommandLineRequest::Kind::Sweep) << Command.toStdString() << ": " << Repeat.Text;
  EXPECT_EQ(Repeat.Run->Width, PictureSize(Window->size()).width());
  const int InProgress = Now.Record.Sweep();
  EXPECT_EQ(Repeat.Run->Sweeps, InProgress) << Command.toStdString();

  // The sweep in progress as the window has it, and as the command runs it.
  const std::size_t Taken = Window->Snapshot().Record.size();
  Window->Keep().ExportSweepData()->trigger();
  const QString Csv = Files.filePath(QStringLiteral("now.csv"));
  Answer(Csv);
  ASSERT_EQ(Finished(Csv), QString());
  const std::string Written = Read(Csv).toStdString();
  ASSERT_GT(Taken, 0u);
  EXPECT_TRUE(SweepLines(Headless(*Repeat.Run), InProgress).starts_with(Written));

  // A slider's handler mid-sweep: the sweep is no longer what any command runs.
  Done.clear();
  QTest::keyClick(Window->SliderControl(Slider::Vgain), Qt::Key_Left);
  ASSERT_TRUE(WaitUntil([this] { return !Window->Snapshot().Record.Moves().empty(); }));
  Window->Keep().CopySettings()->trigger();
  EXPECT_EQ(Finished(QString()), QStringLiteral("a slider moved in this sweep"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), Command) << "the clipboard keeps what it had";
  ASSERT_TRUE(WaitUntil([this] { return Showing<QMessageBox>() != nullptr; }));
  EXPECT_TRUE(Showing<QMessageBox>()->text().contains(QStringLiteral("a slider moved in this sweep")));
  Showing<QMessageBox>()->close();

  // The menu says so, and offers nothing to take.
  QContextMenuEvent Event(QContextMenuEvent::Mouse, QPoint(400, 300), Window->mapToGlobal(QPoint(400, 300)));
  QApplication::sendEvent(Window.get(), &Event);
  QMenu* Menu = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (Menu = Showing<QMenu>()) != nullptr; }));
  EXPECT_FALSE(Window->Keep().CopySettings()->isEnabled());
  EXPECT_EQ(Window->Keep().CopySettings()->text(),
            QStringLiteral("Copy settings as command line (a slider moved in this sweep)"));
  Menu->close();
  ASSERT_TRUE(WaitUntil([&] { return NoneShowing<QMenu>(); }));
  EXPECT_TRUE(Window->Keep().CopySettings()->isEnabled()) << "the key is back, to say why";
}

TEST(KeepingFiles, TheProposedNameCarriesTheMoment) {
  const QDateTime At(QDate(2026, 12, 17), QTime(9, 5, 7));
  EXPECT_EQ(ProposedName(At, QStringLiteral("png")), QStringLiteral("quenlith-20261217-090507.png"));
  EXPECT_EQ(ProposedName(At, QStringLiteral("csv")), QStringLiteral("quenlith-20261217-090507.csv"));
}

}  // namespace
}  // namespace quenlith::testing
