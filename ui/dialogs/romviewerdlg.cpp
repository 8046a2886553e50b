/*
 * Shows the supported ROM sets as a tree in a fixed-size modal dialog. buildromtree turns the set
 * table into nested items, additems copies them into tree nodes, and nothing flows back when the
 * dialog closes.
 */
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

#include "ui/dialogs/dialogclasses.h"
#include "ui/dialogs/dialogs.h"

namespace {

// Creates each node under its parent before descending, which keeps the order of the items; an
// empty child list ends the recursion. item.image indexes icons without a check, so it must be 0
// or 1 here.
void additems(QTreeWidgetItem *parent, const std::vector<romtreeitem> &items, const QIcon *icons) {
    for (const romtreeitem &item : items) {
        QTreeWidgetItem *node = new QTreeWidgetItem(parent);
        node->setText(0, QString::fromStdString(item.text));
        node->setIcon(0, icons[item.image]);
        additems(node, item.children, icons);
    }
}

} // namespace

CRomViewerDlg::CRomViewerDlg(const romset *const *romsets, QWidget *parent)
    : QDialog(parent), m_romsets(romsets) {
    setWindowTitle("rom viewer");
    setFont(dialogfont());
    dialogunits du = unitsof(font());
    setFixedSize(du.size(122, 189));

    QPushButton *ok = new QPushButton("OK", this);
    ok->setObjectName("1");
    ok->setDefault(true);
    ok->setGeometry(du.rect(35, 173, 50, 14));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    QLabel *label = new QLabel("supported rom sets:", this);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setGeometry(du.rect(5, 5, 112, 8));

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName("1001");
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setRootIsDecorated(true);
    m_tree->setGeometry(du.rect(3, 15, 116, 155));

    // Images 16 pixels wide cut from bitmap 133; its last column is unused.
    QPixmap images = dialogbitmap(133);
    m_tree->setIconSize(QSize(16, 16));
    const QIcon icons[2] = {QIcon(images.copy(0, 0, 16, 16)), QIcon(images.copy(16, 0, 16, 16))};

    std::vector<romtreeitem> top = buildromtree(m_romsets);
    // The invisible root stands in as the parent of the top-level items, so one recursive function
    // serves all depths.
    additems(m_tree->invisibleRootItem(), top, icons);
    // Opens with no row current or highlighted.
    m_tree->setCurrentItem(nullptr);
    m_tree->clearSelection();
}

void runromviewer(CVemraApp &) {
    CRomViewerDlg dialog(getromsets(), mainframewidget());
    dialog.exec();
}
