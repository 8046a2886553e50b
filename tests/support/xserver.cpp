/*
 * Starts Xvfb and, on request, openbox as child processes, waits until they are ready and stops
 * them again. The constructor reads the display number from a pipe; the window manager is then
 * polled for over an XCB connection. A failed start leaves the display name empty, so callers
 * check that, and processes already started live until the destructor.
 */
#include "tests/support/xserver.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

extern char **environ;

namespace {

pid_t spawn(const char *const *argv, char **env) {
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char **>(argv), env) != 0)
        return 0;
    return pid;
}

void stop(pid_t pid) {
    // kill() with pid 0 would signal the whole process group, the test program included, so 0
    // stands for no process.
    if (!pid) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// A window manager that follows the EWMH names its check window on the root.
bool managed(xcb_connection_t *connection) {
    static const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, (uint16_t)strlen(name), name), nullptr);
    if (!atom) return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_get_property_reply_t *property = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    // An atom nobody has interned comes back as 0, and the property request then fails with a null
    // reply. A set property holds one window id, 4 bytes.
    const bool found = property && xcb_get_property_value_length(property) == 4;
    free(property);
    free(atom);
    return found;
}

} // namespace

xserver::xserver(const char *screen, bool windowmanager) {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    const char *argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0",
                          screen, "-nolisten",  "tcp",      nullptr};
    m_server = spawn(argv, environ);
    // Closed here so that read() sees end of file if Xvfb exits early; otherwise poll() would wait
    // out its 20 seconds.
    close(fds[1]);
    // Xvfb writes its display number once it accepts clients.
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    char c;
    while (m_server && poll(&wait, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty()) return;
    m_display = ":" + number;
    if (windowmanager && !startwindowmanager()) m_display.clear();
}

bool xserver::startwindowmanager() {
    // openbox's environment: this one with DISPLAY set to the new server.
    std::vector<std::string> variables;
    for (char **v = environ; *v; v++)
        if (strncmp(*v, "DISPLAY=", 8) != 0) variables.push_back(*v);
    variables.push_back("DISPLAY=" + m_display);
    // Pointers are taken only once the vector is complete, as growing it could move the strings.
    std::vector<char *> env;
    for (std::string &v : variables)
        env.push_back(v.data());
    env.push_back(nullptr);
    const char *argv[] = {"openbox", "--sm-disable", nullptr};
    m_manager = spawn(argv, env.data());
    if (!m_manager) return false;

    xcb_connection_t *connection = xcb_connect(m_display.c_str(), nullptr);
    bool ready = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!xcb_connection_has_error(connection) && std::chrono::steady_clock::now() < end) {
        if ((ready = managed(connection))) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    xcb_disconnect(connection);
    return ready;
}

xserver::~xserver() {
    // openbox is a client of the server, so it goes first.
    stop(m_manager);
    stop(m_server);
}
