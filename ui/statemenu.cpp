// The main frame's state commands beyond the slots' own: the slot menu as it
// opens (what each slot holds), and states saved to and loaded from files
// anywhere.
#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>

#include "host/savestate.h"
#include "host/vemra.h"
#include "ui/mainframe.h"

namespace {

// Icons of the slot menu at the thumbnails' own size.
class slotstyle : public QProxyStyle {
  public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override {
        if (metric == PM_SmallIconSize) return thumbnailsize;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// The current slot's mark, drawn into its icon (over its picture, or alone
// where it is empty): a frame in the highlight colour and a tick in its
// corner. A style draws a checked item with an icon only as a faint sunken
// frame, and the check column, as tall as a thumbnail, cuts its tick.
QPixmap markedslot(const QImage &picture, qreal ratio, const QColor &mark) {
    QPixmap pixmap(QSize(thumbnailsize, thumbnailsize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    if (!picture.isNull()) painter.drawImage(QRectF(0, 0, thumbnailsize, thumbnailsize), picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal line = thumbnailsize / 16.0;
    painter.setPen(QPen(mark, line, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(line / 2, line / 2, thumbnailsize - line, thumbnailsize - line));
    const qreal badge = thumbnailsize * 0.4;
    painter.setPen(Qt::NoPen);
    painter.setBrush(mark);
    painter.drawEllipse(QRectF(0, 0, badge, badge));
    painter.setPen(QPen(Qt::white, line * 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF tick[3] = {
        {badge * 0.25, badge * 0.52}, {badge * 0.43, badge * 0.70}, {badge * 0.75, badge * 0.32}};
    painter.drawPolyline(tick, 3);
    return pixmap;
}

QString statesfolder() {
    QString folder = QString::fromStdString(theapp->m_datahome) + "/Kelpmoor/vemra/states";
    QDir().mkpath(folder);
    return folder;
}

} // namespace

void CMainFrame::showslots(QMenu *slotmenu) {
    if (!slotmenu->property("thumbnails").toBool()) {
        slotstyle *style = new slotstyle;
        style->setParent(slotmenu);
        slotmenu->setStyle(style);
        slotmenu->setProperty("thumbnails", true);
    }
    for (int n = 0; n < stateslots; n++) {
        QAction *action = command(id_emu_slot0 + n);
        if (!action) continue;
        // The mnemonic stays the slot's digit.
        QString text = QString("slot &%1").arg(n);
        QIcon icon;
        QImage shown;
        if (theapp && emuloaded && !theapp->m_datahome.empty()) {
            std::string path = slotpath(theapp->m_datahome, currentromset->name, n);
            std::vector<uint32_t> pixels;
            if (statethumbnail(path, &pixels)) {
                QImage picture(thumbnailsize, thumbnailsize, QImage::Format_RGB32);
                for (int y = 0; y < thumbnailsize; y++)
                    for (int x = 0; x < thumbnailsize; x++)
                        picture.setPixel(x, y, 0xFF000000u | pixels[y * thumbnailsize + x]);
                shown = picture;
                icon = QIcon(QPixmap::fromImage(picture));
                QDateTime when = QFileInfo(QString::fromStdString(path)).lastModified();
                text += "   " + when.toString("yyyy-MM-dd hh:mm:ss");
            } else {
                text += "   (empty)";
            }
        }
        if (theapp && n == theapp->m_stateslot)
            icon = QIcon(markedslot(shown, slotmenu->devicePixelRatioF(),
                                    slotmenu->palette().color(QPalette::Highlight)));
        action->setText(text);
        action->setIcon(icon);
    }
}

void CMainFrame::statefilecommand(unsigned id) {
    if (!theapp || !emuloaded) return;
    const QString filter = "save states (*.state)";
    if (id == id_emu_loadstatefrom) {
        QString path =
            QFileDialog::getOpenFileName(this, "load state from", statesfolder(), filter);
        if (path.isEmpty()) return;
        // A recording the load ended says so in the note that stays.
        const bool recording = theapp->m_recorder != nullptr;
        if (loadstatefrom(*theapp, path.toStdString()) == 0 && (theapp->m_recorder || !recording))
            theapp->m_desktop.shownote(
                ("state " + QFileInfo(path).fileName() + " loaded").toUtf8().constData());
        return;
    }
    QString stamp = QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    QString name = statesfolder() + "/" + currentromset->name + "-" + stamp + ".state";
    QString path = QFileDialog::getSaveFileName(this, "save state as", name, filter);
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty()) path += ".state";
    if (savestatefile(*theapp, path.toStdString()) == 0)
        theapp->m_desktop.shownote(
            ("state " + QFileInfo(path).fileName() + " saved").toUtf8().constData());
}
