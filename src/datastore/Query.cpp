/*
 * Runs SQL text on the local engine or, when the connection has a server, through the server
 * variants. open() reads the whole result into memory before it returns, so moving and reading
 * fields afterwards need no further step of the engine. Cells lie in one byte array with an offset
 * for each, row after row, and m_row picks the current row. Both execSQL() and open() begin with
 * close(), which drops the earlier rows but keeps the statement lines.
 */
#include "datastore/Query.h"

#include "common/TextHelpers.h"
#include "datastore/Connection.h"
#include "datastore/DbError.h"
#include "datastore/Statement.h"
#include "datastore/TADOMain.h"

using Statement::fail;
using Statement::prepare;
using Stmt = Statement::Handle;

Query::Query() : m_conn(&TADOMain::instance().connection()) {}
Query::Query(Connection& connection) : m_conn(&connection) {}

void Query::clear() {
    close();
    m_lines.clear();
}
void Query::add(const QString& line) { m_lines.append(line); }
void Query::setLines(const QStringList& lines) { m_lines = lines; }

void Query::execSQL() {
    close();
    if (m_conn->server())
        return execOnServer();
    sqlite3* db = m_conn->handle();
    Stmt stmt = prepare(db, text());
    int rc;
    // Rows are stepped over and dropped; the loop is needed because one step may stop at a row
    // before the statement is finished.
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        fail(db);
}

void Query::open() {
    close();
    if (m_conn->server())
        return openOnServer();
    sqlite3* db = m_conn->handle();
    Stmt stmt = prepare(db, text());
    m_columns = sqlite3_column_count(stmt.get());
    // When names differ only in case the last column wins: with Id and ID, "id" leads to 1, and
    // the loop below adds ID but not Id, so both spellings read column 1.
    for (int c = 0; c < m_columns; ++c)
        m_names.insert(QString::fromUtf8(sqlite3_column_name(stmt.get(), c)).toLower(), c);
    // The names as the engine spells them, too, wherever they lead to the same column as their lower-case form:
    // callers mostly spell a column as the schema does, and then a read needs no lower-casing.
    for (int c = 0; c < m_columns; ++c) {
        const QString name = QString::fromUtf8(sqlite3_column_name(stmt.get(), c));
        if (m_names.value(name.toLower()) == c)
            m_names.insert(name, c);
    }
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        for (int c = 0; c < m_columns; ++c) {
            const unsigned char* v = sqlite3_column_text(stmt.get(), c);
            if (!v) {
                m_cells.push_back(-1);
                continue;
            }
            m_cells.push_back(m_arena.size());
            // The length is asked after the text, since it is that of the UTF-8 form just
            // produced.
            m_arena.append(reinterpret_cast<const char*>(v), sqlite3_column_bytes(stmt.get(), c));
            m_arena.append('\0');
        }
        ++m_rowCount;
    }
    // Rows read before the failure are dropped, so a failed open() leaves the query inactive.
    if (rc != SQLITE_DONE) {
        close();
        fail(db);
    }
    m_active = true;
}

void Query::close() {
    m_active = false;
    m_columns = 0;
    m_names.clear();
    m_arena.clear();
    m_cells.clear();
    m_rowCount = 0;
    m_row = 0;
}

bool Query::eof() const { return !m_active || m_row >= m_rowCount; }
void Query::next() {
    if (m_row < m_rowCount)
        ++m_row;
}
int Query::recNo() const { return eof() ? 0 : m_row + 1; }
int Query::recordCount() const { return m_rowCount; }

// A closed query has no names, so a read by name fails here, before checkPosition is reached.
int Query::columnIndex(const QString& name) const {
    const auto exact = m_names.constFind(name);
    if (exact != m_names.constEnd())
        return exact.value();
    const auto it = m_names.constFind(name.toLower());
    if (it == m_names.constEnd())
        throw DbError(QStringLiteral("找不到字段 %1").arg(name));
    return it.value();
}

void Query::checkPosition(int position) const {
    if (!m_active || eof())
        throw DbError(QStringLiteral("没有当前记录"));
    if (position < 0 || position >= m_columns)
        throw DbError(QStringLiteral("字段序号 %1 超出范围").arg(position));
}

QString Query::fieldAsString(int position) const {
    checkPosition(position);
    // Cells are stored row by row: with 3 columns, row 2 (from 0) and position 1 give cell 2*3+1 =
    // 7.
    const qint64 at = m_cells[size_t(m_row) * size_t(m_columns) + size_t(position)];
    return at < 0 ? QString() : FromUtf8Exact(m_arena.constData() + at);
}

qint64 Query::fieldAsInteger(int position) const {
    checkPosition(position);
    const qint64 at = m_cells[size_t(m_row) * size_t(m_columns) + size_t(position)];
    if (at < 0)
        return 0;
    const char* v = m_arena.constData() + at;
    // The number's text ends at the first zero byte, the one open() appended unless the value
    // holds one itself.
    return Statement::integerOfText(QByteArrayView(v, qsizetype(qstrlen(v))));
}

QString Query::fieldAsString(const QString& name) const { return fieldAsString(columnIndex(name)); }
qint64 Query::fieldAsInteger(const QString& name) const { return fieldAsInteger(columnIndex(name)); }
bool Query::fieldIsNull(const QString& name) const {
    const int position = columnIndex(name);
    checkPosition(position);
    return m_cells[size_t(m_row) * size_t(m_columns) + size_t(position)] < 0;
}
