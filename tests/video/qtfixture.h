// What the widget and display tests share: one QApplication for the test
// program, made on first use, and a fake desktop that catches the blitters'
// message boxes.
#pragma once

#include <QApplication>
#include <gtest/gtest.h>

#include "platform/fake/fakeplatform.h"

QApplication &qtapp();

class blittertest : public testing::Test {
  protected:
    void SetUp() override {
        qtapp();
        setplatformdesktop(&desk);
    }
    void TearDown() override { setplatformdesktop(nullptr); }

    fakedesktop desk;
};

// The colour of a palette entry as a 24-bit picture shows it.
struct shown {
    int r, g, b;
};
shown shownentry(int depth, uint32_t entry);
