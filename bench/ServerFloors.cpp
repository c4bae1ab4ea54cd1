/*
 * Sends fixtures, list loads, imports, bookings and claims to a PostgreSQL server through plain
 * libpq. Results pass through one check that owns them and turns a failure into an exception
 * carrying the connection's error text. Bulk rows are built as tab-separated text and streamed by
 * a shared copy routine, while id lists travel as one array parameter. Callers own the connection;
 * a Claimer opens its own, because its prepared statement lives there.
 */
#include "ServerFloors.h"

#include "Floors.h"
#include "datastore/ServerLink.h"
#include "datastore/ServerSql.h"

#include <QElapsedTimer>
#include <QFile>
#include <QUuid>

#include <libpq-fe.h>
#include <sys/stat.h>

#include <stdexcept>
#include <string>

namespace {

struct ResultClear {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultClear>;

// Needs the connection still open, as the error text belongs to it.
[[noreturn]] void fail(pg_conn* c, const char* what) {
    throw std::runtime_error(std::string(what) + ": " + PQerrorMessage(c));
}

// Takes ownership before looking at the status, so the result is freed even when this throws. A
// null result counts as a fatal error in libpq and fails here too.
Result checked(pg_conn* c, PGresult* raw, const char* what) {
    Result r(raw);
    const auto status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(c, what);
    return r;
}

// Writes the ids as a PostgreSQL array literal: 3, 7, 12 become {3,7,12}, and an empty list
// becomes {}, which matches no row.
QByteArray idArray(const QList<qint64>& ids) {
    QByteArray out("{");
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i)
            out += ',';
        out += QByteArray::number(ids[i]);
    }
    return out + '}';
}

// Sends text as copy data in pieces, then ends the copy.
void copyIn(pg_conn* c, const QByteArray& statement, const QByteArray& data) {
    Result start(PQexec(c, statement.constData()));
    if (PQresultStatus(start.get()) != PGRES_COPY_IN)
        fail(c, "copy");
    // Pieces are 65536 bytes, the last one shorter: 150000 bytes go out as 65536, 65536 and 18928.
    constexpr qsizetype piece = 1 << 16;
    for (qsizetype at = 0; at < data.size(); at += piece)
        if (PQputCopyData(c, data.constData() + at, int(std::min(piece, data.size() - at))) != 1)
            fail(c, "copy data");
    if (PQputCopyEnd(c, nullptr) != 1)
        fail(c, "copy end");
    // The outcome of the copy itself, such as a rejected row, arrives only after the end has been
    // sent.
    checked(c, PQgetResult(c), "copy");
    // libpq takes no new command until its results have been read through to the null.
    while (PGresult* rest = PQgetResult(c))
        PQclear(rest);
}

} // namespace

namespace ServerFloors {

void ConnFinish::operator()(pg_conn* c) const { PQfinish(c); }

Conn connect(const ServerAddress& a) {
    // The byte arrays are named so that the pointers in values stay valid during the connect call.
    // keys and values are matched by position and both end in a null.
    const QByteArray host = a.host.toUtf8(), port = QByteArray::number(a.port), db = a.database.toUtf8(),
                     user = a.user.toUtf8(), password = a.password.toUtf8(), ssl = a.sslMode.toUtf8();
    const char* keys[] = {"host", "port", "dbname", "user", "password", "sslmode", nullptr};
    const char* values[] = {host.constData(), port.constData(),     db.constData(),
                            user.constData(), password.constData(), ssl.constData(), nullptr};
    // libpq hands back an object even when connecting fails; owning it at once lets fail read its
    // message and still has it closed.
    Conn c(PQconnectdbParams(keys, values, 0));
    if (PQstatus(c.get()) != CONNECTION_OK)
        fail(c.get(), "connect");
    return c;
}

// The statement doubles as the label, so an error names the SQL that caused it.
void run(pg_conn* c, const QByteArray& sql) { checked(c, PQexec(c, sql.constData()), sql.constData()); }

void fillGroup(pg_conn* c, qint64 groupId, int count, const QString& recordFolder) {
    QByteArray data;
    const QByteArray group = QByteArray::number(groupId);
    for (int i = 0; i < count; ++i) {
        const BenchData::Passenger p = BenchData::passenger(i);
        const QByteArray order = i % 2 == 0 ? "E" + QByteArray::number(100000000 + i) : QByteArray();
        // Fields go in the column order of the copy statement below. The text format would need
        // tabs, line ends and backslashes escaped, but the generated values hold none. An empty
        // field is stored as empty text, not NULL.
        data += p.seq + '\t' + p.name + '\t' + p.cardId + '\t' + group + '\t' + QByteArray::number(i % 3) + '\t' +
                order + '\t' + (i % 7 == 0 ? QByteArray("靠窗") : QByteArray()) + '\n';
        if (i % 4 == 0) {
            QFile f(recordFolder + QString::fromLatin1(order) + QStringLiteral(".wav"));
            f.open(QIODevice::WriteOnly);
        }
    }
    copyIn(c, "copy _Customer(Seq,CustomerName,CardID,uGroup,Status,OrderID,Remark) from stdin", data);
}

double listLoad(pg_conn* c, const QString& sql, const QString& recordFolder, int* rows, int* present) {
    // Rewriting happens before the clock starts. statement must stay alive until the query has
    // run, since values only points into its parameters.
    const ServerSql::Statement statement = ServerSql::rewrite(sql);
    std::vector<const char*> values;
    std::vector<unsigned> types;
    for (const auto& p : statement.parameters) {
        values.push_back(p.value.constData());
        types.push_back(p.type);
    }
    const std::string folder = QFile::encodeName(recordFolder).toStdString();
    QElapsedTimer t;
    t.start();
    Result r = checked(c,
                       PQexecParams(c, statement.text.constData(), int(values.size()), types.data(), values.data(),
                                    nullptr, nullptr, 0),
                       "select");
    // The whole result is already in client memory here, so the loop below makes no further trips
    // to the server. The unquoted column name reaches the client in lower case.
    const int n = PQntuples(r.get()), columns = PQnfields(r.get()), orderColumn = PQfnumber(r.get(), "orderid");
    int found = 0;
    size_t bytes = 0;
    std::string path;
    for (int row = 0; row < n; ++row) {
        for (int col = 0; col < columns; ++col)
            bytes += size_t(PQgetlength(r.get(), row, col)) + (PQgetvalue(r.get(), row, col)[0] != 0);
        const char* order = PQgetvalue(r.get(), row, orderColumn);
        // libpq gives an empty string for NULL, so this one test covers both NULL and empty order
        // numbers.
        if (*order) {
            path.assign(folder).append(order).append(".wav");
            struct stat st;
            if (::stat(path.c_str(), &st) == 0)
                ++found;
        }
    }
    r.reset();
    const double s = Floors::seconds(t);
    *rows = n;
    *present = found + int(bytes == 0); // keeps the reads from being optimised away
    return s;
}

// Building the copy text counts towards the time. The rows arrive in a single statement, so either
// all are stored or none; their values must hold no tab, line end or backslash.
double import(pg_conn* c, const std::vector<BenchData::Passenger>& rows, qint64 groupId) {
    QElapsedTimer t;
    t.start();
    QByteArray data;
    const QByteArray group = QByteArray::number(groupId);
    for (const BenchData::Passenger& p : rows)
        data += p.seq + '\t' + p.name + '\t' + p.cardId + '\t' + group + '\n';
    copyIn(c, "copy _Customer(Seq,CustomerName,CardID,uGroup) from stdin", data);
    return Floors::seconds(t);
}

// Both parameters are made before the clock starts, so the time is that of one round trip however
// many ids there are.
double book(pg_conn* c, const QString& order, const QList<qint64>& ids) {
    const QByteArray o = order.toUtf8(), array = idArray(ids);
    const char* values[] = {o.constData(), array.constData()};
    QElapsedTimer t;
    t.start();
    checked(c,
            PQexecParams(c, "update _Customer set Status=2,OrderID=$1 where Uniqid=any($2::int8[])", 2, nullptr,
                         values, nullptr, nullptr, 0),
            "update");
    return Floors::seconds(t);
}

// The key is new for each object, so two Claimers with the same seat name still compete as
// different holders.
Claimer::Claimer(const ServerAddress& address, const QString& seat, int leaseSeconds)
    : m_conn(connect(address)), m_seat(seat.toUtf8()),
      m_key(QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1()), m_lease(QByteArray::number(leaseSeconds)) {
    // A customer with Status 2 is not claimed. An existing claim is overwritten only if it has
    // this key, which renews it, or has run out; otherwise the row is skipped and not returned.
    // With a lease of 30 seconds taken at 12:00:00, another key gets nothing at 12:00:20 but takes
    // the row at 12:00:31. Times come from the server's clock, so the seats' clocks don't matter.
    checked(m_conn.get(),
            PQprepare(m_conn.get(), "claim",
                      "insert into _Claim(uCustomer,uGroup,Seat,SeatKey,Until) "
                      "select c.Uniqid,c.uGroup,$1,$2,now()+make_interval(secs=>$3::int8) from _Customer c "
                      "where c.Status<>2 and c.Uniqid=any($4::int8[]) "
                      "on conflict (uCustomer) do update set uGroup=excluded.uGroup,Seat=excluded.Seat,"
                      "SeatKey=excluded.SeatKey,Until=excluded.Until "
                      "where _Claim.SeatKey=excluded.SeatKey or _Claim.Until<now() returning uCustomer",
                      0, nullptr),
            "prepare");
}

// The answer may be shorter than ids or empty, and its order need not follow theirs, so callers
// must go by the returned ids. A refused row is no error.
QList<qint64> Claimer::claim(const QList<qint64>& ids) {
    const QByteArray array = idArray(ids);
    // The order here must match $1 to $4 in the prepared statement.
    const char* values[] = {m_seat.constData(), m_key.constData(), m_lease.constData(), array.constData()};
    Result r = checked(m_conn.get(), PQexecPrepared(m_conn.get(), "claim", 4, values, nullptr, nullptr, 0), "claim");
    QList<qint64> out;
    for (int row = 0; row < PQntuples(r.get()); ++row)
        out.append(QByteArray(PQgetvalue(r.get(), row, 0)).toLongLong());
    return out;
}

} // namespace ServerFloors
