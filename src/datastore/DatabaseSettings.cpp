#include "datastore/DatabaseSettings.h"

#include "common/SecretSeal.h"
#include "common/Settings.h"

namespace {

const QByteArray Purpose = "trelwick-office-database-password";

QString databaseKey() { return Settings().value(QStringLiteral("Database/Password")); }

} // namespace

DatabaseSettings DatabaseSettings::load() {
    const Settings s;
    DatabaseSettings d;
    d.server = s.value(QStringLiteral("Database/Engine")).trimmed() == QStringLiteral("server");
    d.host = s.value(QStringLiteral("Database/Host")).trimmed();
    d.port = s.intValue(QStringLiteral("Database/Port"), d.port);
    d.database = s.value(QStringLiteral("Database/Name"), d.database).trimmed();
    d.user = s.value(QStringLiteral("Database/User")).trimmed();
    d.sealedPassword = s.value(QStringLiteral("Database/ServerPassword")).trimmed();
    d.sslMode = s.value(QStringLiteral("Database/SslMode"), d.sslMode).trimmed();
    d.caFile = s.value(QStringLiteral("Database/CaFile")).trimmed();
    d.leaseSeconds = qMax(1, s.intValue(QStringLiteral("Database/LeaseSeconds"), d.leaseSeconds));
    // A limit of 0 or less would mean none at all: each is at least a second, and at most an hour.
    const auto seconds = [&](const char* key, int& value) {
        value = qBound(1, s.intValue(QLatin1String("Database/") + QLatin1String(key), value), 3600);
    };
    seconds("ConnectTimeout", d.limits.connectSeconds);
    seconds("StatementTimeout", d.limits.statementSeconds);
    seconds("LockTimeout", d.limits.lockSeconds);
    seconds("KeepaliveIdle", d.limits.keepaliveIdle);
    seconds("KeepaliveInterval", d.limits.keepaliveInterval);
    seconds("KeepaliveCount", d.limits.keepaliveCount);
    seconds("TcpUserTimeout", d.limits.userTimeoutSeconds);
    return d;
}

void DatabaseSettings::save() const {
    Settings s;
    s.setValue(QStringLiteral("Database/Engine"), server ? QStringLiteral("server") : QStringLiteral("file"));
    s.setValue(QStringLiteral("Database/Host"), host);
    s.setValue(QStringLiteral("Database/Port"), QString::number(port));
    s.setValue(QStringLiteral("Database/Name"), database);
    s.setValue(QStringLiteral("Database/User"), user);
    s.setValue(QStringLiteral("Database/ServerPassword"), sealedPassword);
    s.setValue(QStringLiteral("Database/SslMode"), sslMode);
    s.setValue(QStringLiteral("Database/CaFile"), caFile);
    s.setValue(QStringLiteral("Database/LeaseSeconds"), QString::number(leaseSeconds));
}

void DatabaseSettings::setPassword(const QString& password) {
    sealedPassword = password.isEmpty() ? QString() : SecretSeal::seal(password, databaseKey(), Purpose);
}

QString DatabaseSettings::password() const {
    if (sealedPassword.isEmpty())
        return QString();
    return SecretSeal::open(sealedPassword, databaseKey(), Purpose).value_or(QString());
}

ServerAddress DatabaseSettings::address() const {
    ServerAddress a;
    a.host = host;
    a.port = port;
    a.database = database;
    a.user = user;
    a.password = password();
    a.sslMode = sslMode.isEmpty() ? QStringLiteral("verify-full") : sslMode;
    a.caFile = caFile;
    a.limits = limits;
    return a;
}
