/*
 * Turns what a widget paints into something tests can check: palette entries into the colours
 * expected on screen, a widget into an image at its logical size, and two images into the place
 * and shades of a note. The note check works in a fixed order: it shoots the bare picture first,
 * measures both notes against that shot, then runs the event loop until a new shot equals it
 * again. The picture underneath must therefore stay unchanged throughout.
 */
#include "tests/video/qtfixture.h"

#include <algorithm>

#include <QElapsedTimer>
#include <QThread>

#include "video/blitter.h"
#include "video/qt/videowidget.h"
#include "video/videocore.h"

shown shownentry(int depth, uint32_t e) {
    // Qt widens 5 and 6 bits by repeating their top bits.
    auto widen5 = [](uint32_t v) { return (int)((v << 3) | (v >> 2)); };
    // With 5 bits 27 becomes 216 | 6 = 222, and with 6 bits 63 becomes 252 | 3 = 255, so full
    // intensity stays full.
    auto widen6 = [](uint32_t v) { return (int)((v << 2) | (v >> 4)); };
    switch (depth) {
    case depth555: return {widen5((e >> 10) & 31), widen5((e >> 5) & 31), widen5(e & 31)};
    case depth565: return {widen5((e >> 11) & 31), widen6((e >> 5) & 63), widen5(e & 31)};
    default: return {(int)(e >> 16) & 255, (int)(e >> 8) & 255, (int)e & 255};
    }
}

QImage logicalshot(QWidget &widget) {
    QImage shot = widget.grab().toImage();
    if (shot.size() == widget.size()) return shot;
    // Fast scaling picks pixels and doesn't blend them, so the colours stay exact.
    return shot.scaled(widget.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

notemarks marksofnote(const QImage &with, const QImage &without) {
    notemarks m;
    if (with.size() != without.size()) return m;
    // In one format without alpha, differing pixels mean differing colours.
    const QImage a = with.convertToFormat(QImage::Format_RGB32),
                 b = without.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < a.height(); y++)
        for (int x = 0; x < a.width(); x++)
            if (a.pixel(x, y) != b.pixel(x, y)) m.box |= QRect(x, y, 1, 1);
    for (int y = m.box.top(); y <= m.box.bottom() && !m.box.isNull(); y++)
        for (int x = m.box.left(); x <= m.box.right(); x++) {
            const QRgb p = a.pixel(x, y);
            const int low = std::min({qRed(p), qGreen(p), qBlue(p)}),
                      high = std::max({qRed(p), qGreen(p), qBlue(p)});
            m.light += low > 200;
            m.dark += high < 100;
        }
    return m;
}

void expectnote(videowidget &video, const std::function<QImage()> &shoot, const videorect &place) {
    const QImage without = shoot();
    video.setnote("playback ended: the same");
    const notemarks first = marksofnote(shoot(), without);
    ASSERT_FALSE(first.box.isNull()) << "no note";
    const QRect picture(place.left, place.top, place.right - place.left, place.bottom - place.top);
    EXPECT_TRUE(picture.contains(first.box));
    EXPECT_LT(first.box.left() - picture.left(), picture.width() / 8);
    EXPECT_LT(picture.bottom() - first.box.bottom(), picture.height() / 8);
    EXPECT_GT(first.light, 40) << "the text";
    EXPECT_GT(first.dark, 40) << "around it";

    // A shorter note with the same first letter: on a black picture only
    // the text shows, and where its ink begins depends on the glyph (its
    // left bearing), not only on the note's place.
    video.setnote("playback stopped");
    // Started after setnote, so the time measured can't be longer than the note has been set.
    QElapsedTimer clock;
    clock.start();
    const notemarks second = marksofnote(shoot(), without);
    EXPECT_EQ(second.box.left(), first.box.left());
    EXPECT_LT(second.box.width(), first.box.width()) << "the shorter note replaced the longer";
    EXPECT_GT(second.light, 40);

    QImage now = shoot();
    // The note can go only while events are processed, and the limit of 8 seconds keeps a stuck
    // note from hanging the test.
    while (now != without && clock.elapsed() < 8000) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
        now = shoot();
    }
    EXPECT_TRUE(now == without) << "the note is still there";
    // A coarse timer may fire up to 5% early.
    EXPECT_GE(clock.elapsed(), 1900) << "the note went too soon";
    EXPECT_TRUE(video.note().isEmpty());
}
