#include "datastore/ServerLink.h"

#include "datastore/DbError.h"
#include "datastore/ServerWait.h"

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <optional>

#include <thread>
#include <utility>

namespace {

// Quotes a value for a libpq connection string. Backslashes are doubled before apostrophes are
// escaped; the other way round, the backslash put before an apostrophe would itself be doubled and
// the quote would end early. The value o'k becomes 'o\'k'.
QByteArray conninfoValue(const QString& v) {
    QByteArray out = v.toUtf8();
    out.replace('\\', "\\\\");
    out.replace('\'', "\\'");
    return '\'' + out + '\'';
}

// addresses: the host's addresses looked up already (the host's name then stays for the certificate's check).
QByteArray connectionInfo(const ServerAddress& a, const QStringList& addresses = {}) {
    const ServerLimits& l = a.limits;
    QByteArray info = "port=" + QByteArray::number(a.port) + " sslmode=" + conninfoValue(a.sslMode) +
                      " application_name='trelwick' client_encoding='UTF8'";
    // What is left out comes from the client library's own defaults (PGPASSWORD, ~/.pgpass, the local socket).
    const std::pair<const char*, QString> optional[] = {{"host", a.host},       {"dbname", a.database},
                                                         {"user", a.user},       {"password", a.password},
                                                         {"sslrootcert", a.caFile}};
    for (const auto& [key, value] : optional)
        if (!value.isEmpty() && !(addresses.size() > 1 && qstrcmp(key, "host") == 0))
            info += QByteArray(" ") + key + '=' + conninfoValue(value);
    // One name for each address, as the client library pairs them.
    if (addresses.size() > 1)
        info += " host=" + conninfoValue(QStringList(addresses.size(), a.host).join(QLatin1Char(',')));
    if (!addresses.isEmpty())
        info += " hostaddr=" + conninfoValue(addresses.join(QLatin1Char(',')));
    // A dead link must not hang a seat for the system's two hours: probes find a silent one, and data the far side
    // does not take ends the connection.
    info += " keepalives=1 keepalives_idle=" + QByteArray::number(l.keepaliveIdle) +
            " keepalives_interval=" + QByteArray::number(l.keepaliveInterval) +
            " keepalives_count=" + QByteArray::number(l.keepaliveCount) +
            " tcp_user_timeout=" + QByteArray::number(qint64(l.userTimeoutSeconds) * 1000);
    // The server's own limits on every statement of the session; and a statement of a seat that went away (this
    // program gave the connection up) is stopped within seconds instead of running to its end.
    info += " options=" + conninfoValue(QStringLiteral("-c statement_timeout=%1 -c lock_timeout=%2 "
                                                       "-c client_connection_check_interval=2000")
                                            .arg(qint64(l.statementSeconds) * 1000)
                                            .arg(qint64(l.lockSeconds) * 1000));
    return info;
}

QString connError(pg_conn* c) { return QString::fromUtf8(PQerrorMessage(c)).trimmed(); }

// Rows of a copy are handed to the client library in pieces of about this size: the server stores the first ones
// while the later ones are still being read.
constexpr qsizetype CopyPiece = 1 << 16;
// How many pieces the client library may hold unsent before the program waits for the socket to take them.
constexpr int UnsentPieces = 16;

// The row a copy's failure names ("COPY _customer, line 7, column ..."), counted from 1; 0 when it names none.
qint64 copyLine(pg_result* r) {
    static const QRegularExpression line(QStringLiteral("\\bCOPY \\S+, line (\\d+)"));
    // The field is null when the error carries no context; it is then read as empty text and the
    // answer is 0.
    const char* context = PQresultErrorField(r, PG_DIAG_CONTEXT);
    const QRegularExpressionMatch m = line.match(QString::fromUtf8(context ? context : ""));
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

// The length of text before "values" when text is an insert of one row whose values are $1..$n in order, and n.
std::pair<qsizetype, int> singleRowInsert(const QByteArray& text) {
    // For "insert into t(a,b) values($1,$2)" the answer is {19, 2}. The marks must run 1, 2, 3
    // without gaps because a COPY row is written in the order of the parameters; "values($2,$1)"
    // or an empty list gives {0, 0}.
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
    // The match counts UTF-16 units while queueRow cuts the UTF-8 bytes, so the head is converted
    // back before it is measured.
    return {s.left(m.capturedStart(1)).toUtf8().size(), int(marks.size())};
}

// How long the server is given to answer a cancel before the connection is given up instead.
constexpr qint64 CancelGraceMs = 3000;

// Asks the server to stop the statement the connection runs. The client library makes the request on a connection
// of its own and waits for the server to take it, without a limit: it runs beside the window and ends by itself.
void requestCancel(pg_conn* conn) {
    PGcancel* cancel = PQgetCancel(conn);
    if (!cancel)
        return;
    std::thread([cancel] {
        char error[256];
        PQcancel(cancel, error, sizeof error);
        PQfreeCancel(cancel);
    }).detach();
}

// The addresses of the server's name, looked up beside the window: the client library would ask the name server
// on this thread, and one that does not answer would hold the window. Nothing to look up (an address, a socket
// folder, several hosts, or off the GUI thread) gives none: the client library then takes the host as it is.
QStringList lookUp(const ServerAddress& a, bool background) {
    const QCoreApplication* app = QCoreApplication::instance();
    if (a.host.isEmpty() || a.host.startsWith(QLatin1Char('/')) || a.host.contains(QLatin1Char(',')) ||
        QHostAddress().setAddress(a.host) || !app || QThread::currentThread() != app->thread())
        return {};
    QEventLoop loop;
    std::optional<QHostInfo> found;
    const int id = QHostInfo::lookupHost(a.host, &loop, [&](const QHostInfo& info) {
        found = info;
        loop.quit();
    });
    QTimer::singleShot(qint64(a.limits.connectSeconds) * 1000, &loop, &QEventLoop::quit);
    if (!found)
        loop.exec(background ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    if (!found) {
        QHostInfo::abortHostLookup(id);
        throw DbError(QStringLiteral("在 %1 秒内查不到数据库服务器 %2 的地址：名称服务器没有回答或网络不通。")
                          .arg(a.limits.connectSeconds)
                          .arg(a.host));
    }
    QStringList out;
    for (const QHostAddress& address : found->addresses())
        out.append(address.toString());
    if (out.isEmpty())
        throw DbError(ServerLink::explain(QStringLiteral("could not translate host name \"%1\"").arg(a.host), a));
    return out;
}

// A new connection, made within the limit; the window goes on meanwhile. Throws DbError with the plain reason.
pg_conn* connectWithin(const ServerAddress& a, bool background) {
    pg_conn* c = PQconnectStart(connectionInfo(a, lookUp(a, background)).constData());
    if (!c)
        throw DbError(QStringLiteral("内存不足，无法连接数据库服务器。"));
    ServerWait wait(QStringLiteral("正在连接办公室数据库服务器……"), qint64(a.limits.connectSeconds) * 1000, background);
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (PQstatus(c) != CONNECTION_BAD && state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        const ServerWait::Outcome outcome = wait.wait(PQsocket(c), state == PGRES_POLLING_WRITING);
        if (outcome != ServerWait::Outcome::Ready) {
            PQfinish(c);
            const QString where = a.host + QLatin1Char(':') + QString::number(a.port);
            throw DbError(outcome == ServerWait::Outcome::Late
                              ? QStringLiteral("数据库服务器 %1 在 %2 秒内没有接受连接：服务器停住了或网络不通。")
                                    .arg(where)
                                    .arg(a.limits.connectSeconds)
                              : QStringLiteral("已取消连接数据库服务器 %1。").arg(where));
        }
        state = PQconnectPoll(c);
    }
    if (PQstatus(c) != CONNECTION_OK) {
        const QString text = connError(c);
        PQfinish(c);
        throw DbError(ServerLink::explain(text, a));
    }
    // Nothing the program hands the client library may wait for the server: the waits are the program's own.
    PQsetnonblocking(c, 1);
    return c;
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
    if (has("statement timeout"))
        plain = QStringLiteral("数据库服务器在 %1 秒内没有做完这一步：已停止，这一步的改动没有保存。")
                    .arg(a.limits.statementSeconds);
    else if (has("lock timeout"))
        plain = QStringLiteral("要改的数据正被另一个座席的操作占用，等了 %1 秒仍未放开：这一步的改动没有保存，请稍后再试。")
                    .arg(a.limits.lockSeconds);
    else if (has("due to user request"))
        plain = QStringLiteral("已取消：数据库服务器已停止这一步，改动没有保存。");
    else if (has("password authentication failed") || has("no password supplied") || has("role \""))
        plain = QStringLiteral("数据库服务器拒绝了登录：登录名或密码不对。");
    else if (has("certificate") || has("SSL") || has("TLS") || has("sslmode"))
        plain = has("does not support SSL")
                    ? QStringLiteral("数据库服务器不接受加密连接（TLS），请联系管理员开启。")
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

// One exchange at a time on a connection: a handler that runs while another exchange waits (a timer, a line event)
// is told so instead of mixing its statement into the other's.
class ServerLink::Busy {
public:
    explicit Busy(ServerLink& link) : m_link(link), m_was(link.m_busyBackground) {
        link.refuseWhileBusy();
        link.m_busy = true;
        link.m_busyBackground = link.m_background;
        link.m_cancelled = false;
    }
    ~Busy() {
        m_link.m_busy = false;
        m_link.m_busyBackground = m_was;
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    ServerLink& m_link;
    bool m_was;
};

void ServerLink::refuseWhileBusy() const {
    if (!m_busy)
        return;
    throw DbError(m_busyBackground ? QStringLiteral("程序正在检查与办公室数据库服务器的连接，请稍后再试。")
                                   : QStringLiteral("上一个数据库操作还在等待服务器回答，请稍后再试。"));
}

std::unique_ptr<ServerLink> ServerLink::open(const ServerAddress& address, bool checkTables) {
    if (ServerAddress::listedSslMode(address.sslMode).isEmpty())
        throw DbError(QStringLiteral("数据库设置有误：加密连接（SslMode）的值“%1”不是可选的值（%2），"
                                     "请在 工具→数据库设置 中重新选择。")
                          .arg(address.sslMode.left(40), ServerAddress::sslModes().join(QStringLiteral("、"))));
    std::unique_ptr<ServerLink> link(new ServerLink(connectWithin(address, false), address));
    if (checkTables) {
        const Result r = link->run(ServerSql::Statement{RequiredTables, {}});
        if (QByteArray(PQgetvalue(r.get(), 0, 0)) != "4")
            throw DbError(QStringLiteral("服务器上的数据库 %1 还没有建表：请先运行 make-database --server。")
                              .arg(address.database));
    }
    return link;
}

ServerLink::~ServerLink() { drop(); }

void ServerLink::fail(const QString& serverText) const { throw DbError(explain(serverText, m_address)); }

void ServerLink::drop() noexcept {
    if (!m_conn)
        return;
    if (m_beforeClose)
        m_beforeClose();
    // Non-blocking: the farewell is not waited for; the server ends the session when it sees the socket close.
    PQfinish(std::exchange(m_conn, nullptr));
    m_prepared.clear();
    m_copy.open = false;
    m_copy.pending.clear();
}

void ServerLink::ensureOpen() {
    if (m_conn && PQstatus(m_conn) == CONNECTION_OK)
        return;
    pg_conn* fresh = connectWithin(m_address, m_background);
    drop();
    m_conn = fresh;
    m_reconnected = true;
    ++m_generation;
}

bool ServerLink::takeReconnected() { return std::exchange(m_reconnected, false); }

QString ServerLink::lateText(const QByteArray& what) const {
    const QString where = m_address.host + QLatin1Char(':') + QString::number(m_address.port);
    const QString head = m_cancelled ? QStringLiteral("已取消：数据库服务器 %1 没有回答，已断开连接。").arg(where)
                                     : QStringLiteral("数据库服务器 %1 在 %2 秒内没有回答（服务器停住了或网络不通），"
                                                      "已断开连接，服务器恢复后程序会自动重新连接。")
                                           .arg(where)
                                           .arg(m_address.limits.answerMs() / 1000);
    const QByteArray first = what.trimmed().left(8).toLower();
    // Inside a transaction nothing is kept that was not committed: the server undoes the whole of it when the
    // connection is gone. A commit, or a statement that commits by itself, may have been carried out before the
    // answer was lost: the program cannot know which.
    if (m_transaction && !first.startsWith("commit"))
        return head + QStringLiteral("这一步的改动没有保存。");
    if (first.startsWith("select") || first.startsWith("begin"))
        return head;
    return head + QStringLiteral("这一步的改动可能已经保存，也可能没有：连接恢复后请以重新读取的列表为准。");
}

void ServerLink::await(ServerWait& wait, bool write, const QByteArray& what) {
    switch (wait.wait(PQsocket(m_conn), write)) {
    case ServerWait::Outcome::Ready:
        return;
    case ServerWait::Outcome::Cancelled:
        m_cancelled = true;
        requestCancel(m_conn);
        wait.extend(CancelGraceMs);
        return;
    case ServerWait::Outcome::Late: {
        const QString text = lateText(what);
        drop();
        throw DbError(text);
    }
    }
}

void ServerLink::flush(ServerWait& wait, const QByteArray& what) {
    for (;;) {
        const int rc = PQflush(m_conn);
        if (rc == 0)
            return;
        if (rc < 0)
            fail(connError(m_conn));
        await(wait, true, what);
        // An answer the server sends meanwhile is taken in, so that neither side waits for the other.
        if (!PQconsumeInput(m_conn))
            fail(connError(m_conn));
    }
}

ServerLink::Result ServerLink::results(ServerWait& wait, const QByteArray& what) {
    flush(wait, what);
    const auto failed = [](const Result& r) {
        const auto status = PQresultStatus(r.get());
        return status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK;
    };
    Result kept;
    for (;;) {
        // A closed socket ends the wait: the client library holds the failure as the result read next.
        while (PQisBusy(m_conn) && PQstatus(m_conn) == CONNECTION_OK) {
            await(wait, false, what);
            if (!PQconsumeInput(m_conn) && PQstatus(m_conn) == CONNECTION_OK)
                fail(connError(m_conn));
        }
        Result r(PQgetResult(m_conn));
        if (!r)
            return kept;
        const auto status = PQresultStatus(r.get());
        if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT)
            return r;
        if (!kept || !failed(kept))
            kept = std::move(r);
    }
}

ServerWait ServerLink::answerWait() const {
    return ServerWait(QStringLiteral("正在等待办公室数据库服务器回答……"), m_address.limits.answerMs(), m_background);
}

ServerLink::Result ServerLink::exchange(const QByteArray& what, const std::function<int(pg_conn*)>& send) {
    Busy busy(*this);
    ensureOpen();
    ServerWait wait = answerWait();
    if (!send(m_conn))
        fail(connError(m_conn));
    return results(wait, what);
}

ServerLink::Result ServerLink::run(const ServerSql::Statement& statement) {
    refuseWhileBusy();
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
            return Result(PQmakeEmptyPGresult(nullptr, PGRES_COMMAND_OK));
        fail(QStringLiteral("connection to server was lost; the transaction was undone"));
    }
    const int n = int(statement.parameters.size());
    std::vector<const char*> values(size_t(n), nullptr);
    std::vector<unsigned> types(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        const auto& p = statement.parameters[size_t(i)];
        values[size_t(i)] = p.null ? nullptr : p.value.constData();
        types[size_t(i)] = p.type;
    }
    Result r;
    try {
        r = exchange(statement.text, [&](pg_conn* c) {
            return PQsendQueryParams(c, statement.text.constData(), n, types.data(), values.data(), nullptr, nullptr,
                                     0);
        });
    } catch (const DbError&) {
        // A commit or rollback that did not come back still ends the transaction here: the server ends it with the
        // connection, or has ended it.
        if (ends && PQstatus(m_conn) != CONNECTION_OK)
            m_transaction = false;
        throw;
    }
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
    // libpq returns no result at all when it could not send the command or ran out of memory; the
    // reason is then found on the connection.
    const auto status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(r ? QString::fromUtf8(PQresultErrorMessage(r.get())).trimmed() : connError(m_conn));
}

ServerLink::Result ServerLink::runPrepared(const QByteArray& name, const ServerSql::Statement& statement) {
    refuseWhileBusy();
    sendRows();
    if (m_transaction && PQstatus(m_conn) != CONNECTION_OK)
        fail(QStringLiteral("connection to server was lost; the transaction was undone"));
    const int n = int(statement.parameters.size());
    std::vector<const char*> values(size_t(n), nullptr);
    for (int i = 0; i < n; ++i) {
        const auto& p = statement.parameters[size_t(i)];
        values[size_t(i)] = p.null ? nullptr : p.value.constData();
    }
    // Prepared and run in one exchange: a connection reopened on the way has the statement prepared anew.
    auto prepareAndRun = [&](pg_conn* c) {
        if (!m_prepared.contains(name)) {
            std::vector<unsigned> types(size_t(n), 0);
            for (int i = 0; i < n; ++i)
                types[size_t(i)] = statement.parameters[size_t(i)].type;
            if (!PQsendPrepare(c, name.constData(), statement.text.constData(), n, types.data()))
                return 0;
            ServerWait wait = answerWait();
            const Result p = results(wait, statement.text);
            check(p, statement.text);
            m_prepared.insert(name);
        }
        return PQsendQueryPrepared(c, name.constData(), n, values.data(), nullptr, nullptr, 0);
    };
    Result r = exchange(statement.text, prepareAndRun);
    check(r, statement.text);
    return r;
}

namespace {

// A statement's values and their types as the client library takes them.
struct Values {
    explicit Values(const ServerSql::Statement& statement) {
        for (const auto& p : statement.parameters) {
            values.push_back(p.null ? nullptr : p.value.constData());
            types.push_back(p.type);
        }
    }
    int count() const { return int(values.size()); }
    std::vector<const char*> values;
    std::vector<unsigned> types;
};

} // namespace

ServerLink::Result ServerLink::runBehind(const ServerSql::Statement& first, const QByteArray& name,
                                         const ServerSql::Statement& statement) {
    refuseWhileBusy();
    sendRows();
    if (m_transaction && PQstatus(m_conn) != CONNECTION_OK)
        fail(QStringLiteral("connection to server was lost; the transaction was undone"));
    const Values a(first), b(statement);
    Busy busy(*this);
    ensureOpen();
    ServerWait wait = answerWait();
    const bool prepare = !name.isEmpty() && !m_prepared.contains(name);
    // Sent as one pipeline with one sync: the server runs both without waiting for the program in between, and
    // outside a transaction of the caller's both run in one of their own.
    std::vector<Result> got;
    try {
        if (!PQenterPipelineMode(m_conn))
            fail(connError(m_conn));
        const bool sent =
            PQsendQueryParams(m_conn, first.text.constData(), a.count(), a.types.data(), a.values.data(), nullptr,
                              nullptr, 0) &&
            (!prepare || PQsendPrepare(m_conn, name.constData(), statement.text.constData(), b.count(),
                                       b.types.data())) &&
            (name.isEmpty() ? PQsendQueryParams(m_conn, statement.text.constData(), b.count(), b.types.data(),
                                                b.values.data(), nullptr, nullptr, 0)
                            : PQsendQueryPrepared(m_conn, name.constData(), b.count(), b.values.data(), nullptr,
                                                  nullptr, 0)) &&
            PQpipelineSync(m_conn);
        if (!sent)
            fail(connError(m_conn));
        for (int i = 0; i < (prepare ? 3 : 2); ++i)
            got.push_back(results(wait, statement.text));
        const Result sync = results(wait, statement.text);
        if (PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC || !PQexitPipelineMode(m_conn))
            fail(sync ? QString::fromUtf8(PQresultErrorMessage(sync.get())).trimmed() : connError(m_conn));
    } catch (const DbError&) {
        // Answers the connection still owes cannot be told apart from the next statement's: it is given up, which
        // undoes its transaction on the server.
        if (m_conn && PQpipelineStatus(m_conn) != PQ_PIPELINE_OFF)
            drop();
        throw;
    }
    check(got[0], first.text);
    if (prepare) {
        check(got[1], statement.text);
        m_prepared.insert(name);
    }
    check(got.back(), statement.text);
    return std::move(got.back());
}

void ServerLink::alignIds() {
    // The last argument false makes the sequence hand out exactly the number set. With a highest
    // Uniqid of 41 the next row gets 42; an empty table starts at 1.
    for (const char* table : {"_group", "_customer", "_areanumber"})
        runScript(QStringLiteral("select setval(pg_get_serial_sequence('%1','uniqid'), "
                                 "coalesce((select max(Uniqid) from %1), 0) + 1, false)")
                      .arg(QLatin1String(table)));
}

void ServerLink::putCopy(ServerWait& wait, const QByteArray& data) {
    for (;;) {
        const int rc = PQputCopyData(m_conn, data.constData(), int(data.size()));
        if (rc == 1) {
            // Sent as the socket takes it; what it does not take is waited for every few pieces, so that rows for a
            // stalled server stop here within the bound instead of piling up in memory until the copy ends.
            const int flushed = PQflush(m_conn);
            if (flushed < 0)
                fail(connError(m_conn));
            m_copy.unsent = flushed == 0 ? 0 : m_copy.unsent + 1;
            if (m_copy.unsent >= UnsentPieces) {
                flush(wait, m_copy.statement);
                m_copy.unsent = 0;
            }
            return;
        }
        if (rc < 0) {
            m_copy.open = false;
            fail(connError(m_conn));
        }
        // The client library's buffer is full: what it holds goes out first.
        await(wait, true, m_copy.statement);
        if (PQflush(m_conn) < 0 || !PQconsumeInput(m_conn)) {
            m_copy.open = false;
            fail(connError(m_conn));
        }
    }
}

bool ServerLink::queueRow(const ServerSql::Statement& row) {
    refuseWhileBusy();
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
        const QByteArray statement = m_copy.statement;
        Result r = exchange(statement, [&](pg_conn* c) { return PQsendQuery(c, statement.constData()); });
        if (PQresultStatus(r.get()) != PGRES_COPY_IN)
            fail(r ? QString::fromUtf8(PQresultErrorMessage(r.get())).trimmed() : connError(m_conn));
        m_copy.open = true;
        m_copy.unsent = 0;
        m_copy.head = head;
        m_copy.before += std::exchange(m_copy.rows, 0);
    }
    ServerSql::appendCopyRow(m_copy.pending, row.parameters);
    ++m_copy.rows;
    if (m_copy.pending.size() >= CopyPiece) {
        Busy busy(*this);
        ServerWait wait = answerWait();
        putCopy(wait, std::exchange(m_copy.pending, {}));
    }
    return true;
}

void ServerLink::sendRows() {
    if (!m_copy.open)
        return;
    Busy busy(*this);
    m_copy.open = false;
    const QByteArray rest = std::exchange(m_copy.pending, {});
    ServerWait wait = answerWait();
    if (!rest.isEmpty())
        putCopy(wait, rest);
    for (;;) {
        const int rc = PQputCopyEnd(m_conn, nullptr);
        if (rc == 1)
            break;
        if (rc < 0)
            fail(connError(m_conn));
        await(wait, true, m_copy.statement);
        if (PQflush(m_conn) < 0)
            fail(connError(m_conn));
    }
    Result r = results(wait, m_copy.statement);
    if (PQresultStatus(r.get()) == PGRES_COMMAND_OK)
        return;
    const qint64 line = r ? copyLine(r.get()) : 0;
    const QString text = r ? QString::fromUtf8(PQresultErrorMessage(r.get())).trimmed() : connError(m_conn);
    throw DbError(explain(text, m_address), line > 0 ? m_copy.before + line : 0);
}

void ServerLink::abandonRows() noexcept {
    if (!m_copy.open || m_busy)
        return;
    m_copy.open = false;
    m_copy.pending.clear();
    if (PQstatus(m_conn) != CONNECTION_OK)
        return;
    // The server answers an abandoned copy with an error, which the rollback that follows clears.
    try {
        Busy busy(*this);
        ServerWait wait = answerWait();
        if (PQputCopyEnd(m_conn, "abandoned") == 1)
            results(wait, m_copy.statement);
    } catch (const DbError&) {
        // Given up: the server undoes the transaction with the connection.
    }
}

void ServerLink::forget(const QByteArray& name) noexcept {
    // While a copy is open nothing else may travel on the connection: the statement stays until the connection
    // ends (no name is ever prepared twice).
    if (!m_prepared.remove(name) || PQstatus(m_conn) != CONNECTION_OK || m_copy.open || m_busy)
        return;
    try {
        const QByteArray text = "deallocate " + name;
        exchange(text, [&](pg_conn* c) { return PQsendQuery(c, text.constData()); });
    } catch (const DbError&) {
        // Out of reach: the statement ends with the connection.
    }
}

void ServerLink::runScript(const QString& sql) {
    refuseWhileBusy();
    sendRows();
    const QByteArray text = sql.toUtf8();
    Result r = exchange(text, [&](pg_conn* c) { return PQsendQuery(c, text.constData()); });
    check(r, text);
}

bool ServerLink::inTransaction() const {
    // Both sources are asked: m_transaction still holds after the connection broke, and libpq's
    // status also sees a begin sent through runScript. An open copy counts as active.
    const auto s = PQtransactionStatus(m_conn);
    return m_transaction || s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

bool ServerLink::transactionFailed() const {
    // A lost connection fails the transaction too, though libpq then no longer reports an error
    // state.
    return PQtransactionStatus(m_conn) == PQTRANS_INERROR || (m_transaction && PQstatus(m_conn) != CONNECTION_OK);
}
