// The fonts a widget test run asked for (VEMRA_TEST_FONT and
// VEMRA_TEST_FIXEDFONT, set by the runs of each font set) against those Qt
// resolved, so that a missing font package fails the run rather than
// testing the fallback font unseen.
//
//     TEST(fontset, TheRunHasTheFontsItAskedFor) { expectfontset(); }
#pragma once

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <gtest/gtest.h>

inline void expectfontset() {
    const QString font = qEnvironmentVariable("VEMRA_TEST_FONT");
    const QString fixed = qEnvironmentVariable("VEMRA_TEST_FIXEDFONT");
    if (font.isEmpty()) GTEST_SKIP() << "the machine's own fonts";
    EXPECT_EQ(QFontInfo(QApplication::font()).family().toStdString(), font.toStdString());
    EXPECT_EQ(QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family().toStdString(),
              fixed.toStdString());
}
