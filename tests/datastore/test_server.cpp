// The office server as the data store: made by the database maker, refused in plain words, the same values back.
#include "common/AppInfo.h"
#include "datastore/BoundStatement.h"
#include "datastore/Connection.h"
#include "datastore/DatabaseSettings.h"
#include "datastore/DbError.h"
#include "datastore/Query.h"
#include "datastore/ServerLink.h"
#include "datastore/SqlText.h"
#include "datastore/TADOMain.h"
#include "datastore/Transaction.h"
#include "support/PgServer.h"
#include "support/TestFolder.h"

#include <QProcess>
#include <QTest>

namespace {

QString failureOf(const ServerAddress& address) {
    try {
        Connection::openServer(address);
    } catch (const DbError& e) {
        return e.text();
    }
    return QStringLiteral("(opened)");
}

qint64 scalar(Connection& db, const QString& sql) {
    Query q(db);
    q.add(sql);
    q.open();
    return q.fieldAsInteger(0);
}

} // namespace

class TestServer : public QObject {
    Q_OBJECT
private slots:
    void makeDatabaseMakesTheTablesOnce() {
        PgServer& server = PgServer::shared();
        TestFolder folder(false);
        const ServerAddress admin = server.admin(server.createDatabase(false));
        TestFolder::useServer(admin);
        QVERIFY(failureOf(admin).contains(QStringLiteral("还没有建表")));
        for (int run = 0; run < 2; ++run) {
            QProcess maker;
            maker.setProcessChannelMode(QProcess::MergedChannels);
            maker.start(QStringLiteral(MAKE_DATABASE),
                        {QStringLiteral("--server"), QStringLiteral("--demo"), folder.path()});
            QVERIFY(maker.waitForFinished(60000));
            QVERIFY2(maker.exitCode() == 0, maker.readAll().constData());
        }
        auto db = Connection::openServer(admin);
        QCOMPARE(scalar(*db, QStringLiteral("select count(*) from _Group")), 2); // the demo once, not twice
        QCOMPARE(scalar(*db, QStringLiteral("select count(*) from _Customer where uGroup=2")), 4);
        Query types(*db);
        types.add(QStringLiteral("select count(*) from information_schema.columns where table_schema='public' and "
                                 "data_type='integer' and "
                                 "column_name in ('uniqid','ndate','nfromstation','ntostation','ugroup','status')"));
        types.open();
        // Uniqid of three tables, the group's three trip numbers, the passenger's uGroup and Status, the claim's and
        // the keyed passenger's uGroup.
        QCOMPARE(types.fieldAsInteger(0), 10);
    }

    // A server database made before the keyed passengers' table (and before the list's index by group and Uniqid):
    // the seats are told to have it upgraded, and the administrator's make-database --server adds the table with the
    // rights the seats' logins have on the claims, and the index in place of the one on the group alone.
    void olderServerDatabaseIsUpgraded() {
        PgServer& server = PgServer::shared();
        TestFolder folder(false);
        const QString name = server.createDatabase();
        server.run(name, QStringLiteral("drop table _Keyed;\n"
                                        "drop index _Customer_uGroup_Uniqid;\n"
                                        "create index _Customer_uGroup on _Customer(uGroup);\n"
                                        "insert into _Group(GroupName) values('老组');\n"
                                        "insert into _Customer(CustomerName,uGroup) values('甲',1)"));
        const ServerAddress seat = server.makeLogin(name, QStringLiteral("seat_old"), QStringLiteral("s3cret"));
        QVERIFY(failureOf(seat).contains(QStringLiteral("需要升级")));
        TestFolder::useServer(server.admin(name));
        QProcess maker;
        maker.setProcessChannelMode(QProcess::MergedChannels);
        maker.start(QStringLiteral(MAKE_DATABASE), {QStringLiteral("--server"), folder.path()});
        QVERIFY(maker.waitForFinished(60000));
        QVERIFY2(maker.exitCode() == 0, maker.readAll().constData());
        auto db = Connection::openServer(seat);
        db->exec(QStringLiteral("insert into _Keyed(uCustomer,uGroup,KeyedAt) values(1,1,'2027-01-02 08:00:00')"));
        QCOMPARE(scalar(*db, QStringLiteral("select count(*) from _Keyed")), 1);
        QCOMPARE(scalar(*db, QStringLiteral("select count(*) from _Customer")), 1);
        QCOMPARE(
            scalar(*db, QStringLiteral("select count(*) from pg_indexes where tablename='_customer' and "
                                       "indexname='_customer_ugroup_uniqid' and indexdef like '%(ugroup, uniqid)'")),
            1);
        QCOMPARE(scalar(*db, QStringLiteral("select count(*) from pg_indexes where indexname='_customer_ugroup'")), 0);
    }

    void openFailuresAreSaidPlainly_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("said");
        QTest::newRow("wrong password") << QStringLiteral("password") << QStringLiteral("登录名或密码不对");
        QTest::newRow("unknown login") << QStringLiteral("login") << QStringLiteral("登录名或密码不对");
        QTest::newRow("server down") << QStringLiteral("port") << QStringLiteral("服务器没有运行或网络不通");
        QTest::newRow("no such database") << QStringLiteral("database") << QStringLiteral("没有名为 nowhere 的数据库");
        QTest::newRow("no TLS on the server") << QStringLiteral("tls") << QStringLiteral("加密连接（TLS）");
    }
    void openFailuresAreSaidPlainly() {
        QFETCH(QString, what);
        QFETCH(QString, said);
        PgServer& server = PgServer::shared();
        const QString database = server.createDatabase();
        static int logins = 0;
        ServerAddress a =
            server.makeLogin(database, QStringLiteral("seat_%1").arg(++logins), QStringLiteral("right'pass"));
        QCOMPARE(failureOf(a), QStringLiteral("(opened)"));
        if (what == QStringLiteral("password"))
            a.password = QStringLiteral("wrong");
        else if (what == QStringLiteral("login"))
            a.user = QStringLiteral("nobody_here");
        else if (what == QStringLiteral("port"))
            a.port = PgServer::shared().port() == 1 ? 2 : 1;
        else if (what == QStringLiteral("database"))
            a.database = QStringLiteral("nowhere");
        else
            a.sslMode = QStringLiteral("verify-full");
        const QString text = failureOf(a);
        QVERIFY2(text.contains(said), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("right'pass")), qPrintable(text));
    }

    // Integer columns hold integers: a number written as text is stored as its number, anything else refused.
    void integerColumnsTakeIntegersOnly() {
        PgServer& server = PgServer::shared();
        auto db = Connection::openServer(server.admin(server.createDatabase()));
        db->exec(QStringLiteral("insert into _Group(GroupName,nDate) select 'a','0305'"));
        QCOMPARE(scalar(*db, QStringLiteral("select nDate from _Group")), 305);
        QVERIFY_THROWS_EXCEPTION(DbError, db->exec(QStringLiteral("insert into _Group(GroupName,nDate) select 'b','x'")));
        QCOMPARE(scalar(*db, QStringLiteral("select count(*) from _Group")), 1);
    }

    // A long id list (a whole large group selected) is one value, not one parameter per row.
    void longIdListsPass() {
        PgServer& server = PgServer::shared();
        auto db = Connection::openServer(server.admin(server.createDatabase()));
        db->exec(QStringLiteral("insert into _Customer(Seq,uGroup) select g::text,1 from generate_series(1,70000) g"));
        QList<qint64> ids;
        for (qint64 i = 1; i <= 70000; ++i)
            ids.append(i);
        Query q(*db);
        q.add(QStringLiteral("update _Customer set Status=1 where Uniqid in (") + SqlText::idList(ids) + QLatin1Char(')'));
        q.execSQL();
        QCOMPARE(scalar(*db, QStringLiteral("select count(*) from _Customer where Status=1")), 70000);
    }

    // A loop storing a row a line inside a transaction sends its rows together: every row arrives, in order, before
    // anything else runs (a read in the same transaction sees them all); nulls stay null and every character of a
    // value stays as it was; a row the server refuses fails the commit, or names itself to finish(), and nothing is
    // kept. Outside a transaction each row is stored when exec returns.
    void rowsOfALoopArriveWhole() {
        PgServer& server = PgServer::shared();
        const ServerAddress address = server.admin(server.createDatabase());
        auto db = Connection::openServer(address);
        auto other = Connection::openServer(address);
        const auto store = [&](int from, int to) {
            BoundStatement insert(*db, QStringLiteral("insert into _Customer(Seq,uGroup,Remark) values(?,?,?)"));
            for (int i = from; i < to; ++i) {
                insert.bindText(1, QString::number(i));
                if (i % 2)
                    insert.bindNull(2);
                else
                    insert.bindInteger(2, i);
                insert.bindText(3, QStringLiteral("第%1行'").arg(i));
                insert.exec();
            }
        };
        db->exec(QStringLiteral("begin"));
        store(0, 2501);
        QCOMPARE(scalar(*db, QStringLiteral("select count(*) from _Customer")), 2501);
        db->exec(QStringLiteral("commit"));
        QCOMPARE(scalar(*other, QStringLiteral("select count(*) from _Customer where uGroup is null")), 1250);
        QCOMPARE(scalar(*other, QStringLiteral("select count(*) from _Customer where Seq::int=Uniqid-1 and "
                                               "coalesce(uGroup,Uniqid-1)=Uniqid-1 and Remark='第'||Seq||'行'''")),
                 2501);

        // A value the server refuses among the rows still waiting when the commit comes: a null where the test
        // forbids one.
        db->exec(QStringLiteral("alter table _Customer alter column Seq set not null"));
        db->exec(QStringLiteral("begin"));
        {
            BoundStatement insert(*db, QStringLiteral("insert into _Customer(Seq,uGroup) values(?,?)"));
            for (int i = 0; i < 1500; ++i) {
                if (i == 1200)
                    insert.bindNull(1);
                else
                    insert.bindText(1, QString::number(i));
                insert.bindInteger(2, 7);
                insert.exec();
            }
        }
        QVERIFY_THROWS_EXCEPTION(DbError, db->exec(QStringLiteral("commit")));
        db->exec(QStringLiteral("rollback"));
        QCOMPARE(scalar(*db, QStringLiteral("select count(*) from _Customer where uGroup=7")), 0);

        db->exec(QStringLiteral("begin"));
        {
            BoundStatement insert(*db, QStringLiteral("insert into _Customer(Seq,uGroup) values(?,?)"));
            for (int i = 1; i <= 30; ++i) {
                if (i == 17)
                    insert.bindNull(1);
                else
                    insert.bindText(1, QString::number(i));
                insert.bindInteger(2, 8);
                insert.exec();
            }
            try {
                insert.finish();
                QFAIL("the refused row went unnoticed");
            } catch (const DbError& e) {
                QCOMPARE(e.row(), 17);
            }
        }
        db->exec(QStringLiteral("rollback"));

        // Values that mean something to the way rows travel, each stored as it was given.
        const QStringList awkward = {QStringLiteral("a\\tb"), QStringLiteral("行\t中\t制表"), QStringLiteral("换\n行"),
                                     QStringLiteral("回\r车"), QStringLiteral("\\."), QStringLiteral("\\N"),
                                     QStringLiteral("\\\\"), QString(), QStringLiteral("末尾\\")};
        db->exec(QStringLiteral("begin"));
        {
            BoundStatement insert(*db, QStringLiteral("insert into _Customer(Seq,Remark,uGroup) values(?,?,?)"));
            for (int i = 0; i < awkward.size(); ++i) {
                insert.bindText(1, QString::number(i));
                insert.bindText(2, awkward[i]);
                insert.bindInteger(3, 9);
                insert.exec();
            }
            insert.bindText(1, QStringLiteral("99"));
            insert.bindNull(2);
            insert.bindInteger(3, 9);
            insert.exec();
        }
        db->exec(QStringLiteral("commit"));
        for (int i = 0; i < awkward.size(); ++i) {
            Query q(*other);
            q.add(QStringLiteral("select Remark from _Customer where uGroup=9 and Seq=") +
                  SqlText::literal(QString::number(i)));
            q.open();
            QCOMPARE(q.fieldAsString(0), awkward[i]);
        }
        QCOMPARE(scalar(*other, QStringLiteral("select count(*) from _Customer where uGroup=9 and Remark is null")), 1);

        db->exec(QStringLiteral("begin"));
        store(6000, 6010);
        db->exec(QStringLiteral("rollback"));
        store(5000, 5003);
        QCOMPARE(scalar(*other, QStringLiteral("select count(*) from _Customer where Seq::int>=5000")), 3);
    }

    // The server going away fails the statement in plain words; the next one finds it back on its own. A transaction
    // cut off by it is undone whole, and its later statements do not run on their own.
    void restartedServerIsFoundAgain() {
        PgServer& server = PgServer::shared();
        TestFolder folder(false);
        TADOMain::instance().openServer(server.admin(server.createDatabase()));
        Connection& db = TADOMain::instance().connection();
        {
            Transaction unit;
            db.exec(QStringLiteral("insert into _Group(GroupName) select 'half'"));
            server.stop();
            server.start();
            try {
                db.exec(QStringLiteral("insert into _Group(GroupName) select 'other half'"));
                QFAIL("the statement on the lost connection ran");
            } catch (const DbError& e) {
                QVERIFY2(e.text().contains(QStringLiteral("服务器没有运行或网络不通")), qPrintable(e.text()));
            }
            QVERIFY(!unit.intact());
            QVERIFY_THROWS_EXCEPTION(DbError, db.exec(QStringLiteral("insert into _Group(GroupName) select 'late'")));
            unit.commit();
        }
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from _Group")), 0);
        QVERIFY(db.server()->takeReconnected());
        db.exec(QStringLiteral("insert into _Group(GroupName) select 'after'"));
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from _Group")), 1);
    }
};

QTEST_GUILESS_MAIN(TestServer)
#include "test_server.moc"
