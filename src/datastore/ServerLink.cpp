#include "datastore/ServerLink.h"

#include "datastore/DbError.h"

#include <libpq-fe.h>

#include <QRegularExpression>

#include <utility>

namespace {

QByteArray conninfoValue(const QString& v) {
    QByteArray out = v.toUtf8();
    out.replace('\\', "\\\\");
    out.replace('\'', "\\'");
    return '\'' + out + '\'';
}

pg_conn* connect(const ServerAddress& a) {
    QByteArray info = "port=" + QByteArray::number(a.port) + " sslmode=" + conninfoValue(a.sslMode) +
                      " connect_timeout=5 application_name='trelwick' client_encoding='UTF8'";
    // What is left out comes from the client library's own defaults (PGPASSWORD, ~/.pgpass, the local socket).
    const std::pair<const char*, QString> optional[] = {{"host", a.host},       {"dbname", a.database},
                                                         {"user", a.user},       {"password", a.password},
                                                         {"sslrootcert", a.caFile}};
    for (const auto& [key, value] : optional)
        if (!value.isEmpty())
            info += QByteArray(" ") + key + '=' + conninfoValue(value);
    // A dead link must not hang a seat for the system's two hours: the server's side notices within a minute.
    info += " keepalives=1 keepalives_idle=10 keepalives_interval=5 keepalives_count=3";
    return PQconnectdb(info.constData());
}

QString connError(pg_conn* c) { return QString::fromUtf8(PQerrorMessage(c)).trimmed(); }

// Rows of a copy are handed to the client library in pieces of about this size: the server stores the first ones
// while the later ones are still being read.
constexpr qsizetype CopyPiece = 1 << 16;

// The row a copy's failure names ("COPY _customer, line 7, column ..."), counted from 1; 0 when it names none.
qint64 copyLine(pg_result* r) {
    static const QRegularExpression line(QStringLiteral("\\bCOPY \\S+, line (\\d+)"));
    const char* context = PQresultErrorField(r, PG_DIAG_CONTEXT);
    const QRegularExpressionMatch m = line.match(QString::fromUtf8(context ? context : ""));
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

// The length of text before "values" when text is an insert of one row whose values are $1..$n in order, and n.
std::pair<qsizetype, int> singleRowInsert(const QByteArray& text) {
    static const QRegularExpression shape(QStringLiteral("^\\s*insert\\s.*\\b(values)\\s*\\(([$0-9,\\s]*)\\)\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption);
    const QString s = QString::fromUtf8(text);
    const QRegularExpressionMatch m = shape.match(s);
    if (!m.hasMatch())
        return {0, 0};
    const QStringList marks = m.captured(2).split(QLatin1Char(','));
    for (int i = 0; i < marks.size(); ++i)
        if (marks[i].trimmed() != QLatin1Char('$') + QString::number(i + 1))
            return {0, 0};
    return {s.left(m.capturedStart(1)).toUtf8().size(), int(marks.size())};
}

const char* const RequiredTables = "select count(*) from pg_catalog.pg_tables "
                                   "where tablename in ('_group','_customer','_areanumber','_claim') "
                                   "and schemaname = current_schema()";

} // namespace

const QStringList& ServerAddress::sslModes() {
    static const QStringList modes = {QStringLiteral("verify-full"), QStringLiteral("verify-ca"),
                                      QStringLiteral("require"), QStringLiteral("disable")};
    return modes;
}

QString ServerAddress::listedSslMode(const QString& word) {
    for (const QString& mode : sslModes())
        if (mode.compare(word.trimmed(), Qt::CaseInsensitive) == 0) return mode;
    return {};
}

void ServerLink::ResultFree::operator()(pg_result* r) const { PQclear(r); }

QString ServerLink::explain(const QString& text, const ServerAddress& a) {
    const QString where = a.host + QLatin1Char(':') + QString::number(a.port);
    QString plain;
    const auto has = [&](const char* s) { return text.contains(QLatin1String(s), Qt::CaseInsensitive); };
    if (has("password authentication failed") || has("no password supplied") || has("role \""))
        plain = QStringLiteral("数据库服务器拒绝了登录：登录名或密码不对。");
    else if (has("certificate") || has("SSL") || has("TLS") || has("sslmode"))
        plain = has("does not support SSL")
                    ? QStringLiteral("数据库服务器不接受加密连接(TLS)，请联系管理员开启。")
                    : QStringLiteral("无法验证数据库服务器的证书：请检查 CA 证书文件和服务器名称。");
    else if (has("database \"") && has("does not exist"))
        plain = QStringLiteral("数据库服务器上没有名为 %1 的数据库。").arg(a.database);
    else if (has("could not connect") || has("Connection refused") || has("timeout") || has("translate host") ||
             has("server closed the connection") || has("no connection to the server") ||
             has("terminating connection") || has("connection to server"))
        plain = QStringLiteral("无法连接数据库服务器 %1：服务器没有运行或网络不通。").arg(where);
    else if (has("no pg_hba.conf entry") || has("permission denied"))
        plain = QStringLiteral("数据库服务器不允许这个登录名访问，请联系管理员。");
    if (plain.isEmpty())
        return text;
    return plain + QLatin1Char('\n') + text;
}

std::unique_ptr<ServerLink> ServerLink::open(const ServerAddress& address, bool checkTables) {
    if (ServerAddress::listedSslMode(address.sslMode).isEmpty())
        throw DbError(QStringLiteral("数据库设置有误：加密连接（SslMode）的值“%1”不是可选的值（%2），"
                                     "请在 工具→数据库设置 中重新选择。")
                          .arg(address.sslMode.left(40), ServerAddress::sslModes().join(QStringLiteral("、"))));
    pg_conn* conn = connect(address);
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString text = connError(conn);
        PQfinish(conn);
        throw DbError(explain(text, address));
    }
    std::unique_ptr<ServerLink> link(new ServerLink(conn, address));
    if (checkTables) {
        Result r(PQexec(conn, RequiredTables));
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
            link->fail(QString::fromUtf8(PQresultErrorMessage(r.get())));
        if (QByteArray(PQgetvalue(r.get(), 0, 0)) != "4")
            throw DbError(QStringLiteral("服务器上的数据库 %1 还没有建表：请先运行 make-database --server。")
                              .arg(address.database));
    }
    return link;
}

ServerLink::~ServerLink() { PQfinish(m_conn); }

void ServerLink::fail(const QString& serverText) const { throw DbError(explain(serverText, m_address)); }

void ServerLink::ensureOpen() {
    if (PQstatus(m_conn) == CONNECTION_OK)
        return;
    PQreset(m_conn);
    m_prepared.clear();
    if (PQstatus(m_conn) != CONNECTION_OK)
        fail(connError(m_conn));
    m_reconnected = true;
    ++m_generation;
}

bool ServerLink::takeReconnected() { return std::exchange(m_reconnected, false); }

ServerLink::Result ServerLink::run(const ServerSql::Statement& statement) {
    const QByteArray first = statement.text.trimmed().left(8).toLower();
    const bool begins = first.startsWith("begin"), ends = first.startsWith("commit") || first.startsWith("rollback");
    // Rows waiting for a transaction that is undone need not travel; a failure sending them must not keep it open.
    if (first.startsWith("rollback"))
        abandonRows();
    sendRows();
    if (m_transaction && PQstatus(m_conn) != CONNECTION_OK) {
        // The server has undone the transaction with the connection: its later statements must not run on their own.
        if (ends)
            m_transaction = false;
        if (first.startsWith("rollback"))
            return Result(PQmakeEmptyPGresult(m_conn, PGRES_COMMAND_OK));
        fail(QStringLiteral("connection to server was lost; the transaction was undone"));
    }
    ensureOpen();
    const int n = int(statement.parameters.size());
    std::vector<const char*> values(size_t(n), nullptr);
    std::vector<unsigned> types(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        const auto& p = statement.parameters[size_t(i)];
        values[size_t(i)] = p.null ? nullptr : p.value.constData();
        types[size_t(i)] = p.type;
    }
    Result r(PQexecParams(m_conn, statement.text.constData(), n, types.data(), values.data(), nullptr, nullptr, 0));
    check(r, statement.text);
    if (begins) {
        m_transaction = true;
        m_copy.before = m_copy.rows = 0;
    }
    else if (ends)
        m_transaction = false;
    return r;
}

void ServerLink::check(const Result& r, const QByteArray&) {
    const auto status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(r ? QString::fromUtf8(PQresultErrorMessage(r.get())).trimmed() : connError(m_conn));
}

ServerLink::Result ServerLink::runPrepared(const QByteArray& name, const ServerSql::Statement& statement) {
    sendRows();
    if (m_transaction && PQstatus(m_conn) != CONNECTION_OK)
        fail(QStringLiteral("connection to server was lost; the transaction was undone"));
    ensureOpen();
    const int n = int(statement.parameters.size());
    if (!m_prepared.contains(name)) {
        std::vector<unsigned> types(size_t(n), 0);
        for (int i = 0; i < n; ++i)
            types[size_t(i)] = statement.parameters[size_t(i)].type;
        Result p(PQprepare(m_conn, name.constData(), statement.text.constData(), n, types.data()));
        check(p, statement.text);
        m_prepared.insert(name);
    }
    std::vector<const char*> values(size_t(n), nullptr);
    for (int i = 0; i < n; ++i) {
        const auto& p = statement.parameters[size_t(i)];
        values[size_t(i)] = p.null ? nullptr : p.value.constData();
    }
    Result r(PQexecPrepared(m_conn, name.constData(), n, values.data(), nullptr, nullptr, 0));
    check(r, statement.text);
    return r;
}

void ServerLink::alignIds() {
    for (const char* table : {"_group", "_customer", "_areanumber"})
        runScript(QStringLiteral("select setval(pg_get_serial_sequence('%1','uniqid'), "
                                 "coalesce((select max(Uniqid) from %1), 0) + 1, false)")
                      .arg(QLatin1String(table)));
}

bool ServerLink::queueRow(const ServerSql::Statement& row) {
    // Outside a transaction a row is stored when its statement returns, as every other statement's work is.
    if (!m_transaction || PQstatus(m_conn) != CONNECTION_OK)
        return false;
    // A loop sends one text over and over: its shape is read once.
    if (row.text != m_copy.shapeOf) {
        m_copy.shapeOf = row.text;
        m_copy.shape = singleRowInsert(row.text);
        m_copy.statement = ServerSql::copyStatement(row.text.left(m_copy.shape.first));
    }
    const auto [headLength, width] = m_copy.shape;
    if (width == 0 || width != int(row.parameters.size()) || m_copy.statement.isEmpty())
        return false;
    const QByteArray head = row.text.left(headLength);
    if (m_copy.open && m_copy.head != head)
        sendRows();
    if (!m_copy.open) {
        Result r(PQexec(m_conn, m_copy.statement.constData()));
        if (PQresultStatus(r.get()) != PGRES_COPY_IN)
            fail(r ? QString::fromUtf8(PQresultErrorMessage(r.get())).trimmed() : connError(m_conn));
        m_copy.open = true;
        m_copy.head = head;
        m_copy.before += std::exchange(m_copy.rows, 0);
    }
    ServerSql::appendCopyRow(m_copy.pending, row.parameters);
    ++m_copy.rows;
    if (m_copy.pending.size() >= CopyPiece) {
        const QByteArray piece = std::exchange(m_copy.pending, {});
        if (PQputCopyData(m_conn, piece.constData(), int(piece.size())) != 1) {
            m_copy.open = false;
            fail(connError(m_conn));
        }
    }
    return true;
}

void ServerLink::sendRows() {
    if (!m_copy.open)
        return;
    m_copy.open = false;
    const QByteArray rest = std::exchange(m_copy.pending, {});
    if ((!rest.isEmpty() && PQputCopyData(m_conn, rest.constData(), int(rest.size())) != 1) ||
        PQputCopyEnd(m_conn, nullptr) != 1)
        fail(connError(m_conn));
    Result r(PQgetResult(m_conn));
    while (PGresult* more = PQgetResult(m_conn))
        PQclear(more);
    if (PQresultStatus(r.get()) == PGRES_COMMAND_OK)
        return;
    const qint64 line = r ? copyLine(r.get()) : 0;
    const QString text = r ? QString::fromUtf8(PQresultErrorMessage(r.get())).trimmed() : connError(m_conn);
    throw DbError(explain(text, m_address), line > 0 ? m_copy.before + line : 0);
}

void ServerLink::abandonRows() noexcept {
    if (!m_copy.open)
        return;
    m_copy.open = false;
    m_copy.pending.clear();
    // The server answers an abandoned copy with an error, which the rollback that follows clears.
    if (PQputCopyEnd(m_conn, "abandoned") == 1)
        while (PGresult* r = PQgetResult(m_conn))
            PQclear(r);
}

void ServerLink::forget(const QByteArray& name) noexcept {
    // While a copy is open nothing else may travel on the connection: the statement stays until the connection
    // ends (no name is ever prepared twice).
    if (!m_prepared.remove(name) || PQstatus(m_conn) != CONNECTION_OK || m_copy.open)
        return;
    PQclear(PQexec(m_conn, ("deallocate " + name).constData()));
}

void ServerLink::runScript(const QString& sql) {
    sendRows();
    ensureOpen();
    const QByteArray text = sql.toUtf8();
    Result r(PQexec(m_conn, text.constData()));
    check(r, text);
}

bool ServerLink::inTransaction() const {
    const auto s = PQtransactionStatus(m_conn);
    return m_transaction || s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

bool ServerLink::transactionFailed() const {
    return PQtransactionStatus(m_conn) == PQTRANS_INERROR || (m_transaction && PQstatus(m_conn) != CONNECTION_OK);
}
