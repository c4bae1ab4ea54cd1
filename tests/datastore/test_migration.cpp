// A local database copied to the office server: every row as it was, counts compared, nothing left by a failure.
#include "datastore/Connection.h"
#include "datastore/DbError.h"
#include "datastore/Migration.h"
#include "datastore/Query.h"
#include "datastore/TADOMain.h"
#include "support/PgServer.h"
#include "support/TestFolder.h"

#include <QTest>

namespace {

// Every row of the three tables as one text, in Uniqid order, nulls told apart from empty texts.
QString dump(Connection& db) {
    // Each row becomes one line of values closed by '|', so two databases can be compared as plain
    // text and the line breaks count the rows.
    QString out;
    // Each select has a fixed order, since neither database promises one without it, and equal
    // contents must give equal text.
    const char* selects[] = {
        "select Uniqid,GroupName,TrainNumber,nDate,nFromStation,nToStation from _Group order by Uniqid",
        "select Uniqid,Seq,CustomerName,CardID,uGroup,Status,OrderID,Remark from _Customer order by Uniqid",
        "select Uniqid,CodeID,Tagname from _AreaNumber order by Uniqid",
        "select uCustomer,uGroup,Seat,SeatKey,CallKey,KeyedAt,Recording from _Keyed order by uCustomer"};
    for (const char* sql : selects) {
        Query q(db);
        q.add(QString::fromLatin1(sql));
        for (q.open(); !q.eof(); q.next()) {
            // Eight is the width of the widest select. For a narrower one, reading past its last
            // column throws DbError, which ends the row: _AreaNumber has three columns, so c = 3
            // stops it.
            for (int c = 0; c < 8; ++c) {
                try {
                    // An empty text adds just "|" and a null adds "<null>|". Passenger 3 of Rows,
                    // with an empty name and a null CardID, starts "3|3||<null>|3|".
                    out += q.fieldAsString(c).isNull() ? QStringLiteral("<null>|") : q.fieldAsString(c) + u'|';
                } catch (const DbError&) {
                    break;
                }
            }
            out += u'\n';
        }
    }
    return out;
}

// The first group is deleted after the second is inserted, which leaves Uniqid 2 and 3. A copy
// that numbered the groups afresh would give 1 and 2, and the passengers' uGroup values would
// point at the wrong groups. Quotes, an empty text and a null are there to be carried over
// unchanged.
const char* const Rows =
    "insert into _Group(GroupName,TrainNumber,nDate,nFromStation,nToStation) select '春运返乡团','1461',125,3,7;"
    "insert into _Group(GroupName) select 'O''Brien; drop table _Group; --';"
    "delete from _Group where Uniqid=1;"
    "insert into _Group(GroupName,TrainNumber,nDate,nFromStation,nToStation) select '北京考察组','T109',305,1,12;"
    "insert into _Customer(Seq,CustomerName,CardID,uGroup) select '1','张伟','110101199003071233',2;"
    "insert into _Customer(Seq,CustomerName,CardID,uGroup,Status,OrderID,Remark) "
    "select '2','王芳','11010119851112048X',3,2,'E123','备注 ''引号''';"
    "insert into _Customer(Seq,CustomerName,CardID,uGroup,Remark) select '3','',null,3,'';"
    "insert into _AreaNumber(CodeID,Tagname) select '010','北京';"
    // Keyed on a call never confirmed: the server keeps it so.
    "insert into _Keyed(uCustomer,uGroup,CallKey,KeyedAt,Recording) select 1,2,'c1','2027-01-02 09:00:00','未确认录音_1';";

} // namespace

// Each test fills its own folder and its own new database on the one shared server, so none
// depends on what another left behind.
class TestMigration : public QObject {
    Q_OBJECT
private slots:
    void copiesEveryRowUnderItsOwnUniqid() {
        TestFolder folder;
        folder.exec(QString::fromUtf8(Rows));
        PgServer& server = PgServer::shared();
        auto target = Connection::openServer(server.admin(server.createDatabase()));
        Connection& file = TADOMain::instance().connection();
        const Migration::Counts copied = Migration::toServer(file, *target);
        QCOMPARE(copied.groups, 2);
        QCOMPARE(copied.passengers, 3);
        QCOMPARE(copied.areaCodes, 1);
        // The counts above leave out _Keyed; this comparison covers it along with every copied
        // value.
        QCOMPARE(dump(*target), dump(file));
        // Rows made on the server afterwards get fresh numbers.
        target->exec(QStringLiteral("insert into _Group(GroupName) select 'new'"));
        Query q(*target);
        q.add(QStringLiteral("select max(Uniqid) from _Group"));
        q.open();
        // The highest copied group is 3, so the new one must be 4. Had the server's numbering
        // still stood at its start, the new group would have taken the free number 1 and the
        // maximum would have stayed 3.
        QCOMPARE(q.fieldAsInteger(0), 4);
        // A second copy onto a server that holds data is refused, and changes nothing.
        QVERIFY_THROWS_EXCEPTION(DbError, Migration::toServer(file, *target));
    }

    // A database made before the keyed passengers' table gains it on opening, and loses nothing; a keyed row whose
    // passenger was deleted is not copied to the server (there it would name no passenger).
    void olderFileGainsTheKeyedTable() {
        TestFolder folder;
        folder.exec(QString::fromUtf8(Rows));
        folder.exec(QStringLiteral("insert into _Keyed(uCustomer,uGroup,KeyedAt) select 99,2,'2027-01-01 08:00:00'"));
        const QString before = dump(TADOMain::instance().connection());
        TADOMain::instance().close();
        {
            // The inner block closes this connection before the file is opened again, so the next
            // opening finds it without the table.
            auto old = Connection::open(folder.databasePath(), folder.password());
            old->exec(QStringLiteral("drop table _Keyed"));
        }
        auto reopened = Connection::open(folder.databasePath(), folder.password());
        // Before the drop there were 8 rows: 2 groups, 3 passengers, 1 area code and 2 keyed. Only
        // the keyed ones went with the table, so 6 remain.
        QCOMPARE(dump(*reopened).count(u'\n'), before.count(u'\n') - 2);
        Query q(*reopened);
        q.add(QStringLiteral("select count(*) from _Keyed"));
        q.open();
        QCOMPARE(q.fieldAsInteger(0), 0);
        reopened->exec(QStringLiteral("insert into _Keyed(uCustomer,uGroup,KeyedAt) select 1,2,'x'"));
        reopened.reset();
        TADOMain::instance().openFile(folder.databasePath(), folder.password());
        // The earlier row for passenger 99 went with the dropped table, so it is put in again
        // beside the valid row for passenger 1.
        folder.exec(QStringLiteral("insert into _Keyed(uCustomer,uGroup,KeyedAt) select 99,2,'2027-01-01 08:00:00'"));
        PgServer& server = PgServer::shared();
        auto target = Connection::openServer(server.admin(server.createDatabase()));
        Migration::toServer(TADOMain::instance().connection(), *target);
        Query k(*target);
        k.add(QStringLiteral("select string_agg(uCustomer::text, ',') from _Keyed"));
        k.open();
        // Had the row for 99 been copied too, the joined text would hold both numbers.
        QCOMPARE(k.fieldAsString(0), QStringLiteral("1"));
    }

    void failureHalfWayLeavesNothing() {
        TestFolder folder;
        folder.exec(QString::fromUtf8(Rows));
        PgServer& server = PgServer::shared();
        const QString name = server.createDatabase();
        // The trigger is set before the copy starts and lets passengers 1 and 2 through; it raises
        // only on passenger 3, whose name is empty. That name must arrive as an empty text,
        // because a null would not satisfy the comparison.
        server.run(name, QStringLiteral("create function refuse() returns trigger language plpgsql as $$ begin "
                                        "if new.CustomerName = '' then raise exception 'disk full'; end if; "
                                        "return new; end $$;\n"
                                        "create trigger refuse before insert on _Customer for each row "
                                        "execute function refuse();"));
        auto target = Connection::openServer(server.admin(name));
        try {
            Migration::toServer(TADOMain::instance().connection(), *target);
            QFAIL("the failing copy went through");
        } catch (const DbError& e) {
            // The server's own message has to reach the caller, which also shows that the copy
            // failed for the planned reason and no other.
            QVERIFY2(e.text().contains(QStringLiteral("disk full")), qPrintable(e.text()));
        }
        // An empty dump means that all four tables are empty, including those filled before the
        // failure. It also needs the connection to accept queries again after the failed copy.
        QCOMPARE(dump(*target), QString());
    }
};

QTEST_GUILESS_MAIN(TestMigration)
#include "test_migration.moc"
