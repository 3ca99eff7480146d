// Program entry: the application object, the one main window, the message loop.
#include <QApplication>

#include "Quenlith.h"

int main(int argc, char* argv[]) {
  QApplication Application(argc, argv);
  quenlith::TFQuenlith Window;
  quenlith::FQuenlith = &Window;
  Window.ShowMaximised();
  return Application.exec();
}
