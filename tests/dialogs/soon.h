// Waits for a widget to show a value, as QTRY_COMPARE does, but fails the
// gtest case on a timeout (QTRY_COMPARE only returns from the function).
#pragma once

#include <QTest>
#include <gtest/gtest.h>

#define EXPECT_SOON(actual, expected)                                                              \
    do {                                                                                           \
        (void)QTest::qWaitFor([&] { return (actual) == (expected); }, 3000);                       \
        EXPECT_EQ(actual, expected);                                                               \
    } while (0)
