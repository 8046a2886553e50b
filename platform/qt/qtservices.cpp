#include "platform/qt/qtservices.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>
#include <chrono>
#include <cstring>
#include <string>

#include "platform/desktop.h"

void qtmessagebox(const char *text, const char *caption, unsigned flags) {
    QMessageBox box((flags & mb_iconerror) ? QMessageBox::Critical : QMessageBox::NoIcon,
                    QString::fromLocal8Bit(caption), QString::fromLocal8Bit(text), QMessageBox::Ok,
                    nullptr);
    // The texts are the program's own messages, never markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

int64_t steadyfrequency() { return 1000000000; }

int64_t steadycounter() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
}

QString qtfilterlist(const char *const *filters) {
    QStringList list;
    for (int i = 0; filters && filters[i] && filters[i + 1]; i += 2) {
        QString description = QString::fromLocal8Bit(filters[i]);
        int open = description.lastIndexOf('(');
        if (open > 0 && description.endsWith(')')) description.truncate(open);
        // The system separates patterns with ';', Qt with spaces.
        QString pattern = QString::fromLocal8Bit(filters[i + 1]).replace(';', ' ');
        list << description.trimmed() + " (" + pattern + ")";
    }
    return list.join(";;");
}

bool qtopenfile(QWidget *owner, const char *title, const char *const *filters,
                const char *initialdir, char *result, size_t size) {
    if (!result || size == 0) return false;
    QString path = QFileDialog::getOpenFileName(
        owner, QString::fromLocal8Bit(title), QString::fromLocal8Bit(initialdir ? initialdir : ""),
        qtfilterlist(filters));
    if (path.isEmpty() || !QFileInfo::exists(path)) return false;
    QByteArray bytes = QFile::encodeName(path);
    size_t n = std::min((size_t)bytes.size(), size - 1);
    memcpy(result, bytes.constData(), n);
    result[n] = 0;
    return true;
}
