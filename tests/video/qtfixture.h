// What the widget and display tests share: a fake desktop that catches the
// blitters' message boxes. Their QApplication is the one of the tests' Qt
// environment (tests/support/qtenvironment.cpp).
#pragma once

#include <QApplication>
#include <QImage>
#include <QRect>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

#include "platform/fake/fakeplatform.h"

class blittertest : public testing::Test {
  protected:
    void SetUp() override { setplatformdesktop(&desk); }
    void TearDown() override { setplatformdesktop(nullptr); }

    fakedesktop desk;
};

// What the widget shows, one pixel per logical pixel: at a device pixel
// ratio of 2 (QT_SCALE_FACTOR=2) a grab holds twice the pixels each way,
// every picture pixel still a whole block, so one of each block is taken.
QImage logicalshot(QWidget &widget);

// The colour of a palette entry as a 24-bit picture shows it.
struct shown {
    int r, g, b;
};
shown shownentry(int depth, uint32_t entry);

// What a note changed in a shot of a picture: the rectangle around the
// pixels that differ from the shot without it (null when none do), and in
// that rectangle the light pixels (all channels above 200) and the dark ones
// (all below 100), as text on its box shows over any picture.
struct notemarks {
    QRect box;
    int light = 0, dark = 0;
};
notemarks marksofnote(const QImage &with, const QImage &without);

class videowidget;
struct videorect;

// A note on video over the picture that shoot shows in place: readable in
// the picture's bottom left corner, replaced by a newer one, and gone two
// seconds after the newer one with no frame drawn in between.
void expectnote(videowidget &video, const std::function<QImage()> &shoot, const videorect &place);
