#include "platform/qt/qtregistry.h"

#include <QSettings>
#include <QString>
#include <QStringList>
#include <cstring>

namespace {

// The registry's own result codes, so callers can tell them apart in logs.
enum : int {
    errornotfound = 2,
    erroraccess = 5,
    errorparameter = 87,
    errormoredata = 234,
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

// NativeFormat and the two names give the same file in every process.
struct settingsfile {
    QSettings settings{QSettings::NativeFormat, QSettings::UserScope, "Kelpmoor", "vemra"};

    explicit settingsfile(const QString &group) {
        settings.setAtomicSyncRequired(true);
        settings.beginGroup(group);
    }
};

class qtkey : public regkey {
  public:
    explicit qtkey(QString group) : group(std::move(group)) {}

    int queryvalue(const char *name, char *data, unsigned long *size) override {
        QString key = QString::fromUtf8(name ? name : "");
        if (!plainname(key) || !data || !size) return errorparameter;
        settingsfile s(group);
        if (s.settings.status() != QSettings::NoError || !s.settings.contains(key))
            return errornotfound;
        // Only text reads as a value; a list or another type is a damaged entry.
        QVariant value = s.settings.value(key);
        QByteArray bytes;
        if (value.typeId() == QMetaType::QString)
            bytes = value.toString().toUtf8();
        else if (value.typeId() == QMetaType::QByteArray)
            bytes = value.toByteArray();
        else
            return errornotfound;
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
        settingsfile s(group);
        s.settings.setValue(key, QString::fromUtf8(text));
        s.settings.sync();
        return s.settings.status() == QSettings::NoError ? 0 : erroraccess;
    }

    int createkey(const char *subkey, regkey **result) override {
        if (!subkey || !result) return errorparameter;
        if (!*subkey) {
            *result = new qtkey(group);
            return 0;
        }
        QString sub;
        if (!grouppath(subkey, &sub)) return errorparameter;
        *result = new qtkey(group + '/' + sub);
        return 0;
    }

    void close() override { delete this; }

  private:
    QString group;
};

} // namespace

int qtregistry::openkey(const char *path, regkey **result) {
    QString group;
    if (!result || !programgroup(path, &group)) return errorparameter;
    settingsfile s(group);
    if (s.settings.status() != QSettings::NoError) return errornotfound;
    if (s.settings.childKeys().isEmpty() && s.settings.childGroups().isEmpty())
        return errornotfound;
    *result = new qtkey(group);
    return 0;
}

int qtregistry::createkey(const char *path, regkey **result) {
    QString group;
    if (!result || !programgroup(path, &group)) return errorparameter;
    *result = new qtkey(group);
    return 0;
}
