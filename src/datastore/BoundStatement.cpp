/*
 * Runs one prepared statement again and again, either in the local SQLite file or over the server
 * link. The connection given at construction settles which, and each method shown here branches on
 * m_server first. A round is the bind calls followed by exec().
 */
#include "datastore/BoundStatement.h"

#include "datastore/Connection.h"
#include "datastore/DbHealth.h"
#include "datastore/TADOMain.h"

BoundStatement::BoundStatement(const QString& text) : BoundStatement(TADOMain::instance().connection(), text) {}

BoundStatement::BoundStatement(Connection& connection, const QString& text)
    : m_db(connection.handle()), m_server(connection.server()) {
    if (m_server)
        prepareOnServer(text);
    else
        m_stmt = Statement::prepare(m_db, text);
}

void BoundStatement::bindText(int parameter, const QString& value) {
    if (m_server)
        return bindOnServer(parameter, value.toUtf8(), 0, false);
    const QByteArray utf8 = value.toUtf8();
    // The engine copies the bytes during the call, because utf8 is gone when this method returns.
    if (sqlite3_bind_text(m_stmt.get(), parameter, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        Statement::fail(m_db);
}

void BoundStatement::bindInteger(int parameter, qint64 value) {
    if (m_server)
        return bindOnServer(parameter, QByteArray::number(value), 20, false);
    if (sqlite3_bind_int64(m_stmt.get(), parameter, value) != SQLITE_OK)
        Statement::fail(m_db);
}

void BoundStatement::bindNull(int parameter) {
    if (m_server)
        return bindOnServer(parameter, QByteArray(), 0, true);
    if (sqlite3_bind_null(m_stmt.get(), parameter) != SQLITE_OK)
        Statement::fail(m_db);
}

void BoundStatement::exec() {
    if (m_server)
        return execOnServer();
    DbHealth::check(m_db, !sqlite3_stmt_readonly(m_stmt.get()));
    int rc;
    while ((rc = sqlite3_step(m_stmt.get())) == SQLITE_ROW) {
    }
    sqlite3_reset(m_stmt.get());
    // Cleared values become null, so a parameter left unbound in the next round stores null, not
    // the previous row's value. rc is tested only afterwards, so a failed run also leaves the
    // statement reset.
    sqlite3_clear_bindings(m_stmt.get());
    if (rc != SQLITE_DONE)
        Statement::fail(m_db);
}
