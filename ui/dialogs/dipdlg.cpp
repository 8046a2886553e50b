/*
 * Builds a dialog with two banks of eight check boxes from the switch table and the bank values,
 * and hands the chosen bytes on when it is accepted. The check boxes hold the state while the
 * dialog is open: setswitches spreads two bytes over them, switches gathers a bank into a byte
 * again, and showvalues repeats the result as text after a toggle. Cancel goes through reject, so
 * dipsok is not called.
 */
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/dialogs/dialogclasses.h"
#include "ui/dialogs/dialogs.h"

namespace {

QString hexbyte(uint8_t value) { return QString::asprintf("0x%02X", value); }

} // namespace

CDipDlg::CDipDlg(CVemraApp &app, const dipbanks &banks, QWidget *parent)
    : QDialog(parent), m_app(app), m_banks(banks) {
    setWindowTitle("dip switches");
    setFont(dialogfont());

    auto *layout = new QVBoxLayout(this);
    const dipswitch *switches = getdipswitches();
    for (int bank = 0; bank < 2; bank++) {
        // The table is flat, eight entries to a bank: the second bank starts at entry 8, and
        // first[n] describes the switch of bit n.
        const dipswitch *first = switches + 8 * bank;
        auto *box = new QGroupBox(
            QString::asprintf("bank %d (0x%04X)", bank + 1, (unsigned)first->address), this);
        box->setObjectName(QString("bank%1").arg(bank + 1));
        auto *grid = new QGridLayout(box);
        grid->addWidget(new QLabel("switch", box), 0, 0);
        grid->addWidget(new QLabel("on", box), 1, 0);
        grid->addWidget(new QLabel("default", box), 2, 0);
        for (int n = 0; n < 8; n++) {
            auto *number = new QLabel(QString::number(n + 1), box);
            number->setAlignment(Qt::AlignCenter);
            grid->addWidget(number, 0, n + 1);
            QCheckBox *check = new QCheckBox(box);
            check->setObjectName(QString("dip%1_%2").arg(bank + 1).arg(n + 1));
            // What the board does with the switch: a gray one it never reads.
            check->setEnabled(first[n].read);
            check->setToolTip(first[n].effect);
            grid->addWidget(check, 1, n + 1, Qt::AlignCenter);
            m_checks[bank][n] = check;
            // Bit n belongs to the box labelled n + 1: a default of 0x05 reads on, off, on, then
            // off for the other five.
            bool on = (m_banks.defaults[bank] >> n) & 1;
            auto *fallback = new QLabel(on ? "on" : "off", box);
            fallback->setAlignment(Qt::AlignCenter);
            grid->addWidget(fallback, 2, n + 1);
            connect(check, &QCheckBox::toggled, this, &CDipDlg::showvalues);
        }
        m_values[bank] = new QLabel(box);
        m_values[bank]->setObjectName(QString("value%1").arg(bank + 1));
        grid->addWidget(m_values[bank], 3, 0, 1, 9);
        layout->addWidget(box);
    }

    QPushButton *defaults = new QPushButton("defaults", this);
    defaults->setObjectName("defaults");
    defaults->setAutoDefault(false);
    QPushButton *ok = new QPushButton("OK", this);
    ok->setObjectName("1");
    ok->setDefault(true);
    QPushButton *cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("2");
    cancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(defaults);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(defaults, &QPushButton::clicked, this,
            [this] { setswitches(m_banks.defaults[0], m_banks.defaults[1]); });
    connect(ok, &QPushButton::clicked, this, &CDipDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CDipDlg::reject);
    // Has to come last, because it dereferences the check boxes made above.
    setswitches(*m_banks.value[0], *m_banks.value[1]);
}

// Each setChecked that changes a box runs showvalues through toggled. The call at the end also
// covers values that change no box, as when the dialog opens with every switch off.
void CDipDlg::setswitches(uint8_t bank1, uint8_t bank2) {
    const uint8_t values[2] = {bank1, bank2};
    for (int bank = 0; bank < 2; bank++)
        for (int n = 0; n < 8; n++)
            m_checks[bank][n]->setChecked((values[bank] >> n) & 1);
    showvalues();
}

// The inverse of setswitches: boxes 1 and 4 checked give 0x01 | 0x08 = 0x09. Disabled boxes count
// too, with the state setswitches gave them.
uint8_t CDipDlg::switches(int bank) const {
    uint8_t value = 0;
    for (int n = 0; n < 8; n++)
        if (m_checks[bank][n]->isChecked()) value |= (uint8_t)(1 << n);
    return value;
}

// Only the bits in used are displayed, whereas accept passes the bytes unmasked: with used at
// 0x0F, a byte of 0x35 is shown as 0x05.
void CDipDlg::showvalues() {
    for (int bank = 0; bank < 2; bank++) {
        if (!m_values[bank]) continue;
        m_values[bank]->setText(QString("value %1, the set's default %2")
                                    .arg(hexbyte(switches(bank) & m_banks.used[bank]))
                                    .arg(hexbyte(m_banks.defaults[bank])));
    }
}

void CDipDlg::accept() {
    const uint8_t values[2] = {switches(0), switches(1)};
    dipsok(m_app, m_banks, values);
    QDialog::accept();
}

void rundipdialog(CVemraApp &app) {
    if (!emuloaded) return;
    CDipDlg dialog(app, *getdipbanks(), mainframewidget());
    dialog.exec();
}
