#include <QApplication>
#include <QBitmap>
#include <QFontMetrics>
#include <QMainWindow>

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
