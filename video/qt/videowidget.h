// The main frame's client area, the surface the blitters draw into. Blitters
// receive it, cast to windowhandle, in init:
//
//     videowidget *video = new videowidget(frame);
//     frame->setCentralWidget(video);
//     m_blitter->init(256, 256, 256, static_cast<windowhandle>(video));
//
// It paints nothing of its own and never erases: only the hook its blitter
// sets draws into it, and the dx blitter covers it with a child of its own.
// Its shape (a pictureshape) says how the blitters place the picture in it;
// whoever changes it calls the blitter's updaterect.
#pragma once

#include <QWidget>

class QPainter;

class videowidget : public QWidget {
  public:
    typedef void (*paintfn)(void *owner, QPainter &painter);

    explicit videowidget(QWidget *parent = nullptr);

    // Called with a painter on the widget for every paint; null paints nothing.
    void setpaint(paintfn paint, void *owner);

    int shape() const { return m_shape; }
    void setshape(int shape) { m_shape = shape; }

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    paintfn m_paint = nullptr;
    void *m_owner = nullptr;
    int m_shape = 0;
};
