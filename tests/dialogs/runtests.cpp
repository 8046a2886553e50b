// A step or a break of the debugger runs inside its button's click, without
// returning to the event loop. Where there is no X server to ask for the
// keyboard's state (Qt's offscreen platform here; a Wayland compositor in the
// compositor test) F1 still ends it, from key events: while it runs the key
// tracker lets the window system's events through, the window says that F1
// stops it, and nothing else the user does reaches a window.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <gtest/gtest.h>

#include "host/log.h"
#include "machine.h"
#include "trackedkeys.h"
#include "ui/dialogs/dialogclasses.h"
#include "ui/dialogs/dialogs.h"

namespace {

void post(QObject *to, QEvent *event) { QCoreApplication::postEvent(to, event); }

QMouseEvent *click(QEvent::Type type, QWidget *on) {
    const QPointF at(on->width() / 2, on->height() / 2);
    return new QMouseEvent(type, at, on->mapToGlobal(at), Qt::LeftButton,
                           type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                           Qt::NoModifier);
}

size_t breaklines() {
    return (size_t)std::count_if(messagelog.begin(), messagelog.end(),
                                 [](const std::string &l) { return l.rfind("break at ", 0) == 0; });
}

TEST(debuggerrun, F1FromKeyEventsEndsALongStepAndABreak) {
    trackedkeys desk;
    fakeregistry store;
    uifactory ui{};
    ui.makedebugger = makedebuggerwindow;
    CVemraApp app(desk, store, ui);
    fakemachine machine;

    app.toggledebugger();
    auto *window = dynamic_cast<CDebuggerDlg *>(app.m_debugger);
    ASSERT_NE(window, nullptr);
    QLabel *hint = window->findChild<QLabel *>("runhint");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text(), runhinttext);
    QPushButton *brk = window->findChild<QPushButton *>("1016");
    QPushButton *step = window->findChild<QPushButton *>("1013");
    ASSERT_NE(brk, nullptr);
    ASSERT_NE(step, nullptr);

    const struct {
        QPushButton *button;
        const char *field, *text;
    } runs[] = {
        {step, "1014", "1000000000"}, // about 10 minutes of the board's time
        {brk, "1012", "$c100"},       // reached after about 10^9 cycles
    };
    int begun = 0;
    for (const auto &r : runs) {
        SCOPED_TRACE(r.field);
        fakemachine::longloop();
        window->findChild<QLineEdit *>(r.field)->setText(r.text);
        QCoreApplication::processEvents();
        ASSERT_TRUE(window->isVisible());
        EXPECT_FALSE(hint->isVisible());

        // From inside the run: clicks on both buttons and closing the window
        // must do nothing; F1 pressed and released ends it.
        bool hintshown = false;
        QTimer::singleShot(100, window, [&] {
            hintshown = hint->isVisible();
            for (QPushButton *b : {brk, step}) {
                post(b, click(QEvent::MouseButtonPress, b));
                post(b, click(QEvent::MouseButtonRelease, b));
            }
            post(window, new QCloseEvent);
            post(window->windowHandle(), new QKeyEvent(QEvent::KeyPress, Qt::Key_F1, {}));
            post(window->windowHandle(), new QKeyEvent(QEvent::KeyRelease, Qt::Key_F1, {}));
        });
        const size_t breaks = breaklines();
        r.button->click();
        begun++;

        EXPECT_TRUE(hintshown);
        EXPECT_FALSE(hint->isVisible());
        EXPECT_NE(maincpu.pc, 0xC100);
        EXPECT_LT(maincpu.cycles, 1000000000u);
        EXPECT_EQ(desk.runsbegun, begun); // the clicks inside ran nothing
        EXPECT_EQ(desk.runsended, begun);
        EXPECT_GT(desk.queriesinrun, 0u);
        EXPECT_EQ(breaklines(), breaks + (r.button == brk ? 1 : 0));
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(app.m_debugger, window);
        // The view shows where the run ended.
        EXPECT_EQ(window->state().m_viewaddr, maincpu.pc);
    }

    // Outside a run the window gets its input again.
    QCoreApplication::processEvents();
    post(window, new QCloseEvent);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
}

} // namespace
