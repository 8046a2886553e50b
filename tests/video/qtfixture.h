// What the widget and display tests share: a fake desktop that catches the
// blitters' message boxes. Their QApplication is the one of the tests' Qt
// environment (tests/support/qtenvironment.cpp).
#pragma once

#include <QApplication>
#include <gtest/gtest.h>

#include "platform/fake/fakeplatform.h"

class blittertest : public testing::Test {
  protected:
    void SetUp() override { setplatformdesktop(&desk); }
    void TearDown() override { setplatformdesktop(nullptr); }

    fakedesktop desk;
};

// The colour of a palette entry as a 24-bit picture shows it.
struct shown {
    int r, g, b;
};
shown shownentry(int depth, uint32_t entry);
