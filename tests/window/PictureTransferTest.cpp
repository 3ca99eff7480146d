// The window's way of repainting (a picture of its own, small regions each tick, each touching
// the last) on a real X server, with the pictures sent as the program sends them: no repaint
// may wait for the server, and what the server shows must be the picture.
#include <dlfcn.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "PictureTransfer.h"
#include "PollUntil.h"
#include "XServer.h"

namespace {

// Every wait of Qt's for the X server goes through this request (QXcbConnection::sync), so
// counting it counts the round trips. Exported from the test itself, so that Qt's platform
// plugin binds to it ahead of libxcb's.
std::atomic<long> Syncs{0};

}  // namespace

extern "C" __attribute__((visibility("default"))) xcb_get_input_focus_cookie_t xcb_get_input_focus(
    xcb_connection_t* connection) {
  using Request = xcb_get_input_focus_cookie_t (*)(xcb_connection_t*);
  static const auto Real = reinterpret_cast<Request>(dlsym(RTLD_NEXT, "xcb_get_input_focus"));
  ++Syncs;
  return Real(connection);
}

namespace quenlith::testing {
namespace {

constexpr QSize PictureSize(1280, 1000);

// A window that shows a picture held apart from it, as the program's does: opaque, and each
// rectangle of the region drawn under a clip of its own.
class PictureWindow : public QWidget {
 public:
  PictureWindow() : Picture(PictureSize, QImage::Format_RGB32) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(PictureSize);
    Picture.fill(Qt::darkGray);
  }
  QImage Picture;
  long Paints = 0;

 protected:
  void paintEvent(QPaintEvent* event) override {
    ++Paints;
    QPainter Painter(this);
    for (const QRect& Rect : event->region()) {
      Painter.setClipRect(Rect);
      Painter.drawImage(Rect, Picture, Rect);
    }
  }
};

// One way the picture changes each step: draws the step into the picture and returns where it
// changed.
struct Motion {
  const char* Name;
  std::function<QRegion(QImage& picture, int step)> Draw;
};

QRect CarAt(int step) { return QRect(100 + 3 * step, 500, 20, 10); }
QRect ColumnAt(int step) { return QRect(200 + step, 700, 1, 200); }
QColor StepColour(int step) { return QColor::fromHsv(step * 17 % 360, 200, 230); }

QRegion MoveCar(QImage& picture, int step) {
  QPainter Painter(&picture);
  Painter.fillRect(CarAt(step - 1), Qt::darkGray);
  Painter.fillRect(CarAt(step), StepColour(step));
  return QRegion(CarAt(step - 1)) | CarAt(step);
}

QRegion AdvanceColumn(QImage& picture, int step) {
  QPainter(&picture).fillRect(ColumnAt(step), StepColour(step));
  return ColumnAt(step);
}

const Motion Motions[] = {
    // The car's old place is repainted as its new one is: each region overlaps the last.
    {"car", MoveCar},
    // The chart's newest column, next to the one before.
    {"column", AdvanceColumn},
    {"car and column", [](QImage& picture, int step) { return MoveCar(picture, step) | AdvanceColumn(picture, step); }},
    // A resize or the first paint: the whole picture, every pixel repainted each time.
    {"whole picture",
     [](QImage& picture, int step) {
       picture.fill(StepColour(step));
       return QRegion(picture.rect());
     }},
};

class PictureTransfer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Server = std::make_unique<XServer>();
    Failed = Server->Start(1280, 1024);
    if (!Failed.empty()) return;
    qputenv("DISPLAY", Server->Display.toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    SendPicturesThroughTheConnection();
    static int Argc = 1;
    static char Name[] = "picture_transfer_test";
    static char* Argv[] = {Name, nullptr};
    Application = std::make_unique<QApplication>(Argc, Argv);
    Window = std::make_unique<PictureWindow>();
    Window->show();
    if (!PollUntil(
            [] {
              QCoreApplication::processEvents();
              return Window->windowHandle() && Window->windowHandle()->isExposed() && Window->Paints > 0;
            },
            10000, 5))
      Failed = "the window was not shown and painted within 10 s";
  }
  static void TearDownTestSuite() {
    Window.reset();
    Application.reset();
    Server.reset();
  }
  void SetUp() override {
    if (!Failed.empty()) GTEST_SKIP() << Failed;
  }

  // Draws `steps` steps of `motion`, each shown before the next is drawn.
  static void Run(const Motion& motion, int steps) {
    for (int Step = 1; Step <= steps; ++Step) {
      const long Before = Window->Paints;
      Window->update(motion.Draw(Window->Picture, Step));
      ASSERT_TRUE(PollUntil(
          [&] {
            QCoreApplication::processEvents();
            return Window->Paints > Before;
          },
          5000, 1))
          << "step " << Step << " was not painted";
    }
  }

  // Pixels where what the server shows differs from the picture; -1 when it cannot be read.
  static long Differing() {
    // The grab is itself a request: it is answered after every put sent before it.
    const QImage Shown = Window->screen()->grabWindow(Window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    if (Shown.size() != PictureSize) return -1;
    long Count = 0;
    for (int Y = 0; Y < Shown.height(); ++Y)
      for (int X = 0; X < Shown.width(); ++X) Count += Shown.pixel(X, Y) != Window->Picture.pixel(X, Y);
    return Count;
  }

  static inline std::unique_ptr<XServer> Server;
  static inline std::string Failed;
  static inline std::unique_ptr<QApplication> Application;
  static inline std::unique_ptr<PictureWindow> Window;
};

TEST_F(PictureTransfer, RepaintsWaitForNoServerAndShowThePicture) {
  constexpr int Steps = 40;
  for (const Motion& Each : Motions) {
    SCOPED_TRACE(Each.Name);
    const long SyncsBefore = Syncs;
    ASSERT_NO_FATAL_FAILURE(Run(Each, Steps));
    // Through shared memory each of these repaints waits for the server once; an occasional
    // wait of Qt's for something else is not what this looks for.
    EXPECT_LT(Syncs - SyncsBefore, Steps / 10) << "round trips in " << Steps << " repaints";
    EXPECT_EQ(Differing(), 0);
  }
}

}  // namespace
}  // namespace quenlith::testing
