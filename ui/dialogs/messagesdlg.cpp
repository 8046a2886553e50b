#include <QCloseEvent>
#include <QListWidget>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

#include "host/log.h"
#include "ui/dialogs/dialogclasses.h"
#include "ui/dialogs/dialogs.h"

namespace {

// Log lines as the list draws and measures them: a path may break after
// each '/', which the list's word wrap takes as the place of a space (a
// zero-width one); the lines themselves stay as the log has them.
class wrappingdelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text.replace('/', QStringLiteral("/\u200B"));
    }
};

} // namespace

CMessagesDlg::CMessagesDlg(CVemraApp &app) : QDialog(nullptr), m_app(app) {
    setWindowTitle("messages");
    // A sizing border, a system menu, no minimise or maximise box.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFont(dialogfont());
    dialogunits du = unitsof(font());
    resize(du.size(296, 169));

    m_list = new QListWidget(this);
    m_list->setObjectName("1012");
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A line too long for the window goes on in the rows below it, at its
    // spaces (anywhere in a path), rather than behind the window's edge.
    m_list->setWordWrap(true);
    m_list->setTextElideMode(Qt::ElideNone);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setItemDelegate(new wrappingdelegate(m_list));
    m_list->setGeometry(du.rect(0, 0, 295, 170));

    for (const std::string &line : messagelog)
        m_list->addItem(QString::fromStdString(line));
    // The newest lines in sight, so that the list follows the next ones.
    m_list->scrollToBottom();
}

void CMessagesDlg::addline(const char *text) {
    if (!m_list) return;
    // The list follows new lines while it shows the end, and stays where the
    // user scrolled it otherwise.
    const QScrollBar *bar = m_list->verticalScrollBar();
    const bool atend = bar->value() >= bar->maximum();
    m_list->addItem(QString::fromUtf8(text));
    if (atend) m_list->scrollToBottom();
}

void CMessagesDlg::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    // The first show delivers the initial size without an old one: the list
    // keeps its template size until the window is really resized.
    if (m_list && event->oldSize().isValid()) m_list->setGeometry(rect());
}

void CMessagesDlg::reject() { closewindow(); }

void CMessagesDlg::closeEvent(QCloseEvent *event) {
    event->accept();
    closewindow();
}

void CMessagesDlg::closewindow() {
    hide();
    // The application deletes this window: not from inside its own handler.
    QTimer::singleShot(0, this, [this] {
        if (m_app.m_messages == this) m_app.togglemessages();
    });
}

messagesview *makemessageswindow(CVemraApp &app) {
    CMessagesDlg *window = new CMessagesDlg(app);
    besidemainframe(window);
    window->show();
    window->raise();
    return window;
}
