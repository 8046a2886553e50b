/*
 * Forwards paint events to the hook a blitter registered; Qt clears nothing beforehand, so the
 * hook must cover the whole widget itself.
 */
#include "video/qt/videowidget.h"

#include <QPainter>

videowidget::videowidget(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

void videowidget::setpaint(paintfn paint, void *owner) {
    m_paint = paint;
    m_owner = owner;
}

void videowidget::paintEvent(QPaintEvent *) {
    if (!m_paint) return;
    QPainter painter(this);
    m_paint(m_owner, painter);
}
