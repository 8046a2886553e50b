#include "video/qt/videowidget.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

namespace {

// Text white on a translucent dark box, sized from the picture (in device
// pixels) in logical pixels: readable in a 1x window and in fullscreen
// alike. Null where the picture has no room for it.
QImage textbox(const QFont &base, const QString &line, const QSize &picture, qreal ratio) {
    QImage image;
    const qreal width = picture.width() / ratio, height = picture.height() / ratio;
    QFont font = base;
    font.setPixelSize(std::max(11, qRound(height / 24)));
    font.setBold(true);
    const QFontMetricsF metrics(font);
    const qreal pad = metrics.height() / 3;
    const qreal room = width - 4 * pad;
    // A long text takes more lines at its spaces rather than losing its end;
    // only a word longer than the room is cut.
    QString text = line;
    QSizeF lines = metrics.boundingRect(QRectF(0, 0, room, 1e6), Qt::TextWordWrap, text).size();
    if (lines.width() > room || lines.height() > 3 * metrics.height()) {
        text = metrics.elidedText(line, Qt::ElideRight, room);
        lines = QSizeF(metrics.horizontalAdvance(text), metrics.height());
    }
    const QSizeF box(lines.width() + 2 * pad, lines.height() + pad);
    if (room > 0 && box.height() + 2 * pad <= height) {
        image = QImage((box * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 176));
        painter.drawRoundedRect(QRectF(QPointF(), box), pad / 2, pad / 2);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(QPointF(), box), Qt::AlignCenter | Qt::TextWordWrap, text);
    }
    return image;
}

} // namespace

videowidget::videowidget(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    m_notetimer.setSingleShot(true);
    m_notetimer.setInterval(notetime);
    // A timer of the event loop: the note goes also while no frames are drawn.
    QObject::connect(&m_notetimer, &QTimer::timeout, this, [this] { setnote(QString()); });
}

void videowidget::setpaint(paintfn paint, void *owner) {
    m_paint = paint;
    m_owner = owner;
}

void videowidget::setnote(const QString &text) {
    if (text.isEmpty())
        m_notetimer.stop();
    else
        m_notetimer.start();
    if (text == m_note) return;
    m_note = text;
    m_noteimage = QImage();
    m_noteplace = QSize();
    update();
    if (m_notechanged) m_notechanged();
}

const QImage &videowidget::noteimage(const videorect &place, qreal ratio, QPoint *at) {
    const QSize picture(place.right - place.left, place.bottom - place.top);
    if (m_note.isEmpty() || picture.width() <= 0 || picture.height() <= 0) {
        static const QImage none;
        return none;
    }
    if (picture != m_noteplace || ratio != m_noteratio) {
        m_noteplace = picture;
        m_noteratio = ratio;
        m_noteimage = textbox(font(), m_note, picture, ratio);
    }
    // The picture's bottom left corner, a little way in.
    if (!m_noteimage.isNull()) {
        const int margin = m_noteimage.height() / 3;
        *at = QPoint(place.left + margin, place.bottom - margin - m_noteimage.height());
    }
    return m_noteimage;
}

void videowidget::inputschanged() {
    update();
    if (m_notechanged) m_notechanged();
}

const QImage &videowidget::inputsimage(const videorect &place, qreal ratio, QPoint *at) {
    const QSize picture(place.right - place.left, place.bottom - place.top);
    const QString text = m_inputs ? m_inputs() : QString();
    if (text.isEmpty() || picture.width() <= 0 || picture.height() <= 0) {
        static const QImage none;
        return none;
    }
    if (text != m_inputstext || picture != m_inputsplace || ratio != m_inputsratio) {
        m_inputstext = text;
        m_inputsplace = picture;
        m_inputsratio = ratio;
        m_inputsimage = textbox(font(), text, picture, ratio);
    }
    // The picture's top right corner, a little way in.
    if (!m_inputsimage.isNull()) {
        const int margin = m_inputsimage.height() / 3;
        *at = QPoint(place.right - margin - m_inputsimage.width(), place.top + margin);
    }
    return m_inputsimage;
}

void videowidget::paintEvent(QPaintEvent *) {
    if (!m_paint) return;
    QPainter painter(this);
    m_paint(m_owner, painter);
}
