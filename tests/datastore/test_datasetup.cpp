// The first start of an installed program: each user's data and settings are made in that user's own folders, with
// a fresh key, private modes and the built-in schema; nothing that exists is ever re-keyed or replaced.
#include "common/AppInfo.h"
#include "common/Prompt.h"
#include "common/Settings.h"
#include "datastore/Connection.h"
#include "datastore/DataSetup.h"
#include "datastore/NationalAreaCodes.h"
#include "datastore/Query.h"
#include "datastore/TADOMain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// The tests read the key back from this entry, since setup makes it up afresh and hands it to
// nobody.
const QString Key = QStringLiteral("Database/Password");

// The mask keeps the set-id and sticky bits too, so a folder with one of those does not pass for a
// plain 0700. A path that cannot be read gives -1, which equals no mode, so a missing file fails
// the comparison.
int modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Opens a connection of its own with the given key, so a right answer proves that the key fits the
// file as well as which tables are in it.
QStringList tablesOf(const QString& path, const QString& key) {
    auto db = Connection::open(path, key);
    Query q(*db);
    // In a like pattern _ stands for any one character; the escape makes it a real underscore, so
    // only names that begin with one are listed. The order by lets callers compare with a fixed
    // list.
    q.add(QStringLiteral("select name from sqlite_master where type='table' and name like '\\_%' escape '\\' "
                         "order by name"));
    q.open();
    QStringList names;
    for (; !q.eof(); q.next())
        names << q.fieldAsString(0);
    return names;
}

} // namespace

// Qt Test calls init() before and cleanup() after each test, and for each data row as well, so no
// test sees the folders, settings or key of another.
class TestDataSetup : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // Assigning the new folder destroys the one before it together with its files; cleanup()
        // has closed the database in it by then.
        home = std::make_unique<QTemporaryDir>();
        // An installed program: no Trelwick.ini beside it, the user's folders under XDG_DATA_HOME/XDG_CONFIG_HOME.
        qputenv("XDG_DATA_HOME", QFile::encodeName(home->filePath(QStringLiteral("data"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home->filePath(QStringLiteral("config"))));
        AppInfo::setLayout(InstallLayout::forProgramFolder(home->filePath(QStringLiteral("usr/lib/trelwick"))));
        // Without this check a wrong layout would send the tests to other folders than the
        // temporary ones.
        QVERIFY(AppInfo::isPackaged());
        Prompt::Test::enable();
    }
    void cleanup() {
        // The data module is one instance for the whole process, so an open database would
        // otherwise be carried into the next test.
        TADOMain::instance().close();
        const QStringList problems = Prompt::Test::problems();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    }

    void firstStartMakesPrivateDataWithAFreshKey() {
        ::umask(022); // a usual desktop umask would leave new folders readable by everyone
        // Nothing exists yet, so this one call has to make folders, key and database and then open
        // the result.
        QVERIFY(TADOMain::instance().DataModuleCreate());
        QVERIFY(TADOMain::instance().isOpen());
        QVERIFY(Prompt::Test::shown().isEmpty());

        const QString data = home->filePath(QStringLiteral("data/trelwick"));
        const QString config = home->filePath(QStringLiteral("config/trelwick"));
        QCOMPARE(AppInfo::dataFolder(), data + QLatin1Char('/'));
        QCOMPARE(TADOMain::databasePath(), data + QStringLiteral("/VoiceData/VoiceData.db"));
        // The list includes the parent named by XDG_DATA_HOME, which setup also has to create
        // here: a private folder inside a readable parent is not enough.
        for (const QString& folder : {data, data + QStringLiteral("/VoiceData"), data + QStringLiteral("/RecordSave"),
                                      config, home->filePath(QStringLiteral("data"))})
            QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(TADOMain::databasePath()), 0600);
        QCOMPARE(modeOf(config + QStringLiteral("/Trelwick.ini")), 0600);
        QVERIFY(!QFile::exists(TADOMain::databasePath() + QStringLiteral(".new")));

        // The expected length is a minimum; the exact form of the key is left to setup.
        const QString key = Settings().value(Key);
        QVERIFY2(key.size() >= 32, qPrintable(key));
        QCOMPARE(tablesOf(TADOMain::databasePath(), key),
                 QStringList({QStringLiteral("_AreaNumber"), QStringLiteral("_Customer"), QStringLiteral("_Group"),
                              QStringLiteral("_Keyed")}));
        QVERIFY_THROWS_EXCEPTION(std::exception, Connection::open(TADOMain::databasePath(), QString()));
        // The country's area codes come with the new database.
        Query codes;
        // A comparison in SQLite gives 1 or 0, so the sum counts the rows where both parts hold: 1
        // means a single row with this code and this city.
        codes.add(QStringLiteral("select count(*), sum(CodeID='0991' and Tagname like '%乌鲁木齐%') from _AreaNumber"));
        codes.open();
        QCOMPARE(codes.fieldAsInteger(0), NationalAreaCodes::TableSize);
        QCOMPARE(codes.fieldAsInteger(1), 1);
        // Nothing is written beside the installed program.
        QVERIFY(!QDir(AppInfo::programFolder()).exists());
    }

    void laterStartsKeepDataAndKey() {
        // True means that a database was made. The second call below, with the file in place,
        // returns false.
        QVERIFY(DataSetup::ensure());
        const QString key = Settings().value(Key);
        TADOMain::instance().openFile(TADOMain::databasePath(), key);
        TADOMain::instance().connection().exec(QStringLiteral("insert into _Group(GroupName) select 'kept'"));
        // Closed before the next start, so that the row looked for at the end must come from the
        // file on disk.
        TADOMain::instance().close();

        QVERIFY(!DataSetup::ensure());
        QVERIFY(TADOMain::instance().DataModuleCreate());
        QCOMPARE(Settings().value(Key), key);
        Query q;
        q.add(QStringLiteral("select GroupName from _Group"));
        q.open();
        QCOMPARE(q.fieldAsString(0), QStringLiteral("kept"));
    }

    void eachSetupHasItsOwnKey() {
        QSet<QString> keys;
        for (int i = 0; i < 5; ++i)
            keys.insert(DataSetup::randomKey());
        // A set drops duplicates: one repeated key among the five would leave a size of 4.
        QCOMPARE(keys.size(), 5);
    }

    // A lost settings file must not lead to a new key for an existing database: that database could never be
    // opened again. The engine's refusal is shown instead and both files stay as they were.
    void lostSettingsNeverRekeyTheDatabase() {
        QVERIFY(DataSetup::ensure());
        QVERIFY(QFile::remove(Settings().path()));
        // The database file alone holds setup back, even with the settings gone. The entry must
        // stay empty too, for a new key stored there would not fit the old file.
        QVERIFY(!DataSetup::ensure());
        QVERIFY(Settings().value(Key).isEmpty());
        // The failed open comes back as false with a single error prompt, not as an exception.
        QVERIFY(!TADOMain::instance().DataModuleCreate());
        QCOMPARE(Prompt::Test::shown().size(), 1);
        QCOMPARE(Prompt::Test::shown().at(0).title, QStringLiteral("错误"));
    }

    // A key that is there (the database was deleted) keys the new database.
    void existingKeyKeysTheNewDatabase() {
        // Stored before setup runs: a key is made up only where none is found, and this one must
        // survive unchanged.
        Settings().setValue(Key, QStringLiteral("the-users-own-key"));
        QVERIFY(DataSetup::ensure());
        QCOMPARE(Settings().value(Key), QStringLiteral("the-users-own-key"));
        QCOMPARE(tablesOf(TADOMain::databasePath(), QStringLiteral("the-users-own-key")).size(), 4);
    }

    void unwritableHomeIsReported() {
        if (::geteuid() == 0)
            QSKIP("root writes into any folder");
        const QString data = home->filePath(QStringLiteral("data"));
        // The folder is made first and then loses its write permission, so setup fails at the
        // first folder it tries to make inside.
        QDir().mkpath(data);
        QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const bool opened = TADOMain::instance().DataModuleCreate();
        // Write permission is given back before any check, because a failing QVERIFY leaves the
        // function at once.
        QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(!opened);
        QCOMPARE(Prompt::Test::shown().size(), 1);
        QVERIFY(Prompt::Test::shown().at(0).text.contains(QStringLiteral("无法创建文件夹")));
        // A start that made no database must not leave a key behind either.
        QVERIFY(Settings().value(Key).isEmpty());
    }

    void databaseMakerOptions_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("madeDatabase");
        // F and G are relative names, which the maker resolves against the temporary working
        // folder it is started in. Asking for help ends with 0, a wrong command line with 2.
        QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0 << QStringLiteral("usage:") << false;
        QTest::newRow("help after a folder") << QStringList{QStringLiteral("F"), QStringLiteral("--help")} << 0
                                             << QStringLiteral("usage:") << false;
        QTest::newRow("unknown option") << QStringList{QStringLiteral("F"), QStringLiteral("--force")} << 2
                                        << QStringLiteral("unknown option --force") << false;
        QTest::newRow("no folder") << QStringList{} << 2 << QStringLiteral("usage:") << false;
        QTest::newRow("two folders") << QStringList{QStringLiteral("F"), QStringLiteral("G")} << 2
                                     << QStringLiteral("one program folder") << false;
        QTest::newRow("folder") << QStringList{QStringLiteral("F")} << 0 << QString() << true;
        QTest::newRow("folder and demo") << QStringList{QStringLiteral("--demo"), QStringLiteral("F")} << 0
                                         << QString() << true;
    }
    void databaseMakerOptions() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        QFETCH(bool, madeDatabase);
        QTemporaryDir work;
        const QString folder = work.filePath(QStringLiteral("F"));
        QProcess maker;
        maker.setWorkingDirectory(work.path());
        maker.start(QStringLiteral(MAKE_DATABASE), args);
        // False if the program did not start or still runs after 30 seconds, so the exit code
        // below is read only from a finished process.
        QVERIFY(maker.waitForFinished(30000));
        QCOMPARE(maker.exitCode(), exitCode);
        // Both streams are joined, as the rows do not say on which one a text is expected.
        const QString output = QString::fromUtf8(maker.readAllStandardOutput() + maker.readAllStandardError());
        QVERIFY2(output.contains(said), qPrintable(output));
        // For the refused rows this must be false even where F was named: a bad option stops the
        // maker before it creates anything.
        QCOMPARE(QFile::exists(folder + QStringLiteral("/VoiceData/VoiceData.db")), madeDatabase);
        // Options are never taken for folder names.
        QCOMPARE(QDir(work.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 madeDatabase ? QStringList{QStringLiteral("F")} : QStringList{});
        // Here the settings file lies in the program folder itself, not in a user's configuration
        // folder, and must be just as private.
        if (madeDatabase)
            QCOMPARE(modeOf(folder + QStringLiteral("/Trelwick.ini")), 0600);
    }

private:
    std::unique_ptr<QTemporaryDir> home;
};

QTEST_MAIN(TestDataSetup)
#include "test_datasetup.moc"
