// The system's requests to end the program arrive as one Qt signal each
// time, from the event loop; without the object they keep their default.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <csignal>
#include <gtest/gtest.h>

#include "platform/qt/quitsignals.h"

namespace {

bool defaultaction(int number) {
    struct sigaction action = {};
    sigaction(number, nullptr, &action);
    return action.sa_handler == SIG_DFL;
}

TEST(quitsignals, EachRequestBecomesOneSignalFromTheEventLoop) {
    for (int round = 0; round < 2; round++) { // a second object works as the first
        quitsignals requests;
        ASSERT_TRUE(requests.active());
        int seen = 0;
        QObject::connect(&requests, &quitsignals::requested, [&] { seen++; });
        for (int number : {SIGTERM, SIGINT, SIGHUP}) {
            EXPECT_FALSE(defaultaction(number)) << number;
            const int before = seen;
            raise(number);
            EXPECT_EQ(seen, before) << "not from inside the handler";
            QElapsedTimer clock;
            clock.start();
            while (seen == before && clock.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            EXPECT_EQ(seen, before + 1) << number;
        }
        // Two before the loop runs read as one request.
        raise(SIGTERM);
        raise(SIGTERM);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
        EXPECT_EQ(seen, 4);
    }
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        EXPECT_TRUE(defaultaction(number)) << number;
}

} // namespace
