// The main frame on the offscreen platform, driven by a real CVemraApp over
// the Qt desktop with a test blitter and the fixture romset.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/savestate.h"
#include "host/settings.h"
#include "host/vemra.h"
#include "platform/fake/fakeplatform.h"
#include "tests/ui/romfixture.h"
#include "ui/mainframe.h"
#include "ui/qtdesktop.h"
#include "video/qt/videowidget.h"
#include "video/videocore.h"

namespace {

// What the blitters of a test were asked, in order.
std::vector<std::string> blitterlog;
// The window handed to the latest init(). SetUp sets it back to null, so a value left by an
// earlier test cannot pass for this one's.
windowhandle blitterwindow;

// Draws nothing and logs only init, shutdown and updaterect. The calls made for colours and
// pictures stay out of the log, so a test can count resizes and moves without sorting them out
// first.
class testblitter : public blitter {
  public:
    int init(int, int, int, windowhandle window) override {
        blitterlog.push_back("init");
        blitterwindow = window;
        return depth888;
    }
    void shutdown() override { blitterlog.push_back("shutdown"); }
    void setcolor(int, uint8_t, uint8_t, uint8_t) override {}
    // Callers read all three outputs, so they are written even though no palette is kept: each
    // colour reads back as black, whatever setcolor() was given.
    void getcolor(int, uint8_t *r, uint8_t *g, uint8_t *b) override { *r = *g = *b = 0; }
    void updaterect() override { blitterlog.push_back("updaterect"); }
    uint8_t *framestart() override { return frame; }
    void blit() override {}
    void savepalette(palettecopy **out) override { *out = nullptr; }
    void restorepalette(const palettecopy *) override {}

  private:
    // framestart() hands this buffer out for the picture to be written to, so it has to be real
    // memory that lives as long as the blitter.
    uint8_t frame[256 * 256] = {};
};

blitter *maketestblitter(int) { return new testblitter; }

// Only the blitter has a maker; the other five are null, which stands for windows the program was
// built without. A test that needs the debugger or the messages window sets that maker in its own
// copy.
uifactory testui() { return {maketestblitter, nullptr, nullptr, nullptr, nullptr, nullptr}; }

class nomessages : public messagesview {
  public:
    void addline(const char *) override {}
};

messagesview *makenomessages(CVemraApp &) { return new nomessages; }

// Has no window of its own, yet its existence is enough for the program to treat the debugger as
// open and check its menu item.
class nodebugger : public debuggerview {
  public:
    void refreshview() override {}
};

debuggerview *makenodebugger(CVemraApp &) { return new nodebugger; }

// Sizes and positions below fit the offscreen screen (800 x 600).
class mainframetest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(writebtimefixture(folder.path().toStdString()));
        blitterlog.clear();
        blitterwindow = nullptr;
        // A box would wait for a click: dismiss it and remember it.
        QObject::connect(&boxwatch, &QTimer::timeout, [this] {
            // A message box runs an event loop of its own, in which this timer still fires, so
            // done() lets the blocked call return. With no modal widget, or one of another type,
            // the cast gives null and the tick does nothing.
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                boxes.push_back(box->text().toStdString());
                box->done(0);
            }
        });
        boxwatch.start(20);
    }

    // The frame is closed before ExitInstance(), and the program object goes last, while desk and
    // store still exist. app is null when a test made its own program or SetUp gave up early. Some
    // tests have closed the frame already, so closing it has to bear a second call.
    void TearDown() override {
        if (app) {
            desk.closemainframe();
            app->ExitInstance();
            app.reset();
        }
        // A box nobody expected fails the test even if all else held. The message is built only on
        // failure, so front() is not called on an empty vector.
        EXPECT_TRUE(boxes.empty()) << boxes.front();
    }

    // InitInstance() creates the frame, so frame() is of use only after this returned true; hence
    // the ASSERT_TRUE around the calls.
    bool start(const std::string &cmdline, uifactory ui = testui()) {
        app = std::make_unique<CVemraApp>(desk, store, ui);
        return app->InitInstance(cmdline.c_str());
    }
    bool startfixture() { return start("-roms " + folder.path().toStdString() + " -romset btime"); }

    CMainFrame *frame() const { return desk.frame(); }
    void trigger(unsigned id) {
        QAction *action = frame()->command(id);
        // The assertion returns from this helper alone: an unknown id is reported, and the test
        // itself goes on.
        ASSERT_NE(action, nullptr) << id;
        action->trigger();
    }

    // The items expected gray; every other item must be enabled.
    void expectgray(std::set<unsigned> gray) {
        for (QAction *action : frame()->findChildren<QAction *>()) {
            // Actions without a command id, such as separators and submenu titles, have no state
            // to compare.
            if (action->data().isNull()) continue;
            unsigned id = action->data().toUInt();
            EXPECT_EQ(action->isEnabled(), !gray.count(id)) << action->text().toStdString();
        }
    }

    // Members are destroyed in reverse order, so app goes before the desk and store it was given,
    // and the rom folder goes last.
    QTemporaryDir folder;
    fakeregistry store;
    qtdesktop desk;
    std::unique_ptr<CVemraApp> app;
    QTimer boxwatch;
    std::vector<std::string> boxes;
};

// The menu bar as text: one line per entry, two spaces of indent per level,
// each command with its id, "-" for a separator.
void listmenu(const QList<QAction *> &actions, int depth, std::string &out) {
    for (QAction *action : actions) {
        // Two spaces per level: "slot 0" lies in "state slot" inside "&emulation", so depth is 2
        // and the line starts with four spaces.
        out += std::string(2 * depth, ' ');
        if (action->isSeparator()) {
            out += "-\n";
        } else if (action->menu()) {
            out += action->text().toStdString() + "\n";
            listmenu(action->menu()->actions(), depth + 1, out);
        } else {
            out +=
                action->text().toStdString() + " " + action->data().toString().toStdString() + "\n";
        }
    }
}

TEST(menu128, HasEveryPopupItemIdAndSeparatorInOrder) {
    CMainFrame frame;
    std::string listing;
    listmenu(frame.menuBar()->actions(), 0, listing);
    EXPECT_EQ(listing, "&file\n"
                       "  &open... 57601\n"
                       "  &close 57602\n"
                       "  -\n"
                       "  &save settings 32785\n"
                       "  save scree&nshot 32900\n"
                       "  -\n"
                       "  e&xit 57665\n"
                       "&emulation\n"
                       "  &start\tPause, P 32775\n"
                       "  s&top\tPause, P 32776\n"
                       "  -\n"
                       "  &reset 32777\n"
                       "  &hard reset 32780\n"
                       "  -\n"
                       "  s&ave state 32901\n"
                       "  &load state 32902\n"
                       "  sa&ve state as... 32907\n"
                       "  load state &from... 32908\n"
                       "  state sl&ot\n"
                       "    slot &0 32910\n"
                       "    slot &1 32911\n"
                       "    slot &2 32912\n"
                       "    slot &3 32913\n"
                       "    slot &4 32914\n"
                       "    slot &5 32915\n"
                       "    slot &6 32916\n"
                       "    slot &7 32917\n"
                       "    slot &8 32918\n"
                       "    slot &9 32919\n"
                       "  -\n"
                       "  record &inputs... 32903\n"
                       "  stop re&cording 32904\n"
                       "  pla&y recording... 32905\n"
                       "  stop play&back 32906\n"
                       "  -\n"
                       "  spee&d\n"
                       "    &fast forward 32950\n"
                       "    &slow motion 32951\n"
                       "    frame &advance 32952\n"
                       "    -\n"
                       "    fast forward &2x 32953\n"
                       "    fast forward &4x 32954\n"
                       "    fast forward &8x 32955\n"
                       "    fast forward as fast as it &goes 32956\n"
                       "    -\n"
                       "    slow motion at &half speed 32957\n"
                       "    slow motion at &quarter speed 32958\n"
                       "&view\n"
                       "  &rom viewer... 32771\n"
                       "  &debugger... 32772\n"
                       "  &settings... 32773\n"
                       "  &input... 32786\n"
                       "  &messages 32774\n"
                       "  di&p switches... 32778\n"
                       "  m&emory... 32940\n"
                       "  &breakpoints... 32941\n"
                       "  &video... 32942\n"
                       "  &window\n"
                       "    &1x 32781\n"
                       "    &2x 32782\n"
                       "    &3x 32783\n"
                       "    &4x 32784\n"
                       "  pi&cture\n"
                       "    &stretch 32931\n"
                       "    &keep aspect 32932\n"
                       "    &integer scale 32933\n"
                       "  &fullscreen\tF11, Alt+Enter 32930\n"
                       "  input displa&y 32960\n"
                       "&help\n"
                       "  &about vemra... 57664\n");
}

// Every item of every menu, the popups of the bar too, has a mnemonic of its
// own within its menu.
void expectmnemonics(const QList<QAction *> &actions, const std::string &menu) {
    std::set<QChar> taken;
    for (QAction *action : actions) {
        if (action->isSeparator()) continue;
        const QString text = action->text().section('\t', 0, 0);
        const int at = text.indexOf('&');
        ASSERT_TRUE(at >= 0 && at + 1 < text.size() && text[at + 1] != '&')
            << menu << ": " << text.toStdString();
        EXPECT_TRUE(taken.insert(text[at + 1].toLower()).second)
            << menu << ": " << text.toStdString() << " shares its mnemonic";
        if (action->menu()) expectmnemonics(action->menu()->actions(), text.toStdString());
    }
}

TEST(menu128, EveryItemHasAMnemonicOfItsOwn) {
    CMainFrame frame;
    expectmnemonics(frame.menuBar()->actions(), "menu bar");
}

// Every command's shortcuts; the others have none.
const std::map<unsigned, QString> shortcutsbyid = {
    {id_file_open, "Ctrl+O"},
    {id_app_exit, "Ctrl+Q"},
    {id_emu_start, "Pause, P"},
    {id_emu_stop, "Pause, P"},
    {id_emu_reset, "F9"},
    {id_emu_hardreset, "Shift+F9"},
    {id_view_debugger, "Ctrl+D"},
    {id_file_savescreenshot, "F12"},
    {id_emu_savestate, "F5"},
    {id_emu_loadstate, "F7"},
    {id_emu_recordinputs, "Ctrl+R"},
    {id_emu_stoprecording, "Ctrl+Shift+R"},
    {id_emu_playrecording, "Ctrl+Shift+P"},
    {id_emu_slot0 + 0, "Ctrl+0"},
    {id_emu_slot0 + 1, "Ctrl+1"},
    {id_emu_slot0 + 2, "Ctrl+2"},
    {id_emu_slot0 + 3, "Ctrl+3"},
    {id_emu_slot0 + 4, "Ctrl+4"},
    {id_emu_slot0 + 5, "Ctrl+5"},
    {id_emu_slot0 + 6, "Ctrl+6"},
    {id_emu_slot0 + 7, "Ctrl+7"},
    {id_emu_slot0 + 8, "Ctrl+8"},
    {id_emu_slot0 + 9, "Ctrl+9"},
    {id_view_fullscreen, "F11, Alt+Enter, Alt+Return"},
};

TEST(menu128, ItemsAreFoundByIdShowTheirShortcutsAndStartEnabledAndUnchecked) {
    CMainFrame frame;
    int commands = 0;
    for (QAction *action : frame.findChildren<QAction *>()) {
        unsigned id = action->data().toUInt();
        if (action->objectName() == "leavefullscreen") {
            EXPECT_EQ(action->shortcut(), QKeySequence(Qt::Key_Escape));
            EXPECT_FALSE(action->isEnabled()) << "Escape is taken only in fullscreen";
            continue;
        }
        auto expected = shortcutsbyid.find(id);
        QStringList keys;
        for (const QKeySequence &k : action->shortcuts())
            keys << k.toString();
        EXPECT_EQ(keys.join(", "), expected == shortcutsbyid.end() ? QString() : expected->second)
            << action->text().toStdString();
        if (action->data().isNull()) continue;
        commands++;
        EXPECT_EQ(action->objectName(), QString::number(id));
        EXPECT_EQ(frame.command(id), action);
        EXPECT_TRUE(action->isEnabled());
        // The picture shape a window starts with is shown checked.
        EXPECT_EQ(action->isChecked(), id == id_picture_stretch) << action->text().toStdString();
    }
    // and save as, load from, stop playback; the video viewer; the speeds' nine and the input
    // display
    EXPECT_EQ(commands, 19 + 16 + 4 + 2 + 3 + 1 + 9 + 1);
    EXPECT_EQ(frame.command(12345), nullptr);
    EXPECT_FALSE(frame.windowIcon().isNull());
    EXPECT_EQ(frame.centralWidget(), frame.view());
}

// The session's commands, and those that need a set loaded.
const std::set<unsigned> sessioncommands = {
    id_emu_start,       id_emu_stop,          id_emu_reset,           id_emu_hardreset,
    id_view_debugger,   id_view_dipswitches,  id_file_savescreenshot, id_emu_savestate,
    id_emu_loadstate,   id_emu_recordinputs,  id_emu_stoprecording,   id_emu_playrecording,
    id_emu_savestateas, id_emu_loadstatefrom, id_emu_stopplayback};

TEST_F(mainframetest, WithNoSetTheSessionCommandsAreGray) {
    ASSERT_TRUE(start(""));
    EXPECT_EQ(frame()->windowTitle(), "vemra");
    // Close is not among these, so it has to stay enabled with nothing loaded.
    expectgray(sessioncommands);
}

TEST_F(mainframetest, CommandStatesFollowLoadStopStartAndClose) {
    ASSERT_TRUE(startfixture());
    EXPECT_TRUE(app->m_running);
    expectgray({id_emu_start, id_emu_stoprecording, id_emu_stopplayback});

    trigger(id_emu_stop);
    EXPECT_FALSE(app->m_running);
    EXPECT_EQ(frame()->windowTitle(), "vemra - btime");
    expectgray({id_emu_stop, id_emu_stoprecording, id_emu_stopplayback});

    trigger(id_emu_start);
    EXPECT_TRUE(app->m_running);
    expectgray({id_emu_start, id_emu_stoprecording, id_emu_stopplayback});

    trigger(id_file_close);
    EXPECT_FALSE(emuloaded);
    EXPECT_EQ(frame()->windowTitle(), "vemra");
    expectgray(sessioncommands);
}

TEST_F(mainframetest, WhileTheDebuggerIsOpenTheRunCommandsAreGrayAndItIsChecked) {
    uifactory ui = testui();
    ui.makedebugger = makenodebugger;
    ASSERT_TRUE(start("-roms " + folder.path().toStdString() + " -romset btime", ui));
    trigger(id_view_debugger);
    EXPECT_TRUE(frame()->command(id_view_debugger)->isChecked());
    expectgray({id_emu_start, id_emu_stop, id_emu_reset, id_emu_hardreset, id_emu_stoprecording,
                id_emu_stopplayback});

    trigger(id_view_debugger);
    EXPECT_FALSE(frame()->command(id_view_debugger)->isChecked());
    expectgray({id_emu_stop, id_emu_stoprecording, id_emu_stopplayback});
}

// Qt flips a checkable action by itself when it is triggered, so the mark could drift from the
// state of the window it stands for. The frame has to end up showing what checkcommand() last
// said.
TEST_F(mainframetest, ACheckMarkIsWhatTheProgramSetNotWhatAClickToggled) {
    uifactory ui = testui();
    ui.makemessages = makenomessages;
    ASSERT_TRUE(start("", ui));
    QAction *messages = frame()->command(id_view_messages);
    trigger(id_view_messages);
    EXPECT_TRUE(messages->isChecked());
    trigger(id_view_messages);
    EXPECT_FALSE(messages->isChecked());
    EXPECT_FALSE(messages->isCheckable()) << "an unchecked item shows no indicator";

    // A checked item whose command changes no check mark keeps it.
    frame()->checkcommand(id_app_about, true); // no about box in this build
    // The trigger alone would flip the mark off, and no about box exists to set it again, so a
    // mark still there means the flip was undone.
    trigger(id_app_about);
    EXPECT_TRUE(frame()->command(id_app_about)->isChecked());
}

TEST_F(mainframetest, ACommandThatOpensNothingLeavesItsItemUnchecked) {
    ASSERT_TRUE(start("")); // no messages window in this build
    trigger(id_view_messages);
    EXPECT_FALSE(frame()->command(id_view_messages)->isChecked());
    EXPECT_EQ(app->m_messages, nullptr);
}

// The pause key stops and starts; a game key bound to P takes it while the
// set runs, and gives it back once the set stops.
TEST_F(mainframetest, PauseKeyStopsAndStartsUnlessAGameKeyHasIt) {
    ASSERT_TRUE(startfixture());
    frame()->activateWindow();
    // Shortcuts reach only the active window; key presses sent earlier could be lost.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame()));
    ASSERT_TRUE(app->m_running);
    // Start and stop share both keys. Only one of the two is enabled at a time, so the same key
    // stops a running set and starts a stopped one; with both enabled Qt would find the shortcut
    // ambiguous and trigger neither.
    for (Qt::Key key : {Qt::Key_P, Qt::Key_Pause}) {
        QTest::keyClick(frame(), key);
        EXPECT_FALSE(app->m_running) << key;
        QTest::keyClick(frame(), key);
        EXPECT_TRUE(app->m_running) << key;
    }
    // Bound on the program directly, with the set running: from here P belongs to the game until
    // the set stops.
    app->button1 = 'P';
    QTest::keyClick(frame(), Qt::Key_P);
    EXPECT_TRUE(app->m_running) << "the game key wins";
    QTest::keyClick(frame(), Qt::Key_Pause);
    EXPECT_FALSE(app->m_running) << "Pause still pauses";
    QTest::keyClick(frame(), Qt::Key_P);
    EXPECT_TRUE(app->m_running) << "with the set stopped P is the shortcut again";
    // F9 is reset unless F9 is a game key.
    app->m_framecount = 50;
    // Nothing in this fixture pumps the idle handler, so no frames are counted meanwhile. 50 is
    // just a value other than 0 that shows whether a reset took place.
    QTest::keyClick(frame(), Qt::Key_F9);
    EXPECT_EQ(app->m_framecount, 0u);
    // Now F9 is the coinb key and the set is running, so the press goes to the game and the count
    // keeps its 50.
    app->coinb = 0x78;
    app->m_framecount = 50;
    QTest::keyClick(frame(), Qt::Key_F9);
    EXPECT_EQ(app->m_framecount, 50u);
}

// The game's keys come from the main frame while nothing else takes the
// keyboard, and only as the bound key alone: a menu that opens forgets what
// was pressed, a modal box keeps the keys, and Shift+Q is no coin on Q.
TEST_F(mainframetest, TheGameGetsOnlyTheMainFramesOwnKeys) {
    ASSERT_TRUE(startfixture());
    frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame()));
    QWindow *window = frame()->windowHandle();
    app->coina = 'Q';
    QTest::keyClick(window, Qt::Key_Right);
    EXPECT_EQ(desk.keystate(0x27), 1) << "a tap in the main frame";
    QTest::keyClick(window, Qt::Key_Q, Qt::ShiftModifier);
    EXPECT_EQ(desk.keystate('Q'), 0) << "Shift+Q";
    QTest::keyClick(window, Qt::Key_Z);
    app->button1 = 'Z';
    EXPECT_EQ(desk.keystate('Z'), 0) << "pressed while no input had it";

    QTest::keyPress(window, Qt::Key_Right);
    QMenu *menu = frame()->menuBar()->actions().first()->menu();
    menu->popup(frame()->mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    EXPECT_FALSE(frame()->haskeyboard());
    EXPECT_EQ(desk.keystate(0x27), 0) << "a menu has the keyboard";
    menu->hide();
    QTest::keyRelease(window, Qt::Key_Right);
    EXPECT_TRUE(frame()->haskeyboard());
    EXPECT_EQ(desk.keystate(0x27), 0) << "the press before the menu is forgotten";

    // A lone Alt lights the menu bar, which then has the keys; not while Alt
    // is a game key.
    for (uint8_t alt : {(uint8_t)0x20, (uint8_t)0x12}) {
        app->button1 = alt;
        QTest::keyClick(window, Qt::Key_Alt);
        EXPECT_EQ(frame()->haskeyboard(), alt == 0x12) << (int)alt;
        QTest::keyClick(window, Qt::Key_Escape);
        QTest::keyClick(window, Qt::Key_Escape);
        EXPECT_TRUE(frame()->haskeyboard()) << (int)alt;
    }

    bool duringbox = true;
    QTimer::singleShot(0, [&] {
        duringbox = frame()->haskeyboard();
        if (QWidget *box = QApplication::activeModalWidget()) box->close();
    });
    boxwatch.stop();
    QMessageBox box(QMessageBox::NoIcon, "box", "text", QMessageBox::Ok, frame());
    box.exec();
    EXPECT_FALSE(duringbox) << "a modal box has the keyboard";
}

TEST_F(mainframetest, WindowSizeCommandsSizeTheClientAreaAndStoreTheSize) {
    ASSERT_TRUE(start(""));
    const struct {
        unsigned id;
        // 2x comes first because the window starts at 256: 1x would change nothing at that point.
        int size;
    } cases[] = {{id_window_2x, 512}, {id_window_1x, 256}};
    for (const auto &c : cases) {
        QPoint before = frame()->pos();
        trigger(c.id);
        EXPECT_EQ(frame()->view()->size(), QSize(c.size, c.size));
        EXPECT_EQ(frame()->pos(), before);
        EXPECT_EQ(settings::w, c.size);
        EXPECT_EQ(settings::h, c.size);
    }
}

TEST_F(mainframetest, AClampedWindowStillStoresTheSizeAsked) {
    ASSERT_TRUE(start(""));
    // The limit is the frame's own maximum here, not the screen. The settings then keep the 512
    // asked for, whereas a size cut down to the screen is stored as cut, as the next test shows.
    frame()->setMaximumSize(500, 400);
    trigger(id_window_2x);
    EXPECT_LT(frame()->view()->width(), 512);
    EXPECT_LT(frame()->view()->height(), 512);
    EXPECT_EQ(settings::w, 512);
    EXPECT_EQ(settings::h, 512);
}

// Sizes that do not fit the screen with the frame around them are left out
// of the menu and, chosen anyway, give the largest square that fits.
TEST_F(mainframetest, WindowSizesAreClampedToTheScreenAndOnlyThoseThatFitAreOffered) {
    ASSERT_TRUE(start(""));
    const QRect available = frame()->screen()->availableGeometry();
    // What the frame adds: the platform's borders and the menu bar.
    const QSize border = frame()->frameGeometry().size() - frame()->view()->size();
    // The side of the largest square picture that fits. If the frame added 4 by 30 to a screen of
    // 800 by 600, this would be min(796, 570) = 570: 1x and 2x fit, while 3x (768) and 4x (1024)
    // come out as 570.
    const int room =
        std::min(available.width() - border.width(), available.height() - border.height());
    // On a screen with room for 4x no size would be cut, and the loop would test no clamping.
    ASSERT_LT(room, 1024) << "a screen that holds 4x";
    QMenu *sizes = qobject_cast<QMenu *>(frame()->command(id_window_1x)->parent());
    ASSERT_NE(sizes, nullptr);
    // Sent by hand so that the menu does its work for opening without being shown; the visibility
    // checked below depends on it.
    emit sizes->aboutToShow();
    for (unsigned id = id_window_1x; id <= id_window_4x; id++) {
        SCOPED_TRACE(id);
        // Relies on the four ids being consecutive: the third, id_window_3x, gives 256 * 3 = 768.
        const int size = 256 * (int)(id - id_window_1x + 1);
        EXPECT_EQ(frame()->command(id)->isVisible(), size <= room);
        trigger(id);
        EXPECT_EQ(frame()->view()->size(), QSize(std::min(size, room), std::min(size, room)));
        EXPECT_EQ(settings::w, std::min(size, room));
        EXPECT_LE(frame()->frameGeometry().height(), available.height());
        EXPECT_LE(frame()->frameGeometry().width(), available.width());
    }
}

// Each shape is stored as the choice and drawn by the blitter; without a
// choice fullscreen keeps the aspect. Fullscreen covers the screen without
// the menu bar, and leaving it restores the window to the pixel; what is
// stored at the end is the window's place and size.
TEST_F(mainframetest, PictureShapesAndFullscreen) {
    ASSERT_TRUE(start(""));
    // 0 means that no shape was chosen; the commands store 1 for stretch, 2 for keep aspect and 3
    // for integer scale.
    settings::picture = 0;
    frame()->move(30, 40);
    trigger(id_window_2x);
    const QPoint place = frame()->pos();
    const QSize client = frame()->view()->size();

    // One digit per item in the order of the list: "0101" is keep aspect and fullscreen checked.
    auto checked = [this] {
        std::string marks;
        for (unsigned id :
             {id_picture_stretch, id_picture_keepaspect, id_picture_integer, id_view_fullscreen})
            marks += frame()->command(id)->isChecked() ? '1' : '0';
        return marks;
    };
    EXPECT_EQ(checked(), "1000");
    EXPECT_EQ(frame()->view()->shape(), shape_stretch);

    trigger(id_view_fullscreen);
    // Lets the change of window state and the new layout arrive before sizes are read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame()->isFullScreen());
    EXPECT_FALSE(frame()->menuBar()->isVisible());
    EXPECT_EQ(frame()->view()->size(), frame()->screen()->geometry().size());
    EXPECT_EQ(frame()->view()->shape(), shape_keepaspect);
    EXPECT_EQ(checked(), "0101");
    EXPECT_EQ(settings::picture, 0) << "fullscreen's own shape is no choice";

    trigger(id_view_fullscreen);
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame()->isFullScreen());
    EXPECT_TRUE(frame()->menuBar()->isVisible());
    EXPECT_EQ(frame()->pos(), place);
    EXPECT_EQ(frame()->view()->size(), client);
    EXPECT_EQ(frame()->view()->shape(), shape_stretch);

    const struct {
        unsigned id;
        int choice, shape;
        const char *marks;
    } shapes[] = {{id_picture_integer, 3, shape_integer, "0010"},
                  {id_picture_keepaspect, 2, shape_keepaspect, "0100"},
                  {id_picture_stretch, 1, shape_stretch, "1000"}};
    // Stretch comes last on purpose: the fullscreen check below needs it as the current choice.
    for (const auto &c : shapes) {
        trigger(c.id);
        EXPECT_EQ(settings::picture, c.choice);
        EXPECT_EQ(frame()->view()->shape(), c.shape);
        EXPECT_EQ(checked(), c.marks);
    }
    // A choice holds in fullscreen too.
    frame()->setfullscreen(true);
    // With 0 stored, fullscreen fell back to keep aspect above; now 1 is stored, so stretch has to
    // hold.
    EXPECT_EQ(frame()->view()->shape(), shape_stretch);
    EXPECT_EQ(checked(), "1001");

    // Closed while still fullscreen: the stored place and size must be those of the window before,
    // not those of the screen.
    desk.closemainframe();
    EXPECT_EQ(settings::x, place.x());
    EXPECT_EQ(settings::y, place.y());
    EXPECT_EQ(settings::w, client.width());
    EXPECT_EQ(settings::h, client.height());
}

TEST_F(mainframetest, TheBlitterHearsOfSizesAndMovesFromBeforeItsInitOn) {
    ASSERT_TRUE(start(""));
    ASSERT_FALSE(blitterlog.empty());
    // So a blitter has to accept updaterect() while it has no window yet.
    EXPECT_EQ(blitterlog.front(), "updaterect") << "during creation, before init";
    EXPECT_EQ(blitterwindow, static_cast<windowhandle>(frame()->view()));

    // Cleared before each step, so the count belongs to that step alone. One resize or one move,
    // even along both axes, is to be told once.
    blitterlog.clear();
    frame()->setclientsize(300, 200);
    EXPECT_EQ(std::count(blitterlog.begin(), blitterlog.end(), "updaterect"), 1);
    blitterlog.clear();
    frame()->move(frame()->x() + 10, frame()->y() + 5);
    EXPECT_EQ(std::count(blitterlog.begin(), blitterlog.end(), "updaterect"), 1);
}

TEST_F(mainframetest, ExitClosesTheFrameWhichStoresItsPlaceAndClientSize) {
    ASSERT_TRUE(start(""));
    QSignalSpy closed(frame(), &CMainFrame::closed);
    frame()->move(40, 30);
    // A resize by hand changes nothing stored until the frame closes.
    frame()->resize(frame()->width() + 50, frame()->height() + 20);
    EXPECT_EQ(settings::w, 256);
    EXPECT_EQ(settings::h, 256);

    trigger(id_app_exit);
    // Closing only hides the frame; the object is still there to be asked.
    EXPECT_FALSE(frame()->isVisible());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(settings::w, 306);
    EXPECT_EQ(settings::h, 276);
    EXPECT_EQ(settings::x, 40);
    EXPECT_EQ(settings::y, 30);
}

TEST_F(mainframetest, AStoredPositionIsUsedAndMinusOneLeavesItToTheSystem) {
    // The middle row shows that a -1 in y alone is enough to leave the place to the system, even
    // with a usable x.
    const struct {
        int x, y;
        bool moved;
    } cases[] = {{-1, -1, false}, {50, -1, false}, {50, 60, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.x);
        // Each round has a desktop and a program of its own, so the fixture's app stays null and
        // TearDown closes nothing. The program is declared after the desktop and is therefore
        // destroyed before it.
        qtdesktop own;
        settings::x = c.x;
        settings::y = c.y;
        settings::w = settings::h = 256;
        CVemraApp local(own, store, testui());
        // The constructor loaded the stored settings: none, so set them again.
        settings::x = c.x;
        settings::y = c.y;
        ASSERT_TRUE(local.InitInstance(""));
        // Qt sets this attribute once a widget has been moved explicitly, so it tells a stored
        // place from one the system chose.
        EXPECT_EQ(own.frame()->testAttribute(Qt::WA_Moved), c.moved);
        if (c.moved) {
            EXPECT_EQ(own.frame()->pos(), QPoint(c.x, c.y));
        }
        EXPECT_EQ(own.frame()->view()->size(), QSize(256, 256));
        // The same order as in TearDown: the frame first, then the program.
        own.closemainframe();
        local.ExitInstance();
    }
}

// At start the window comes onto the offscreen screen (800 x 600) whatever
// place and size are stored: whole, the client area smaller where it must
// be; a place that fits stays. What is stored changes only when the frame
// closes.
TEST_F(mainframetest, AtStartTheWindowIsBroughtOntoItsScreen) {
    const struct {
        int w, h, x, y;
        QPoint at; // (-1, -1): anywhere on the screen
    } cases[] = {
        {1024, 1024, 10, 10, QPoint(-1, -1)}, {256, 256, 5000, 5000, QPoint(-1, -1)},
        {256, 256, -400, -300, QPoint(0, 0)}, {256, 256, 50, 60, QPoint(50, 60)},
        {600, 300, 400, 100, QPoint(-1, -1)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " at " + std::to_string(c.x));
        qtdesktop own;
        CVemraApp local(own, store, testui());
        settings::x = c.x;
        settings::y = c.y;
        settings::w = c.w;
        settings::h = c.h;
        ASSERT_TRUE(local.InitInstance(""));
        QCoreApplication::processEvents();
        CMainFrame *f = own.frame();
        const QRect available = f->screen()->availableGeometry();
        EXPECT_TRUE(available.contains(f->frameGeometry()));
        if (c.at.x() >= 0) {
            EXPECT_EQ(f->pos(), c.at);
        }
        if (c.w > available.width()) {
            EXPECT_LT(f->view()->width(), c.w);
            EXPECT_LT(f->view()->height(), c.h);
            EXPECT_GE(f->view()->height(), 256);
        } else {
            EXPECT_EQ(f->view()->size(), QSize(c.w, c.h));
        }
        EXPECT_EQ(settings::w, c.w) << "stored as it was";
        EXPECT_EQ(settings::x, c.x);
        const QSize client = f->view()->size();
        const QPoint place = f->pos();
        own.closemainframe();
        EXPECT_EQ(settings::w, client.width());
        EXPECT_EQ(settings::x, place.x());
        local.ExitInstance();
    }
}

// In fullscreen the pointer hides while it rests over the picture and shows
// when it moves; Alt alone, Alt with a menu's letter and a right click open
// the menus, but not Alt+Enter nor anything in a window, where the menu bar
// has them.
TEST_F(mainframetest, FullscreenHidesThePointerAndOpensTheMenusOnAltAndARightClick) {
    ASSERT_TRUE(start(""));
    frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame()));
    QWindow *window = frame()->windowHandle();
    QMenu *menus = frame()->fullscreenmenus();
    QStringList names;
    for (QAction *popup : menus->actions())
        names << popup->text();
    EXPECT_EQ(names.join(' '), "&file &emulation &view &help");
    QMenu *emulation = menus->actions()[1]->menu();
    auto popups = [&] {
        QStringList open;
        if (menus->isVisible()) open << "menus";
        if (emulation->isVisible()) open << "emulation";
        menus->hide();
        emulation->hide();
        return open.join(' ');
    };
    auto pressalt = [this] {
        QTest::keyPress(frame(), Qt::Key_Alt);
        QTest::keyRelease(frame(), Qt::Key_Alt);
    };
    auto shape = [this] { return frame()->view()->cursor().shape(); };

    pressalt();
    QTest::mouseClick(window, Qt::RightButton, {}, QPoint(100, 100));
    EXPECT_EQ(popups(), "") << "in a window";

    trigger(id_view_fullscreen);
    ASSERT_TRUE(frame()->fullscreen());
    QTest::mouseMove(window, QPoint(200, 200));
    EXPECT_EQ(shape(), Qt::ArrowCursor);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shape() == Qt::BlankCursor; }, 5000));
    QTest::mouseMove(window, QPoint(210, 205));
    EXPECT_EQ(shape(), Qt::ArrowCursor) << "a move shows it";
    EXPECT_TRUE(QTest::qWaitFor([&] { return shape() == Qt::BlankCursor; }, 5000));

    pressalt();
    EXPECT_EQ(popups(), "menus");
    EXPECT_EQ(shape(), Qt::ArrowCursor) << "shown for the menus";
    QTest::keyClick(frame(), Qt::Key_E, Qt::AltModifier);
    EXPECT_EQ(popups(), "emulation");
    QTest::mouseClick(window, Qt::RightButton, {}, QPoint(300, 200));
    EXPECT_EQ(popups(), "menus");
    // A window inside the frame that takes the pointer itself, as the dx
    // blitter's surface does on Wayland: its moves and right clicks count.
    QWindow *inside = new QWindow;
    QWidget *container = QWidget::createWindowContainer(inside, frame()->view());
    container->setGeometry(frame()->view()->rect());
    container->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shape() == Qt::BlankCursor; }, 5000));
    QTest::mouseMove(inside, QPoint(50, 60));
    EXPECT_EQ(shape(), Qt::ArrowCursor);
    QTest::mouseClick(inside, Qt::RightButton, {}, QPoint(70, 60));
    EXPECT_EQ(popups(), "menus");
    delete container;
    // Alt+Enter leaves fullscreen; the Alt let go after it opens nothing.
    QTest::keyPress(frame(), Qt::Key_Alt);
    QTest::keyClick(frame(), Qt::Key_Return, Qt::AltModifier);
    QTest::keyRelease(frame(), Qt::Key_Alt);
    EXPECT_FALSE(frame()->fullscreen());
    EXPECT_EQ(popups(), "");
    EXPECT_EQ(shape(), Qt::ArrowCursor);
    QTest::qWait(frame()->pointertime + 500);
    EXPECT_EQ(shape(), Qt::ArrowCursor) << "a window never hides it";
}

// With Alt bound to a game input, a lone Alt in fullscreen is the game's
// while the set runs, and opens the menus once it stops; a right click
// opens them either way.
TEST_F(mainframetest, InFullscreenABoundAltIsTheGamesWhileTheSetRuns) {
    ASSERT_TRUE(startfixture());
    frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame()));
    app->button1 = 0x12;
    frame()->setfullscreen(true);
    QMenu *menus = frame()->fullscreenmenus();
    auto altopens = [&] {
        QTest::keyPress(frame(), Qt::Key_Alt);
        QTest::keyRelease(frame(), Qt::Key_Alt);
        const bool open = menus->isVisible();
        menus->hide();
        return open;
    };
    ASSERT_TRUE(app->m_running);
    EXPECT_FALSE(altopens());
    QTest::mouseClick(frame()->windowHandle(), Qt::RightButton, {}, QPoint(100, 100));
    EXPECT_TRUE(menus->isVisible());
    menus->hide();
    trigger(id_emu_stop);
    EXPECT_TRUE(altopens());
}

// A maximised window closed in fullscreen is stored as maximised, with the
// client size and place it had before, and leaving fullscreen gives the
// maximised state back.
TEST_F(mainframetest, AMaximisedWindowInFullscreenStoresItsWindowAndComesBackMaximised) {
    ASSERT_TRUE(start(""));
    frame()->move(30, 40);
    QCoreApplication::processEvents();
    const QSize client = frame()->view()->size();
    const QPoint place = frame()->pos();
    frame()->showMaximized();
    QCoreApplication::processEvents();
    ASSERT_TRUE(frame()->isMaximized());
    ASSERT_NE(frame()->view()->size(), client);
    frame()->setfullscreen(true);
    QCoreApplication::processEvents();
    frame()->setfullscreen(false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame()->isMaximized());
    EXPECT_FALSE(frame()->isFullScreen());
    frame()->setfullscreen(true);
    QCoreApplication::processEvents();
    desk.closemainframe();
    EXPECT_EQ(settings::maximized, 1);
    EXPECT_EQ(settings::w, client.width());
    EXPECT_EQ(settings::h, client.height());
    EXPECT_EQ(settings::x, place.x());
    EXPECT_EQ(settings::y, place.y());
    settings::maximized = 0;
}

} // namespace

namespace {

TEST_F(mainframetest, TheSlotMenuShowsWhatEachSlotHolds) {
    ASSERT_TRUE(startfixture());
    app->m_datahome = folder.path().toStdString() + "/data";
    for (int f = 0; f < 5; f++)
        app->runframe();
    trigger(id_emu_slot0 + 2);
    trigger(id_emu_savestate);
    QMenu *slotmenu = qobject_cast<QMenu *>(frame()->command(id_emu_slot0)->parent());
    ASSERT_NE(slotmenu, nullptr);
    emit slotmenu->aboutToShow();
    for (int n = 0; n < stateslots; n++) {
        QAction *slot = frame()->command(id_emu_slot0 + n);
        std::string text = slot->text().toStdString();
        if (n == 2) {
            // "slot &2   2027-01-01 03:04:05" and the frame's picture.
            EXPECT_EQ(text.rfind("slot &2   20", 0), 0u) << text;
            EXPECT_EQ(text.size(), std::string("slot &2   yyyy-MM-dd hh:mm:ss").size()) << text;
            EXPECT_FALSE(slot->icon().isNull());
        } else {
            EXPECT_EQ(text, "slot &" + std::to_string(n) + "   (empty)");
            EXPECT_TRUE(slot->icon().isNull());
        }
    }
    EXPECT_TRUE(boxes.empty());
}

// The current slot is marked in its picture, filled or empty, at the
// menu's pixel ratio: a frame in the highlight colour and a tick in the
// corner; the other slots show their pictures plain.
TEST_F(mainframetest, TheSlotMenuMarksTheCurrentSlotInItsPicture) {
    ASSERT_TRUE(startfixture());
    app->m_datahome = folder.path().toStdString() + "/data";
    for (int f = 0; f < 5; f++)
        app->runframe();
    trigger(id_emu_slot0 + 2);
    trigger(id_emu_savestate);
    QMenu *slotmenu = qobject_cast<QMenu *>(frame()->command(id_emu_slot0)->parent());
    ASSERT_NE(slotmenu, nullptr);
    const QColor mark = slotmenu->palette().color(QPalette::Highlight);
    const qreal ratio = slotmenu->devicePixelRatioF();
    auto image = [&](int n) {
        QIcon icon = frame()->command(id_emu_slot0 + n)->icon();
        return icon.isNull() ? QImage()
                             : icon.pixmap(QSize(thumbnailsize, thumbnailsize), ratio).toImage();
    };
    for (int current : {2, 5}) {
        trigger(id_emu_slot0 + current);
        emit slotmenu->aboutToShow();
        const QImage marked = image(current);
        ASSERT_FALSE(marked.isNull()) << current;
        EXPECT_EQ(marked.size(), QSize(thumbnailsize, thumbnailsize) * ratio)
            << "sharp at every scale";
        // The frame on every side, the tick's white inside the badge.
        const int w = marked.width(), h = marked.height();
        for (QPoint p :
             {QPoint(w / 2, 1), QPoint(w / 2, h - 2), QPoint(1, h * 3 / 4), QPoint(w - 2, h / 2)})
            EXPECT_EQ(marked.pixelColor(p).rgb(), mark.rgb())
                << current << " at " << p.x() << "," << p.y();
        bool white = false;
        for (int y = 0; y < h * 4 / 10; y++)
            for (int x = 0; x < w * 4 / 10; x++)
                white = white || marked.pixelColor(x, y).rgb() == QColor(Qt::white).rgb();
        EXPECT_TRUE(white) << current;
    }
    // Slot 2 is no longer current: its picture, plain.
    const QImage plain = image(2);
    ASSERT_FALSE(plain.isNull());
    EXPECT_NE(plain.pixelColor(plain.width() / 2, 1).rgb(), mark.rgb());
}

} // namespace
