// The office server's side of the query classes: the same calls, the statement's values sent as parameters.
#include "datastore/BoundStatement.h"
#include "datastore/Connection.h"
#include "datastore/DbError.h"
#include "datastore/Query.h"
#include "datastore/QueryCursor.h"
#include "datastore/ServerLink.h"

#include <QCryptographicHash>

#include <libpq-fe.h>

#include <algorithm>
#include <atomic>

namespace {

// With a gate, both statements go through runBehind in one exchange, so the query reads the rows
// as the gate left them; an empty name there means the query is not prepared. Without one, a
// reused query is prepared under its name and the rest run directly.
ServerLink::Result runQuery(ServerLink& server, const QString& text, bool reused, const QString& gate) {
    if (!reused && gate.isEmpty())
        return server.run(text);
    const ServerSql::Statement statement = ServerSql::rewrite(text);
    QByteArray name;
    if (reused) {
        // The name stands for the text and its values' types: the same text with other types is another statement.
        QCryptographicHash hash(QCryptographicHash::Sha1);
        hash.addData(statement.text);
        for (const auto& p : statement.parameters)
            hash.addData(QByteArrayView(reinterpret_cast<const char*>(&p.type), sizeof p.type));
        // The values are not part of the hash, so queries that differ only in their values share
        // one prepared statement as long as the types agree.
        name = "trelwick_reused_" + hash.result().toHex();
    }
    if (!gate.isEmpty())
        return server.runBehind(ServerSql::rewrite(gate), name, statement);
    return server.runPrepared(name, statement);
}

} // namespace

void Query::execOnServer() { runQuery(*m_conn->server(), text(), m_reused, m_gate); }

void Query::openOnServer() {
    // The result is freed on return, so every cell is copied out of it here.
    const ServerLink::Result r = runQuery(*m_conn->server(), text(), m_reused, m_gate);
    pg_result* res = r.get();
    m_columns = PQnfields(res);
    for (int c = 0; c < m_columns; ++c)
        m_names.insert(QString::fromUtf8(PQfname(res, c)).toLower(), c);
    m_rowCount = PQntuples(res);
    m_cells.reserve(size_t(m_rowCount) * size_t(m_columns));
    for (int row = 0; row < m_rowCount; ++row) {
        for (int c = 0; c < m_columns; ++c) {
            // Cells lie row by row, each an offset into the arena, which may move as it grows.
            // From an empty arena, "ab", null, "c" give 0, -1, 3: the ending zero byte takes one
            // place, and an empty text still has an offset, unlike null.
            if (PQgetisnull(res, row, c)) {
                m_cells.push_back(-1);
                continue;
            }
            m_cells.push_back(m_arena.size());
            m_arena.append(PQgetvalue(res, row, c), PQgetlength(res, row, c));
            m_arena.append('\0');
        }
    }
    m_active = true;
}

int QueryCursor::serverColumn(const QString& name) const {
    const int c = PQfnumber(m_result.get(), name.toLower().toUtf8().constData());
    if (c < 0)
        throw DbError(QStringLiteral("找不到字段 %1").arg(name));
    return c;
}

bool QueryCursor::serverNext() {
    // At the last row m_row stays put, so that row remains readable after false.
    if (m_row + 1 >= PQntuples(m_result.get()))
        return false;
    ++m_row;
    return true;
}

// The view points into m_result and is valid only while that result lives. Null gives a view
// without data; an empty text gives one of length 0 that has a pointer.
QByteArrayView QueryCursor::serverText(int column) const {
    if (PQgetisnull(m_result.get(), m_row, column))
        return {};
    return QByteArrayView(PQgetvalue(m_result.get(), m_row, column), PQgetlength(m_result.get(), m_row, column));
}

void BoundStatement::prepareOnServer(const QString& text) {
    static std::atomic<int> counter{0};
    int placeholders = 0;
    m_serverStatement = ServerSql::rewrite(text, &placeholders);
    // A value written into the text would become a parameter itself and shift the numbering of the
    // ? places.
    if (!m_serverStatement.parameters.empty())
        throw DbError(QStringLiteral("预备语句只能用 ? 代表取值"));
    m_serverStatement.parameters.resize(size_t(placeholders));
    m_name = "trelwick_bound_" + QByteArray::number(++counter);
}

void BoundStatement::bindOnServer(int parameter, const QByteArray& value, unsigned type, bool null) {
    // Parameters count from 1: number 1 fills slot 0.
    if (parameter < 1 || size_t(parameter) > m_serverStatement.parameters.size())
        throw DbError(QStringLiteral("参数序号 %1 超出范围").arg(parameter));
    auto& p = m_serverStatement.parameters[size_t(parameter - 1)];
    // The server fixes a parameter's type when it first parses the statement: an integer stays one.
    if (type != 0)
        p.type = type;
    p.value = value;
    p.null = null;
}

void BoundStatement::execOnServer() {
    // Remembers how many rows the transaction had queued before this statement's first, for
    // finish() to subtract.
    if (m_firstQueued < 0)
        m_firstQueued = m_server->rowsQueued();
    if (!m_server->queueRow(m_serverStatement))
        m_server->runPrepared(m_name, m_serverStatement);
    // The types stay for the next row; a parameter not bound again is sent as empty, not null.
    for (auto& p : m_serverStatement.parameters) {
        p.value.clear();
        p.null = false;
    }
}

void BoundStatement::finish() {
    if (!m_server)
        return;
    try {
        m_server->sendRows();
    } catch (const DbError& e) {
        // The link counts rows across the transaction: with 40 queued earlier, refused row 43 is
        // this statement's row 3. A row from before it is reported as 0.
        const qint64 row = e.row() - std::max<qint64>(m_firstQueued, 0);
        throw DbError(e.text(), e.row() > 0 && row > 0 ? row : 0);
    }
}

// Does not call finish(): a caller that wants a refused row reported by its number must do so
// first.
BoundStatement::~BoundStatement() {
    if (m_server)
        m_server->forget(m_name);
}
