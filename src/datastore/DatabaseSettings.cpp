/*
 * Turns the Database group of the settings into a DatabaseSettings value and back, and builds from
 * it the ServerAddress for a connection. Loading refuses nothing itself: it notes an unknown
 * engine or a misread limit in the value, and checkEngine() throws on the engine later. One table
 * of limits drives both load and save, so their keys agree. The password joins only in address().
 */
#include "datastore/DatabaseSettings.h"

#include "datastore/DbError.h"
#include "common/Settings.h"

DatabaseSettings DatabaseSettings::load() {
    const Settings s;
    DatabaseSettings d;
    const QString engine = s.value(QStringLiteral("Database/Engine")).trimmed();
    // An empty engine means the local file. Any other unknown text also leaves server false, so a
    // caller that skips checkEngine() would take it for the local file.
    d.server = engine.compare(QLatin1String("server"), Qt::CaseInsensitive) == 0;
    if (!d.server && !engine.isEmpty() && engine.compare(QLatin1String("file"), Qt::CaseInsensitive) != 0)
        d.unlistedEngine = engine;
    d.host = s.value(QStringLiteral("Database/Host")).trimmed();
    d.port = s.intValue(QStringLiteral("Database/Port"), d.port);
    d.database = s.value(QStringLiteral("Database/Name"), d.database).trimmed();
    d.user = s.value(QStringLiteral("Database/User")).trimmed();
    // Kept as written when it names no mode of the list: opening then refuses it by name, never another mode.
    const QString mode = s.value(QStringLiteral("Database/SslMode"), d.sslMode).trimmed();
    const QString listed = ServerAddress::listedSslMode(mode);
    if (!mode.isEmpty()) d.sslMode = listed.isEmpty() ? mode : listed;
    d.caFile = s.value(QStringLiteral("Database/CaFile")).trimmed();
    d.leaseSeconds = qMax(1, s.intValue(QStringLiteral("Database/LeaseSeconds"), d.leaseSeconds));
    // A limit of 0 or less would mean none at all: each is at least 1, and at most what makes sense for it.
    for (const Limit& limit : limitSettings()) {
        const QString key = QLatin1String("Database/") + QLatin1String(limit.key);
        const QString text = s.value(key).trimmed();
        if (text.isEmpty()) continue;
        int& value = d.limits.*limit.value;
        bool ok = false;
        const int n = text.toInt(&ok);
        if (ok && n >= limit.low && n <= limit.high) {
            value = n;
            continue;
        }
        // A number out of range moves to the nearest end: ConnectTimeout 500 becomes 300. Text
        // that toInt() cannot read, even a number too big for int, leaves the default. Both are
        // recorded below.
        if (ok) value = qBound(limit.low, n, limit.high);
        d.misreadLimits.append({QString::fromLatin1(limit.key), text});
    }
    return d;
}

void DatabaseSettings::save() const {
    Settings s;
    // An engine kept in unlistedEngine is not written back: server is false then, so file is
    // stored.
    s.setValue(QStringLiteral("Database/Engine"), server ? QStringLiteral("server") : QStringLiteral("file"));
    s.setValue(QStringLiteral("Database/Host"), host);
    s.setValue(QStringLiteral("Database/Port"), QString::number(port));
    s.setValue(QStringLiteral("Database/Name"), database);
    s.setValue(QStringLiteral("Database/User"), user);
    s.setValue(QStringLiteral("Database/SslMode"), sslMode);
    s.setValue(QStringLiteral("Database/CaFile"), caFile);
    s.setValue(QStringLiteral("Database/LeaseSeconds"), QString::number(leaseSeconds));
    // Limits are stored as used: a 500 cut to 300 on loading is saved as 300 and is then no longer
    // misread.
    for (const Limit& limit : limitSettings())
        s.setValue(QLatin1String("Database/") + QLatin1String(limit.key), QString::number(limits.*limit.value));
}

// Both ends of a range are inclusive. A new limit needs a row here and a larger array size here
// and in the header.
const std::array<DatabaseSettings::Limit, 7>& DatabaseSettings::limitSettings() {
    static const std::array<Limit, 7> limits{{
        {"ConnectTimeout", &ServerLimits::connectSeconds, 1, 300},
        {"StatementTimeout", &ServerLimits::statementSeconds, 1, 3600},
        {"LockTimeout", &ServerLimits::lockSeconds, 1, 3600},
        {"KeepaliveIdle", &ServerLimits::keepaliveIdle, 1, 3600},
        {"KeepaliveInterval", &ServerLimits::keepaliveInterval, 1, 600},
        {"KeepaliveCount", &ServerLimits::keepaliveCount, 1, 60},
        {"TcpUserTimeout", &ServerLimits::userTimeoutSeconds, 1, 3600},
    }};
    return limits;
}

const PasswordStore::Slot& DatabaseSettings::passwordSlot() {
    static const PasswordStore::Slot slot{QStringLiteral("Database/ServerPassword"),
                                          QByteArrayLiteral("trelwick-office-database-password")};
    return slot;
}

QString DatabaseSettings::password() {
    return PasswordStore::read(passwordSlot()).password.value_or(QString());
}

void DatabaseSettings::checkEngine() const {
    if (!unlistedEngine.isEmpty())
        throw DbError(QStringLiteral("数据库设置有误：数据库位置（Engine）的值“%1”不是可选的值（file、server），"
                                     "请在 工具→数据库设置 中重新选择。")
                          .arg(unlistedEngine.left(40)));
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
    // load() never leaves the mode empty, but the field is public: emptied elsewhere, it falls
    // back to the strict default.
    a.sslMode = sslMode.isEmpty() ? QStringLiteral("verify-full") : sslMode;
    a.caFile = caFile;
    a.limits = limits;
    return a;
}
