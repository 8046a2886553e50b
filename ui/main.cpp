// The program vemra: the Qt application, the application object over the Qt
// desktop and registry, and the message loop with the idle hook.
#include <QApplication>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTimer>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/gnuoptions.h"
#include "host/log.h"
#include "host/settings.h"
#include "host/vemra.h"
#include "platform/qt/qtregistry.h"
#include "platform/qt/quitsignals.h"
#include "ui/idlepump.h"
#include "ui/mainframe.h"
#include "ui/qtdesktop.h"
#include "video/qt/makeblitter.h"
#ifdef VEMRA_DIALOGS
#include "ui/dialogs/dialogs.h"
#endif
#ifdef VEMRA_PADS
#include "platform/sdl/sdlpads.h"
#endif

namespace {

// The command-line text after the program's name. The shell has already
// removed the quotes around a word with spaces; they are put back so that
// the host's -roms rule still joins the path.
std::string commandlinetext(const std::vector<std::string> &words) {
    std::string text;
    for (std::string word : words) {
        if (word.find(' ') != std::string::npos) word = '"' + word + '"';
        if (!text.empty()) text += ' ';
        text += word;
    }
    return text;
}

#ifdef VEMRA_PADS
void padnote(const char *text) { logmsg("%s", text); }
#endif

uifactory qtui() {
#ifdef VEMRA_DIALOGS
    uifactory f{makeblitter,     makemessageswindow, makedebuggerwindow, runsettingsdialog,
                runromviewer,    runaboutbox,        runinputdialog,     rundipdialog,
                runmemorywindow, runbreakpointlist,  debuggersetloaded};
    f.runvideo = runvideoviewer;
    return f;
#else
    return {makeblitter, nullptr, nullptr, nullptr, nullptr, nullptr};
#endif
}

// On Wayland each drawn frame leaves a frame callback pending until the
// compositor's next repaint, and Qt 6.4 can tear a window down while that
// callback is being answered, which aborts in libwayland. Once drawing has
// ended, a short wait lets the last answers arrive before the windows go.
void letframecallbacksarrive() {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
    QEventLoop wait;
    QTimer::singleShot(100, &wait, &QEventLoop::quit);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

int main(int argc, char **argv) {
    // Answered before Qt starts, so that they need no display.
    int answered = gnuanswer(argc, argv, vemratexts(testromsdir(programfile())), stdout);
    if (answered >= 0) return answered;
    // A save into a FIFO whose reader went away fails with its reason
    // ("Broken pipe") instead of ending the program.
    signal(SIGPIPE, SIG_IGN);
    QApplication qapp(argc, argv);
    // The debugger and messages windows are top-level too: the program ends
    // when the main frame closes, not when the last window does.
    QApplication::setQuitOnLastWindowClosed(false);

    qtdesktop desk;
    qtregistry store;
    setplatformdesktop(&desk);

    auto app = std::make_unique<CVemraApp>(desk, store, qtui());
    // Before start-up, whose first start wakes it.
    idlepump pump(*app, desk);
#ifdef VEMRA_PADS
    // Started after the application object, so its lines reach the log.
    sdlpads pads(padnote);
    app->m_pads = &pads;
#endif
    app->m_datahome =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty()) app->m_pictures = (pictures + "/vemra").toStdString();
    const std::vector<std::string> words =
        commandwords(argc, argv, testromsdir(programfile()), &app->m_limitfps);
    if (app->InitInstance(commandlinetext(words).c_str())) {
        // Once the frame has closed nothing is emulated or drawn any more.
        bool ending = false;
        QObject::connect(desk.frame(), &CMainFrame::closed, [&pump, &ending] {
            pump.end();
            if (!ending) {
                ending = true;
                letframecallbacksarrive();
            }
            QCoreApplication::quit();
        });
        // The system's request to end (logout, kill) closes the frame as the
        // exit command does. A run of the debugger keeps it open until the
        // run ends: asked again meanwhile.
        quitsignals quitrequests;
        QTimer closeagain;
        closeagain.setSingleShot(true);
        closeagain.setInterval(100);
        auto closeframe = [&desk, &closeagain] {
            CMainFrame *frame = desk.frame();
            if (!frame || !frame->isVisible()) return;
            frame->close();
            if (frame->isVisible()) closeagain.start();
        };
        // Nobody waits for the program's end: no box may hold it up.
        QObject::connect(&quitrequests, &quitsignals::requested, [&desk, closeframe] {
            desk.setunattended(true);
            closeframe();
        });
        QObject::connect(&closeagain, &QTimer::timeout, closeframe);
        // For tests and benchmarks: the frame count and the pictures shown,
        // written to the file VEMRA_COUNTERS names every 50 ms.
        QTimer counters;
        const char *counterfile = getenv("VEMRA_COUNTERS");
        if (counterfile && *counterfile) {
            QObject::connect(&counters, &QTimer::timeout, [&app, &desk, counterfile] {
                char text[160];
                int size =
                    snprintf(text, sizeof text,
                             "time=%lld frames=%u presents=%u running=%d inputs=%u inputdisplay=%d "
                             "speed=%d\n",
                             (long long)desk.perfcounter(), app->m_framecount,
                             app->m_speed.presents, app->m_running ? 1 : 0, app->m_heldinputs,
                             settings::inputdisplay ? 1 : 0, app->m_speed.mode);
                std::string error;
                writewholefile(counterfile, text, (size_t)size, &error, false);
            });
            counters.start(50);
        }
        QApplication::exec();
    }
    pump.end();
    desk.closemainframe();
    int code = app->ExitInstance();
#ifdef VEMRA_PADS
    app->m_pads = nullptr;
#endif
    app.reset();
    setplatformdesktop(nullptr);
    return code;
}
