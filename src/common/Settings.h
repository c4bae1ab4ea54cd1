#pragma once
#include <QString>
#include <QVariant>

// Deployment settings of a program, kept in "<program>.ini" in the settings folder: beside a portable program, in the
// user's own settings folder when installed (mode 0600: it holds secrets).
class Settings {
public:
    // fileName is relative to the settings folder, e.g. "Trelwick.ini".
    explicit Settings(const QString& fileName = QStringLiteral("Trelwick.ini"));

    QString path() const { return m_path; }
    QString value(const QString& key, const QString& fallback = {}) const;
    int intValue(const QString& key, int fallback) const;
    // False when the file could not be written; it is then as it was.
    bool setValue(const QString& key, const QString& value);
    // What the operator is told when setValue() failed.
    QString writeFailure() const;

private:
    QString m_path;
};
