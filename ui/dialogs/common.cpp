#include <QApplication>
#include <QBitmap>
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

    const int gap = 8;
    auto fits = [&](const QRect &place, int keep) {
        if (!area.contains(place)) return false;
        for (int i = 0; i < keep; i++)
            if (place.intersects(taken[i])) return false;
        return true;
    };
    // Right of, below, left of or above one of them, sharing its top or
    // left edge; first clear of all of them, else clear of the main frame.
    for (int keep : {(int)taken.size(), 1}) {
        for (const QRect &t : taken) {
            const QRect places[] = {
                QRect(QPoint(t.right() + 1 + gap, t.top()), size),
                QRect(QPoint(t.left(), t.bottom() + 1 + gap), size),
                QRect(QPoint(t.left() - gap - size.width(), t.top()), size),
                QRect(QPoint(t.left(), t.top() - gap - size.height()), size),
            };
            for (const QRect &place : places) {
                if (!fits(place, keep)) continue;
                window->move(place.topLeft());
                return;
            }
        }
    }
    // No room anywhere: right of the main frame, as far as the screen allows.
    QPoint at(main.right() + 1 + gap, main.top());
    at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - size.width())));
    at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - size.height())));
    window->move(at);
}
