// One QApplication for the whole test program, made before the first test, on
// the Qt platform the test program was built for (VEMRA_TEST_PLATFORM) unless
// the environment names one. Windows a test closes never end the application.
// The application lives until the program ends: Mesa's drivers keep pieces
// that only the living application reaches, which LeakSanitizer would
// otherwise report once it is deleted.
#include <QApplication>
#include <gtest/gtest.h>

#include "tests/support/fontset.h"

namespace {

class qtenvironment : public ::testing::Environment {
  public:
    void SetUp() override {
#ifdef VEMRA_TEST_PLATFORM
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", VEMRA_TEST_PLATFORM);
#endif
        if (qgetenv("QT_QPA_PLATFORM") == "xcb" && qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X server (scripts/test runs one)";
        static int argc = 1;
        static char name[] = "vemratests";
        static char *argv[] = {name, nullptr};
        static QApplication *app = new QApplication(argc, argv);
        (void)app;
        QApplication::setQuitOnLastWindowClosed(false);
    }
};

const auto *registered = ::testing::AddGlobalTestEnvironment(new qtenvironment);

const bool fontsetchecked = checkfontset();

} // namespace
