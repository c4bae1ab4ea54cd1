#include "datastore/SeatClaims.h"

#include "datastore/Connection.h"
#include "datastore/DatabaseSettings.h"
#include "datastore/Query.h"
#include "datastore/ServerLink.h"
#include "datastore/SqlText.h"
#include "datastore/TADOMain.h"

#include <QSet>
#include <QSysInfo>
#include <QUuid>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdlib>

namespace {

QList<qint64> column0(Query& q) {
    QList<qint64> out;
    for (q.open(); !q.eof(); q.next())
        out.append(q.fieldAsInteger(0));
    return out;
}

QList<qint64> without(const QList<qint64>& all, const QList<qint64>& some) {
    const QSet<qint64> drop(some.cbegin(), some.cend());
    QList<qint64> out;
    for (qint64 id : all)
        if (!drop.contains(id))
            out.append(id);
    return out;
}

// Runs work(own) in a transaction of its own, committed when work returns and rolled back when it throws, unless the
// caller's transaction is open already: then work runs in that one (own is false) and its end is the caller's.
template <class Work>
auto inOwnTransaction(Connection& db, Work&& work) -> decltype(work(true)) {
    const bool own = !db.inTransaction();
    if (own)
        db.exec(QStringLiteral("begin"));
    try {
        auto out = work(own);
        if (own)
            db.exec(QStringLiteral("commit"));
        return out;
    } catch (...) {
        if (own && db.inTransaction()) {
            try {
                db.exec(QStringLiteral("rollback"));
            } catch (...) {
                // The connection is gone: the server ended the transaction with it.
            }
        }
        throw;
    }
}

// The office's gate between claims and bookings: every claim statement passes it shared, a confirmation alone.
const QString gateKey = QStringLiteral("7290814553");

} // namespace

SeatClaims& SeatClaims::program() {
    static SeatClaims seat(nullptr, DatabaseSettings::load().leaseSeconds);
    return seat;
}

SeatClaims::SeatClaims(Connection& connection, const QString& seat, int leaseSeconds)
    : m_connection(&connection), m_seat(seat), m_key(QUuid::createUuid().toString(QUuid::WithoutBraces)),
      m_lease(qMax(1, leaseSeconds)) {}

SeatClaims::SeatClaims(Connection* connection, int leaseSeconds)
    : m_connection(connection), m_key(QUuid::createUuid().toString(QUuid::WithoutBraces)),
      m_lease(qMax(1, leaseSeconds)) {}

Connection* SeatClaims::connection() const {
    return m_connection ? m_connection : &TADOMain::instance().connection();
}

QString SeatClaims::seatName(Connection& connection) {
    QString login = QString::fromLocal8Bit(qgetenv("USER"));
    if (connection.server()) {
        Query q(connection);
        q.add(QStringLiteral("select current_user"));
        q.open();
        login = q.fieldAsString(0);
    }
    return login + QLatin1Char('@') + QSysInfo::machineHostName();
}

SeatClaims::Outcome SeatClaims::claim(const QList<qint64>& ids) {
    Connection& db = *connection();
    if (!db.server() || ids.isEmpty())
        return {ids, {}};
    Query q(db);
    // A batch claims a few passengers at a time, over and over: the server plans that statement once. A long list
    // is planned for its own length.
    q.setReused(ids.size() <= ShortList);
    // Passed before the statement reads any row: a confirmation under way is waited for and its bookings seen, and
    // one that starts later waits for this claim and then sees it. In a transaction of the claim's own, the
    // statement is also planned once without its values and the plan kept: planned anew for each claim's few
    // passengers, a claim would spend longer in the planner than in its work.
    QString gate = QStringLiteral("select pg_advisory_xact_lock_shared(") + gateKey + QLatin1Char(')');
    if (!db.inTransaction())
        gate += QStringLiteral(",set_config('plan_cache_mode','force_generic_plan',true)");
    q.setGate(gate);
    q.setLines(claimLines(ids));
    Outcome out;
    out.claimed = column0(q);
    out.taken = without(ids, out.claimed);
    return out;
}

QStringList SeatClaims::claimLines(const QList<qint64>& ids) {
    if (m_seat.isEmpty())
        m_seat = seatName(*connection());
    // One statement: a row is taken when nobody holds it, this seat already does, or its holder's lease lapsed.
    return {QStringLiteral("insert into _Claim(uCustomer,uGroup,Seat,SeatKey,Until)"),
            QStringLiteral("select c.Uniqid,c.uGroup,") + SqlText::literal(m_seat) + QLatin1Char(',') +
                SqlText::literal(m_key) + QStringLiteral(",now()+make_interval(secs=>") + QString::number(m_lease) +
                QLatin1Char(')'),
            QStringLiteral("from _Customer c where c.Status<>2 and c.Uniqid in (") + SqlText::idList(ids) +
                QLatin1Char(')'),
            // Keyed on a call never confirmed: the railway may have booked it; it waits for an operator's word.
            QStringLiteral("and not exists (select 1 from _Keyed k where k.uCustomer=c.Uniqid)"),
            // Stored in one order by every seat: two seats claiming the same passengers never wait on each other.
            QStringLiteral("order by c.Uniqid"),
            QStringLiteral("on conflict (uCustomer) do update set uGroup=excluded.uGroup,Seat=excluded.Seat,"
                           "SeatKey=excluded.SeatKey,Until=excluded.Until"),
            QStringLiteral("where _Claim.SeatKey=excluded.SeatKey or _Claim.Until<now()"),
            QStringLiteral("returning uCustomer")};
}

QString SeatClaims::bookingStatement(const QString& order, const QList<qint64>& ids) {
    return QStringLiteral("update _Customer set status=2,OrderID=") + SqlText::literal(order) +
           QStringLiteral(" where uniqid in (") + SqlText::idList(ids) + QStringLiteral(")");
}

SeatClaims::Booking SeatClaims::confirm(const QString& order, const QList<qint64>& ids) {
    Connection& db = *connection();
    Query q(db);
    if (!db.server()) {
        q.add(bookingStatement(order, ids));
        q.execSQL();
        // Mostly nobody is keyed: a large group's list then need not be read a second time.
        Query any(db);
        any.add(QStringLiteral("select exists (select 1 from _Keyed)"));
        any.open();
        if (any.fieldAsInteger(0) == 0)
            return {ids, {}};
        Query unkeyed(db);
        unkeyed.add(QStringLiteral("delete from _Keyed where uCustomer in (") + SqlText::idList(ids) +
                    QStringLiteral(")"));
        unkeyed.execSQL();
        return {ids, {}};
    }
    // The gate is passed alone before the claims are read: a claim under way is waited for and then seen by the
    // booking below, which runs on a later snapshot; a claim starting now waits, then finds its passengers booked.
    // Read in one statement, a claim could slip in between and hold a passenger already booked here.
    return inOwnTransaction(db, [&](bool own) {
        // The passengers travel as one list: planned for the list's elements one by one, a confirmation of a large
        // group would spend longer in the planner than in the booking.
        if (own)
            db.exec(QStringLiteral("set local plan_cache_mode=force_generic_plan"));
        Query gate(db);
        gate.add(QStringLiteral("select pg_advisory_xact_lock(") + gateKey + QStringLiteral(")"));
        gate.open();
        return bookClaimed(order, ids);
    });
}

SeatClaims::Booking SeatClaims::bookClaimed(const QString& order, const QList<qint64>& ids) {
    // A row is booked unless it is booked already or another living seat holds it: rows this seat claimed, rows
    // keyed by hand that nobody claimed, and rows whose holder's lease lapsed. Their claims end with the booking.
    // No claim can start meanwhile (the gate), nor come back to life: a lease is only moved on while it runs.
    // The passengers are booked before any claim is ended, the order in which a passenger's deletion takes them.
    // The passengers travel once, as one value ($2) every part of the statement reads: a large group's list is
    // neither written out nor read by the server again for each part.
    static const QByteArray text =
        "with booked as (update _Customer c set Status=2,OrderID=$1 where c.Uniqid=any($2) and c.Status<>2 "
        // The claims of the other seats among them are read once, not once a passenger.
        "and (c.Uniqid not in (select h.uCustomer from _Claim h where h.uCustomer=any($2) and h.SeatKey<>$3 "
        "and h.Until>=now()) "
        // A passenger keyed on a call never confirmed is booked from any seat: its own may never come back.
        "or c.Uniqid in (select k.uCustomer from _Keyed k where k.uCustomer=any($2))) returning c.Uniqid),"
        "unkeyed as (delete from _Keyed where uCustomer in (select Uniqid from booked)),"
        // A keyed passenger booked here ends the claim of whichever seat keyed it.
        "ended as (delete from _Claim where uCustomer=any($2) and (SeatKey=$3 or Until<now() or "
        "uCustomer in (select Uniqid from booked)) and (select count(*) from booked)>=0) "
        "select Uniqid from booked";
    constexpr unsigned TextType = 25, Int8ArrayType = 1016;
    QByteArray list("{");
    list.reserve(ids.size() * 8 + 2);
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i)
            list += ',';
        list += QByteArray::number(ids[i]);
    }
    list += '}';
    ServerSql::Statement statement{text, {}};
    statement.parameters.push_back({order.toUtf8(), TextType});
    statement.parameters.push_back({list, Int8ArrayType});
    statement.parameters.push_back({m_key.toUtf8(), TextType});
    const ServerLink::Result r = connection()->server()->run(statement);
    Booking out;
    const int rows = PQntuples(r.get());
    out.booked.reserve(rows);
    for (int row = 0; row < rows; ++row)
        out.booked.append(std::strtoll(PQgetvalue(r.get(), row, 0), nullptr, 10));
    out.lost = without(ids, out.booked);
    return out;
}

void SeatClaims::release(const QList<qint64>& ids) {
    endOwnClaims(ids.isEmpty() ? QString()
                               : QStringLiteral("and uCustomer in (") + SqlText::idList(ids) + QLatin1Char(')'));
}

void SeatClaims::releaseAllBut(const QList<qint64>& keep) {
    endOwnClaims(keep.isEmpty()
                     ? QString()
                     : QStringLiteral("and not (uCustomer in (") + SqlText::idList(keep) + QStringLiteral("))"));
}

void SeatClaims::endOwnClaims(const QString& condition) {
    Connection& db = *connection();
    if (!db.server())
        return;
    Query q(db);
    q.add(QStringLiteral("delete from _Claim where SeatKey=") + SqlText::literal(m_key));
    if (!condition.isEmpty())
        q.add(condition);
    q.execSQL();
}

QString SeatClaims::keyingSeat() {
    Connection& db = *connection();
    if (!db.server())
        return {};
    if (m_seat.isEmpty())
        m_seat = seatName(db);
    return m_seat;
}

bool SeatClaims::markKeyed(qint64 id, const QString& callKey, const QString& at) {
    Connection& db = *connection();
    const bool server = db.server() != nullptr;
    const QString seat = keyingSeat();
    const QString call = SqlText::literal(callKey);
    Query q(db);
    // A passenger keyed already (on another call) is left as it is.
    q.setLines({QString::fromLatin1(server ? "insert into _Keyed(uCustomer,uGroup,Seat,SeatKey,CallKey,KeyedAt)"
                                      : "insert or ignore into _Keyed(uCustomer,uGroup,Seat,SeatKey,CallKey,KeyedAt)"),
                QStringLiteral("select c.Uniqid,c.uGroup,") + SqlText::literal(seat) +
                    QLatin1Char(',') + SqlText::literal(m_key) + QLatin1Char(',') + call + QLatin1Char(',') +
                    SqlText::literal(at),
                QStringLiteral("from _Customer c where c.Uniqid=") + QString::number(id) +
                    QStringLiteral(" and c.Status<>2")});
    if (server)
        // Only while this seat's claim runs: a lapsed one may be another seat's passenger by now.
        q.add(QStringLiteral("and exists (select 1 from _Claim h where h.uCustomer=c.Uniqid and h.SeatKey=") +
              SqlText::literal(m_key) + QStringLiteral(" and h.Until>=now())"));
    if (server)
        q.add(QStringLiteral("on conflict (uCustomer) do nothing"));
    q.execSQL();
    Query mine(db);
    mine.add(QStringLiteral("select count(*) from _Keyed where uCustomer=") + QString::number(id) +
             QStringLiteral(" and CallKey=") + call);
    mine.open();
    return mine.fieldAsInteger(0) == 1;
}

void SeatClaims::unmarkKeyed(qint64 id, const QString& callKey) {
    Query q(*connection());
    q.add(QStringLiteral("delete from _Keyed where uCustomer=") + QString::number(id) + QStringLiteral(" and CallKey=") +
          SqlText::literal(callKey));
    q.execSQL();
}

void SeatClaims::recordingRuns(const QList<qint64>& ids) {
    if (ids.isEmpty())
        return;
    Query q(*connection());
    q.add(QStringLiteral("update _Keyed set Recording=") + SqlText::literal(RunningRecording) +
          QStringLiteral(" where SeatKey=") + SqlText::literal(m_key) + QStringLiteral(" and uCustomer in (") +
          SqlText::idList(ids) + QLatin1Char(')'));
    q.execSQL();
}

int SeatClaims::linkRecording(qint64 group, const QString& baseName) {
    Connection& db = *connection();
    // The temporary file lies in this machine's folder: the rows of this seat, whichever run of it keyed them.
    const QString seat = keyingSeat();
    const QString where = QStringLiteral(" where uGroup=") + QString::number(group) + QStringLiteral(" and Seat=") +
                          SqlText::literal(seat) + QStringLiteral(" and Recording=") +
                          SqlText::literal(RunningRecording);
    Query count(db);
    count.add(QStringLiteral("select count(*) from _Keyed") + where);
    count.open();
    const int n = int(count.fieldAsInteger(0));
    count.close();
    if (n == 0)
        return 0;
    Query q(db);
    q.add(QStringLiteral("update _Keyed set Recording=") + SqlText::literal(baseName) + where);
    q.execSQL();
    return n;
}

QHash<qint64, SeatClaims::Keyed> SeatClaims::keyed(qint64 group) {
    Query q(*connection());
    q.setReused(true);
    q.add(QStringLiteral("select k.uCustomer,k.Seat,k.KeyedAt,k.Recording from _Keyed k join _Customer c on "
                         "c.Uniqid=k.uCustomer where c.Status<>2 and k.uGroup=") +
          QString::number(group));
    QHash<qint64, Keyed> out;
    for (q.open(); !q.eof(); q.next())
        out.insert(q.fieldAsInteger(0), {q.fieldAsString(1), q.fieldAsString(2), q.fieldAsString(3)});
    return out;
}

QList<qint64> SeatClaims::releaseKeyed(const QList<qint64>& ids) {
    Connection& db = *connection();
    if (ids.isEmpty())
        return {};
    const QString idList = SqlText::idList(ids);
    return inOwnTransaction(db, [&](bool) {
        Query which(db);
        which.add(QStringLiteral("select uCustomer from _Keyed where uCustomer in (") + idList +
                  QStringLiteral(") order by uCustomer"));
        const QList<qint64> out = column0(which);
        Query q(db);
        q.add(QStringLiteral("delete from _Keyed where uCustomer in (") + idList + QLatin1Char(')'));
        q.execSQL();
        if (db.server() && !out.isEmpty()) {
            // The claims that held them for the seat that keyed them end too: whoever dials them next claims anew.
            Query claims(db);
            claims.add(QStringLiteral("delete from _Claim where uCustomer in (") + SqlText::idList(out) +
                       QLatin1Char(')'));
            claims.execSQL();
        }
        return out;
    });
}

void SeatClaims::renew() {
    Connection& db = *connection();
    if (!db.server())
        return;
    Query q(db);
    q.setReused(true);
    // A lapsed claim stays lapsed: another seat may have booked its passenger meanwhile.
    q.add(QStringLiteral("update _Claim set Until=now()+make_interval(secs=>") + QString::number(m_lease) +
          QStringLiteral(") where SeatKey=") + SqlText::literal(m_key) + QStringLiteral(" and Until>=now()"));
    q.execSQL();
}

QHash<qint64, QString> SeatClaims::heldElsewhere(qint64 group, qint64* nextLapseMs) {
    Connection& db = *connection();
    QHash<qint64, QString> out;
    if (nextLapseMs)
        *nextLapseMs = -1;
    if (!db.server())
        return out;
    Query q(db);
    q.setReused(true);
    // The clock of the statement, not of its transaction: a list read inside a long transaction sees lapses as now.
    q.add(QStringLiteral("select uCustomer,Seat,ceil(extract(epoch from Until-clock_timestamp())*1000)::bigint "
                         "from _Claim where uGroup=") +
          QString::number(group) + QStringLiteral(" and SeatKey<>") + SqlText::literal(m_key) +
          QStringLiteral(" and Until>=clock_timestamp() and not exists (select 1 from _Keyed k where k.uCustomer=_Claim.uCustomer)"));
    for (q.open(); !q.eof(); q.next()) {
        out.insert(q.fieldAsInteger(0), q.fieldAsString(1));
        const qint64 left = std::max<qint64>(0, q.fieldAsInteger(2));
        if (nextLapseMs && (*nextLapseMs < 0 || left < *nextLapseMs))
            *nextLapseMs = left;
    }
    return out;
}
