// The office server stalls while the program waits on it: the whole server stopped with SIGSTOP (its sockets stay
// open, nothing answers) in the middle of a statement, a confirmation and a claim. The window goes on answering all
// the while (a timer beside it keeps its pace; the wait's progress dialog shows), the operator is told within the
// bound, nothing the stalled work began is kept, and once the server goes on (SIGCONT) the program reconnects and the
// same work is done once. A real server (PgServer) and the program's own dialog; the other seat is a connection of
// its own, whose open transaction holds what this seat waits for.
#include "common/Prompt.h"
#include "datastore/Connection.h"
#include "datastore/DbError.h"
#include "datastore/Query.h"
#include "datastore/SeatClaims.h"
#include "datastore/ServerLink.h"
#include "datastore/ServerWatch.h"
#include "shell/ServerWaitDialog.h"
#include "support/PgServer.h"
#include "support/TestFolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

constexpr int StatementSeconds = 2; // this seat's limit: the answer is waited for 2 + 5 seconds
constexpr int ConnectSeconds = 3;
// Generous for a loaded machine; a window held by the wait would miss its ticks for the whole bound (7 s).
constexpr qint64 LongestGapMs = 2000;
constexpr qint64 SlackMs = 5000;
const QString Order = QStringLiteral("E20270102");

QProgressDialog* waitDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("ServerWaitProgress") && w->isVisible())
            return qobject_cast<QProgressDialog*>(w);
    return nullptr;
}

// A window on screen and a timer beside it: the longest time between two ticks is how long the window stopped
// answering; each tick also looks for the wait's progress dialog.
struct Heartbeat {
    Heartbeat() {
        window.resize(200, 100);
        window.show();
        timer.setInterval(50);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            longest = qMax(longest, now - last);
            last = now;
            ++ticks;
            if (QProgressDialog* d = waitDialog()) {
                dialogSeen = true;
                if (onDialog)
                    std::exchange(onDialog, {})(d);
            }
        });
        clock.start();
        timer.start();
    }
    QWidget window;
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    int ticks = 0;
    bool dialogSeen = false;
    std::function<void(QProgressDialog*)> onDialog;
};

// A stalled server that goes on at the end of the scope, whatever the test found.
struct Stall {
    explicit Stall(PgServer& s) : server(s) { server.pause(); }
    ~Stall() { server.resume(); }
    PgServer& server;
};

// One group of four passengers; this seat logs in over TCP with short limits, as an office sets them; the other
// seat and the checks use the superuser.
struct Office {
    Office() {
        server.run(database, QStringLiteral("insert into _Group(GroupName,TrainNumber,nDate,nFromStation,nToStation) "
                                            "values('春运一组','G1234',105,12,345);"
                                            "insert into _Customer(Seq,CustomerName,CardID,uGroup) "
                                            "select i::text, '乘客'||i, '110101199003071233', 1 "
                                            "from generate_series(1,4) i;"));
        address = server.makeLogin(database, login, QStringLiteral("seat-secret"));
        address.limits.statementSeconds = StatementSeconds;
        address.limits.lockSeconds = 60; // the other seat's lock is waited for until the stall is found
        address.limits.connectSeconds = ConnectSeconds;
        seat = Connection::openServer(address);
        claims = std::make_unique<SeatClaims>(*seat, QStringLiteral("seat_a@desk1"), 60);
        other = Connection::openServer(server.admin(database));
        otherSeat = std::make_unique<SeatClaims>(*other, QStringLiteral("seat_b@desk2"), 60);
        check = Connection::openServer(server.admin(database));
    }
    qint64 scalar(const QString& sql) {
        Query q(*check);
        q.add(sql);
        q.open();
        return q.fieldAsInteger(0);
    }
    // This seat's sessions on the server that are still at work (the one given up, until the server ends it).
    qint64 busySessions() {
        return scalar(QStringLiteral("select count(*) from pg_stat_activity where usename='%1' and state<>'idle'")
                          .arg(login));
    }

    TestFolder folder{false};
    PgServer& server = PgServer::shared();
    QString database = server.createDatabase();
    QString login = QStringLiteral("seat_%1").arg(++logins);
    ServerAddress address;
    std::unique_ptr<Connection> seat, other, check;
    std::unique_ptr<SeatClaims> claims, otherSeat;
    static inline int logins = 0;
};

} // namespace

class TestServerStall : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        ServerWaitDialog::install();
        Prompt::Test::enable();
    }

    // What this seat does while the other seat's open transaction holds what it needs: a passenger's row, or the
    // office's gate between claims and bookings (a confirmation under way). Half a second in, the server stalls.
    void stalledServer_data() {
        QTest::addColumn<QString>("work");
        QTest::newRow("statement") << QStringLiteral("statement");
        QTest::newRow("confirmation") << QStringLiteral("confirmation");
        QTest::newRow("claim") << QStringLiteral("claim");
    }
    void stalledServer() {
        QFETCH(QString, work);
        Office office;
        ServerWatch watch(*office.seat, nullptr);
        QSignalSpy lost(&watch, &ServerWatch::connectionLost), back(&watch, &ServerWatch::connectionBack);
        if (work == QLatin1String("confirmation"))
            QCOMPARE(office.claims->claim({1, 2}).claimed.size(), 2);
        // The other seat is at work: a row of passenger 1 changed, or passenger 4 being booked (the gate held).
        office.other->exec(QStringLiteral("begin"));
        if (work == QLatin1String("statement"))
            office.other->exec(QStringLiteral("update _Customer set Remark='别处' where Uniqid=1"));
        else
            QCOMPARE(office.otherSeat->confirm(QStringLiteral("E-OTHER"), {4}).booked, QList<qint64>{4});
        const auto doWork = [&] {
            if (work == QLatin1String("statement")) {
                Query q(*office.seat);
                q.add(QStringLiteral("update _Customer set Remark='本座席' where Uniqid=1"));
                q.execSQL();
            } else if (work == QLatin1String("confirmation")) {
                QCOMPARE(office.claims->confirm(Order, {1, 2}).booked, (QList<qint64>{1, 2}));
            } else {
                QCOMPARE(office.claims->claim({1, 2}).claimed, (QList<qint64>{1, 2}));
            }
        };

        Heartbeat heart;
        std::unique_ptr<Stall> stall;
        QTimer::singleShot(500, [&] { stall = std::make_unique<Stall>(office.server); });
        QElapsedTimer took;
        took.start();
        QString told;
        try {
            doWork();
        } catch (const DbError& e) {
            told = e.text();
        }
        const qint64 elapsed = took.elapsed();
        QVERIFY2(stall, "the work ended before the server stalled");
        QVERIFY2(told.contains(QStringLiteral("没有回答")), qPrintable(told));
        QVERIFY2(elapsed <= office.address.limits.answerMs() + SlackMs, qPrintable(QString::number(elapsed)));
        QVERIFY2(heart.longest <= LongestGapMs, qPrintable(QString::number(heart.longest)));
        QVERIFY(heart.dialogSeen);
        QVERIFY(!waitDialog());
        // The watch says the connection is lost while the server stays stalled (a batch stops on it), and keeps the
        // window going while it tries again.
        QTRY_VERIFY_WITH_TIMEOUT(lost.count() > 0, (ConnectSeconds + 10) * 1000);
        QVERIFY2(heart.longest <= LongestGapMs, qPrintable(QString::number(heart.longest)));

        // The server goes on: the session given up ends on the server without keeping anything, before the other
        // seat lets go of what it held.
        stall.reset();
        QTRY_COMPARE_WITH_TIMEOUT(office.busySessions(), 0, 20000);
        office.other->exec(QStringLiteral("rollback"));
        QCOMPARE(office.scalar(QStringLiteral("select count(*) from _Customer where Remark='本座席' or Status=2")), 0);
        QCOMPARE(office.scalar(QStringLiteral("select count(*) from _Claim where Seat='seat_a@desk1'")),
                 work == QLatin1String("confirmation") ? 2 : 0);

        // The program reconnects by itself, and the same work is done once.
        QTRY_VERIFY_WITH_TIMEOUT(back.count() > 0, 20000);
        doWork();
        if (work == QLatin1String("statement"))
            QCOMPARE(office.scalar(QStringLiteral("select count(*) from _Customer where Remark='本座席'")), 1);
        if (work == QLatin1String("confirmation")) {
            QCOMPARE(office.scalar(QStringLiteral("select count(*) from _Customer where Status=2 and OrderID='%1'")
                                       .arg(Order)),
                     2);
            QCOMPARE(office.scalar(QStringLiteral("select count(*) from _Claim")), 0);
        }
        if (work == QLatin1String("claim"))
            QCOMPARE(office.scalar(QStringLiteral("select count(*) from _Claim where Seat='seat_a@desk1'")), 2);
        QCOMPARE(office.scalar(QStringLiteral("select count(*) from _Customer where Status=2")),
                 work == QLatin1String("confirmation") ? 2 : 0);
    }

    // A confirmation waits behind another seat's: after a second the dialog offers 取消, and the operator's cancel
    // stops the statement on the server and undoes the confirmation whole; the window answered all the while.
    void cancelledWait() {
        Office office;
        QCOMPARE(office.claims->claim({1, 2}).claimed.size(), 2);
        office.other->exec(QStringLiteral("begin"));
        QCOMPARE(office.otherSeat->confirm(QStringLiteral("E-OTHER"), {4}).booked, QList<qint64>{4});
        Heartbeat heart;
        heart.onDialog = [](QProgressDialog* d) {
            QPushButton* cancel = d->findChild<QPushButton*>();
            QVERIFY(cancel);
            QCOMPARE(cancel->text(), QStringLiteral("取消"));
            cancel->click();
        };
        QElapsedTimer took;
        took.start();
        QString told;
        try {
            office.claims->confirm(Order, {1, 2});
        } catch (const DbError& e) {
            told = e.text();
        }
        QVERIFY2(told.startsWith(QStringLiteral("已取消")), qPrintable(told));
        QVERIFY(heart.dialogSeen);
        QVERIFY(!heart.onDialog); // pressed
        QVERIFY2(took.elapsed() < 30000, qPrintable(QString::number(took.elapsed()))); // not the lock's minute
        QVERIFY2(heart.longest <= LongestGapMs, qPrintable(QString::number(heart.longest)));
        // Nothing of it stayed: no transaction left open on this seat's connection, nothing booked, the claims kept.
        QVERIFY(!office.seat->inTransaction());
        QCOMPARE(office.busySessions(), 0);
        QCOMPARE(office.scalar(QStringLiteral("select count(*) from _Customer where Status=2")), 0);
        office.other->exec(QStringLiteral("commit"));
        QCOMPARE(office.claims->confirm(Order, {1, 2}).booked, (QList<qint64>{1, 2}));
        QCOMPARE(office.scalar(QStringLiteral("select count(*) from _Customer where Status=2")), 3);
    }

    // The server's name is looked up beside the window; every address it has is tried (localhost may name ::1
    // first, where the test server does not listen).
    void serverByName() {
        Office office;
        ServerAddress byName = office.address;
        byName.host = QStringLiteral("localhost");
        const std::unique_ptr<Connection> c = Connection::openServer(byName);
        Query q(*c);
        q.add(QStringLiteral("select count(*) from _Customer"));
        q.open();
        QCOMPARE(q.fieldAsInteger(0), 4);
    }

    // A server whose machine takes the connection but never answers (a listening socket nobody reads): the
    // connection is given up within its limit, said plainly, and the window answers meanwhile.
    void silentServerAtConnect() {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        ServerAddress a;
        a.host = QStringLiteral("127.0.0.1");
        a.port = silent.serverPort();
        a.database = QStringLiteral("trelwick");
        a.user = QStringLiteral("nobody");
        a.password = QStringLiteral("x");
        a.sslMode = QStringLiteral("disable");
        a.limits.connectSeconds = ConnectSeconds;
        Heartbeat heart;
        QElapsedTimer took;
        took.start();
        QString told;
        try {
            Connection::openServer(a);
        } catch (const DbError& e) {
            told = e.text();
        }
        QVERIFY2(told.contains(QStringLiteral("秒内没有接受连接")), qPrintable(told));
        QVERIFY2(took.elapsed() <= ConnectSeconds * 1000 + SlackMs, qPrintable(QString::number(took.elapsed())));
        QVERIFY2(heart.longest <= LongestGapMs, qPrintable(QString::number(heart.longest)));
    }
};

QTEST_MAIN(TestServerStall)
#include "test_server_stall.moc"
