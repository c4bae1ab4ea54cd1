/*
 * Reads a select forward, row by row. The constructor either prepares a local statement or fetches
 * the server's result, and m_result being set sends the later calls to the server variants. next()
 * must return true before a cell is read.
 */
#include "datastore/QueryCursor.h"

#include "datastore/Connection.h"
#include "datastore/DbError.h"
#include "datastore/TADOMain.h"

QueryCursor::QueryCursor(const QStringList& lines) : QueryCursor(TADOMain::instance().connection(), lines) {}

QueryCursor::QueryCursor(Connection& connection, const QStringList& lines) : m_db(connection.handle()) {
    if (ServerLink* server = connection.server())
        m_result = server->run(lines.join(QLatin1Char('\n')));
    else
        m_stmt = Statement::prepare(m_db, lines.join(QLatin1Char('\n')));
}

// On the local engine names are known before the first next(). With duplicates the first column
// wins here, whereas Query::open() lets the last one win.
int QueryCursor::column(const QString& name) const {
    if (m_result)
        return serverColumn(name);
    const int columns = sqlite3_column_count(m_stmt.get());
    for (int c = 0; c < columns; ++c)
        if (QString::fromUtf8(sqlite3_column_name(m_stmt.get(), c)).compare(name, Qt::CaseInsensitive) == 0)
            return c;
    throw DbError(QStringLiteral("找不到字段 %1").arg(name));
}

bool QueryCursor::next() {
    if (m_result)
        return serverNext();
    const int rc = sqlite3_step(m_stmt.get());
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        Statement::fail(m_db);
    return false;
}

QByteArrayView QueryCursor::text(int column) const {
    if (m_result)
        return serverText(column);
    const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt.get(), column));
    return v ? QByteArrayView(v, sqlite3_column_bytes(m_stmt.get(), column)) : QByteArrayView();
}

qint64 QueryCursor::integer(int column) const {
    if (m_result)
        return Statement::integerOfText(serverText(column));
    // Stored integers are read directly; text such as '12' goes through the same parser as Query's
    // values.
    if (sqlite3_column_type(m_stmt.get(), column) == SQLITE_INTEGER)
        return sqlite3_column_int64(m_stmt.get(), column);
    return Statement::integerOfText(text(column));
}
