// The rewrite of statement texts for the office server: no value may stay in the text.
#include "datastore/DbError.h"
#include "datastore/ServerSql.h"

#include <QTest>

// Checks three text functions of ServerSql without a database. rewrite() is driven by a table
// whose rows give a statement, the text expected after literals have become $1, $2 and so on, and
// the values taken out in the same order. The other slots cover split() and copyStatement(), plus
// the one input that must be refused.
class TestServerSql : public QObject {
    Q_OBJECT
private slots:
    void rewrite_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("values");
        // The doubled quote in 'a''b' is the SQL spelling of one quote, so the value is a'b. The
        // number 7 is taken out as text as well.
        QTest::newRow("text and number") << QStringLiteral("select count(*) from _Group where GroupName='a''b' and uniqid<>7")
                                         << QStringLiteral("select count(*) from _Group where GroupName=$1 and uniqid<>$2")
                                         << QStringList{QStringLiteral("a'b"), QStringLiteral("7")};
        // A doubled quote does not end the literal. It runs on to the quote before where, so the
        // drop statement and the dashes all land in $1.
        QTest::newRow("injection stays a value")
            << QStringLiteral("update _Customer set Remark='x''); drop table _Group; --' where uniqid=1")
            << QStringLiteral("update _Customer set Remark=$1 where uniqid=$2")
            << QStringList{QStringLiteral("x'); drop table _Group; --"), QStringLiteral("1")};
        // PostgreSQL treats a backslash in a pattern as an escape by default; the added escape ''
        // turns that off, so the backslash is matched as itself.
        QTest::newRow("like ignores case and escapes nothing")
            << QStringLiteral("select * from _AreaNumber where CodeID like '%a\\_%' or Tagname like '%京%'")
            << QStringLiteral("select * from _AreaNumber where CodeID ilike $1 escape '' or Tagname ilike $2 escape ''")
            << QStringList{QStringLiteral("%a\\_%"), QStringLiteral("%京%")};
        // With no from, the select list becomes values(...), closing bracket included, and the
        // line breaks stay. 0305 keeps its leading zero because the value is carried as text.
        QTest::newRow("insert from a select without a table")
            << QStringLiteral("Insert Into _Group(GroupName,nDate)\nselect\n'一团'\n,0305")
            << QStringLiteral("Insert Into _Group(GroupName,nDate)\nvalues(\n$1\n,$2)")
            << QStringList{QStringLiteral("一团"), QStringLiteral("0305")};
        QTest::newRow("insert from a table keeps its select")
            << QStringLiteral("insert into a(x) select x from b where y=2")
            << QStringLiteral("insert into a(x) select x from b where y=$1") << QStringList{QStringLiteral("2")};
        // The ids travel as one PostgreSQL array text, blanks removed, so the statement text is
        // the same for three ids or three hundred.
        QTest::newRow("id list is one array")
            << QStringLiteral("Delete From _Customer where Uniqid in (3, 5,8)")
            << QStringLiteral("Delete From _Customer where Uniqid = any($1)") << QStringList{QStringLiteral("{3,5,8}")};
        QTest::newRow("list of texts stays a list")
            << QStringLiteral("select 1 from t where c in ('a','b')")
            << QStringLiteral("select $1 from t where c in ($2,$3)")
            << QStringList{QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("b")};
        // Nothing is taken out here: digits inside a name, a quoted identifier, a sort position
        // and a comment are not values. As a parameter, the 1 after order by would no longer mean
        // the first column.
        QTest::newRow("names with digits and order by position")
            << QStringLiteral("select T109, \"x'1\" from _Group order by 1 desc -- it's")
            << QStringLiteral("select T109, \"x'1\" from _Group order by 1 desc -- it's") << QStringList{};
        // Question marks are only renumbered; their values are not in the text, so the list stays
        // empty.
        QTest::newRow("placeholders") << QStringLiteral("insert into t(a,b) values(?,?)")
                                      << QStringLiteral("insert into t(a,b) values($1,$2)") << QStringList{};
    }
    void rewrite() {
        QFETCH(QString, sql);
        QFETCH(QString, text);
        QFETCH(QStringList, values);
        const ServerSql::Statement s = ServerSql::rewrite(sql);
        QCOMPARE(QString::fromUtf8(s.text), text);
        QStringList got;
        for (const auto& p : s.parameters)
            got.append(QString::fromUtf8(p.value));
        QCOMPARE(got, values);
    }

    void unterminatedLiteralIsRefused() {
        // The quote after select is never closed, so where the value ends is unknown.
        QVERIFY_THROWS_EXCEPTION(DbError, ServerSql::rewrite(QStringLiteral("select 'abc")));
    }

    void splitKeepsSemicolonsInsideLiterals() {
        // The trailing semicolon must not yield an empty third part, and blanks around each
        // statement are trimmed.
        const auto parts = ServerSql::split(QStringLiteral("insert into t(a) select 'x;y';\n;select 1 ;"));
        QCOMPARE(parts.size(), size_t(2));
        QCOMPARE(parts[0], QStringLiteral("insert into t(a) select 'x;y'"));
        QCOMPARE(parts[1], QStringLiteral("select 1"));
    }

    // Only a plain insert into named columns becomes a copy; anything else keeps its own statement.
    void copyStatementOnlyForPlainInserts() {
        // Each pair is the part of an insert before its values, and the copy expected for it. An
        // empty result means no copy: no column list, a quoted or schema-qualified table, or
        // anything after the first closing bracket.
        const QList<QPair<QByteArray, QByteArray>> cases = {
            {"insert into _Customer(Seq,CustomerName,CardID,uGroup) ", "copy _Customer(Seq,CustomerName,CardID,uGroup) from stdin"},
            {"  INSERT INTO t ( a , b ) ", "copy t(a , b) from stdin"},
            {"insert into t ", ""},
            {"insert into \"t\"(a) ", ""},
            {"insert into s.t(a) ", ""},
            {"insert into t(a) select ", ""},
            {"insert into t(a);drop table t;-- (b) ", ""},
        };
        for (const auto& [head, copy] : cases)
            QCOMPARE(ServerSql::copyStatement(head), copy);
    }
};

QTEST_GUILESS_MAIN(TestServerSql)
#include "test_serversql.moc"
