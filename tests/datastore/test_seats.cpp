// Several seats batch one group on one office server: every passenger is booked exactly once, whatever happens to a
// seat or to the server meanwhile.
#include "datastore/Connection.h"
#include "datastore/DbError.h"
#include "datastore/Query.h"
#include "datastore/SeatClaims.h"
#include "datastore/SqlText.h"
#include "datastore/ServerLink.h"
#include "support/PgServer.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QThread>

#include <libpq-fe.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

namespace {

constexpr qint64 Group = 1;

qint64 scalar(Connection& db, const QString& sql) {
    Query q(db);
    q.add(sql);
    q.open();
    return q.fieldAsInteger(0);
}

// A database with one group of passengers, and a log of every booking the server stores (a row booked twice shows
// twice there).
ServerAddress groupOf(int passengers) {
    PgServer& server = PgServer::shared();
    const QString name = server.createDatabase();
    server.run(name, QStringLiteral(
                         "insert into _Group(GroupName) values ('大团');\n"
                         "insert into _Customer(Seq,CustomerName,CardID,uGroup) select g::text, '乘客' || g, "
                         "lpad(g::text, 18, '1'), 1 from generate_series(1, %1) g;\n"
                         "create table booking_log (uCustomer integer, OrderID text);\n"
                         "create function log_booking() returns trigger language plpgsql as $$ begin "
                         "if new.Status = 2 then insert into booking_log values (new.Uniqid, new.OrderID); end if; "
                         "return null; end $$;\n"
                         "create trigger log_booking after update on _Customer for each row "
                         "execute function log_booking();")
                         .arg(passengers));
    return server.admin(name);
}

struct Seat {
    QString name;
    QList<qint64> booked;
    int lost = 0;
    QString failure;
};

// One seat's batch, as fast as the server answers: the next five passengers no other seat holds, claimed, then
// booked.
// Errors (the server restarting) end nothing: the seat tries again, as an operator would. Bounded in rounds and time.
void runSeat(Seat& seat, const ServerAddress& address, int leaseSeconds) {
    std::unique_ptr<Connection> db;
    std::unique_ptr<SeatClaims> claims;
    QString lastError;
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < 5000 && clock.elapsed() < 90000; ++round) {
        try {
            // A seat that starts while the server restarts connects once it is back.
            if (!db) {
                db = Connection::openServer(address);
                claims = std::make_unique<SeatClaims>(*db, seat.name, leaseSeconds);
            }
            Query next(*db);
            // Its own claims count as free: a booking the server's restart undid is taken up again at once.
            next.setLines({QStringLiteral("select Uniqid from _Customer c where uGroup=1 and Status<>2 and not "
                                          "exists (select 1 from _Claim where uCustomer=c.Uniqid and Until>=now() "
                                          "and Seat<>") +
                               SqlText::literal(seat.name) + QLatin1Char(')'),
                           QStringLiteral("order by Uniqid limit 5")});
            QList<qint64> ids;
            for (next.open(); !next.eof(); next.next())
                ids.append(next.fieldAsInteger(0));
            if (ids.isEmpty()) {
                if (scalar(*db, QStringLiteral("select count(*) from _Customer where Status<>2")) == 0)
                    return;
                QThread::msleep(20);
                continue;
            }
            const auto outcome = claims->claim(ids);
            if (outcome.claimed.isEmpty())
                continue;
            const auto booking = claims->confirm(seat.name + QLatin1Char('-') + QString::number(round), outcome.claimed);
            seat.booked += booking.booked;
            seat.lost += int(booking.lost.size());
        } catch (const DbError& e) {
            lastError = e.text();
            QThread::msleep(50);
        }
    }
    seat.failure = QStringLiteral("the seat did not finish in time (last error: %1)").arg(lastError);
}

// Every passenger booked exactly once on the server, and no two seats believing they booked the same one.
void verifyBookedOnce(const ServerAddress& address, int passengers, const std::vector<Seat>& seats) {
    auto db = Connection::openServer(address);
    QCOMPARE(scalar(*db, QStringLiteral("select count(*) from _Customer where Status=2")), passengers);
    QCOMPARE(scalar(*db, QStringLiteral("select count(*) from booking_log")), passengers);
    QCOMPARE(scalar(*db, QStringLiteral("select count(distinct uCustomer) from booking_log")), passengers);
    QCOMPARE(scalar(*db, QStringLiteral("select count(*) from _Claim")), 0);
    QSet<qint64> seen;
    for (const Seat& s : seats) {
        QVERIFY2(s.failure.isEmpty(), qPrintable(s.name + QStringLiteral(": ") + s.failure));
        for (qint64 id : s.booked) {
            QVERIFY2(!seen.contains(id), qPrintable(QStringLiteral("passenger %1 booked by two seats").arg(id)));
            seen.insert(id);
        }
    }
}

std::vector<Seat> seatsNamed(int n) {
    std::vector<Seat> seats(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        seats[size_t(i)].name = QStringLiteral("seat%1@test").arg(i + 1);
    return seats;
}

} // namespace

class TestSeats : public QObject {
    Q_OBJECT
private slots:
    void manySeatsBookEveryPassengerOnce() {
        const int passengers = 400;
        const ServerAddress address = groupOf(passengers);
        std::vector<Seat> seats = seatsNamed(8);
        std::vector<std::thread> threads;
        for (Seat& s : seats)
            threads.emplace_back([&s, &address] { runSeat(s, address, 60); });
        for (auto& t : threads)
            t.join();
        verifyBookedOnce(address, passengers, seats);
        int busy = 0;
        for (const Seat& s : seats)
            busy += s.booked.isEmpty() ? 0 : 1;
        QVERIFY(busy > 1); // the seats really shared the group
    }

    // A seat killed outright keeps its passengers only for the lease; then another seat books them.
    void killedSeatsClaimsLapse() {
        const int passengers = 20;
        const ServerAddress address = groupOf(passengers);
        QProcess worker;
        worker.start(QStringLiteral(SEAT_WORKER), {address.host, QString::number(address.port), address.database,
                                                    QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("2"),
                                                    QStringLiteral("3")});
        QVERIFY(worker.waitForReadyRead(30000));
        QCOMPARE(worker.readLine().trimmed(), QByteArray("claimed 3"));

        auto db = Connection::openServer(address);
        SeatClaims here(*db, QStringLiteral("here@test"), 1);
        const QHash<qint64, QString> held = here.heldElsewhere(Group);
        QCOMPARE(held.size(), 3);
        QCOMPARE(held.value(2), QStringLiteral("worker@seat"));
        const auto refused = here.claim({1, 2, 3, 4});
        QCOMPARE(refused.claimed, QList<qint64>{4});
        QCOMPARE(refused.taken, (QList<qint64>{1, 2, 3}));
        // While the worker lives its claims do not lapse, however long it takes.
        QTest::qWait(1500);
        QCOMPARE(here.claim({1}).claimed, QList<qint64>{});

        ::kill(pid_t(worker.processId()), SIGKILL);
        QVERIFY(worker.waitForFinished(10000));
        QElapsedTimer waited;
        waited.start();
        QList<qint64> taken;
        while (taken.size() < 3 && waited.elapsed() < 15000) {
            taken = here.claim({1, 2, 3}).claimed;
            QThread::msleep(100);
        }
        QCOMPARE(taken, (QList<qint64>{1, 2, 3}));
        here.release();
        std::vector<Seat> seats = seatsNamed(1);
        runSeat(seats[0], address, 1);
        verifyBookedOnce(address, passengers, seats);
    }

    // Passengers keyed on a call never confirmed stay out of every seat's batch after the keying seat's lease lapsed,
    // are shown as keyed (not as held) with the seat and time, play the call's recording once it is kept, and any
    // seat resolves them: books them (even while the keying seat still lives) or releases them.
    void keyedPassengersWaitForAnOperator() {
        const ServerAddress address = groupOf(6);
        auto a = Connection::openServer(address);
        auto b = Connection::openServer(address);
        auto c = Connection::openServer(address);
        SeatClaims gone(*a, QStringLiteral("gone@vm"), 1), here(*b, QStringLiteral("here@test"), 60),
            alive(*c, QStringLiteral("alive@vm"), 60);
        // Keyed only while the seat's own claim runs.
        QVERIFY(!here.markKeyed(4, QStringLiteral("h1"), QStringLiteral("2027-01-02 10:00:00")));
        QCOMPARE(gone.claim({1, 2, 3}).claimed, (QList<qint64>{1, 2, 3}));
        QVERIFY(gone.markKeyed(1, QStringLiteral("g1"), QStringLiteral("2027-01-02 09:00:00")));
        QVERIFY(gone.markKeyed(2, QStringLiteral("g1"), QStringLiteral("2027-01-02 09:00:00")));
        gone.recordingRuns({1, 2});
        QCOMPARE(alive.claim({5, 6}).claimed, (QList<qint64>{5, 6}));
        QVERIFY(alive.markKeyed(5, QStringLiteral("a1"), QStringLiteral("2027-01-02 09:30:00")));

        QThread::msleep(1200); // gone's lease lapses
        const auto claimed = here.claim({1, 2, 3});
        QCOMPARE(claimed.claimed, QList<qint64>{3});
        QCOMPARE(claimed.taken, (QList<qint64>{1, 2}));
        QVERIFY(!gone.markKeyed(3, QStringLiteral("g1"), QStringLiteral("2027-01-02 09:00:00"))); // here's now
        qint64 lapse = -2;
        const QHash<qint64, QString> held = here.heldElsewhere(Group, &lapse);
        QCOMPARE(QSet<qint64>(held.keyBegin(), held.keyEnd()), QSet<qint64>{6});
        QVERIFY2(lapse > 50000 && lapse <= 60000, qPrintable(QString::number(lapse)));
        const QHash<qint64, SeatClaims::Keyed> keyed = here.keyed(Group);
        QCOMPARE(QSet<qint64>(keyed.keyBegin(), keyed.keyEnd()), (QSet<qint64>{1, 2, 5}));
        QCOMPARE(keyed.value(1).seat, QStringLiteral("gone@vm"));
        QCOMPARE(keyed.value(1).at, QStringLiteral("2027-01-02 09:00:00"));
        QCOMPARE(keyed.value(1).recording, SeatClaims::RunningRecording);
        QCOMPARE(gone.linkRecording(Group, QStringLiteral("未确认录音_20270102_090000")), 2);
        QCOMPARE(here.keyed(Group).value(2).recording, QStringLiteral("未确认录音_20270102_090000"));
        QCOMPARE(here.keyed(Group).value(5).recording, QString());

        QCOMPARE(here.releaseKeyed({2, 3}), QList<qint64>{2});
        QCOMPARE(here.claim({2}).claimed, QList<qint64>{2});
        auto booking = here.confirm(QStringLiteral("E9"), {1, 5});
        std::sort(booking.booked.begin(), booking.booked.end());
        QCOMPARE(booking.booked, (QList<qint64>{1, 5}));
        QCOMPARE(scalar(*b, QStringLiteral("select count(*) from _Keyed")), 0);
        QCOMPARE(scalar(*b, QStringLiteral("select count(*) from booking_log")), 2);
        // The living seat's claim of the passenger booked here ends with the booking; its other claim stays.
        QCOMPARE(scalar(*b, QStringLiteral("select count(*) from _Claim where Seat='alive@vm'")), 1);
        QCOMPARE(scalar(*b, QStringLiteral("select count(*) from _Claim where Seat='alive@vm' and uCustomer=6")), 1);
        // The living seat's own confirmation of the same passenger afterwards books nothing twice.
        QCOMPARE(alive.confirm(QStringLiteral("E5"), {5}).lost, QList<qint64>{5});
    }

    // The confirmation books only what this seat still holds, and says which rows it lost.
    void confirmationBooksOnlyHeldRows() {
        const ServerAddress address = groupOf(5);
        auto a = Connection::openServer(address);
        auto b = Connection::openServer(address);
        SeatClaims first(*a, QStringLiteral("a@test"), 1), second(*b, QStringLiteral("b@test"), 60);
        QCOMPARE(first.claim({1, 2}).claimed, (QList<qint64>{1, 2}));
        QThread::msleep(1200); // first's lease lapses: second may take row 2
        QCOMPARE(second.claim({2}).claimed, QList<qint64>{2});
        const auto booking = first.confirm(QStringLiteral("E1"), {1, 2});
        QCOMPARE(booking.booked, QList<qint64>{1});
        QCOMPARE(booking.lost, QList<qint64>{2});
        QCOMPARE(second.confirm(QStringLiteral("E2"), {2}).booked, QList<qint64>{2});
        // Booked rows cannot be claimed again.
        QCOMPARE(second.claim({1, 2, 3}).claimed, QList<qint64>{3});
    }

    // Passengers keyed by hand at the confirmation are booked unless another living seat holds them; a lapsed
    // claim neither blocks the booking nor comes back to life when its seat returns, and every claim on a booked
    // row ends.
    void handKeyedRowsAreBookedUnlessHeldElsewhere() {
        const ServerAddress address = groupOf(5);
        auto a = Connection::openServer(address);
        auto b = Connection::openServer(address);
        auto c = Connection::openServer(address);
        SeatClaims first(*a, QStringLiteral("a@test"), 60), second(*b, QStringLiteral("b@test"), 60),
            gone(*c, QStringLiteral("c@test"), 1);
        first.claim({1});
        second.claim({2});
        gone.claim({4});
        QThread::msleep(1200); // gone's lease lapses
        gone.renew();
        auto booking = first.confirm(QStringLiteral("E1"), {1, 2, 3, 4});
        std::sort(booking.booked.begin(), booking.booked.end());
        QCOMPARE(booking.booked, (QList<qint64>{1, 3, 4}));
        QCOMPARE(booking.lost, QList<qint64>{2});
        QCOMPARE(scalar(*a, QStringLiteral("select count(*) from _Claim where uCustomer<>2")), 0);
        QCOMPARE(scalar(*a, QStringLiteral("select count(*) from _Claim where Seat='b@test' and uCustomer=2")), 1);
        QCOMPARE(scalar(*a, QStringLiteral("select count(*) from _Customer where Status=2")), 3);
    }

    // A claim and a confirmation of the same passenger at the same moment, either one first: the seat that claims
    // must not come away holding a passenger the other books (it would key the passenger a second time), and a
    // booking must not take a passenger another seat has just claimed. Each side is held open in a transaction while
    // the other reaches the server and waits.
    void claimAndBookingRacing() {
        const ServerAddress address = groupOf(3);
        auto a = Connection::openServer(address);
        auto b = Connection::openServer(address);
        SeatClaims booker(*a, QStringLiteral("a@test"), 1), claimer(*b, QStringLiteral("b@test"), 60);
        QCOMPARE(booker.claim({1, 3}).claimed, (QList<qint64>{1, 3}));
        QThread::msleep(1200); // a's leases lapse; a still books, as after a slow moment

        // The booking first: the claim of its lapsed row 1 waits for it, then passes the row over.
        a->exec(QStringLiteral("begin"));
        QCOMPARE(booker.confirm(QStringLiteral("E1"), {1}).booked, QList<qint64>{1});
        SeatClaims::Outcome taken;
        std::thread claiming([&] { taken = claimer.claim({1, 2}); });
        QThread::msleep(300);
        a->exec(QStringLiteral("commit"));
        claiming.join();
        QCOMPARE(taken.claimed, QList<qint64>{2});
        QCOMPARE(taken.taken, QList<qint64>{1});
        QCOMPARE(scalar(*a, QStringLiteral("select count(*) from _Claim where uCustomer=1")), 0);

        // The claim first: the booking waits for it, then leaves the row taken over to its new seat.
        b->exec(QStringLiteral("begin"));
        QCOMPARE(claimer.claim({3}).claimed, QList<qint64>{3});
        SeatClaims::Booking booked;
        std::thread booking([&] { booked = booker.confirm(QStringLiteral("E3"), {3}); });
        QThread::msleep(300);
        b->exec(QStringLiteral("commit"));
        booking.join();
        QCOMPARE(booked.booked, QList<qint64>{});
        QCOMPARE(booked.lost, QList<qint64>{3});
        QCOMPARE(scalar(*a, QStringLiteral("select count(*) from _Customer where Uniqid=3 and Status=2")), 0);
    }

    // Other seats' lists follow claims: a claim, a release and a confirmation are each announced for the group; a
    // lease moving on is not.
    void claimsAreAnnouncedForTheirGroup() {
        const ServerAddress address = groupOf(6);
        auto seat = Connection::openServer(address);
        auto watcher = Connection::openServer(address);
        watcher->server()->runScript(QStringLiteral("listen trelwick_group"));
        SeatClaims claims(*seat, QStringLiteral("a@test"), 60);
        const auto announced = [&] {
            QStringList payloads;
            QElapsedTimer waited;
            waited.start();
            // Bounded: half a second for the first, then whatever else has come.
            while (waited.elapsed() < 500) {
                PQconsumeInput(watcher->server()->handle());
                while (PGnotify* n = PQnotifies(watcher->server()->handle())) {
                    payloads.append(QString::fromUtf8(n->extra));
                    PQfreemem(n);
                }
                if (!payloads.isEmpty())
                    break;
                QThread::msleep(10);
            }
            payloads.removeDuplicates();
            return payloads;
        };
        claims.claim({1, 2, 3, 4});
        QCOMPARE(announced(), QStringList{QStringLiteral("1")});
        claims.renew();
        QCOMPARE(announced(), QStringList{});
        claims.release({4});
        QCOMPARE(announced(), QStringList{QStringLiteral("1")});
        claims.confirm(QStringLiteral("E1"), {1, 2, 3});
        QCOMPARE(announced(), QStringList{QStringLiteral("1")});
        QCOMPARE(scalar(*seat, QStringLiteral("select count(*) from _Claim")), 0);
    }

    void serverRestartMidBatchLosesAndDoublesNothing() {
        const int passengers = 300;
        const ServerAddress address = groupOf(passengers);
        std::vector<Seat> seats = seatsNamed(4);
        std::vector<std::thread> threads;
        for (Seat& s : seats)
            threads.emplace_back([&s, &address] { runSeat(s, address, 60); });
        {
            auto watch = Connection::openServer(address);
            QElapsedTimer waited;
            waited.start();
            while (scalar(*watch, QStringLiteral("select count(*) from booking_log")) < 60 && waited.elapsed() < 60000)
                QThread::msleep(10);
        }
        PgServer::shared().stop();
        QThread::msleep(300);
        PgServer::shared().start();
        for (auto& t : threads)
            t.join();
        verifyBookedOnce(address, passengers, seats);
    }
};

QTEST_GUILESS_MAIN(TestSeats)
#include "test_seats.moc"
