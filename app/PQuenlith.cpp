// Program entry: the application object, the one main window, the message loop.
#include <QApplication>

#include "Lifetime.h"
#include "Quenlith.h"

int main(int argc, char* argv[]) {
  quenlith::ExitCleanlyWithoutDisplay();
  QApplication Application(argc, argv);
  quenlith::DisplayOpened();
  quenlith::QuitOnTerminationSignals();
  quenlith::TFQuenlith Window;
  quenlith::FQuenlith = &Window;
  quenlith::QuitWhenDestroyedOutside(Window);
  Window.ShowMaximised();
  return Application.exec();
}
