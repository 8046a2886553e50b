#include "video/qt/videowidget.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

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
        m_noteimage = QImage();
        // Sized from the picture, in logical pixels: readable in a 1x window
        // and in fullscreen alike.
        const qreal width = picture.width() / ratio, height = picture.height() / ratio;
        QFont font = this->font();
        font.setPixelSize(std::max(11, qRound(height / 24)));
        font.setBold(true);
        const QFontMetricsF metrics(font);
        const qreal pad = metrics.height() / 3;
        const qreal room = width - 4 * pad;
        // A long note takes more lines at its spaces rather than losing its
        // end; only a word longer than the room is cut.
        QString text = m_note;
        QSizeF lines = metrics.boundingRect(QRectF(0, 0, room, 1e6), Qt::TextWordWrap, text).size();
        if (lines.width() > room || lines.height() > 3 * metrics.height()) {
            text = metrics.elidedText(m_note, Qt::ElideRight, room);
            lines = QSizeF(metrics.horizontalAdvance(text), metrics.height());
        }
        const QSizeF box(lines.width() + 2 * pad, lines.height() + pad);
        if (room > 0 && box.height() + 2 * pad <= height) {
            m_noteimage = QImage((box * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            m_noteimage.setDevicePixelRatio(ratio);
            m_noteimage.fill(Qt::transparent);
            QPainter painter(&m_noteimage);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 176));
            painter.drawRoundedRect(QRectF(QPointF(), box), pad / 2, pad / 2);
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(QRectF(QPointF(), box), Qt::AlignCenter | Qt::TextWordWrap, text);
        }
    }
    // The picture's bottom left corner, a little way in.
    if (!m_noteimage.isNull()) {
        const int margin = m_noteimage.height() / 3;
        *at = QPoint(place.left + margin, place.bottom - margin - m_noteimage.height());
    }
    return m_noteimage;
}

void videowidget::paintEvent(QPaintEvent *) {
    if (!m_paint) return;
    QPainter painter(this);
    m_paint(m_owner, painter);
}
