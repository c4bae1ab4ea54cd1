#include "common/Settings.h"

#include "common/AppInfo.h"

#include <QFile>
#include <QSettings>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The text after "key=" in section [group] of an INI file, as written; empty when it is not there.
QString rawIniValue(const QString& path, const QString& key) {
    const qsizetype slash = key.lastIndexOf(QLatin1Char('/'));
    const QString group = slash < 0 ? QStringLiteral("General") : key.left(slash);
    const QString name = key.mid(slash + 1);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QString section = QStringLiteral("General");
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && section == group && line.left(eq).trimmed() == name)
            return line.mid(eq + 1).trimmed();
    }
    return {};
}

// Makes the settings file its owner's alone, creating it empty (never through a link) when it is not there yet.
void makePrivate(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    ::fchmod(fd, 0600);
    ::close(fd);
}

} // namespace

Settings::Settings(const QString& fileName) : m_path(AppInfo::settingsFolder() + fileName) {}

QString Settings::value(const QString& key, const QString& fallback) const {
    QSettings s(m_path, QSettings::IniFormat);
    const QVariant v = s.value(key);
    if (!v.isValid())
        return fallback;
    // The INI reader takes an unquoted value with a comma for a list of values; these settings are single texts
    // (about lines, addresses, passwords), so such a value is read whole, as the operator wrote it.
    if (v.typeId() == QMetaType::QStringList)
        return rawIniValue(m_path, key);
    return v.toString();
}

int Settings::intValue(const QString& key, int fallback) const {
    bool ok = false;
    const int v = value(key).toInt(&ok);
    return ok ? v : fallback;
}

bool Settings::setValue(const QString& key, const QString& value) {
    // The file is written through a new file renamed over the old one, which takes the old one's mode (a new one
    // gets the umask's): made private first, the key in it is never readable by others, not even for a moment.
    // A write that fails (a full disk) leaves the old file whole; the failure is only known from the status.
    makePrivate(m_path);
    bool written = false;
    {
        QSettings s(m_path, QSettings::IniFormat);
        s.setValue(key, value);
        s.sync();
        written = s.status() == QSettings::NoError;
    }
    makePrivate(m_path);
    return written;
}

QString Settings::writeFailure() const {
    return QStringLiteral("无法保存设置文件\"%1\"（磁盘已满或没有写入权限），原有设置没有改动。").arg(m_path);
}
