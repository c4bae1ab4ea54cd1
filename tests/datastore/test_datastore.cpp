/*
 * Runs the data module against databases in throwaway folders and checks SQL text building, column
 * types, stepping through results and what is said when a file fails. TestFolder prepares the
 * database, and a plain Query then works on the connection held by TADOMain; TestFolder(false)
 * leaves the opening to the test. Errors take two ways: a statement throws DbError, while a failed
 * start returns false and shows a prompt, which the tests read from Prompt::Test::shown(). Where a
 * file must stay untouched, its digest is taken after the damage and compared again at the end.
 */
#include "common/AppInfo.h"
#include "common/Prompt.h"
#include "common/Settings.h"
#include "datastore/DbError.h"
#include "datastore/Query.h"
#include "datastore/SqlText.h"
#include "datastore/TADOMain.h"
#include "support/TestFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/mount.h>

namespace {
// A file that cannot be read gives the word "missing", which is no possible SHA-256 value of 32
// bytes. Two digests of an absent file are thus equal, and one of a file that has since appeared
// is not.
QByteArray digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "missing";
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}
} // namespace

// Each slot with a _data partner runs once per row, and its local TestFolder is made anew each
// time, so rows do not share a database.
class TestDatastore : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { VERIFY_PROMPTS_USED(); }

    void doubleApostrophes_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("it's") << QStringLiteral("it's") << QStringLiteral("it''s");
        // Each apostrophe is doubled by itself: a pair is not taken for one that was escaped
        // already, so two become four.
        QTest::newRow("two") << QStringLiteral("''") << QStringLiteral("''''");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("none") << QStringLiteral("北京") << QStringLiteral("北京");
    }
    void doubleApostrophes() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(DoubleApostrophes(in), out);
    }

    void literalsRoundTripAwkwardTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("apostrophes") << QStringLiteral("O'Brien''s '");
        // If the quote in this text ended the literal, the rest would run as SQL; it has to come
        // back as a plain group name.
        QTest::newRow("sql") << QStringLiteral("x'); drop table _Group; --");
        QTest::newRow("chinese and blanks") << QStringLiteral("  张 伟，。  ");
        QTest::newRow("percent underscore") << QStringLiteral("50%_off");
        QTest::newRow("line break") << QStringLiteral("a\nb\r\n");
        QTest::newRow("backslash quote") << QStringLiteral("\\\"\\'");
        // Text decoders may take a leading U+FEFF for an encoding mark and drop it. Here it is
        // part of the text and must come back, also when there are two of them.
        QTest::newRow("byte-order mark first") << QString(QChar(0xFEFF)) + QStringLiteral("张伟");
        QTest::newRow("two byte-order marks") << QString(2, QChar(0xFEFF));
        // Each of these characters takes two UTF-16 units and four UTF-8 bytes, so a conversion
        // that goes unit by unit would break them.
        QTest::newRow("outside the basic plane") << QStringLiteral("\U0001F600\U00020000");
    }
    void literalsRoundTripAwkwardTexts() {
        QFETCH(QString, text);
        TestFolder folder;
        Query q;
        q.add(QStringLiteral("insert into _Group(GroupName,TrainNumber,nDate,nFromStation,nToStation)"));
        q.add(QStringLiteral("select ") + SqlText::literal(text) + QStringLiteral(",'K1',101,1,2"));
        q.execSQL();
        QCOMPARE(folder.text(QStringLiteral("select GroupName from _Group")), text);
        // Reading the text back is one half of the test; here the same literal must also find its
        // row in a comparison. A count of 1 shows besides that the table is still there.
        QCOMPARE(folder.scalar(QStringLiteral("select count(*) from _Group where GroupName=") + SqlText::literal(text)),
                 1);
    }

    // The engine's tokenizer ends a statement at a NUL, so such a text must never reach it.
    void textsWithNulAreRefusedBeforeSql() {
        const QString text = QStringLiteral("张") + QChar(0) + QStringLiteral("伟");
        // Both ways of putting a text into SQL are tried, the plain literal and the search
        // pattern, and both must refuse with the same words.
        for (const auto& make : {SqlText::literal, SqlText::containsPattern}) {
            try {
                make(text);
                // Without this a text that was let through would pass the test unnoticed, since
                // the only check stands in the catch block.
                QFAIL("expected a refusal");
            } catch (const DbError& e) {
                QCOMPARE(e.text(), QStringLiteral("文字中含有空字符（NUL），不能写入数据库。"));
            }
        }
    }

    // The engine refuses a like pattern longer than its limit with a text of its own; the keyword is refused
    // first, in the program's words, and a keyword just within the limit still searches.
    void searchKeywordsUpToTheEnginesPatternLimit() {
        TestFolder folder;
        folder.exec(QStringLiteral("insert into _AreaNumber(CodeID,Tagname) select '010','北京'"));
        // Builds the pattern and runs the search in one go, so a refusal by containsPattern()
        // comes out of the lambda before any query is opened.
        const auto search = [](const QString& keyword) {
            Query q;
            q.add(QStringLiteral("select count(*) from _AreaNumber where Tagname like ") +
                  SqlText::containsPattern(keyword));
            q.open();
            return q.fieldAsInteger(0);
        };
        // The pattern is the keyword's UTF-8 bytes and the two % signs; 北 takes three bytes.
        const QString longest = QStringLiteral("北") + QString(SqlText::LikePatternLimit - 2 - 3, QLatin1Char('%'));
        // The pattern is exactly at the limit: 3 bytes for 北, the limit less 5 for the filling and
        // 2 for the outer signs. The % signs in the keyword act as wildcards that may also match
        // nothing, so 北京 is still found.
        QCOMPARE(search(longest), 1);
        try {
            // One more byte puts the pattern at the limit plus 1, the smallest length that is
            // refused.
            search(longest + QLatin1Char('%'));
            QFAIL("expected a refusal");
        } catch (const DbError& e) {
            QCOMPARE(e.text(), QStringLiteral("搜索关键字太长，请缩短后再查询。"));
        }
    }

    void typedColumnsConvertOrRefuse() {

        FILE_ENGINE_ONLY();
        TestFolder folder;
        // The group import's form: every value quoted.
        folder.exec(QStringLiteral("insert into _Group(GroupName,TrainNumber,nDate,nFromStation,nToStation) "
                                   "select 'A','K1','0305','3','7'"));
        // The quoted '0305' arrives as the number 305; the leading zero is not kept.
        QCOMPARE(folder.scalar(QStringLiteral("select nDate from _Group")), 305);
        // Asks for the stored type, because reading the field as a number would also succeed if
        // the column had kept the text '3'.
        QCOMPARE(folder.text(QStringLiteral("select typeof(nFromStation) from _Group")), QStringLiteral("integer"));
        QCOMPARE(folder.scalar(QStringLiteral("select nToStation from _Group")), 7);
        // A word, a fraction and an empty text: ordinary SQLite column affinity would store all
        // three as they are in an integer column. Here each must be refused, on insert and on
        // update alike.
        for (const char* bad : {"'abc'", "'12.5'", "''"}) {
            Query q;
            q.add(QStringLiteral("insert into _Group(GroupName,nDate) select 'B',") + QString::fromLatin1(bad));
            QVERIFY_THROWS_EXCEPTION(DbError, q.execSQL());
            Query u;
            u.add(QStringLiteral("update _Group set nDate=") + QString::fromLatin1(bad));
            QVERIFY_THROWS_EXCEPTION(DbError, u.execSQL());
        }
        // Only the first row is left, so none of the three refused inserts got through.
        QCOMPARE(folder.scalar(QStringLiteral("select count(*) from _Group")), 1);
        // A passenger inserted without status is unprocessed and found by the filter.
        folder.exec(QStringLiteral("insert into _Customer(Seq,CustomerName,CardID,uGroup) select '1','张伟','1','1'"));
        // The insert names no Status, so the match on 0 shows that the column has a default; a
        // null would not be found by this filter.
        QCOMPARE(folder.scalar(QStringLiteral("select count(*) from _Customer where uGroup=1\nand Status=0")), 1);
        // Identifiers are not case-sensitive.
        QCOMPARE(folder.scalar(QStringLiteral("select count(*) from _customer where STATUS=0 and orderid is null")), 1);
    }

    void queryStepsNullsAndPositions() {

        FILE_ENGINE_ONLY();
        TestFolder folder;
        // The folder's exec() takes several statements in one text, unlike Query::execSQL(), which
        // refuses them at the end of this test. The second row has no Tagname and serves as the
        // null case.
        folder.exec(QStringLiteral("insert into _AreaNumber(CodeID,Tagname) select '010','北京';"
                                   "insert into _AreaNumber(CodeID) select '021'"));
        Query q;
        q.add(QStringLiteral("select * from _areanumber"));
        q.open();
        QCOMPARE(q.recordCount(), 2);
        // Record numbers start at 1, while field positions start at 0.
        QCOMPARE(q.recNo(), 1);
        QCOMPARE(q.fieldAsString(QStringLiteral("codeid")), QStringLiteral("010"));
        // The same field as above, '010' as text, reads as 10 when asked for as a number.
        QCOMPARE(q.fieldAsInteger(QStringLiteral("CodeID")), 10);
        q.next();
        QCOMPARE(q.recNo(), 2);
        // A null is read as an empty text and does not throw.
        QCOMPARE(q.fieldAsString(QStringLiteral("Tagname")), QString());
        QCOMPARE(q.fieldAsInteger(2), 0);
        // A name that is not in the result throws, so a misspelt column cannot be mistaken for a
        // null.
        QVERIFY_THROWS_EXCEPTION(DbError, q.fieldAsString(QStringLiteral("NoSuchColumn")));
        q.next();
        // The end is reached only by stepping past the last row: after the first next() the second
        // of the two rows was still current.
        QVERIFY(q.eof());
        q.close();
        Query bad;
        bad.add(QStringLiteral("select * from _Nowhere"));
        try {
            bad.open();
            QFAIL("expected an error");
        } catch (const DbError& e) {
            QVERIFY(e.text().contains(QStringLiteral("no such table")));
        }
        Query two;
        // The text is refused as a whole. The count of 2 below shows that not even the first
        // delete was carried out.
        two.add(QStringLiteral("delete from _AreaNumber; delete from _Group"));
        QVERIFY_THROWS_EXCEPTION(DbError, two.execSQL());
        QCOMPARE(folder.scalar(QStringLiteral("select count(*) from _AreaNumber")), 2);
    }

    void openFailuresTellTheEngineTextAndLeaveTheFile_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("wrong password") << QStringLiteral("password");
        QTest::newRow("missing file") << QStringLiteral("missing");
        QTest::newRow("corrupt file") << QStringLiteral("corrupt");
        QTest::newRow("empty file") << QStringLiteral("empty");
    }
    void openFailuresTellTheEngineTextAndLeaveTheFile() {
        FILE_ENGINE_ONLY();
        QFETCH(QString, how);
        // The database is made but not opened, so that the damage done below is met by
        // DataModuleCreate() itself.
        TestFolder folder(false);
        const QString db = folder.databasePath();
        if (how == QStringLiteral("password"))
            Settings().setValue(QStringLiteral("Database/Password"), QStringLiteral("wrong"));
        else if (how == QStringLiteral("missing"))
            QFile::remove(db);
        else if (how == QStringLiteral("empty"))
            QVERIFY(QFile::resize(db, 0));
        else {
            QFile f(db);
            // Opening for writing only empties the file first, so nothing of the real database
            // remains under the filling.
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        }
        // Taken after the damage: a failed start must neither repair nor overwrite what it found.
        const QByteArray before = digest(db);
        bool registerCalled = false;
        // The callback would register a missing driver and notes that it was called. None of these
        // failures is about the driver, so it must stay unused.
        QVERIFY(!TADOMain::instance().DataModuleCreate([&](const QString&) { return registerCalled = true; }));
        QVERIFY(!TADOMain::instance().isOpen());
        QVERIFY(!registerCalled);
        QCOMPARE(Prompt::Test::shown().size(), 1);
        const Prompt::Shown& shown = Prompt::Test::shown().first();
        QCOMPARE(shown.title, QStringLiteral("错误"));
        QCOMPARE(shown.icon, Prompt::Icon::Critical);
        // The wording is the engine's own and differs from row to row, so only its presence is
        // checked here.
        QVERIFY(!shown.text.isEmpty());
        QCOMPARE(digest(db), before);
        // SQLite by default creates a database that is not there, so a missing file must still be
        // missing after the attempt.
        QCOMPARE(QFile::exists(db), how != QStringLiteral("missing"));
        // A file without the tables opens as an empty database: refused at once, in words, not on every action later.
        if (how == QStringLiteral("empty"))
            QCOMPARE(shown.text, QStringLiteral("数据库文件缺少本程序的数据表（文件是空的、不完整或不是本程序的数据库），"
                                                "无法使用。"));
    }

    // The file under the open connection meets bad luck: the next statement, reading or writing, says so, and
    // nothing is written anywhere (no new file under the old name either).
    void databaseTroubleMidRunIsNamed_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("said");
        QTest::newRow("deleted") << QStringLiteral("deleted") << QStringLiteral("已被删除或移走");
        QTest::newRow("truncated to nothing") << QStringLiteral("cut to 0") << QStringLiteral("已被截断");
        QTest::newRow("truncated to half") << QStringLiteral("cut to half") << QStringLiteral("已被截断");
        QTest::newRow("one page less") << QStringLiteral("cut one page") << QStringLiteral("已被截断");
        // The pages the last statement itself added: the file is no shorter than before that statement.
        QTest::newRow("the last statement's pages") << QStringLiteral("cut the growth") << QStringLiteral("已被截断");
        QTest::newRow("replaced") << QStringLiteral("replaced") << QStringLiteral("已被另一个文件替换");
    }
    void databaseTroubleMidRunIsNamed() {
        FILE_ENGINE_ONLY(); // the local file itself goes missing, shrinks or turns read-only
        QFETCH(QString, how);
        QFETCH(QString, said);
        TestFolder folder;
        folder.exec(QStringLiteral("insert into _Group(GroupName) values('一团')"));
        const QString db = folder.databasePath();
        // The page size is asked from the engine, so that the cut of one page fits whatever size
        // the database was made with.
        const qint64 page = folder.scalar(QStringLiteral("pragma page_size"));
        // The cut follows the statement that grew the file at once, with no other statement between.
        const qint64 grownFrom = QFileInfo(db).size();
        // A value of 6000 characters makes the file grow: with pages of 4096 bytes, for example,
        // it cannot fit into one. The check below makes sure of it, as the last kind of cut needs
        // a real growth.
        folder.exec(QStringLiteral("insert into _Group(GroupName) values('%1')").arg(QString(6000, QLatin1Char('x'))));
        const qint64 size = QFileInfo(db).size();
        QVERIFY(size > grownFrom);
        if (how == QStringLiteral("deleted")) {
            QVERIFY(QFile::remove(db));
        } else if (how.startsWith(QLatin1String("cut"))) {
            // Say the file grew from 40960 to 49152 bytes with pages of 4096. Half is then 24576,
            // one page less is 45056, and cutting the growth brings it back to 40960.
            const qint64 to = how == QStringLiteral("cut to 0")       ? 0
                              : how == QStringLiteral("cut to half")  ? size / 2
                              : how == QStringLiteral("cut one page") ? size - page
                                                                      : grownFrom;
            QVERIFY(QFile::resize(db, to));
        } else {
            // The open connection follows the renamed file, while the copy under the old name has
            // the same bytes. Only the identity of the file differs, so comparing size or content
            // could not tell them apart.
            QVERIFY(QFile::rename(db, db + QStringLiteral(".old")));
            QVERIFY(QFile::copy(db + QStringLiteral(".old"), db));
        }
        const QByteArray before = digest(db);
        // The reading statement comes first, so the trouble must be noticed without any attempt to
        // write, and noticed again by the insert.
        for (const char* sql : {"select count(*) from _Group", "insert into _Group(GroupName) values('二团')"}) {
            Query q;
            q.add(QString::fromLatin1(sql));
            try {
                QString::fromLatin1(sql).startsWith(QLatin1String("select")) ? q.open() : q.execSQL();
                QFAIL(sql);
            } catch (const DbError& e) {
                // The message has to name the kind of trouble and also the path of the file.
                QVERIFY2(e.text().contains(said) && e.text().contains(db), qPrintable(e.text()));
            }
        }
        QCOMPARE(digest(db), before);
        // Both files started with the same bytes, so this shows that the insert did not reach the
        // renamed one through the open connection either.
        if (how == QStringLiteral("replaced"))
            QCOMPARE(digest(db + QStringLiteral(".old")), digest(db));
    }

    // A database on a disk turned read-only: reading goes on, a change is refused as such before the engine tries.
    void readOnlyDatabaseRefusesChanges() {
        FILE_ENGINE_ONLY(); // the local file itself goes missing, shrinks or turns read-only
        TestFolder folder;
        folder.exec(QStringLiteral("insert into _Group(GroupName) values('一团')"));
        const QByteArray dir = QFile::encodeName(QFileInfo(folder.databasePath()).absolutePath());
        // The folder is mounted onto itself, which makes it a mount of its own that can be turned
        // read-only without touching the rest of the disk.
        QVERIFY2(::mount(dir.constData(), dir.constData(), nullptr, MS_BIND, nullptr) == 0, "bind mount (needs root)");
        // The result is kept and checked only after the unmount: a QVERIFY failing here would
        // return and leave the mount in place.
        const bool readOnly =
            ::mount(nullptr, dir.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
        const QByteArray before = digest(folder.databasePath());
        QString said;
        // A file that is already open keeps the mount it was opened through, so its descriptor
        // does not turn read-only with the folder. The refusal therefore has to come from looking
        // at the path.
        try {
            Query q;
            q.add(QStringLiteral("insert into _Group(GroupName) values('二团')"));
            q.execSQL();
        } catch (const DbError& e) {
            said = e.text();
        }
        // Read while the folder is still read-only, to show that queries go on working; the value
        // is checked after the unmount.
        const qint64 groups = folder.scalar(QStringLiteral("select count(*) from _Group"));
        ::umount2(dir.constData(), MNT_DETACH);
        // From here on a failing check may leave the function, as the mount is gone. If the
        // remount did not work, this fails first and the missing message is not blamed on the data
        // module.
        QVERIFY(readOnly);
        QVERIFY2(said.contains(QStringLiteral("已变成只读，无法保存修改")), qPrintable(said));
        QCOMPARE(groups, 1);
        QCOMPARE(digest(folder.databasePath()), before);
    }

    void theRightPasswordOpensFromAnyWorkingFolder() {
        TestFolder folder(false);
        // The working folder is now unrelated to the database, so the start must find the file
        // without relying on a relative path. The change holds for the whole process and is not
        // undone here.
        QDir::setCurrent(QDir::tempPath());
        QVERIFY(TADOMain::instance().DataModuleCreate());
        QVERIFY(Prompt::Test::shown().isEmpty());
    }

    void missingProviderOffersRegistration_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("registers");
        QTest::addColumn<QString>("told");
        QTest::newRow("yes, registered") << int(Prompt::Yes) << true
                                         << QStringLiteral("成功安装 SQL CE 驱动,请重新运行岚柏铁路电话订票助手.");
        QTest::newRow("yes, failed") << int(Prompt::Yes) << false
                                     << QStringLiteral("安装 SQL CE 驱动失败，请确认驱动文件完整后重试。");
        // The callback would succeed in this row, yet it must not be called once the user has said
        // no.
        QTest::newRow("no") << int(Prompt::No) << true << QString();
    }
    void missingProviderOffersRegistration() {
        QFETCH(int, answer);
        QFETCH(bool, registers);
        QFETCH(QString, told);
        Prompt::Test::enable();
        AppInfo::setProgramFolder(QStringLiteral("/opt/t"));
        // The answer is put in before the question comes up, since ReportOpenFailure() asks and
        // goes on within one call.
        Prompt::Test::answer(answer);
        QString registered;
        // Called directly with the engine's text, so no database has to fail. The callback notes
        // the path it is given, and its result decides which of the two closing messages is shown.
        TADOMain::ReportOpenFailure(QStringLiteral("The OLE DB provider is not registered"), [&](const QString& p) {
            registered = p;
            return registers;
        });
        const auto& shown = Prompt::Test::shown();
        QCOMPARE(shown.first().text, QStringLiteral("无法正常加载数据,可能SQL CE 驱动未安装，现在是否要处理?\n"
                                                    "The OLE DB provider is not registered"));
        QCOMPARE(shown.first().icon, Prompt::Icon::Warning);
        // After a no there is only the question: no driver path was handed out and no second
        // prompt follows.
        if (answer == Prompt::No) {
            QCOMPARE(shown.size(), 1);
            QVERIFY(registered.isEmpty());
            return;
        }
        // The driver is looked for in the program folder set above. The callback only records the
        // path, so neither folder nor file has to exist.
        QCOMPARE(registered, QStringLiteral("/opt/t/sqlceoledb30.dll"));
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.last().text, told);
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this .cpp and not in a
// header.
QTEST_MAIN(TestDatastore)
#include "test_datastore.moc"
