#include "common/Settings.h"

#include "common/AppInfo.h"

#include <QFile>
#include <QSettings>

Settings::Settings(const QString& fileName) : m_path(AppInfo::settingsFolder() + fileName) {}

QString Settings::value(const QString& key, const QString& fallback) const {
    QSettings s(m_path, QSettings::IniFormat);
    return s.value(key, fallback).toString();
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
