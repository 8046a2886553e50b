// One QApplication for the whole test program, made before the first test.
#include <QApplication>
#include <gtest/gtest.h>

#include "tests/support/fontset.h"

namespace {

class qtenvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        // QApplication keeps references to argc and argv, so these are static and outlive SetUp.
        static int argc = 1;
        static char name[] = "dialogstests";
        static char *argv[] = {name, nullptr};
        app = new QApplication(argc, argv);
        // Tests close their last window again and again, which must not quit the application.
        QApplication::setQuitOnLastWindowClosed(false);
    }
    void TearDown() override {
        delete app;
        app = nullptr;
    }

  private:
    QApplication *app = nullptr;
};

// Registered during static initialization; gtest owns the environment and deletes it.
const auto *registered = ::testing::AddGlobalTestEnvironment(new qtenvironment);

const bool fontsetchecked = checkfontset();

} // namespace
