#include "common/Settings.h"

#include "common/AppInfo.h"

#include <QFile>
#include <QSettings>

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

void Settings::setValue(const QString& key, const QString& value) {
    {
        QSettings s(m_path, QSettings::IniFormat);
        s.setValue(key, value);
        s.sync();
    }
    QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
