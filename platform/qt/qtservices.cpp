/*
 * Wraps Qt dialogs, the steady clock and std::filesystem in plain C-style calls that hand text
 * back through caller-owned buffers. Path queries pass through one copy helper that gives the
 * whole text or nothing, while the file dialog shortens a long path instead. Filesystem calls take
 * an error_code, so their failures come back as false rather than as exceptions.
 */
#include "platform/qt/qtservices.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/desktop.h"

namespace {

bool copyout(const std::string &text, char *result, size_t size) {
    // The + 1 counts the NUL: a 255-character path fits a 256-byte buffer, a 256-character one is
    // refused.
    if (!result || text.size() + 1 > size) return false;
    memcpy(result, text.c_str(), text.size() + 1);
    return true;
}

} // namespace

void qtmessagebox(const char *text, const char *caption, unsigned flags) {
    QMessageBox box((flags & mb_iconerror) ? QMessageBox::Critical : QMessageBox::NoIcon,
                    QString::fromLocal8Bit(caption), QString::fromLocal8Bit(text), QMessageBox::Ok,
                    nullptr);
    // The texts are the program's own messages, never markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// Ticks per second of steadycounter: a difference of 16000000 ticks is 0.016 seconds. The two must
// change together.
int64_t steadyfrequency() { return 1000000000; }

int64_t steadycounter() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
}

QString qtfilterlist(const char *const *filters) {
    QStringList list;
    // Entries are read in pairs, so a description without a pattern ends the list; a null array
    // gives an empty string.
    for (int i = 0; filters && filters[i] && filters[i + 1]; i += 2) {
        QString description = QString::fromLocal8Bit(filters[i]);
        int open = description.lastIndexOf('(');
        // "sets (*.a)" with "*.zip;*.7z" becomes "sets (*.zip *.7z)". A description that starts
        // with its only parenthesis keeps it, as cutting there would leave no text.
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

bool programfilename(char *result, size_t size) {
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return false;
    return copyout(exe.string(), result, size);
}

bool workingdirectory(char *result, size_t size) {
    std::error_code error;
    std::filesystem::path cwd = std::filesystem::current_path(error);
    if (error) return false;
    return copyout(cwd.string(), result, size);
}

bool absolutepath(const char *path, char *result, size_t size) {
    if (!path || !*path) return false;
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(path, error);
    if (error) return false;
    // Works on the text alone, so the path need not exist: "/a/b/../roms/" becomes "/a/roms/", and
    // the step below drops the slash. The root "/" has no relative part and stays.
    full = full.lexically_normal();
    // "roms/" and "roms/." name the folder itself, without a trailing '/'.
    if (!full.has_filename() && full.has_relative_path()) full = full.parent_path();
    return copyout(full.string(), result, size);
}
