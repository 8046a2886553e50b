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
// whoever changes it calls the blitter's updaterect. It also holds the note
// that both blitters draw over the picture until it goes.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "video/videocore.h"

class QPainter;

class videowidget : public QWidget {
  public:
    typedef void (*paintfn)(void *owner, QPainter &painter);

    explicit videowidget(QWidget *parent = nullptr);

    // Called with a painter on the widget for every paint; null paints nothing.
    void setpaint(paintfn paint, void *owner);

    int shape() const { return m_shape; }
    void setshape(int shape) { m_shape = shape; }

    // A short note over the picture, shown for notetime milliseconds; a newer
    // note replaces it at once, an empty one takes it away.
    static const int notetime = 2000;
    void setnote(const QString &text);
    const QString &note() const { return m_note; }
    // Called whenever the note comes or goes; the gdi blitter's paint hook
    // draws it on the next paint, which the widget asks for by itself, while
    // the dx blitter, whose surface covers the widget, presents again here.
    void setnotechanged(std::function<void()> changed) { m_notechanged = std::move(changed); }

    // The note as drawn over a picture placed at place (device pixels, at
    // device pixel ratio ratio): white text on a translucent dark box, in
    // premultiplied ARGB of device pixels, and where its top left corner
    // goes. Null without a note or where the picture has no room for it.
    // Made again only when the note or the picture's size changes.
    const QImage &noteimage(const videorect &place, qreal ratio, QPoint *at);

    // The input display: a line over the picture's top right corner, drawn
    // as the note is, its text asked of inputs at every paint (empty: none).
    void setinputs(std::function<QString()> inputs) { m_inputs = std::move(inputs); }
    // Its text may have changed while no frame is drawn: painted again.
    void inputschanged();
    const QImage &inputsimage(const videorect &place, qreal ratio, QPoint *at);

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    paintfn m_paint = nullptr;
    void *m_owner = nullptr;
    int m_shape = 0;
    QString m_note;
    QTimer m_notetimer;
    std::function<void()> m_notechanged;
    QImage m_noteimage;
    QSize m_noteplace; // the picture size and ratio the image was made for
    qreal m_noteratio = 0;
    std::function<QString()> m_inputs;
    QString m_inputstext; // what inputsimage shows
    QImage m_inputsimage;
    QSize m_inputsplace;
    qreal m_inputsratio = 0;
};
