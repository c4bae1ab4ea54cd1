// The running program on the office server while another seat works on the same data: the list and the group
// selector follow by themselves, keeping what this operator has on screen, and a lost connection stops a batch
// safely and comes back by itself. A real server (PgServer); the other seat is a connection of its own.
#include "common/Prompt.h"
#include "datastore/Connection.h"
#include "datastore/Query.h"
#include "datastore/SeatClaims.h"
#include "datastore/ServerLink.h"
#include "datastore/ServerWatch.h"
#include "datastore/TADOMain.h"
#include "groups/GroupBar.h"
#include "passengers/GroupProgress.h"
#include "passengers/PassengerModel.h"
#include "passengers/PassengerPanel.h"
#include "shell/TfrmMain.h"
#include "support/PgServer.h"
#include "support/TestFolder.h"
#include "telephony/TelephonyController.h"
#include "telephony/TelephonyPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QAbstractItemView>

#include <libpq-fe.h>
#include <poll.h>

namespace {

constexpr int FollowMs = 5000; // generous for a loaded machine: the program follows well within a second
const QString OtherSeat = QStringLiteral("seat_b@desk2");

// This program on a fresh server database holding one group of n passengers, and another seat on the same database.
struct Office {
    explicit Office(int passengers) {
        useServer();
        server.run(database, QStringLiteral("insert into _Group(GroupName,TrainNumber,nDate,nFromStation,nToStation) "
                                            "values('春运一组','G1234',105,12,345);"
                                            "insert into _Customer(Seq,CustomerName,CardID,uGroup) "
                                            "select i::text, '乘客'||i, '110101199003071233', 1 "
                                            "from generate_series(1,%1) i;")
                                 .arg(passengers));
        TADOMain::instance().openServer(server.admin(database));
        other = Connection::openServer(server.admin(database));
        otherSeat = std::make_unique<SeatClaims>(*other, OtherSeat, 60);
    }
    void useServer() { TestFolder::useServer(server.admin(database)); }
    // The other seat runs statements as the program does (values bound).
    void otherRuns(const QString& sql) { other->exec(sql); }

    TestFolder folder{false};
    PgServer& server = PgServer::shared();
    QString database = server.createDatabase();
    std::unique_ptr<Connection> other;
    std::unique_ptr<SeatClaims> otherSeat;
};

int rowOf(const PassengerModel& m, qint64 id) { return m.rowOfUniqid(id); }

} // namespace

class TestSeatsLive : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { VERIFY_PROMPTS_USED(); }

    // Another seat claims, books, adds and deletes passengers of the group on show: the list follows, and keeps this
    // operator's ticks, highlighted rows, current row, top row and this seat's own monitor texts (a batch dials the
    // ticked rows whose cell is empty). The rows the other seat holds name it and cannot be ticked here.
    void listFollowsAnotherSeat() {
        // A group that is most of the table, as on the day a large group is booked: the server reads it whole, and
        // an updated row would come back where its new version lies.
        Office office(2000);
        TfrmMain w;
        w.resize(1100, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        PassengerModel& model = w.passengers->model();
        QAbstractItemView* view = w.passengers->RzListView;
        QCOMPARE(model.count(), 2000);
        model.setTicked(rowOf(model, 3), true);
        model.setTicked(rowOf(model, 50), true);
        model.setTicked(rowOf(model, 60), true);
        model.setSubItem(rowOf(model, 3), PassengerRow::Monitor, QStringLiteral("完成拨号"));
        view->setCurrentIndex(model.index(rowOf(model, 46), 1));
        view->selectionModel()->select(QItemSelection(model.index(rowOf(model, 45), 0),
                                                      model.index(rowOf(model, 46), model.columnCount() - 1)),
                                       QItemSelectionModel::ClearAndSelect);
        view->scrollTo(model.index(rowOf(model, 40), 0), QAbstractItemView::PositionAtTop);
        QCOMPARE(model.uniqid(view->indexAt(QPoint(1, 1)).row()), 40);

        // Rows above the top one come and go, one ticked here is claimed there, one is booked there.
        QCOMPARE(office.otherSeat->claim({10, 11, 60, 70}).claimed, (QList<qint64>{10, 11, 60, 70}));
        QCOMPARE(office.otherSeat->confirm(QStringLiteral("E100"), {70}).booked, QList<qint64>{70});
        office.otherRuns(QStringLiteral("delete from _Customer where Uniqid=2"));
        office.otherRuns(QStringLiteral("insert into _Customer(Seq,CustomerName,CardID,uGroup) "
                                        "values('2001','新乘客','110101199003071233',1)"));

        QTRY_COMPARE_WITH_TIMEOUT(model.count(), 2000, FollowMs);
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(model, 2) < 0 && rowOf(model, 2001) >= 0 &&
                                     model.subItem(rowOf(model, 70), PassengerRow::OrderID) == QStringLiteral("E100"),
                                 FollowMs);
        // The order is the stored one: the booked row has not moved to the end.
        for (int r = 1; r < model.count(); ++r)
            QVERIFY(model.uniqid(r - 1) < model.uniqid(r));
        const QString held = PassengerModel::heldText(OtherSeat);
        for (qint64 id : {10, 11, 60}) {
            const int r = rowOf(model, id);
            QCOMPARE(model.subItem(r, PassengerRow::Monitor), held);
            QVERIFY(!model.isTicked(r));
            QVERIFY(!(model.flags(model.index(r, 0)) & Qt::ItemIsUserCheckable));
            QVERIFY(!model.setData(model.index(r, 0), Qt::Checked, Qt::CheckStateRole) || !model.isTicked(r));
        }
        std::vector<int> ticked;
        for (int r : model.tickedRows())
            ticked.push_back(int(model.uniqid(r)));
        QCOMPARE(ticked, (std::vector<int>{3, 50}));
        QCOMPARE(model.subItem(rowOf(model, 3), PassengerRow::Monitor), QStringLiteral("完成拨号"));
        std::vector<int> selected;
        for (int r : w.passengers->selectedRows())
            selected.push_back(int(model.uniqid(r)));
        QCOMPARE(selected, (std::vector<int>{45, 46}));
        QCOMPARE(model.uniqid(view->currentIndex().row()), 46);
        QCOMPARE(model.uniqid(view->indexAt(QPoint(1, 1)).row()), 40);

        // The other seat lets go: the rows are free again, their seat's name gone.
        office.otherSeat->release();
        QTRY_VERIFY_WITH_TIMEOUT(model.subItem(rowOf(model, 10), PassengerRow::Monitor).isEmpty(), FollowMs);
        QVERIFY(model.flags(model.index(rowOf(model, 10), 0)) & Qt::ItemIsUserCheckable);
    }

    // Passengers another seat holds before this program starts are marked from the first read of the list.
    void claimsMadeBeforeTheStartAreShown() {
        Office office(5);
        office.otherSeat->claim({2});
        TfrmMain w;
        w.show();
        PassengerModel& model = w.passengers->model();
        QCOMPARE(model.count(), 5);
        QCOMPARE(model.subItem(rowOf(model, 2), PassengerRow::Monitor), PassengerModel::heldText(OtherSeat));
        QVERIFY(!(model.flags(model.index(rowOf(model, 2), 0)) & Qt::ItemIsUserCheckable));
    }

    // An announcement that reaches the program while it runs a statement of its own is read off the socket with that
    // statement's answer: the list follows all the same, not only at the next announcement.
    void announcementTakenWithOurOwnStatement() {
        Office office(5);
        TfrmMain w;
        w.show();
        PassengerModel& model = w.passengers->model();
        QCOMPARE(model.count(), 5);
        office.otherSeat->claim({3});
        pollfd socket{PQsocket(TADOMain::instance().connection().server()->handle()), POLLIN, 0};
        QCOMPARE(::poll(&socket, 1, FollowMs), 1);
        Query q;
        q.add(QStringLiteral("select count(*) from _Group"));
        q.open();
        QTRY_COMPARE_WITH_TIMEOUT(model.subItem(rowOf(model, 3), PassengerRow::Monitor),
                                  PassengerModel::heldText(OtherSeat), FollowMs);
    }

    // Another seat claims a ticked passenger before this list has followed: the batch starts without it, its row is
    // unticked with a note, and the operator is told who was left out.
    void tickedPassengerTakenAtTheStart() {
        Office office(3);
        TfrmMain w;
        w.show();
        TelephonyController* calls = readyToBatch(w);
        PassengerModel& model = w.passengers->model();
        office.otherSeat->claim({2});
        w.telephony->RzToolButton4->click(); // before any announcement is read
        QVERIFY(calls->batch.Timer.isActive());
        QCOMPARE(Prompt::Test::texts().size(), 1);
        QVERIFY(Prompt::Test::texts().first().contains(QStringLiteral("有 1 位勾选的乘客已由其他座席在拨或已订票")));
        QVERIFY(Prompt::Test::texts().first().endsWith(QStringLiteral("乘客2")));
        QVERIFY(model.isTicked(0));
        QVERIFY(!model.isTicked(1));
        QCOMPARE(scalar(office, "select count(*) from _Claim where uCustomer=1 and Seat<>'seat_b@desk2'"), 1);
        QCOMPARE(scalar(office, "select count(*) from _Claim where uCustomer=2 and Seat='seat_b@desk2'"), 1);
        // The list then follows: the row names the seat that holds it.
        QTRY_COMPARE_WITH_TIMEOUT(model.subItem(1, PassengerRow::Monitor), PassengerModel::heldText(OtherSeat),
                                  FollowMs);
        QVERIFY(calls->batch.Timer.isActive());
        QCOMPARE(calls->batch.DialRow(), 0);
    }

    // A group added elsewhere appears in the selector; the group on show stays on show with its list.
    void groupAddedElsewhereAppears() {
        Office office(3);
        TfrmMain w;
        w.show();
        QCOMPARE(w.groupBar->Grouplist->count(), 1);
        w.passengers->model().setTicked(0, true);
        office.otherRuns(QStringLiteral("insert into _Group(GroupName,TrainNumber,nDate,nFromStation,nToStation) "
                                        "values('春运二组','D301',106,1,2)"));
        QTRY_COMPARE_WITH_TIMEOUT(w.groupBar->Grouplist->count(), 2, FollowMs);
        QCOMPARE(w.groupBar->value(), QStringLiteral("1"));
        QVERIFY(w.groupBar->Grouplist->findText(QStringLiteral("春运二组")) >= 0);
        QCOMPARE(w.passengers->model().count(), 3);
        QVERIFY(w.passengers->model().isTicked(0));
    }

    // The connection breaks while a batch runs: the batch stops where it stands (the operator told), the status bar
    // says the connection is lost and then back, and nothing was booked or lost: this seat's passengers are still
    // its own to dial again, and a confirmation books each of them once.
    void connectionLostMidBatch_data() {
        QTest::addColumn<bool>("restart");
        QTest::newRow("session ended by the server") << false;
        QTest::newRow("server restarted") << true;
    }
    void connectionLostMidBatch() {
        QFETCH(bool, restart);
        Office office(4);
        office.server.run(office.database, QStringLiteral("update _Customer set CardID='11010119851112048X' "
                                                          "where Uniqid=2"));
        TfrmMain w;
        w.show();
        auto* watch = w.findChild<ServerWatch*>();
        QVERIFY(watch);
        QSignalSpy lost(watch, &ServerWatch::connectionLost);
        QSignalSpy back(watch, &ServerWatch::connectionBack);
        PassengerModel& model = w.passengers->model();
        TelephonyController* calls = readyToBatch(w);
        w.telephony->RzToolButton4->click();
        QVERIFY(calls->batch.Timer.isActive());
        QCOMPARE(claims(office), 2);

        const int backend = PQbackendPID(TADOMain::instance().connection().server()->handle());
        if (restart) {
            office.server.stop();
            QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, FollowMs);
            QCOMPARE(w.StatusTips->text(), QStringLiteral("与办公室数据库的连接已断开，正在重新连接..."));
            QVERIFY(!calls->batch.Timer.isActive());
            office.server.start();
        } else {
            office.server.run(QStringLiteral("postgres"),
                              QStringLiteral("select pg_terminate_backend(%1)").arg(backend));
        }
        QTRY_COMPARE_WITH_TIMEOUT(back.count(), 1, 3 * FollowMs);
        QCOMPARE(lost.count(), 1);
        QCOMPARE(w.StatusTips->text(), QStringLiteral("已重新连接办公室数据库。"));
        QVERIFY(!calls->batch.Timer.isActive());
        QCOMPARE(model.subItem(0, PassengerRow::Monitor), QStringLiteral("数据库连接已断开，停止拨号"));
        QVERIFY(Prompt::Test::texts().join('\n').contains(QStringLiteral("与办公室数据库的连接已断开，批量拨号已停止")));
        QVERIFY(calls->batch.confirmRefusal().contains(QStringLiteral("与办公室数据库的连接已断开")));

        // Nothing booked; the two passengers are no other seat's; a new claim and confirmation book each once.
        office.other = Connection::openServer(office.server.admin(office.database));
        office.otherSeat = std::make_unique<SeatClaims>(*office.other, OtherSeat, 60);
        QCOMPARE(scalar(office, "select count(*) from _Customer where Status=2"), 0);
        QCOMPARE(office.otherSeat->heldElsewhere(1).size(), claims(office));
        QCOMPARE(SeatClaims::program().claim({1, 2}).claimed, (QList<qint64>{1, 2}));
        QCOMPARE(SeatClaims::program().confirm(QStringLiteral("E200"), {1, 2}).booked, (QList<qint64>{1, 2}));
        QCOMPARE(SeatClaims::program().confirm(QStringLiteral("E201"), {1, 2}).booked, QList<qint64>{});
        QCOMPARE(scalar(office, "select count(*) from _Customer where Status=2 and OrderID='E200'"), 2);
        QCOMPARE(claims(office), 0);
    }

    // A seat that vanished announces nothing: its claim is shown free once its lease ends, without any other change
    // on the server to make the list look again. The progress keeps its count while the server is out of reach.
    void lapsedClaimShownFreeAndProgressKeptWhileDown() {
        Office office(3);
        office.otherRuns(QStringLiteral("update _Customer set Status=2,OrderID='E1' where Uniqid=1"));
        TfrmMain w;
        w.show();
        PassengerModel& model = w.passengers->model();
        SeatClaims brief(*office.other, QStringLiteral("brief@desk3"), 2);
        QCOMPARE(brief.claim({3}).claimed, QList<qint64>{3});
        QTRY_COMPARE_WITH_TIMEOUT(model.subItem(rowOf(model, 3), PassengerRow::Monitor),
                                  PassengerModel::heldText(QStringLiteral("brief@desk3")), FollowMs);
        QVERIFY(!model.flags(model.index(rowOf(model, 3), 0)).testFlag(Qt::ItemIsUserCheckable));
        QTRY_COMPARE_WITH_TIMEOUT(model.subItem(rowOf(model, 3), PassengerRow::Monitor), QString(), 2000 + FollowMs);
        QVERIFY(model.flags(model.index(rowOf(model, 3), 0)).testFlag(Qt::ItemIsUserCheckable));

        w.groupProgress->refresh();
        QCOMPARE(w.groupProgress->text(), QStringLiteral("已订票 1 / 共 3 人"));
        office.server.stop();
        w.groupProgress->refresh();
        QCOMPARE(w.groupProgress->text(), QStringLiteral("已订票 1 / 共 3 人"));
        office.server.start();
    }

private:
    // The first two passengers ticked, the box open on a call, no recording: the batch button starts a run, and no
    // key goes out while the test works (the run's timer is slowed down).
    static TelephonyController* readyToBatch(TfrmMain& w) {
        auto* calls = w.findChild<TelephonyController*>();
        w.passengers->model().setTicked(0, true);
        w.passengers->model().setTicked(1, true);
        w.telephony->chkRecord->setChecked(false);
        calls->connection.UboxOpened = true;
        calls->connection.CallState = UboxConnection::Call::Running;
        calls->batch.Timer.setInterval(60000);
        return calls;
    }
    static qint64 scalar(Office& office, const char* sql) {
        Query q(*office.other);
        q.add(QString::fromUtf8(sql));
        q.open();
        return q.fieldAsInteger(0);
    }
    static int claims(Office& office) { return int(scalar(office, "select count(*) from _Claim")); }
};

QTEST_MAIN(TestSeatsLive)
#include "test_seats_live.moc"
