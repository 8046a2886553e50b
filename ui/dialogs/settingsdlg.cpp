#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "host/settings.h"
#include "ui/dialogs/dialogclasses.h"
#include "ui/dialogs/dialogs.h"

CSettingsDlg::CSettingsDlg(CVemraApp &app, QWidget *parent) : QDialog(parent), m_app(app) {
    setWindowTitle("settings");
    setFont(dialogfont());
    dialogunits du = unitsof(font());
    setFixedSize(du.size(177, 90));

    QPushButton *ok = new QPushButton("OK", this);
    ok->setObjectName("1");
    ok->setDefault(true);
    ok->setGeometry(du.rect(120, 55, 50, 14));
    QPushButton *cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("2");
    cancel->setAutoDefault(false);
    cancel->setGeometry(du.rect(120, 72, 50, 14));

    m_check = new QCheckBox("limit fps", this);
    m_check->setObjectName("1022");
    QRect place = du.rect(5, 5, 39, 10);
    place.setWidth(std::max(place.width(), m_check->sizeHint().width()));
    m_check->setGeometry(place);

    QLabel *label = new QLabel("blitter:", this);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // As wide as its text where the template's width, measured for another
    // font, is not (the gap before the list leaves room).
    place = du.rect(5, 17, 20, 8);
    place.setWidth(std::max(place.width(), label->sizeHint().width()));
    label->setGeometry(place);

    m_combo = new QComboBox(this);
    m_combo->setObjectName("1023");
    m_combo->setEditable(true);
    // Typed text is never added as an entry nor completed into one.
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    m_combo->setCompleter(nullptr);
    for (const char *name : blitternames)
        m_combo->addItem(name);
    QRect box = du.rect(29, 15, 61, 40);
    box.setHeight(m_combo->sizeHint().height());
    m_combo->setGeometry(box);
    // The label's text on the line of the list's: centred on the same row.
    label->setGeometry(place.x(), box.y(), place.width(), box.height());

    // Rewind keeps the last minute of play; without it nothing is kept.
    // Made last, so that the keys reach the others in their old order.
    m_rewind = new QCheckBox("&rewind (the last minute)", this);
    m_rewind->setObjectName("rewind");
    // The next row below the list, as far below it as the list is below
    // "limit fps".
    place = du.rect(5, 5, 100, 10);
    place.moveTop(box.bottom() + 1 + (box.top() - m_check->geometry().bottom() - 1));
    place.setWidth(std::max(place.width(), m_rewind->sizeHint().width()));
    m_rewind->setGeometry(place);
    m_rewind->setChecked(settings::rewind != 0);

    // Text typed into the field deselects the entry, as picking one selects it.
    connect(m_combo->lineEdit(), &QLineEdit::textEdited, this, [this] { m_typed = true; });
    connect(m_combo, &QComboBox::activated, this, [this] { m_typed = false; });
    connect(ok, &QPushButton::clicked, this, &CSettingsDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CSettingsDlg::reject);

    m_limitfps = settings::framelimit;
    m_combo->setCurrentIndex(settings::blitter < m_combo->count() ? settings::blitter : -1);
    // Any non-zero framelimit shows as checked; confirming stores 0 or 1.
    m_check->setChecked(m_limitfps != 0);
}

int CSettingsDlg::selectedblitter() const { return m_typed ? -1 : m_combo->currentIndex(); }

void CSettingsDlg::accept() {
    m_limitfps = m_check->isChecked() ? 1 : 0;
    settingsok(m_app, selectedblitter(), m_limitfps);
    rewindsetting(m_app, m_rewind->isChecked());
    QDialog::accept();
}

void runsettingsdialog(CVemraApp &app) {
    CSettingsDlg dialog(app, mainframewidget());
    dialog.exec();
}
