// Started by the display tests on an X server of a given depth: prints what
// init of each blitter returns there, the entry each stores for the colour
// (255, 255, 222) and whether a frame of that colour reaches the screen
// ("shown", or "black"), then any message box the blitters showed. The
// server is the probe's own, so a grab of the screen sees only its window.
#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QThread>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/fake/fakeplatform.h"
#include "video/qt/dxblitter.h"
#include "video/qt/gdiblitter.h"
#include "video/qt/videowidget.h"

namespace {

unsigned entry5(blitter &b) {
    palettecopy *copy = nullptr;
    b.savepalette(&copy);
    std::unique_ptr<palettecopy> owned(copy);
    if (!copy) return 0;
    unsigned e = 0;
    const size_t size = copy->bytes.size() / 256;
    for (size_t k = 0; k < size; k++)
        e |= (unsigned)copy->bytes[5 * size + k] << (8 * k);
    return e;
}

// The middle of the window on the screen, after the event loop has run a while.
QRgb onscreen(QWidget &video) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 500) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    const QPoint middle = video.mapToGlobal(QPoint(video.width() / 2, video.height() / 2));
    QImage shot = video.screen()->grabWindow(0, middle.x(), middle.y(), 1, 1).toImage();
    return shot.isNull() ? 0 : shot.pixel(0, 0);
}

int probe(blitter &b, videowidget &video, unsigned *entry, bool *shown) {
    int result = b.init(256, 256, 256, &video);
    b.setcolor(5, 255, 255, 222);
    *entry = entry5(b);
    *shown = false;
    if (uint8_t *fb = b.framestart()) {
        memset(fb, 5, 256 * 256);
        b.blit();
        const QRgb pixel = onscreen(video);
        *shown = qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 180;
    }
    b.shutdown();
    return result;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    fakedesktop desk;
    setplatformdesktop(&desk);
    videowidget video;
    video.resize(256, 256);
    video.show();

    gdiblitter gdi;
    dxblitter dx;
    unsigned gdientry = 0, dxentry = 0;
    bool gdishown = false, dxshown = false;
    int gdiresult = probe(gdi, video, &gdientry, &gdishown);
    int dxresult = probe(dx, video, &dxentry, &dxshown);
    printf("gdi %d %04x %s dx %d %04x %s\n", gdiresult, gdientry, gdishown ? "shown" : "black",
           dxresult, dxentry, dxshown ? "shown" : "black");
    for (const fakedesktop::box &box : desk.boxes)
        printf("box %s: %s\n", box.caption.c_str(), box.text.c_str());
    setplatformdesktop(nullptr);
    return 0;
}
