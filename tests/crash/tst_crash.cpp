// Sudden death at the worst moment: the real rooms, run by crash-worker against a real database file, are killed
// (SIGKILL) at random moments of an import, an order confirmation with its recording, and a group deletion. After
// each kill the file must pass the engine's integrity check, hold a state the operator could have seen (an
// operation wholly done or not at all) and still have the call's recording under one of its two names.
//
// TRELWICK_CRASH_SEED repeats a run (the seed is printed); TRELWICK_CRASH_POINTS sets the kills per operation.
#include "datastore/Connection.h"
#include "datastore/SqlText.h"
#include "datastore/TADOMain.h"
#include "support/CardIds.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <csignal>
#include <sqlite3.h>

namespace {

constexpr int ImportLines = 10000;

constexpr int DeletedPassengers = 3000;
const QString Order = QStringLiteral("E900123");

QString scalar(Connection& db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db.handle(), sql, -1, &st, nullptr) != SQLITE_OK) return QStringLiteral("(error)");
    QString out;
    if (sqlite3_step(st) == SQLITE_ROW)
        out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

struct Run {
    bool finished = false; // the worker said DONE before the kill
    qint64 tookUs = 0;     // its own time for the operation, when finished
    QString failure;       // why the worker could not run at all
};

} // namespace

class TestCrash : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void killedAtRandomMoments_data();
    void killedAtRandomMoments();

private:
    void restore(const QString& action);
    // Starts the worker; kills it delayUs after it says READY (never when delayUs < 0).
    Run runWorker(const QString& action, qint64 delayUs);
    // "none" or "all" for a consistent state; anything else describes what is wrong.
    QString state(const QString& action);

    std::unique_ptr<TestFolder> folder;
    QString pristine;
    QString csv;
    QString recordFolder;
    quint32 seed = 0;
    int points = 12;
};

void TestCrash::initTestCase() {
    folder = std::make_unique<TestFolder>();
    folder->exec(QStringLiteral("insert into _Group(GroupName,TrainNumber,nDate,nFromStation,nToStation) "
                                "select '一团','K1',305,1,2"));
    folder->exec(QStringLiteral("insert into _Group(GroupName,TrainNumber,nDate,nFromStation,nToStation) "
                                "select '二团','K2',306,1,2"));
    for (int i = 1; i <= 3; ++i)
        folder->exec(
            QStringLiteral(
                "insert into _Customer(Seq,CustomerName,CardID,uGroup) select '%1','旅客%1','1101011990030700%1',1")
                .arg(i));
    folder->exec(QStringLiteral("begin"));
    for (int i = 1; i <= DeletedPassengers; ++i)
        folder->exec(
            QStringLiteral(
                "insert into _Customer(Seq,CustomerName,CardID,uGroup) select '%1','二团乘客%1','110101199003%2',2")
                .arg(i)
                .arg(i, 6, 10, QLatin1Char('0')));
    folder->exec(QStringLiteral("commit"));
    TADOMain::instance().close();

    pristine = folder->path() + QStringLiteral("pristine.db");
    QVERIFY(QFile::copy(folder->databasePath(), pristine));
    csv = folder->path() + QStringLiteral("passengers.csv");
    QFile f(csv);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("序号,姓名,身份证号\r\n");
    for (int i = 1; i <= ImportLines; ++i)
        f.write(QStringLiteral("%1,导入乘客%1,%2\r\n").arg(i).arg(validCardId(i, QStringLiteral("320102"))).toUtf8());
    f.close();
    recordFolder = folder->path() + QStringLiteral("RecordSave/一团/");

    bool given = false;
    seed = qEnvironmentVariableIntValue("TRELWICK_CRASH_SEED", &given);
    if (!given) seed = QRandomGenerator::system()->generate();
    const int wanted = qEnvironmentVariableIntValue("TRELWICK_CRASH_POINTS");
    if (wanted > 0) points = qMin(wanted, 1000);
    qInfo("crash seed %u, %d kills per operation (TRELWICK_CRASH_SEED=%u repeats this run)", seed, points, seed);
}

void TestCrash::restore(const QString& action) {
    const QString db = folder->databasePath();
    for (const QString& suffix :
         {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(db + suffix);
    QVERIFY(QFile::copy(pristine, db));
    QVERIFY(QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QDir(recordFolder).removeRecursively();
    if (action == QStringLiteral("confirm")) {
        // The call's recording, as the box left it when the order number was announced.
        QVERIFY(QDir().mkpath(recordFolder));
        QFile rec(recordFolder + QStringLiteral("RecordWav.~tmp"));
        QVERIFY(rec.open(QIODevice::WriteOnly));
        rec.write(QByteArray(64 * 1024, 'r'));
    }
}

Run TestCrash::runWorker(const QString& action, qint64 delayUs) {
    Run run;
    QProcess worker;
    const QString argument = action == QStringLiteral("import")    ? csv
                             : action == QStringLiteral("confirm") ? Order
                                                                   : QStringLiteral("2");
    worker.start(QStringLiteral(TRELWICK_CRASH_WORKER), {folder->path(), action, argument});
    QByteArray said;
    while (!said.contains("READY\n") && worker.waitForReadyRead(30000))
        said += worker.readAllStandardOutput();
    if (!said.contains("READY\n")) {
        worker.kill();
        worker.waitForFinished(10000);
        run.failure =
            QStringLiteral("the worker never got ready: ") + QString::fromUtf8(said + worker.readAllStandardError());
        return run;
    }
    if (delayUs >= 0) {
        QThread::usleep(quint64(delayUs));
        ::kill(pid_t(worker.processId()), SIGKILL);
    }
    worker.waitForFinished(120000);
    said += worker.readAllStandardOutput();
    const qsizetype done = said.indexOf("DONE ");
    run.finished = done >= 0;
    if (run.finished) run.tookUs = said.mid(done + 5).trimmed().toLongLong();
    if (delayUs < 0 && (worker.exitStatus() != QProcess::NormalExit || worker.exitCode() != 0 || !run.finished))
        run.failure = QStringLiteral("the worker failed: ") + QString::fromUtf8(said + worker.readAllStandardError());
    return run;
}

QString TestCrash::state(const QString& action) {
    std::unique_ptr<Connection> db;
    try {
        db = Connection::open(folder->databasePath(), folder->password());
    } catch (const std::exception& e) {
        return QStringLiteral("the database does not open: ") + QString::fromUtf8(e.what());
    }
    const QString integrity = scalar(*db, "PRAGMA integrity_check");
    if (integrity != QStringLiteral("ok")) return QStringLiteral("integrity check: ") + integrity;
    if (action == QStringLiteral("import")) {
        const int n = scalar(*db, "select count(*) from _Customer where uGroup=1").toInt();
        return n == 3                 ? QStringLiteral("none")
               : n == 3 + ImportLines ? QStringLiteral("all")
                                      : QStringLiteral("%1 passengers").arg(n);
    }
    if (action == QStringLiteral("confirm")) {
        const int booked = scalar(*db, "select count(*) from _Customer where uGroup=1 and Status=2 and "
                                       "OrderID='E900123'")
                               .toInt();
        const bool temp = QFile::exists(recordFolder + QStringLiteral("RecordWav.~tmp"));
        const bool filed = QFile::exists(recordFolder + Order + QStringLiteral(".wav"));
        if (temp == filed) return QStringLiteral("recording temporary %1, filed %2").arg(temp).arg(filed);
        // Filed only after the booking is stored; a booking may be stored with its recording not yet moved.
        if (booked == 0 && !filed) return QStringLiteral("none");
        if (booked == 3) return QStringLiteral("all");
        return QStringLiteral("%1 booked, recording %2").arg(booked).arg(filed ? "filed" : "temporary");
    }
    const int groups = scalar(*db, "select count(*) from _Group where Uniqid=2").toInt();
    const int members = scalar(*db, "select count(*) from _Customer where uGroup=2").toInt();
    if (groups == 1 && members == DeletedPassengers) return QStringLiteral("none");
    if (groups == 0 && members == 0) return QStringLiteral("all");
    return QStringLiteral("%1 groups, %2 passengers").arg(groups).arg(members);
}

void TestCrash::killedAtRandomMoments_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("10,000-line passenger import") << "import";
    QTest::newRow("order confirmation with its recording") << "confirm";
    QTest::newRow("group deletion") << "delete";
}

void TestCrash::killedAtRandomMoments() {
    QFETCH(QString, action);
    // Once to the end: the operation works and says how long it takes.
    restore(action);
    const Run whole = runWorker(action, -1);
    QVERIFY2(whole.failure.isEmpty(), qPrintable(whole.failure));
    QCOMPARE(state(action), QStringLiteral("all"));

    QRandomGenerator rng(seed ^ quint32(qHash(action)));
    // Kills spread over the operation and a little past it (the commit's last steps and the exit).
    const qint64 span = qMax<qint64>(whole.tookUs * 12 / 10, 2000);
    QStringList tried;
    int none = 0, all = 0;
    for (int i = 0; i < points; ++i) {
        restore(action);
        const qint64 delay = qint64(rng.bounded(quint32(span)));
        const Run run = runWorker(action, delay);
        QVERIFY2(run.failure.isEmpty(), qPrintable(run.failure));
        const QString found = state(action);
        tried << QStringLiteral("%1us:%2").arg(delay).arg(found);
        QVERIFY2(found == QStringLiteral("none") || found == QStringLiteral("all"),
                 qPrintable(QStringLiteral("killed %1 us in: %2").arg(delay).arg(found)));
        if (run.finished) QCOMPARE(found, QStringLiteral("all"));
        (found == QStringLiteral("all") ? all : none)++;
    }
    qInfo("%s: operation %lld us; killed at %s; %d left nothing done, %d all done", qPrintable(action), whole.tookUs,
          qPrintable(tried.join(QLatin1Char(' '))), none, all);
}

QTEST_GUILESS_MAIN(TestCrash)
#include "tst_crash.moc"
