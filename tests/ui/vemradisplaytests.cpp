// The program vemra on a real X server: the picture of the fixture romset
// through each blitter, with and without a window manager, the window staying
// where it is when the blitter changes, the title while running and after a
// stop from the menu, and keys sent to the window reaching the input ports.
// Every test runs its own vemra with its own settings folder and finds its
// window by process id, so tests may run side by side on one server; those
// that need a window manager start an X server of their own with openbox.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include "tests/support/xserver.h"
#include "tests/ui/romfixture.h"
#include "video/videocore.h"

namespace {

// Runs a tool to its end; false when it failed or took too long.
bool run(const QString &program, const QStringList &arguments, QString *output = nullptr,
         int ms = 10000) {
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(ms)) {
        tool.kill();
        tool.waitForFinished(1000);
        return false;
    }
    if (output) *output = QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// What a window manager's close box sends: WM_DELETE_WINDOW.
bool askclose(uint32_t window) {
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    auto atom = [connection](const char *name) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, (uint16_t)strlen(name), name), nullptr);
        xcb_atom_t result = reply ? reply->atom : (xcb_atom_t)XCB_ATOM_NONE;
        free(reply);
        return result;
    };
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&message));
    // A round trip before the end: a connection closed right after its last
    // request may lose it.
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
    return true;
}

// An atom of the server DISPLAY names.
xcb_atom_t atomof(xcb_connection_t *connection, const char *name) {
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, (uint16_t)strlen(name), name), nullptr);
    xcb_atom_t result = reply ? reply->atom : (xcb_atom_t)XCB_ATOM_NONE;
    free(reply);
    return result;
}

// Whether the pointer shows anything at all: a blank cursor is all
// transparent. False also where the server cannot say.
bool pointervisible() {
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    bool visible = false;
    if (!xcb_connection_has_error(connection)) {
        free(xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 4, 0),
                                            nullptr));
        xcb_xfixes_get_cursor_image_reply_t *image = xcb_xfixes_get_cursor_image_reply(
            connection, xcb_xfixes_get_cursor_image(connection), nullptr);
        if (image) {
            const uint32_t *pixels = xcb_xfixes_get_cursor_image_cursor_image(image);
            const int count = xcb_xfixes_get_cursor_image_cursor_image_length(image);
            for (int i = 0; i < count && !visible; i++)
                visible = (pixels[i] >> 24) != 0;
        }
        free(image);
    }
    xcb_disconnect(connection);
    return visible;
}

// What a pager asks of the window manager: maximise a window or restore it.
bool askmaximized(uint32_t window, bool on) {
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atomof(connection, "_NET_WM_STATE");
    message.data.data32[0] = on ? 1 : 0;
    message.data.data32[1] = atomof(connection, "_NET_WM_STATE_MAXIMIZED_VERT");
    message.data.data32[2] = atomof(connection, "_NET_WM_STATE_MAXIMIZED_HORZ");
    message.data.data32[3] = 2;
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
    return true;
}

class vemratest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X server";
        ASSERT_TRUE(config.isValid() && roms.isValid());
        ASSERT_TRUE(writebtimefixture(roms.path().toStdString()));
    }

    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
        if (server) {
            qputenv("DISPLAY", shareddisplay);
            server.reset();
        }
    }

    // From here on vemra and the tools run on an X server of this test's
    // own, under openbox when windowmanager is set.
    void ownserver(bool windowmanager, const char *screen = "1280x1024x24") {
        server = std::make_unique<xserver>(screen, windowmanager);
        ASSERT_FALSE(server->display().empty()) << "no X server (or no openbox) of our own";
        shareddisplay = qgetenv("DISPLAY");
        qputenv("DISPLAY", QByteArray::fromStdString(server->display()));
    }

    // Where the main window's client (the menu bar and the client area
    // below it) lies on the screen, whatever frame the window manager drew.
    QRect placement() {
        xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
        QRect place;
        if (!xcb_connection_has_error(connection)) {
            const xcb_window_t id = window.toUInt();
            const xcb_window_t root =
                xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
            xcb_translate_coordinates_reply_t *origin = xcb_translate_coordinates_reply(
                connection, xcb_translate_coordinates(connection, id, root, 0, 0), nullptr);
            xcb_get_geometry_reply_t *size =
                xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
            if (origin && size)
                place = QRect(origin->dst_x, origin->dst_y, size->width, size->height);
            free(origin);
            free(size);
        }
        xcb_disconnect(connection);
        return place;
    }

    // The window manager's frame around the main window on the screen: the
    // client itself without a window manager.
    QRect framerect() {
        xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
        QRect place;
        if (!xcb_connection_has_error(connection)) {
            xcb_window_t id = window.toUInt();
            for (int depth = 0; depth < 10; depth++) {
                xcb_query_tree_reply_t *tree =
                    xcb_query_tree_reply(connection, xcb_query_tree(connection, id), nullptr);
                const bool top = !tree || tree->parent == tree->root;
                if (!top) id = tree->parent;
                free(tree);
                if (top) break;
            }
            xcb_get_geometry_reply_t *size =
                xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
            if (size)
                place = QRect(size->x, size->y, size->width + 2 * size->border_width,
                              size->height + 2 * size->border_width);
            free(size);
        }
        xcb_disconnect(connection);
        return place;
    }
    // The window manager's states of the main window (_NET_WM_STATE).
    QString wmstate() {
        QString text;
        run("xprop", {"-id", window, "_NET_WM_STATE"}, &text);
        return text;
    }

    // The settings the program finds at its start.
    void store(const QString &name, int value) { store(name, QString::number(value)); }
    void store(const QString &name, const QString &text) {
        QSettings file(config.path() + "/Kelpmoor/vemra.conf", QSettings::IniFormat);
        file.setValue("settings/" + name, text);
    }
    QString stored(const QString &name) {
        QSettings file(config.path() + "/Kelpmoor/vemra.conf", QSettings::IniFormat);
        return file.value("settings/" + name).toString();
    }

    // Starts vemra on the fixture and finds its main window.
    void start(bool gl = false) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", config.path());
        env.insert("XDG_DATA_HOME", config.filePath("data"));
        env.insert("QT_QPA_PLATFORM", "xcb");
        // In the sanitizer build: Mesa's driver is unloaded before the leak
        // check, so its own leftovers show without a library name that a
        // suppression could match. The GDI runs check the program's leaks.
        if (gl) env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
        for (const QString &variable : extraenv)
            env.insert(variable.section('=', 0, 0), variable.section('=', 1));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(channels);
        program.start(VEMRA_PROGRAM, {"-roms", roms.path(), "-romset", "btime"});
        ASSERT_TRUE(program.waitForStarted(10000));
        QString found;
        bool seen = run("xdotool",
                        {"search", "--sync", "--onlyvisible", "--pid",
                         QString::number(program.processId()), "--name", "^vemra"},
                        &found, 20000);
        ASSERT_TRUE(seen && !found.isEmpty()) << "no window of vemra appeared";
        window = found.split('\n').first();
    }

    QString title() {
        QString text;
        run("xdotool", {"getwindowname", window}, &text);
        return text;
    }

    bool waittitle(const QRegularExpression &pattern, int ms = 15000) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            if (pattern.match(title()).hasMatch()) return true;
            QThread::msleep(50);
        }
        return false;
    }

    // The client area: the menu bar is above it, the frame has no border
    // without a window manager.
    QImage client(int size) { return client(size, size); }
    QImage client(int width, int height) {
        QString file = config.filePath("shot.png");
        if (!run("import", {"-window", window, file})) return QImage();
        QImage shot(file);
        if (shot.isNull() || shot.width() != width || shot.height() <= height) return QImage();
        return shot.copy(0, shot.height() - height, width, height)
            .convertToFormat(QImage::Format_RGB32);
    }
    // The whole screen, in fullscreen the window's picture.
    QImage screen() {
        QString file = config.filePath("screen.png");
        if (!run("import", {"-window", "root", file})) return QImage();
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    }

    // The colour of the fixture's picture at displayed pixel (x, y) of 256.
    static QRgb expected(int x, int y) {
        return 0xFF000000u | fixturergb(fixturecell(y / 8, x / 8));
    }

    void quit() {
        ASSERT_TRUE(askclose(window.toUInt()));
        ASSERT_TRUE(program.waitForFinished(15000)) << "vemra did not end after its close box";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    }

    // The picture settles a moment after the title or the window changes,
    // longer on a loaded machine: screenshots until one is right, for at most
    // ten seconds. The wrong pixels of the last.
    template <typename shooter>
    static int awaitpicture(shooter shoot, const videorect &place, QString *first) {
        QElapsedTimer clock;
        clock.start();
        int wrong = wrongpixels(shoot(), place, first);
        while (wrong != 0 && clock.elapsed() < 10000) {
            QThread::msleep(100);
            wrong = wrongpixels(shoot(), place, first);
        }
        return wrong;
    }
    // Pixels of a client area that do not show the fixture's picture scaled
    // into place, texel by nearest pixel centre, with black around it; the
    // first of them described in first. Where the scale is not whole, an
    // edge may fall one texel either way.
    static int wrongpixels(const QImage &picture, const videorect &place, QString *first) {
        if (picture.isNull()) {
            *first = "no picture";
            return -1;
        }
        const int w = place.right - place.left, h = place.bottom - place.top;
        const int slack = w % 256 || h % 256 ? 1 : 0;
        int wrong = 0;
        for (int y = 0; y < picture.height(); y++) {
            for (int x = 0; x < picture.width(); x++) {
                const QRgb pixel = picture.pixel(x, y);
                QRgb want = 0xFF000000u;
                bool match = false;
                if (x < place.left || x >= place.right || y < place.top || y >= place.bottom) {
                    match = pixel == want;
                } else {
                    const int tx = (int)((x - place.left + 0.5) * 256 / w),
                              ty = (int)((y - place.top + 0.5) * 256 / h);
                    want = expected(tx, ty);
                    for (int dy = -slack; dy <= slack && !match; dy++)
                        for (int dx = -slack; dx <= slack && !match; dx++)
                            match = pixel == expected(std::clamp(tx + dx, 0, 255),
                                                      std::clamp(ty + dy, 0, 255));
                }
                if (!match && wrong++ == 0)
                    *first = QString("(%1, %2) is %3, not %4")
                                 .arg(x)
                                 .arg(y)
                                 .arg(pixel & 0xFFFFFF, 6, 16, QChar('0'))
                                 .arg(want & 0xFFFFFF, 6, 16, QChar('0'));
            }
        }
        return wrong;
    }

    // Waits until the main window's client lies at place.
    // Waits until ready() holds; false when it still does not after ms.
    template <typename condition> static bool waitfor(condition ready, int ms = 30000) {
        QElapsedTimer clock;
        clock.start();
        while (!ready()) {
            if (clock.elapsed() >= ms) return false;
            QThread::msleep(20);
        }
        return true;
    }

    bool waitplacement(const QRect &place, int ms = 30000) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            if (placement() == place) return true;
            QThread::msleep(50);
        }
        return false;
    }

    // Keys typed on the server, with the main window active.
    void type(const QString &keys) {
        run("xdotool", {"windowactivate", "--sync", window});
        run("xdotool", {"windowfocus", "--sync", window});
        run("xdotool", {"key", keys});
    }

    QTemporaryDir config, roms;
    QStringList extraenv; // NAME=VALUE for vemra's environment
    QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel;
    QProcess program;
    QString window;
    std::unique_ptr<xserver> server;
    QByteArray shareddisplay;
};

const QRegularExpression runningtitle("^vemra - [ 0-9]*[0-9]\\.[0-9] fps$");

struct blittercase {
    int blitter, size;
    bool windowmanager;
};

class vemrapicture : public vemratest, public ::testing::WithParamInterface<blittercase> {};

// The frame buffer rotated a quarter turn and scaled to the whole client
// area: its first and last rows and columns at the client area's edges,
// nothing shifted or cut, under openbox's unequal borders as without a frame.
TEST_P(vemrapicture, ShowsTheFrameBufferRotatedAndScaled) {
    const blittercase c = GetParam();
    if (c.windowmanager) {
        ASSERT_NO_FATAL_FAILURE(ownserver(true));
    }
    store("blitter", c.blitter);
    store("w", c.size);
    store("h", c.size);
    start(c.blitter == 1);
    ASSERT_TRUE(waittitle(runningtitle)) << title().toStdString();
    QThread::msleep(300);
    QString first;
    EXPECT_EQ(awaitpicture([&] { return client(c.size); }, videorect{0, 0, c.size, c.size}, &first),
              0)
        << "first: " << first.toStdString();

    quit();
    EXPECT_EQ(stored("w"), QString::number(c.size)) << "saved at the end";
    EXPECT_EQ(stored("blitter"), QString::number(c.blitter));
}

INSTANTIATE_TEST_SUITE_P(blitters, vemrapicture,
                         ::testing::Values(blittercase{0, 256, false}, blittercase{0, 512, false},
                                           blittercase{1, 256, false}, blittercase{1, 512, false},
                                           blittercase{0, 256, true}, blittercase{0, 512, true},
                                           blittercase{1, 256, true}, blittercase{1, 512, true}),
                         [](const ::testing::TestParamInfo<blittercase> &info) {
                             return std::string(info.param.blitter ? "gl" : "gdi") +
                                    std::to_string(info.param.size) +
                                    (info.param.windowmanager ? "openbox" : "");
                         });

// The settings dialog from the keyboard: view > settings, the blitter box
// (three tabs from OK), one entry down to "OpenGL" or up to "software",
// and OK. Keys go through the server as typed (the window is on a server of
// the test's own, so nothing else takes the focus); a menu that did not open
// in time is tried again.
bool chooseblitter(const QString &window, qint64 pid, int blitter) {
    const QStringList search = {
        "search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name", "^settings$"};
    QString dialog;
    for (int attempt = 0; attempt < 5 && dialog.isEmpty(); attempt++) {
        run("xdotool", {"windowactivate", "--sync", window});
        run("xdotool", {"windowfocus", "--sync", window});
        run("xdotool", {"key", "alt+v"});
        QThread::msleep(300);
        run("xdotool", {"key", "s"});
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 2000 && dialog.isEmpty()) {
            run("xdotool", search, &dialog);
            QThread::msleep(50);
        }
        if (dialog.isEmpty()) run("xdotool", {"key", "Escape"});
    }
    if (dialog.isEmpty()) return false;
    dialog = dialog.split('\n').first();
    run("xdotool", {"windowfocus", "--sync", dialog});
    run("xdotool", {"key", "Tab", "Tab", "Tab"});
    run("xdotool", {"key", blitter == 1 ? "Down" : "Up"});
    run("xdotool", {"key", "Return"});
    QElapsedTimer clock;
    clock.start();
    QString open;
    while (clock.elapsed() < 5000) {
        run("xdotool", search, &open);
        if (open.isEmpty()) return true;
        QThread::msleep(50);
    }
    return false;
}

// The window manager placed the window; changing the blitter must not make
// it place the window again, nor change its size.
TEST_F(vemratest, SwitchingBlittersLeavesTheWindowWhereItIs) {
    ASSERT_NO_FATAL_FAILURE(ownserver(true));
    store("blitter", 0);
    start(true);
    ASSERT_TRUE(waittitle(runningtitle)) << title().toStdString();
    QThread::msleep(300);
    const QRect before = placement();
    ASSERT_TRUE(before.isValid());
    for (int blitter : {1, 0, 1}) {
        SCOPED_TRACE(blitter);
        ASSERT_TRUE(chooseblitter(window, program.processId(), blitter));
        QThread::msleep(500);
        EXPECT_EQ(placement(), before);
        QString first;
        EXPECT_EQ(awaitpicture([&] { return client(256); }, videorect{0, 0, 256, 256}, &first), 0)
            << "first: " << first.toStdString();
    }
    quit();
    EXPECT_EQ(stored("blitter"), "1");
}

// The stored picture choices by name, for the test names.
const char *choicename(int picture) {
    static const char *const names[] = {"default", "stretch", "keepaspect", "integer"};
    return names[picture];
}

struct fullscreencase {
    int blitter, picture;
    const char *enter, *leave;
};

class vemrafullscreen : public vemratest, public ::testing::WithParamInterface<fullscreencase> {};

// Fullscreen covers openbox's whole screen without frame or menu bar, the
// picture in the stored shape (keep aspect without a choice: 768 x 1024 in
// the middle), and leaving puts the window back to the pixel.
TEST_P(vemrafullscreen, FillsTheScreenInItsShapeAndLeavesTheWindowAsItWas) {
    const fullscreencase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(ownserver(true));
    store("blitter", c.blitter);
    store("picture", c.picture);
    store("x", 100);
    store("y", 80);
    store("w", 512);
    store("h", 512);
    start(c.blitter == 1);
    ASSERT_TRUE(waittitle(runningtitle)) << title().toStdString();
    QThread::msleep(300);
    const QRect before = placement();
    ASSERT_EQ(before.width(), 512);

    type(c.enter);
    ASSERT_TRUE(waitplacement(QRect(0, 0, 1280, 1024))) << "not fullscreen";
    QThread::msleep(500);
    QString first;
    const videorect place = picturerect(shownshape(c.picture, true), 1280, 1024, 256, 256);
    EXPECT_EQ(awaitpicture([&] { return screen(); }, place, &first), 0)
        << "first: " << first.toStdString();

    type(c.leave);
    ASSERT_TRUE(waitplacement(before)) << "not back where it was";
    QThread::msleep(300);
    EXPECT_EQ(awaitpicture([&] { return client(512); }, videorect{0, 0, 512, 512}, &first), 0)
        << "first: " << first.toStdString();
    quit();
    EXPECT_EQ(stored("w"), "512");
    EXPECT_EQ(stored("x"), "100");
    EXPECT_EQ(stored("y"), "80");
}

INSTANTIATE_TEST_SUITE_P(blitters, vemrafullscreen,
                         ::testing::Values(fullscreencase{0, 0, "F11", "Escape"},
                                           fullscreencase{1, 0, "F11", "F11"},
                                           fullscreencase{1, 3, "alt+Return", "Escape"},
                                           fullscreencase{0, 3, "F11", "alt+Return"}),
                         [](const ::testing::TestParamInfo<fullscreencase> &info) {
                             return std::string(info.param.blitter ? "gl" : "gdi") +
                                    choicename(info.param.picture);
                         });

struct shapecase {
    int blitter, picture, width, height;
};

class vemrashape : public vemratest, public ::testing::WithParamInterface<shapecase> {};

// Each stored shape in a window under openbox: the picture where the shape
// puts it, black bars around it.
TEST_P(vemrashape, PlacesThePictureInTheWindowAsTheShapeSays) {
    const shapecase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(ownserver(true));
    store("blitter", c.blitter);
    store("picture", c.picture);
    store("w", c.width);
    store("h", c.height);
    start(c.blitter == 1);
    ASSERT_TRUE(waittitle(runningtitle)) << title().toStdString();
    QThread::msleep(300);
    QString first;
    const videorect place = picturerect(shownshape(c.picture, false), c.width, c.height, 256, 256);
    EXPECT_EQ(awaitpicture([&] { return client(c.width, c.height); }, place, &first), 0)
        << "first: " << first.toStdString();
    quit();
    EXPECT_EQ(stored("picture"), QString::number(c.picture));
}

INSTANTIATE_TEST_SUITE_P(shapes, vemrashape,
                         ::testing::Values(shapecase{0, 2, 600, 400}, shapecase{1, 2, 600, 400},
                                           shapecase{0, 2, 300, 600}, shapecase{1, 2, 300, 600},
                                           shapecase{0, 3, 600, 530}, shapecase{1, 3, 600, 530},
                                           shapecase{0, 3, 800, 300}, shapecase{1, 3, 800, 300},
                                           shapecase{1, 1, 400, 300}),
                         [](const ::testing::TestParamInfo<shapecase> &info) {
                             const shapecase &c = info.param;
                             return std::string(c.blitter ? "gl" : "gdi") + choicename(c.picture) +
                                    std::to_string(c.width) + "x" + std::to_string(c.height);
                         });

struct hidpicase {
    int blitter, picture, size;
};

class vemrahidpi : public vemratest, public ::testing::WithParamInterface<hidpicase> {};

// At a device pixel ratio of 2, 1x is 256 x 256 logical pixels, 512 x 512 on
// the screen, and every picture pixel a whole 2 x 2 block filling the client
// area; integer scale counts whole multiples in device pixels.
TEST_P(vemrahidpi, ShowsEveryPicturePixelAsAWholeBlock) {
    const hidpicase c = GetParam();
    extraenv << "QT_SCALE_FACTOR=2";
    store("blitter", c.blitter);
    store("picture", c.picture);
    store("w", c.size);
    store("h", c.size);
    start(c.blitter == 1);
    ASSERT_TRUE(waittitle(runningtitle)) << title().toStdString();
    QThread::msleep(300);
    const int device = 2 * c.size;
    QString first;
    const videorect place = picturerect(shownshape(c.picture, false), device, device, 256, 256);
    EXPECT_EQ(place.right - place.left, 512);
    EXPECT_EQ(awaitpicture([&] { return client(device); }, place, &first), 0)
        << "first: " << first.toStdString();
    quit();
    EXPECT_EQ(stored("w"), QString::number(c.size)) << "logical pixels";
}

INSTANTIATE_TEST_SUITE_P(blitters, vemrahidpi,
                         ::testing::Values(hidpicase{0, 0, 256}, hidpicase{1, 0, 256},
                                           hidpicase{0, 3, 300}, hidpicase{1, 3, 300}),
                         [](const ::testing::TestParamInfo<hidpicase> &info) {
                             return std::string(info.param.blitter ? "gl" : "gdi") +
                                    (info.param.picture ? "integer" : "") +
                                    std::to_string(info.param.size);
                         });

// On an 800 x 600 screen under openbox, 2x (512 plus the title, handle and
// menu bar) fits and is offered; 3x and 4x are not, so their keys in the
// window menu do nothing.
TEST_F(vemratest, OnASmallScreenTheWindowMenuOffersOnlyTheSizesThatFit) {
    ASSERT_NO_FATAL_FAILURE(ownserver(true, "800x600x24"));
    store("x", 10);
    store("y", 10);
    start();
    ASSERT_TRUE(waittitle(runningtitle)) << title().toStdString();
    QThread::msleep(300);
    auto choose = [this](const char *size) {
        type("alt+v");
        QThread::msleep(300);
        run("xdotool", {"key", "w"});
        QThread::msleep(300);
        run("xdotool", {"key", size});
        QThread::msleep(300);
        // A size that is not there leaves the menu open.
        run("xdotool", {"key", "Escape", "Escape", "Escape"});
        QThread::msleep(500);
    };
    choose("2");
    const QRect at2x = placement();
    EXPECT_EQ(at2x.width(), 512) << "2x";
    QString first;
    EXPECT_EQ(awaitpicture([&] { return client(512); }, videorect{0, 0, 512, 512}, &first), 0)
        << "first: " << first.toStdString();
    EXPECT_LE(at2x.bottom(), 599);
    for (const char *size : {"3", "4"}) {
        SCOPED_TRACE(size);
        choose(size);
        EXPECT_EQ(placement(), at2x);
    }
    quit();
    EXPECT_EQ(stored("w"), "512");
    EXPECT_EQ(stored("h"), "512");
}

TEST_F(vemratest, TheTitleShowsTheRateWhileRunningAndTheSetAfterStop) {
    start();
    ASSERT_TRUE(waittitle(runningtitle)) << title().toStdString();
    // The menu's keys: Alt+E opens "&emulation", T chooses "s&top". A
    // mnemonic needs the window to have the focus, which a test beside this
    // one may take away: try a few times.
    bool stopped = false;
    for (int attempt = 0; attempt < 5 && !stopped; attempt++) {
        run("xdotool", {"windowfocus", "--sync", window});
        run("xdotool", {"key", "--window", window, "alt+e"});
        QThread::msleep(300);
        run("xdotool", {"key", "--window", window, "t"});
        stopped = waittitle(QRegularExpression("^vemra - btime$"), 3000);
        if (!stopped) run("xdotool", {"key", "--window", window, "Escape"});
    }
    EXPECT_TRUE(stopped) << title().toStdString();
    quit();
}

TEST_F(vemratest, KeysSentToTheWindowReachTheInputPort) {
    start();
    ASSERT_TRUE(waittitle(runningtitle));
    const QRgb lit = 0xFF000000u | fixturergb(fixturelit), dark = 0xFF000000u | fixturergb(0);
    // Port0 bit k (right, left, up, down, button) shows in cell (16, 10 + k).
    const char *keys[5] = {"Right", "Left", "Up", "Down", "space"};
    auto cellcolour = [this](int column) {
        QImage picture = client(256);
        return picture.isNull() ? QRgb(0) : picture.pixel(column * 8 + 4, inputrow * 8 + 4);
    };
    auto waitcell = [&](int column, QRgb colour) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000) {
            if (cellcolour(column) == colour) return true;
            QThread::msleep(30);
        }
        return false;
    };
    // Keys count for the game only while its window has the keyboard.
    run("xdotool", {"windowfocus", "--sync", window});
    for (int k = 0; k < 5; k++) {
        SCOPED_TRACE(keys[k]);
        EXPECT_TRUE(waitcell(inputcolumn + k, dark));
        run("xdotool", {"keydown", "--window", window, keys[k]});
        EXPECT_TRUE(waitcell(inputcolumn + k, lit)) << "held";
        run("xdotool", {"keyup", "--window", window, keys[k]});
        EXPECT_TRUE(waitcell(inputcolumn + k, dark)) << "released";
    }
    quit();
}

// What a note changed in a shot: the rectangle around the pixels that
// differ from the shot without it, and in it the light pixels (the text) and
// the dark ones (its box, or the picture through it).
struct notemarks {
    QRect box;
    int light = 0, dark = 0;
};

notemarks marksofnote(const QImage &with, const QImage &without) {
    notemarks m;
    if (with.isNull() || with.size() != without.size()) return m;
    for (int y = 0; y < with.height(); y++)
        for (int x = 0; x < with.width(); x++)
            if (with.pixel(x, y) != without.pixel(x, y)) m.box |= QRect(x, y, 1, 1);
    for (int y = m.box.top(); y <= m.box.bottom() && !m.box.isNull(); y++)
        for (int x = m.box.left(); x <= m.box.right(); x++) {
            const QRgb p = with.pixel(x, y);
            m.light += std::min({qRed(p), qGreen(p), qBlue(p)}) > 200;
            m.dark += std::max({qRed(p), qGreen(p), qBlue(p)}) < 100;
        }
    return m;
}

struct notecase {
    int blitter;
    bool fullscreen;
    int scale;
};

class vemranote : public vemratest, public ::testing::WithParamInterface<notecase> {};

// F5 with the emulation stopped: "state 0 saved" shows over the picture's
// bottom left corner, though no frame is drawn, and goes after two seconds.
TEST_P(vemranote, ASavedStateShowsANoteOverThePictureThatGoesWhileStopped) {
    const notecase c = GetParam();
    if (c.fullscreen) {
        ASSERT_NO_FATAL_FAILURE(ownserver(true, "800x600x24"));
    }
    if (c.scale != 1) extraenv << "QT_SCALE_FACTOR=" + QString::number(c.scale);
    store("blitter", c.blitter);
    start(c.blitter == 1);
    ASSERT_TRUE(waittitle(runningtitle)) << title().toStdString();
    if (c.fullscreen) {
        type("F11");
        ASSERT_TRUE(waitplacement(QRect(0, 0, 800, 600))) << "not fullscreen";
    }
    type("p");
    ASSERT_TRUE(waittitle(QRegularExpression("^vemra - btime$"))) << title().toStdString();
    const int size = 256 * c.scale;
    auto shoot = [&] { return c.fullscreen ? screen() : client(size); };
    const videorect place = c.fullscreen ? picturerect(shownshape(0, true), 800, 600, 256, 256)
                                         : videorect{0, 0, size, size};
    // The last frame, settled.
    QImage without = shoot();
    QThread::msleep(300);
    for (QImage again = shoot(); again != without; again = shoot()) {
        without = again;
        QThread::msleep(300);
    }
    ASSERT_FALSE(without.isNull());

    type("F5");
    QElapsedTimer clock;
    clock.start();
    notemarks note;
    while (note.box.isNull() && clock.elapsed() < 5000)
        note = marksofnote(shoot(), without);
    ASSERT_FALSE(note.box.isNull()) << "no note";
    const QRect picture(place.left, place.top, place.right - place.left, place.bottom - place.top);
    EXPECT_TRUE(picture.contains(note.box));
    EXPECT_LT(note.box.left() - picture.left(), picture.width() / 8);
    EXPECT_LT(picture.bottom() - note.box.bottom(), picture.height() / 8);
    EXPECT_GT(note.light, 40 * c.scale * c.scale);
    EXPECT_GT(note.dark, 40 * c.scale * c.scale);
    EXPECT_TRUE(QFileInfo::exists(config.filePath("data/Kelpmoor/vemra/states/btime-0.state")));

    QImage now = shoot();
    while (now != without && clock.elapsed() < 10000) {
        QThread::msleep(100);
        now = shoot();
    }
    EXPECT_TRUE(now == without) << "the note stays";
    EXPECT_EQ(title(), "vemra - btime") << "still stopped";
    quit();
}

INSTANTIATE_TEST_SUITE_P(blitters, vemranote,
                         ::testing::Values(notecase{0, false, 1}, notecase{1, false, 1},
                                           notecase{0, true, 1}, notecase{1, true, 1},
                                           notecase{0, false, 2}, notecase{1, false, 2}),
                         [](const ::testing::TestParamInfo<notecase> &info) {
                             return std::string(info.param.blitter ? "gl" : "gdi") +
                                    (info.param.fullscreen ? "fullscreen" : "window") + "scale" +
                                    std::to_string(info.param.scale);
                         });

struct storedplace {
    const char *name, *w, *h, *x, *y;
    int client; // the client size expected; 0: smaller than stored, to fit
};

class vemraonscreen : public vemratest, public ::testing::WithParamInterface<storedplace> {};

// On an 800 x 600 screen under openbox, whatever size and place are stored,
// the window opens whole on the screen, title bar and close box included;
// a size of no window is the 1x size. The file keeps what it held until the
// window is stored at the end.
TEST_P(vemraonscreen, TheWindowOpensWholeOnTheScreen) {
    const storedplace c = GetParam();
    ASSERT_NO_FATAL_FAILURE(ownserver(true, "800x600x24"));
    store("w", c.w);
    store("h", c.h);
    store("x", c.x);
    store("y", c.y);
    start();
    ASSERT_TRUE(waittitle(runningtitle)) << title().toStdString();
    QThread::msleep(500);
    const QRect screen(0, 0, 800, 600);
    QRect outer = framerect(), inner = placement();
    for (int i = 0; i < 50 && !screen.contains(outer); i++) {
        QThread::msleep(100);
        outer = framerect();
        inner = placement();
    }
    EXPECT_TRUE(screen.contains(outer)) << "frame at " << outer.x() << "," << outer.y() << " "
                                        << outer.width() << "x" << outer.height();
    EXPECT_GT(inner.top() - outer.top(), 10) << "a title bar above the client";
    if (c.client) {
        EXPECT_EQ(inner.width(), c.client);
    } else {
        EXPECT_LT(inner.width(), atoi(c.w));
        EXPECT_GE(inner.width(), 256);
    }
    EXPECT_EQ(stored("w"), c.w) << "nothing stored before the end";
    EXPECT_EQ(stored("x"), c.x);

    const QRect before = placement();
    quit();
    EXPECT_EQ(stored("w"), QString::number(before.width()));
    EXPECT_EQ(stored("x"), QString::number(outer.x()));
    EXPECT_EQ(stored("y"), QString::number(outer.y()));
}

INSTANTIATE_TEST_SUITE_P(stored, vemraonscreen,
                         ::testing::Values(storedplace{"zero", "0", "0", "-1", "-1", 256},
                                           storedplace{"negative", "-20", "-20", "30", "30", 256},
                                           storedplace{"nonumber", "abc", "256", "30", "30", 256},
                                           storedplace{"toolarge", "1024", "1024", "10", "10", 0},
                                           storedplace{"farout", "256", "256", "5000", "5000", 256},
                                           storedplace{"above", "256", "256", "-400", "-300", 256},
                                           storedplace{"edge", "512", "512", "500", "300", 512}),
                         [](const ::testing::TestParamInfo<storedplace> &info) {
                             return std::string(info.param.name);
                         });

class vemrafullscreenmenus : public vemratest, public ::testing::WithParamInterface<int> {};

// In fullscreen on an 800 x 600 screen under openbox: the pointer hides over
// the picture while it rests and shows when it moves; a right click, Alt and
// Alt with a menu's letter open the menus (emulation > stop and start).
TEST_P(vemrafullscreenmenus, ThePointerHidesAndTheMenusOpen) {
    const int blitter = GetParam();
    ASSERT_NO_FATAL_FAILURE(ownserver(true, "800x600x24"));
    store("blitter", blitter);
    store("x", 10);
    store("y", 10);
    start(blitter == 1);
    ASSERT_TRUE(waittitle(runningtitle)) << title().toStdString();
    type("F11");
    ASSERT_TRUE(waitplacement(QRect(0, 0, 800, 600))) << "not fullscreen";
    auto waitpointer = [](bool visible, int ms) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            if (pointervisible() == visible) return true;
            QThread::msleep(50);
        }
        return false;
    };
    run("xdotool", {"mousemove", "400", "300"});
    EXPECT_TRUE(waitpointer(true, 1000)) << "shown when it moves";
    EXPECT_TRUE(waitpointer(false, 6000)) << "hidden while it rests";
    run("xdotool", {"mousemove", "420", "310"});
    EXPECT_TRUE(waitpointer(true, 2000)) << "shown again on a move";
    EXPECT_TRUE(waitpointer(false, 6000)) << "hidden again";

    const QRegularExpression stopped("^vemra - btime$");
    // Each way in, then the letters of emulation and of stop or start.
    const struct {
        QStringList open;
        const char *keys;
        bool running;
    } ways[] = {{{"click", "3"}, "e t", false},
                {{"key", "alt"}, "e s", true},
                {{"key", "alt+e"}, "t", false}};
    for (const auto &way : ways) {
        SCOPED_TRACE(way.open.join(' ').toStdString());
        run("xdotool", {"windowfocus", "--sync", window});
        run("xdotool", way.open);
        QThread::msleep(500);
        if (way.open.first() == "click") {
            EXPECT_TRUE(pointervisible()) << "over the menu";
        }
        for (const QString &k : QString(way.keys).split(' ')) {
            run("xdotool", {"key", k});
            QThread::msleep(300);
        }
        EXPECT_TRUE(waittitle(way.running ? runningtitle : stopped, 5000)) << title().toStdString();
    }
    EXPECT_EQ(placement(), QRect(0, 0, 800, 600)) << "still fullscreen";
    quit();
    EXPECT_EQ(stored("x"), "10");
}

INSTANTIATE_TEST_SUITE_P(blitters, vemrafullscreenmenus, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::string(info.param ? "gl" : "gdi");
                         });

// A maximised window comes back from fullscreen maximised, and the window
// manager still knows its size from before, which restoring gives back.
TEST_F(vemratest, AMaximisedWindowComesBackFromFullscreenMaximised) {
    ASSERT_NO_FATAL_FAILURE(ownserver(true, "800x600x24"));
    store("framelimit", 1);
    store("x", 40);
    store("y", 30);
    start();
    ASSERT_TRUE(waittitle(runningtitle)) << title().toStdString();
    // Each step waits for the state it needs, however busy the machine:
    // the window framed by openbox at its stored place, then maximised.
    // The bounds only end a failure.
    ASSERT_TRUE(waitfor([&] {
        const QRect place = placement();
        return place.width() == 256 && framerect() != place &&
               framerect().topLeft() == QPoint(40, 30);
    })) << "not framed at 40,30";
    const QRect normal = placement();
    ASSERT_TRUE(askmaximized(window.toUInt(), true));
    ASSERT_TRUE(waitfor([&] {
        const QString state = wmstate();
        return state.contains("_NET_WM_STATE_MAXIMIZED_HORZ") &&
               state.contains("_NET_WM_STATE_MAXIMIZED_VERT") && placement().width() > 700 &&
               framerect().right() == 799;
    })) << "not maximised";
    const QRect maximised = placement();
    // The program has seen it once its picture fills the maximised window.
    QString first;
    const int height = maximised.height() - (normal.height() - 256); // below the menu bar
    const videorect whole{0, 0, maximised.width(), height};
    ASSERT_EQ(awaitpicture([&] { return client(maximised.width(), height); }, whole, &first), 0)
        << "first: " << first.toStdString();

    type("F11");
    ASSERT_TRUE(waitplacement(QRect(0, 0, 800, 600))) << "not fullscreen";
    type("F11");
    EXPECT_TRUE(waitplacement(maximised)) << "not back maximised";
    EXPECT_TRUE(wmstate().contains("_NET_WM_STATE_MAXIMIZED_VERT")) << wmstate().toStdString();
    EXPECT_TRUE(wmstate().contains("_NET_WM_STATE_MAXIMIZED_HORZ"));
    EXPECT_FALSE(wmstate().contains("_NET_WM_STATE_FULLSCREEN"));

    ASSERT_TRUE(askmaximized(window.toUInt(), false));
    EXPECT_TRUE(waitplacement(normal)) << "the size from before maximising is lost";
    quit();
}

} // namespace

namespace {

// Whether the process has its own handler for SIGTERM (the quit requests'
// pipe): from then on a SIGTERM ends it as its exit command does.
bool catchesterm(qint64 pid) {
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

} // namespace

// The end of a session (SIGTERM) with a settings file that cannot be
// written waits on no box: vemra ends at once, and says on its error output
// what it could not write. A damaged file is written whole again, every
// group of the program in it.
TEST_F(vemratest, ASigtermWithAnUnwritableSettingsFileEndsAtOnce) {
    struct settingscase {
        const char *what;
        void (*make)(const QString &path);
        const char *said; // on standard error; null: nothing
    };
    const settingscase cases[] = {
        {"a folder", [](const QString &path) { QDir().mkpath(path); },
         "vemra: error trying to write key \"blitter\" to registry\n"},
        {"a FIFO", [](const QString &path) { mkfifo(QFile::encodeName(path).constData(), 0600); },
         "vemra: error trying to write key \"blitter\" to registry\n"},
        {"binary junk",
         [](const QString &path) {
             QFile out(path);
             if (!out.open(QIODevice::WriteOnly)) return;
             uint32_t seed = 99;
             QByteArray junk;
             for (int i = 0; i < 3000; i++) {
                 seed = seed * 1103515245u + 12345u;
                 junk.append(char(seed >> 24));
             }
             out.write(junk);
         },
         nullptr},
    };
    channels = QProcess::SeparateChannels;
    const QString conf = config.path() + "/Kelpmoor/vemra.conf";
    for (const settingscase &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(config.path() + "/Kelpmoor").removeRecursively();
        ASSERT_TRUE(QDir().mkpath(config.path() + "/Kelpmoor"));
        c.make(conf);
        start();
        QElapsedTimer clock;
        clock.start();
        while (!catchesterm(program.processId()) && clock.elapsed() < 20000)
            QThread::msleep(10);
        ASSERT_TRUE(catchesterm(program.processId())) << "vemra never took SIGTERM";
        ASSERT_EQ(kill(pid_t(program.processId()), SIGTERM), 0);
        // Two seconds only bound a failure: it ends as soon as it can.
        ASSERT_TRUE(program.waitForFinished(2000)) << "vemra still runs 2 s after SIGTERM";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        const QByteArray said = program.readAllStandardError();
        if (c.said) {
            EXPECT_TRUE(said.contains(c.said)) << said.toStdString();
        } else {
            EXPECT_FALSE(said.contains("error trying")) << said.toStdString();
            QSettings file(conf, QSettings::IniFormat);
            EXPECT_EQ(file.status(), QSettings::NoError);
            EXPECT_EQ(file.childGroups(), (QStringList{"dips", "pads", "settings"}));
            EXPECT_EQ(file.value("settings/w").toString(), "256");
            EXPECT_EQ(file.value("pads/coina").toString(), "back");
            EXPECT_EQ(file.value("dips/btime_dip1").toString(), "63");
            QFile raw(conf);
            ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
            const QByteArray bytes = raw.readAll();
            EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](char b) {
                return b == '\n' || (unsigned char)b >= 0x20;
            })) << "junk written back";
        }
    }
}
