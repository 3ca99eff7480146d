#include "QtEnvironment.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <memory>

namespace {

// One QApplication for the whole run, made before the first test and gone after the last.
class QtApplication final : public ::testing::Environment {
 public:
  void SetUp() override {
    static int Argc = 1;
    static char Name[] = "window_test";
    static char* Argv[] = {Name, nullptr};
    Application = std::make_unique<QApplication>(Argc, Argv);
  }
  void TearDown() override { Application.reset(); }

 private:
  std::unique_ptr<QApplication> Application;
};

[[maybe_unused]] ::testing::Environment* const Registered =
    ::testing::AddGlobalTestEnvironment(new QtApplication);

}  // namespace
