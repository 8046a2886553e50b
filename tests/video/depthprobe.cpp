// Started by the display tests on an X server of a given depth: prints what
// init of each blitter returns there and the entry each stores for the
// colour (255, 255, 222), then any message box the blitters showed.
#include <QApplication>
#include <cstdio>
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

int probe(blitter &b, videowidget &video, unsigned *entry) {
    int result = b.init(256, 256, 256, &video);
    b.setcolor(5, 255, 255, 222);
    *entry = entry5(b);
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
    int gdiresult = probe(gdi, video, &gdientry);
    int dxresult = probe(dx, video, &dxentry);
    printf("gdi %d %04x dx %d %04x\n", gdiresult, gdientry, dxresult, dxentry);
    for (const fakedesktop::box &box : desk.boxes)
        printf("box %s: %s\n", box.caption.c_str(), box.text.c_str());
    setplatformdesktop(nullptr);
    return 0;
}
