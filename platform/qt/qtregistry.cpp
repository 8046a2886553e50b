#include "platform/qt/qtregistry.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "platform/desktop.h"

namespace {

// The registry's own result codes, so callers can tell them apart in logs.
enum : int {
    errornotfound = 2,
    erroraccess = 5,
    errorparameter = 87,
    errormoredata = 234,
    errorwritefault = 29,
};

const char programkey[] = "Software\\Kelpmoor\\vemra";

// One component of a key path or a value name: QSettings would read '/' and
// '\' as group separators, so neither may appear inside one.
bool plainname(const QString &name) {
    return !name.isEmpty() && !name.contains('/') && !name.contains('\\');
}

// "settings" -> "settings", "a\b" -> "a/b"; false for an empty or bad path.
bool grouppath(const char *relative, QString *group) {
    QStringList parts = QString::fromUtf8(relative).split('\\');
    for (const QString &part : parts)
        if (!plainname(part)) return false;
    *group = parts.join('/');
    return true;
}

// The key path below the current user's root must lie inside the program's key.
bool programgroup(const char *path, QString *group) {
    size_t n = strlen(programkey);
    if (!path || strncmp(path, programkey, n) != 0 || path[n] != '\\') return false;
    return grouppath(path + n + 1, group);
}

// The settings file's path as QSettings resolves it, asked of a QSettings of
// a name no file has: one of the program's own name reads its file at once.
QString settingspath() {
    QSettings probe(QSettings::NativeFormat, QSettings::UserScope, "Kelpmoor", "vemra.path");
    return QFileInfo(probe.fileName()).dir().filePath("vemra.conf");
}

// QSettings reads its file whole, and waits for ever on a FIFO: a file that
// is something other than a regular file, or larger than any settings file
// vemra writes, reads as no values and is never written over.
enum : long long { settingslimit = 1 << 20 };
bool usablefile() {
    struct stat st;
    if (stat(QFile::encodeName(settingspath()).constData(), &st) != 0) return true;
    return S_ISREG(st.st_mode) && st.st_size <= settingslimit;
}

// NativeFormat and the two names give the same file in every process.
struct settingsfile {
    QSettings settings{QSettings::NativeFormat, QSettings::UserScope, "Kelpmoor", "vemra"};

    explicit settingsfile(const QString &group) {
        settings.setAtomicSyncRequired(true);
        settings.beginGroup(group);
    }
};

// The state of the file Qt last reported damaged: the same size and time
// still mean the same damaged file, which later QSettings do not report.
struct damagedstate {
    QString path;
    qint64 size = -1;
    qint64 modified = -1;
};
damagedstate lastdamaged, lastchecked;

// Bytes that no settings file holds (control bytes, text that is no UTF-8):
// Qt reads such a file without complaint, as groups and values of junk, and
// would write the junk back with every save.
bool binaryjunk(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.read(settingslimit + 1);
    for (char c : bytes) {
        unsigned char u = (unsigned char)c;
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r') return true;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    return utf8.hasError();
}

bool damaged(const QSettings &settings) {
    QFileInfo info(settings.fileName());
    qint64 size = info.exists() ? info.size() : -1;
    qint64 modified = info.exists() ? info.lastModified().toMSecsSinceEpoch() : -1;
    const damagedstate now = {settings.fileName(), size, modified};
    auto same = [&now](const damagedstate &d) {
        return d.path == now.path && d.size == now.size && d.modified == now.modified;
    };
    if (settings.status() == QSettings::FormatError) {
        lastdamaged = now;
        return true;
    }
    if (size < 0) return false;
    if (same(lastdamaged)) return true;
    if (same(lastchecked)) return false;
    if (binaryjunk(now.path)) {
        lastdamaged = now;
        return true;
    }
    lastchecked = now;
    return false;
}

// A value's text as its line in the file has it, for the values QSettings
// turns into something other than text: an unquoted comma makes a list
// ("12, 13") and "@Variant(...)" a typed value. Values are looked up in
// top-level groups by their plain names, the last line winning as it does
// for QSettings.
bool writtentext(const QString &path, const QString &group, const QString &key, QByteArray *text) {
    if (group.contains('/')) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray wantedgroup = group.toUtf8(), wantedkey = key.toUtf8();
    QByteArray section;
    bool found = false;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        QByteArray line = raw.trimmed();
        if (line.startsWith('[') && line.endsWith(']')) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        int equals = line.indexOf('=');
        if (section != wantedgroup || equals <= 0 || line.left(equals).trimmed() != wantedkey)
            continue;
        *text = line.mid(equals + 1).trimmed();
        found = true;
    }
    return found;
}

// The values of one save, written when its last handle closes.
struct pendingsave {
    std::vector<std::pair<QString, QString>> values; // group/name, text
    int handles = 0;

    // False when the file could not be written.
    bool commit() {
        if (values.empty()) return true;
        if (!usablefile()) {
            platformmessagebox("error trying to write the settings file to disk", "error", mb_ok);
            return false;
        }
        // What Qt made of a damaged file would be written back with the
        // values, and the file would stay damaged: it is replaced by an
        // empty one first (it read as no values already), and this save and
        // the program's other groups' saves then write it whole.
        {
            QSettings probe(QSettings::NativeFormat, QSettings::UserScope, "Kelpmoor", "vemra");
            if (damaged(probe)) {
                QSaveFile empty(probe.fileName());
                if (!empty.open(QIODevice::WriteOnly) || !empty.commit()) {
                    platformmessagebox("error trying to write the settings file to disk", "error",
                                       mb_ok);
                    return false;
                }
            }
        }
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Kelpmoor", "vemra");
        settings.setAtomicSyncRequired(true);
        for (const auto &v : values)
            settings.setValue(v.first, v.second);
        settings.sync();
        if (settings.status() == QSettings::NoError) return true;
        platformmessagebox("error trying to write the settings file to disk", "error", mb_ok);
        return false;
    }
};

class qtkey : public regkey {
  public:
    qtkey(QString group, std::shared_ptr<pendingsave> save)
        : group(std::move(group)), save(std::move(save)) {
        this->save->handles++;
    }

    int queryvalue(const char *name, char *data, unsigned long *size) override {
        QString key = QString::fromUtf8(name ? name : "");
        if (!plainname(key) || !data || !size) return errorparameter;
        QByteArray bytes;
        if (!pendingvalue(key, &bytes)) {
            if (!usablefile()) return errornotfound;
            settingsfile s(group);
            if (damaged(s.settings) || !s.settings.contains(key)) return errornotfound;
            // Whatever QSettings makes of a value, the reader gets its text.
            QVariant value = s.settings.value(key);
            if (value.typeId() == QMetaType::QString)
                bytes = value.toString().toUtf8();
            else if (value.typeId() == QMetaType::QByteArray)
                bytes = value.toByteArray();
            else if (!writtentext(s.settings.fileName(), group, key, &bytes))
                return errornotfound;
        }
        // As with REG_SZ, the stored size counts the terminating NUL.
        unsigned long needed = (unsigned long)bytes.size() + 1;
        if (needed > *size) return errormoredata;
        memcpy(data, bytes.constData(), (size_t)bytes.size());
        data[bytes.size()] = 0;
        *size = needed;
        return 0;
    }

    int setvalue(const char *name, const char *data, unsigned long size) override {
        QString key = QString::fromUtf8(name ? name : "");
        if (!plainname(key) || (!data && size)) return errorparameter;
        QByteArray text(data, (qsizetype)(data ? strnlen(data, size) : 0));
        if (!usablefile()) return erroraccess;
        settingsfile s(group);
        if (!s.settings.isWritable()) return erroraccess;
        save->values.emplace_back(group + '/' + key, QString::fromUtf8(text));
        return 0;
    }

    int createkey(const char *subkey, regkey **result) override {
        if (!subkey || !result) return errorparameter;
        if (!*subkey) {
            *result = new qtkey(group, save);
            return 0;
        }
        QString sub;
        if (!grouppath(subkey, &sub)) return errorparameter;
        *result = new qtkey(group + '/' + sub, save);
        return 0;
    }

    int close() override {
        bool written = --save->handles != 0 || save->commit();
        delete this;
        return written ? 0 : errorwritefault;
    }

  private:
    // A value this save has set but not yet written reads as set.
    bool pendingvalue(const QString &key, QByteArray *bytes) const {
        const QString full = group + '/' + key;
        for (auto v = save->values.rbegin(); v != save->values.rend(); ++v) {
            if (v->first != full) continue;
            *bytes = v->second.toUtf8();
            return true;
        }
        return false;
    }

    QString group;
    std::shared_ptr<pendingsave> save;
};

} // namespace

int qtregistry::openkey(const char *path, regkey **result) {
    QString group;
    if (!result || !programgroup(path, &group)) return errorparameter;
    if (!usablefile()) return errornotfound;
    settingsfile s(group);
    if (damaged(s.settings)) return errornotfound;
    if (s.settings.childKeys().isEmpty() && s.settings.childGroups().isEmpty())
        return errornotfound;
    *result = new qtkey(group, std::make_shared<pendingsave>());
    return 0;
}

int qtregistry::createkey(const char *path, regkey **result) {
    QString group;
    if (!result || !programgroup(path, &group)) return errorparameter;
    *result = new qtkey(group, std::make_shared<pendingsave>());
    return 0;
}
