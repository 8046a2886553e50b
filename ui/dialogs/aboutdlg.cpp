/*
 * Shows the modal about box and the clickable label inside it. The dialog's constructor picks the
 * README once and keeps it as a local file URL, so a click only has to open what was stored. The
 * label turns enter, leave and move events into one hover state, shown as an underline, and a left
 * release inside it emits the signal that the dialog connects to its opening method.
 */
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEnterEvent>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QUrl>

#include "host/installdirs.h"
#include "ui/dialogs/dialogclasses.h"
#include "ui/dialogs/dialogs.h"

const char documentationtext[] = "vemra documentation";

// The first two candidates are returned only if they exist; the last is returned unchecked, so the
// result can name a missing file.
QString documentationfile(const QString &programdir) {
    const QString installed = QDir::cleanPath(programdir + "/" VEMRA_BINTODOC "/README.md");
    if (QFileInfo::exists(installed)) return installed;
    if (QFileInfo::exists(VEMRA_SOURCEREADME)) return VEMRA_SOURCEREADME;
    return VEMRA_DOCDIR "/README.md";
}

CLinkStatic::CLinkStatic(QWidget *parent) : QLabel(parent) {
    // Without tracking, move events come only while a button is held.
    setMouseTracking(true);
    setTextFormat(Qt::PlainText);
}

void CLinkStatic::paintEvent(QPaintEvent *) {
    // The text in m_color over the parent's own background.
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(m_color);
    painter.drawText(contentsRect(), int(alignment()), text());
}

void CLinkStatic::enterEvent(QEnterEvent *) { sethover(1); }

void CLinkStatic::leaveEvent(QEvent *) { sethover(0); }

// While a button is held the label keeps receiving moves from outside its area, so the position is
// tested rather than assumed to be inside.
void CLinkStatic::mouseMoveEvent(QMouseEvent *event) {
    QLabel::mouseMoveEvent(event);
    // The right and bottom edges lie outside.
    sethover(rect().contains(event->position().toPoint()) ? 1 : 0);
}

void CLinkStatic::mouseReleaseEvent(QMouseEvent *event) {
    QLabel::mouseReleaseEvent(event);
    // Dragging off the label before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void CLinkStatic::sethover(int hover) {
    m_hover = hover;
    QFont current = font();
    // Moves call this repeatedly; leaving when the underline already matches avoids needless font
    // changes and repaints.
    if (current.underline() == (m_hover != 0)) return;
    current.setUnderline(m_hover != 0);
    m_font = current;
    setFont(m_font);
    update();
    if (m_parent) m_parent->update();
}

CAboutDlg::CAboutDlg(QWidget *parent) : QDialog(parent) {
    Q_INIT_RESOURCE(dialogs);
    setWindowTitle("About vemra");
    setFont(dialogfont());
    // The units come from the font just set, so setFont must stay ahead of this.
    dialogunits du = unitsof(font());
    setFixedSize(du.size(235, 55));

    QLabel *icon = new QLabel(this);
    icon->setPixmap(QPixmap(":/dialogs/icon128.xpm"));
    icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    icon->setGeometry(du.rect(11, 17, 20, 20));

    m_versionlabel = new QLabel(this);
    m_versionlabel->setObjectName("1025");
    m_versionlabel->setTextFormat(Qt::PlainText);
    m_versionlabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_versionlabel->setGeometry(du.rect(40, 10, 119, 8));

    QLabel *line = new QLabel("an emulator of the btime board", this);
    line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    line->setGeometry(du.rect(40, 25, 119, 8));

    QPushButton *ok = new QPushButton("OK", this);
    ok->setObjectName("1");
    ok->setDefault(true);
    ok->setGeometry(du.rect(178, 7, 50, 14));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    m_link = new CLinkStatic(this);
    m_link->setObjectName("1026");
    m_link->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_link->setGeometry(du.rect(40, 40, 125, 8));
    connect(m_link, &CLinkStatic::clicked, this, &CAboutDlg::openlink);

    m_version = QString::asprintf("vemra v%s\n", "1.00");
    // Lets a hover change repaint the dialog too, which supplies the background behind the text.
    m_link->m_parent = this;
    m_link->m_color = QColor(0, 0, 255);
    m_link->setText(documentationtext);
    m_target = QUrl::fromLocalFile(documentationfile(QCoreApplication::applicationDirPath()));
    m_versionlabel->setText(m_version);
}

void CAboutDlg::openlink() {
    // Nothing is reported when no handler opens the address.
    QDesktopServices::openUrl(m_target);
}

void runaboutbox(CVemraApp &) {
    CAboutDlg dialog(mainframewidget());
    dialog.exec();
}
