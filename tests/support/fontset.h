// The fonts a widget test run asked for (VEMRA_TEST_FONT and
// VEMRA_TEST_FIXEDFONT, set by the runs of each font set) against those Qt
// resolved, checked as the program's first test starts, so that a missing
// font package fails the run rather than testing the fallback font unseen.
// Without those variables (the machine's own fonts) nothing is checked.
//
//     const bool fontsetchecked = checkfontset();   // once per test program
#pragma once

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <gtest/gtest.h>

inline bool checkfontset() {
    struct check : ::testing::EmptyTestEventListener {
        bool done = false;
        void OnTestStart(const ::testing::TestInfo &) override {
            if (done) return;
            done = true;
            const QString font = qEnvironmentVariable("VEMRA_TEST_FONT");
            const QString fixed = qEnvironmentVariable("VEMRA_TEST_FIXEDFONT");
            if (font.isEmpty()) return;
            const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            EXPECT_EQ(QFontInfo(QApplication::font()).family().toStdString(), font.toStdString())
                << "the run's font";
            EXPECT_EQ(QFontInfo(system).family().toStdString(), fixed.toStdString())
                << "the run's fixed-pitch font";
        }
    };
    ::testing::UnitTest::GetInstance()->listeners().Append(new check);
    return true;
}
