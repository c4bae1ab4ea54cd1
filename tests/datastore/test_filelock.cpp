// One program per database file: real programs (the file holder, opening the file through the data module as the
// program does) on one real SQLCipher file, held, refused, killed and taken over.
#include "common/AppInfo.h"
#include "common/Prompt.h"
#include "datastore/DbError.h"
#include "datastore/DbFileLock.h"
#include "datastore/TADOMain.h"
#include "support/TestFolder.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A program holding (or refused) the file; ended when the test is done with it.
struct Holder {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QString said; // "OPEN <pid>" or "REFUSED <text>"

    Holder(const TestFolder& folder, const QStringList& asUser = {}) {
        const QStringList args{folder.databasePath(), folder.password()};
        if (asUser.isEmpty())
            process->start(QStringLiteral(FILE_HOLDER), args);
        else
            process->start(asUser.first(), asUser.mid(1) + QStringList{QStringLiteral(FILE_HOLDER)} + args);
        QByteArray out;
        while (!out.contains('\n') && process->waitForReadyRead(30000)) out += process->readAllStandardOutput();
        said = QString::fromUtf8(out).trimmed();
    }
    ~Holder() {
        process->closeWriteChannel();
        if (!process->waitForFinished(10000)) process->kill();
        process->waitForFinished(10000);
    }
    bool open() const { return said.startsWith(QStringLiteral("OPEN ")); }
    qint64 pid() const { return qint64(process->processId()); }
    // The refusal's text; empty when it was not refused.
    QString refusal() const { return said.startsWith(QStringLiteral("REFUSED ")) ? said.mid(8) : QString(); }
};

QString inUse(const TestFolder& folder, qint64 pid) {
    return DbFileLock::inUseText(folder.databasePath(), pid).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

QByteArray lockFileText(const TestFolder& folder) {
    QFile f(DbFileLock::lockPath(folder.databasePath()));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

} // namespace

class TestFileLock : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { TADOMain::instance().close(); }

    // A second program on the same file is told which program holds it, in the operator's words, and stays out;
    // the program's own start-up says the same and ends.
    void secondProgramIsRefused() {
        FILE_ENGINE_ONLY();
        TestFolder folder(false);
        Holder first(folder);
        QVERIFY2(first.open(), qPrintable(first.said));
        QCOMPARE(lockFileText(folder), QByteArray::number(first.pid()));

        Holder second(folder);
        QCOMPARE(second.refusal(), inUse(folder, first.pid()));
        QVERIFY(second.refusal().startsWith(QStringLiteral("数据库文件正由另一个岚柏程序使用（进程 %1）").arg(first.pid())));

        QVERIFY(!TADOMain::instance().DataModuleCreate());
        QCOMPARE(Prompt::Test::texts(), QStringList{DbFileLock::inUseText(folder.databasePath(), first.pid())});
        QCOMPARE(Prompt::Test::shown().constFirst().title, QStringLiteral("错误"));
        QVERIFY(!TADOMain::instance().isOpen());
        QVERIFY(!Prompt::Test::texts().constFirst().contains(QStringLiteral("locked")));

        // Once the first program has ended, the file is free.
        first.process->closeWriteChannel();
        QVERIFY(first.process->waitForFinished(10000));
        QVERIFY(TADOMain::instance().DataModuleCreate());
        QCOMPARE(lockFileText(folder), QByteArray::number(qint64(::getpid())));
    }

    // A program killed outright leaves its lock file with its number in it; the kernel dropped the lock itself, so
    // the next program takes the file over at once and writes its own number.
    void killedProgramsLockIsTakenOver() {
        FILE_ENGINE_ONLY();
        TestFolder folder(false);
        Holder killed(folder);
        QVERIFY2(killed.open(), qPrintable(killed.said));
        const qint64 stale = killed.pid();
        ::kill(pid_t(stale), SIGKILL);
        QVERIFY(killed.process->waitForFinished(10000));
        QCOMPARE(lockFileText(folder), QByteArray::number(stale));

        TADOMain::instance().openFile(folder.databasePath(), folder.password());
        QCOMPARE(lockFileText(folder), QByteArray::number(qint64(::getpid())));
        Holder next(folder);
        QCOMPARE(next.refusal(), inUse(folder, ::getpid()));
    }

    // Connections of one program share its hold: closing one of two keeps the file the program's.
    void oneProgramsConnectionsShareTheHold() {
        FILE_ENGINE_ONLY();
        TestFolder folder(false);
        TADOMain::instance().openFile(folder.databasePath(), folder.password());
        Connection::open(folder.databasePath(), folder.password()).reset();
        Holder other(folder);
        QCOMPARE(other.refusal(), inUse(folder, ::getpid()));
        TADOMain::instance().close();
        Holder after(folder);
        QVERIFY2(after.open(), qPrintable(after.said));
    }

    // Two users who may both open the database file: the lock file takes the database's permissions, so the other
    // user can test the lock and is refused with the number of this program, and takes the file once it is free.
    void anotherUserIsRefusedToo() {
        FILE_ENGINE_ONLY();
        if (::geteuid() != 0) QSKIP("needs root to run the other program as another user");
        TestFolder folder(false);
        for (const QString& dir : {folder.path(), folder.path() + QStringLiteral("VoiceData")})
            QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0777) == 0);
        QVERIFY(::chmod(QFile::encodeName(folder.databasePath()).constData(), 0666) == 0);
        const QStringList nobody{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                                 QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")};

        TADOMain::instance().openFile(folder.databasePath(), folder.password());
        struct stat lock {};
        QVERIFY(::stat(QFile::encodeName(DbFileLock::lockPath(folder.databasePath())).constData(), &lock) == 0);
        QCOMPARE(int(lock.st_mode & 0777), 0666);
        {
            Holder other(folder, nobody);
            QCOMPARE(other.refusal(), inUse(folder, ::getpid()));
        }
        TADOMain::instance().close();
        Holder other(folder, nobody);
        QVERIFY2(other.open(), qPrintable(other.said));
        QCOMPARE(lockFileText(folder), QByteArray::number(other.pid()));
        // and now this user is the one refused
        QVERIFY_THROWS_EXCEPTION(DbFileInUse, TADOMain::instance().openFile(folder.databasePath(), folder.password()));
    }
};

QTEST_GUILESS_MAIN(TestFileLock)
#include "test_filelock.moc"
