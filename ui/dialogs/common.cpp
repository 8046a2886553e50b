#include <QApplication>
#include <QBitmap>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMainWindow>
#include <QScreen>
#include <algorithm>

#include "ui/dialogs/dialogclasses.h"

QRect dialogunits::rect(int x, int y, int w, int h) const {
    return QRect(x * cx / 4, y * cy / 8, w * cx / 4, h * cy / 8);
}

QSize dialogunits::size(int w, int h) const { return QSize(w * cx / 4, h * cy / 8); }

QFont dialogfont() {
    QFont font = QApplication::font();
    font.setPointSize(8);
    return font;
}

QFont fixedpitchfont(const QFont &font) {
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (font.pointSizeF() > 0) fixed.setPointSizeF(font.pointSizeF());
    return fixed;
}

dialogunits unitsof(const QFont &font) {
    QFontMetrics metrics(font);
    // The average over the 52 letters, rounded, as the dialog manager takes it.
    int letters = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return {(letters / 26 + 1) / 2, metrics.height()};
}

QPixmap dialogbitmap(int id) {
    Q_INIT_RESOURCE(dialogs);
    switch (id) {
    case 133: {
        // Pure red is the image list's transparent colour.
        QPixmap images(":/dialogs/bitmap133.xpm");
        images.setMask(images.createMaskFromColor(QColor(255, 0, 0)));
        return images;
    }
    case 134: return QPixmap(":/dialogs/bitmap134.xpm");
    case 135: return QPixmap(":/dialogs/bitmap135.xpm");
    default: return QPixmap();
    }
}

QWidget *mainframewidget() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(w)) return w;
    return nullptr;
}

void besidemainframe(QWidget *window) {
    QWidget *frame = mainframewidget();
    if (!frame) return;
    window->setWindowIcon(frame->windowIcon());
    if (!frame->isVisible() || !frame->screen()) return;

    // The window's frame is about the main frame's borders around its size.
    const QRect main = frame->frameGeometry();
    const QMargins border(
        frame->geometry().left() - main.left(), frame->geometry().top() - main.top(),
        main.right() - frame->geometry().right(), main.bottom() - frame->geometry().bottom());
    const QSize size = window->size().grownBy(border);
    const QRect area = frame->screen()->availableGeometry();

    // The program's other windows that are open stay in sight too.
    QList<QRect> taken{main};
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != window && w != frame && w->isVisible()) taken << w->frameGeometry();

    // Each place is brought onto the screen; where none is clear, the one
    // that covers least of the main frame, then of the others, is taken.
    auto onscreen = [&](QRect place) {
        place.moveLeft(
            std::max(area.left(), std::min(place.left(), area.right() + 1 - size.width())));
        place.moveTop(
            std::max(area.top(), std::min(place.top(), area.bottom() + 1 - size.height())));
        return place;
    };
    auto covered = [](const QRect &a, const QRect &b) -> qint64 {
        const QRect both = a.intersected(b);
        return both.isEmpty() ? 0 : (qint64)both.width() * both.height();
    };
    // Right of, below, left of or above one of them, sharing an edge with it,
    // then the screen's corners.
    const int gap = 8;
    QList<QRect> places;
    for (const QRect &t : taken) {
        const QPoint right(t.right() + 1 + gap, 0), left(t.left() - gap - size.width(), 0);
        const QPoint below(0, t.bottom() + 1 + gap), above(0, t.top() - gap - size.height());
        for (int y : {t.top(), t.bottom() + 1 - size.height()}) {
            places << QRect(QPoint(right.x(), y), size) << QRect(QPoint(left.x(), y), size);
        }
        for (int x : {t.left(), t.right() + 1 - size.width()}) {
            places << QRect(QPoint(x, below.y()), size) << QRect(QPoint(x, above.y()), size);
        }
    }
    places << QRect(area.topLeft(), size)
           << QRect(QPoint(area.right() + 1 - size.width(), area.top()), size)
           << QRect(QPoint(area.left(), area.bottom() + 1 - size.height()), size)
           << QRect(QPoint(area.right() + 1 - size.width(), area.bottom() + 1 - size.height()),
                    size);
    QRect best;
    qint64 bestmain = 0, bestothers = 0;
    for (const QRect &wanted : places) {
        const QRect place = onscreen(wanted);
        qint64 onmain = covered(place, main), onothers = 0;
        for (int i = 1; i < taken.size(); i++)
            onothers += covered(place, taken[i]);
        if (best.isNull() || onmain < bestmain || (onmain == bestmain && onothers < bestothers)) {
            best = place;
            bestmain = onmain;
            bestothers = onothers;
        }
    }
    window->move(best.topLeft());
}
