#include "datastore/DatabaseSettings.h"

#include "common/Settings.h"

DatabaseSettings DatabaseSettings::load() {
    const Settings s;
    DatabaseSettings d;
    d.server = s.value(QStringLiteral("Database/Engine")).trimmed() == QStringLiteral("server");
    d.host = s.value(QStringLiteral("Database/Host")).trimmed();
    d.port = s.intValue(QStringLiteral("Database/Port"), d.port);
    d.database = s.value(QStringLiteral("Database/Name"), d.database).trimmed();
    d.user = s.value(QStringLiteral("Database/User")).trimmed();
    d.sslMode = s.value(QStringLiteral("Database/SslMode"), d.sslMode).trimmed();
    d.caFile = s.value(QStringLiteral("Database/CaFile")).trimmed();
    d.leaseSeconds = qMax(1, s.intValue(QStringLiteral("Database/LeaseSeconds"), d.leaseSeconds));
    return d;
}

void DatabaseSettings::save() const {
    Settings s;
    s.setValue(QStringLiteral("Database/Engine"), server ? QStringLiteral("server") : QStringLiteral("file"));
    s.setValue(QStringLiteral("Database/Host"), host);
    s.setValue(QStringLiteral("Database/Port"), QString::number(port));
    s.setValue(QStringLiteral("Database/Name"), database);
    s.setValue(QStringLiteral("Database/User"), user);
    s.setValue(QStringLiteral("Database/SslMode"), sslMode);
    s.setValue(QStringLiteral("Database/CaFile"), caFile);
    s.setValue(QStringLiteral("Database/LeaseSeconds"), QString::number(leaseSeconds));
}

const PasswordStore::Slot& DatabaseSettings::passwordSlot() {
    static const PasswordStore::Slot slot{QStringLiteral("Database/ServerPassword"),
                                          QByteArrayLiteral("trelwick-office-database-password")};
    return slot;
}

QString DatabaseSettings::password() {
    return PasswordStore::read(passwordSlot()).password.value_or(QString());
}

ServerAddress DatabaseSettings::address() const {
    return address(password());
}

ServerAddress DatabaseSettings::address(const QString& password) const {
    ServerAddress a;
    a.host = host;
    a.port = port;
    a.database = database;
    a.user = user;
    a.password = password;
    a.sslMode = sslMode.isEmpty() ? QStringLiteral("verify-full") : sslMode;
    a.caFile = caFile;
    return a;
}
