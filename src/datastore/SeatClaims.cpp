#include "datastore/SeatClaims.h"

#include "datastore/Connection.h"
#include "datastore/DatabaseSettings.h"
#include "datastore/Query.h"
#include "datastore/ServerLink.h"
#include "datastore/SqlText.h"
#include "datastore/TADOMain.h"

#include <QSysInfo>
#include <QSet>
#include <QUuid>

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
    q.setLines(claimLines(ids, QString()));
    Outcome out;
    out.claimed = column0(q);
    out.taken = without(ids, out.claimed);
    return out;
}

void SeatClaims::claimUnheld(const QList<qint64>& ids) {
    Connection& db = *connection();
    if (!db.server() || ids.isEmpty())
        return;
    Query q(db);
    q.setLines(claimLines(ids, QStringLiteral("and not exists (select 1 from _Claim h where h.uCustomer=c.Uniqid "
                                              "and h.SeatKey=") +
                                   SqlText::literal(m_key) + QLatin1Char(')')));
    q.execSQL();
}

QStringList SeatClaims::claimLines(const QList<qint64>& ids, const QString& alsoWhere) {
    if (m_seat.isEmpty())
        m_seat = seatName(*connection());
    // One statement: a row is taken when nobody holds it, this seat already does, or its holder's lease lapsed.
    return {QStringLiteral("insert into _Claim(uCustomer,uGroup,Seat,SeatKey,Until)"),
            QStringLiteral("select c.Uniqid,c.uGroup,") + SqlText::literal(m_seat) + QLatin1Char(',') +
                SqlText::literal(m_key) + QStringLiteral(",now()+make_interval(secs=>") + QString::number(m_lease) +
                QLatin1Char(')'),
            QStringLiteral("from _Customer c where c.Status<>2 and c.Uniqid in (") + SqlText::idList(ids) +
                QLatin1Char(')') + (alsoWhere.isEmpty() ? QString() : QLatin1Char(' ') + alsoWhere),
            // A passenger being booked at this moment is waited for and then seen booked (see confirm); the order
            // keeps two seats from waiting on each other.
            QStringLiteral("order by c.Uniqid for share of c"),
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
        return {ids, {}};
    }
    // The passengers are locked before their claims are read: a seat claiming them at this moment either waits and
    // then finds them booked, or claims first and is seen by the booking below, which runs on a later snapshot. Read
    // in one statement, a claim could slip in between and hold a passenger already booked here.
    const bool own = !db.inTransaction();
    if (own)
        db.exec(QStringLiteral("begin"));
    try {
        Query lock(db);
        lock.add(QStringLiteral("select Uniqid from _Customer where Uniqid in (") + SqlText::idList(ids) +
                 QStringLiteral(") order by Uniqid for update"));
        lock.open();
        Booking out = bookClaimed(order, ids);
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

SeatClaims::Booking SeatClaims::bookClaimed(const QString& order, const QList<qint64>& ids) {
    Query q(*connection());
    // Ending the claims locks them: a seat taking a lapsed claim waits, then finds the row booked. A row booked by
    // then stays as it is, whoever claims it.
    q.setLines({QStringLiteral("with mine as (delete from _Claim where SeatKey=") + SqlText::literal(m_key) +
                    QStringLiteral(" and uCustomer in (") + SqlText::idList(ids) + QStringLiteral(") returning uCustomer)"),
                QStringLiteral("update _Customer set Status=2,OrderID=") + SqlText::literal(order),
                QStringLiteral("where Uniqid in (select uCustomer from mine) and Status<>2"),
                QStringLiteral("returning Uniqid")});
    Booking out;
    out.booked = column0(q);
    out.lost = without(ids, out.booked);
    return out;
}

void SeatClaims::release(const QList<qint64>& ids) {
    Connection& db = *connection();
    if (!db.server())
        return;
    Query q(db);
    q.add(QStringLiteral("delete from _Claim where SeatKey=") + SqlText::literal(m_key));
    if (!ids.isEmpty())
        q.add(QStringLiteral("and uCustomer in (") + SqlText::idList(ids) + QLatin1Char(')'));
    q.execSQL();
}

void SeatClaims::renew() {
    Connection& db = *connection();
    if (!db.server())
        return;
    Query q(db);
    q.setReused(true);
    q.add(QStringLiteral("update _Claim set Until=now()+make_interval(secs=>") + QString::number(m_lease) +
          QStringLiteral(") where SeatKey=") + SqlText::literal(m_key));
    q.execSQL();
}

QHash<qint64, QString> SeatClaims::heldElsewhere(qint64 group) {
    Connection& db = *connection();
    QHash<qint64, QString> out;
    if (!db.server())
        return out;
    Query q(db);
    q.setReused(true);
    q.add(QStringLiteral("select uCustomer,Seat from _Claim where uGroup=") + QString::number(group) +
          QStringLiteral(" and SeatKey<>") + SqlText::literal(m_key) + QStringLiteral(" and Until>=now()"));
    for (q.open(); !q.eof(); q.next())
        out.insert(q.fieldAsInteger(0), q.fieldAsString(1));
    return out;
}
