/*
 * Carries termination signals out of signal context into the Qt event loop through a non-blocking
 * pipe. The pipe and the handlers belong to the process, so one object at a time owns them.
 */
#include "platform/qt/quitsignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

const int quitsignalnumbers[] = {SIGTERM, SIGINT, SIGHUP};

// One set of handlers for the process: the pipe's ends, -1 while none.
int pipeends[2] = {-1, -1};

extern "C" void onquitsignal(int) {
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a request.
    ssize_t written = write(pipeends[1], &byte, 1);
    (void)written;
    errno = saved;
}

} // namespace

quitsignals::quitsignals(QObject *parent) : QObject(parent) {
    // A second object made while another holds the pipe stays inactive and leaves the ends alone.
    if (pipeends[0] >= 0 || pipe2(pipeends, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (pipeends[0] < 0) pipeends[0] = pipeends[1] = -1;
        return;
    }
    struct sigaction action = {};
    action.sa_handler = onquitsignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : quitsignalnumbers)
        sigaction(number, &action, nullptr);
    m_notifier = new QSocketNotifier(pipeends[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[64];
        // Emptying the pipe stops the notifier firing again; signals that piled up give one
        // request.
        while (read(pipeends[0], bytes, sizeof bytes) > 0) {
        }
        emit requested();
    });
}

quitsignals::~quitsignals() {
    // An inactive object must not tear down another's handlers.
    if (!m_notifier) return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    // Handlers go first, so no later signal writes to a closed descriptor.
    for (int number : quitsignalnumbers)
        sigaction(number, &action, nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    close(pipeends[0]);
    close(pipeends[1]);
    pipeends[0] = pipeends[1] = -1;
}
