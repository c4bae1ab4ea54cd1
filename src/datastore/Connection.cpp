#include "datastore/Connection.h"

#include "datastore/DbError.h"
#include "datastore/DbFileLock.h"
#include "datastore/DbFileVfs.h"
#include "datastore/DbHealth.h"
#include "datastore/Query.h"
#include "datastore/Schema.h"
#include "datastore/ServerLink.h"
#include "datastore/Statement.h"

#include <QFile>

#include <sqlite3.h>

namespace {

// An outside reader (a copy being taken, a database tool) may hold the file for a moment: the engine waits this long
// before it answers that the file is busy.
constexpr int BusyWaitMs = 2000;

[[noreturn]] void fail(sqlite3* db, int rc) {
    const QString text = db ? Statement::engineText(db) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    throw DbError(text);
}

sqlite3* openKeyed(const QString& path, const QString& password, int flags, const char* vfs = nullptr) {
    sqlite3* db = nullptr;
    const QByteArray file = path.toUtf8();
    int rc = sqlite3_open_v2(file.constData(), &db, flags, vfs);
    if (rc != SQLITE_OK)
        fail(db, rc);
    sqlite3_busy_timeout(db, BusyWaitMs);
    const QByteArray key = password.toUtf8();
    rc = sqlite3_key(db, key.constData(), key.size());
    if (rc != SQLITE_OK)
        fail(db, rc);
    // A wrong key or a file that is not a database only shows on the first read.
    rc = sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(db, rc);
    return db;
}

// An empty file opens as an empty database: without the program's tables it is refused here like a garbled one,
// rather than every action failing later on a missing table.
void requireTables(sqlite3* db) {
    sqlite3_stmt* raw = nullptr;
    const char* sql = "select count(*) from sqlite_master where type='table' and name in ('_Group','_Customer')";
    int found = 0;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) == SQLITE_OK && sqlite3_step(raw) == SQLITE_ROW)
        found = sqlite3_column_int(raw, 0);
    sqlite3_finalize(raw);
    if (found != 2)
        throw DbError(QStringLiteral("数据库文件缺少本程序的数据表（文件是空的、不完整或不是本程序的数据库），无法使用。"));
}

} // namespace

std::unique_ptr<Connection> Connection::open(const QString& path, const QString& password) {
    // A missing file is said by the engine as before; there is nothing to hold yet.
    std::shared_ptr<DbFileLock> lock = QFile::exists(path) ? DbFileLock::take(path) : nullptr;
    std::unique_ptr<Connection> c(new Connection(openKeyed(path, password, SQLITE_OPEN_READWRITE, DbFileVfs::name())));
    c->m_lock = std::move(lock);
    requireTables(c->handle());
    DbHealth::watch(c->handle());
    // A database made before passengers keyed on an unconfirmed call were kept gains their table; nothing else changes.
    c->exec(Schema::keyedSql());
    return c;
}

std::unique_ptr<Connection> Connection::create(const QString& path, const QString& password) {
    return std::unique_ptr<Connection>(
        new Connection(openKeyed(path, password, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)));
}

std::unique_ptr<Connection> Connection::openServer(const ServerAddress& address, bool checkTables) {
    std::unique_ptr<Connection> c(new Connection(ServerLink::open(address, checkTables)));
    if (checkTables) {
        // The seats' logins cannot make tables: the administrator's make-database --server adds it.
        Query q(*c);
        q.add(QStringLiteral("select count(*) from pg_catalog.pg_tables where tablename='_keyed' "
                             "and schemaname=current_schema()"));
        q.open();
        if (q.fieldAsInteger(0) != 1)
            throw DbError(QStringLiteral("服务器上的数据库 %1 需要升级（缺少“已拨未确认”乘客表）：请由管理员运行 "
                                         "make-database --server。")
                              .arg(address.database));
    }
    return c;
}

Connection::Connection(sqlite3* db) : m_db(db) {}
Connection::Connection(std::unique_ptr<ServerLink> server) : m_server(std::move(server)) {}

Connection::~Connection() {
    if (m_db) {
        DbHealth::forget(m_db);
        sqlite3_close_v2(m_db);
    }
}

bool Connection::inTransaction() const {
    return m_server ? m_server->inTransaction() : !sqlite3_get_autocommit(m_db);
}

bool Connection::transactionIntact() const {
    // SQLite can roll back by itself after a serious error and then returns to autocommit, so one
    // test answers both questions locally. The server link keeps a failed transaction open, hence
    // its second test.
    return m_server ? m_server->inTransaction() && !m_server->transactionFailed() : !sqlite3_get_autocommit(m_db);
}

void Connection::exec(const QString& sql) {
    if (m_server) {
        for (const QString& statement : ServerSql::split(sql))
            m_server->run(statement);
        return;
    }
    DbHealth::check(m_db, true);
    char* err = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString text = rc == SQLITE_BUSY || !err ? Statement::engineText(m_db) : QString::fromUtf8(err);
        sqlite3_free(err);
        DbHealth::check(m_db, false);
        throw DbError(text);
    }
}
