// Recordings and the line capture of the box library: real WAV files of the line, as long as the time they cover.
#include "EventLog.h"
#include "WavInfo.h"
#include "phonic_ubox.h"
#include "phonic_ubox_sim.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

// Drives the box library through its C interface and judges it by the WAV files left on disk. Each
// test gets an empty temporary folder from init(), opens the box through the shared event log,
// records or captures there, and reads the result back with readWavInfo() and, where keys were
// dialled, keysHeardIn(). Files are read only after the call that must complete them has returned:
// a stop, a close or the start of another recording. cleanup() closes the box after every test,
// failed ones included, before init() replaces the folder.
class TestUboxRecording : public QObject {
    Q_OBJECT

private:
    EventLog& log = EventLog::shared();
    std::unique_ptr<QTemporaryDir> dir;

    // The bytes are in the local encoding the C calls are given. A temporary result lives only to
    // the end of its statement, so a path needed again is kept in a local QByteArray.
    QByteArray in(const QString& name) const { return dir->filePath(name).toLocal8Bit(); }

    // Without content it creates an empty file, since writing nothing returns 0, which equals the
    // size. The parent folder must exist.
    bool writeFile(const QString& name, const QByteArray& content = {}) const {
        QFile f(dir->filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
    }

    // The length of a recording follows the clock; the margin covers the library's tick and the test's own steps.
    static bool lastsAbout(double seconds, double wall) { return std::abs(seconds - wall) <= 0.05 + 0.05 * wall; }

    // A failed check here returns from this helper only: the test is marked as failed but its
    // caller carries on.
    static void verifyLineFormat(const WavInfo& info) {
        QVERIFY(info.valid);
        QCOMPARE(info.rate, 8000);
        QCOMPARE(info.channels, 1);
        QCOMPARE(info.bits, 16);
        QCOMPARE(info.encoding, QString("Signed Integer PCM"));
    }

private slots:
    void init() {
        log.freshStart();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        // A capture test that fails early returns before its own qunsetenv, so the variable is
        // cleared here too.
        qunsetenv("UBOX_SIM_LINE_CAPTURE");
        qputenv("UBOX_SIM_TRAINING", "0");
    }

    void cleanup() { ubox_close(); }

    void recordingIsTheLineForTheTimeItRan() {
        const int32_t handle = log.openBox();
        // Neither folder level exists yet, so the recording has to create both.
        QVERIFY(!QFileInfo::exists(dir->filePath("RecordSave")));
        const QByteArray path = in("RecordSave/团体一/RecordWav.~tmp");
        QElapsedTimer wall;
        // The clock starts before the recording and is read after the stop, so it brackets the
        // recorded time.
        wall.start();
        QCOMPARE(ubox_record_file(handle, path.constData(), 0), 0);
        QVERIFY(log.waitFor(UBOX_EVENT_RECORDING));
        QCOMPARE(ubox_soft_hook_off(handle), 0);
        QCOMPARE(ubox_send_dtmf(handle, "159#"), 0);
        QVERIFY(log.waitFor(UBOX_EVENT_DIAL_DONE));
        QTest::qWait(300);
        QCOMPARE(ubox_stop_record(handle), 0);
        const double seconds = wall.elapsed() / 1000.0;

        // The file is complete as soon as the stop has returned, while the connection is still open.
        const WavInfo info = readWavInfo(QString::fromLocal8Bit(path));
        verifyLineFormat(info);
        // For 2 s on the clock the margin is 0.05 + 0.1 = 0.15 s either way.
        QVERIFY2(lastsAbout(info.seconds, seconds),
                 qPrintable(QString("%1 s recorded over %2 s").arg(info.seconds).arg(seconds)));
        QCOMPARE(keysHeardIn(QString::fromLocal8Bit(path)), QString("159#"));
    }

    void stoppingWithoutRecordingIsHarmless() {
        const int32_t handle = log.openBox();
        QCOMPARE(ubox_stop_record(handle), 0);
        QCOMPARE(ubox_stop_record(handle), 0);
    }

    void newRecordingFinishesTheRunningOne() {
        const int32_t handle = log.openBox();
        QCOMPARE(ubox_record_file(handle, in("first.wav").constData(), 0), 0);
        QTest::qWait(200);
        QCOMPARE(ubox_record_file(handle, in("second.wav").constData(), 0), 0);
        // Read while the second recording is still running: starting that one must already have
        // completed this file.
        verifyLineFormat(readWavInfo(dir->filePath("first.wav")));
        QTest::qWait(200);
        QCOMPARE(ubox_stop_record(handle), 0);
        verifyLineFormat(readWavInfo(dir->filePath("second.wav")));
    }

    void closingFinishesTheRecording() {
        const int32_t handle = log.openBox();
        QCOMPARE(ubox_record_file(handle, in("open.wav").constData(), 0), 0);
        QTest::qWait(200);
        QCOMPARE(ubox_close(), 0);
        // No stop was called, so the close alone must have completed the file.
        verifyLineFormat(readWavInfo(dir->filePath("open.wav")));
    }

    void recordingOverAnExistingFileReplacesIt() {
        // At 16000 bytes a second, 100000 bytes would be 6.25 s of audio, so a length under 1 s
        // shows the old content is not counted.
        QVERIFY(writeFile("old.wav", QByteArray(100000, 'x')));
        QVERIFY(writeFile("neighbour.txt"));
        const int32_t handle = log.openBox();
        QCOMPARE(ubox_record_file(handle, in("old.wav").constData(), 0), 0);
        QCOMPARE(ubox_stop_record(handle), 0);
        const WavInfo info = readWavInfo(dir->filePath("old.wav"));
        verifyLineFormat(info);
        QVERIFY(info.seconds < 1);
        QVERIFY(QFile::exists(dir->filePath("neighbour.txt")));
    }

    void refusedRecordings_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("coder");
        QTest::addColumn<int>("expected");
        QTest::newRow("folder blocked by a file") << "blocker/x.wav" << 0 << int(UBOX_ERR_CREATE_DIRECTORY);
        QTest::newRow("deeper below a file") << "blocker/a/b/x.wav" << 0 << int(UBOX_ERR_CREATE_DIRECTORY);
        QTest::newRow("path is a folder") << "folder" << 0 << int(UBOX_ERR_CREATE_FILE);
        // 304 characters exceed the 255-byte limit that common file systems set for one name.
        QTest::newRow("name too long") << QString(300, 'n') + ".wav" << 0 << int(UBOX_ERR_CREATE_FILE);
        QTest::newRow("read-only folder") << "locked/x.wav" << 0 << int(UBOX_ERR_CREATE_FILE);
        QTest::newRow("other coder") << "x.wav" << 1 << int(UBOX_ERR_UNSUPPORTED_CODER);
        QTest::newRow("negative coder") << "x.wav" << -1 << int(UBOX_ERR_UNSUPPORTED_CODER);
        QTest::newRow("empty path") << "" << 0 << int(UBOX_ERR_INVALID_ARGUMENT);
    }
    void refusedRecordings() {
        QFETCH(QString, name);
        QFETCH(int, coder);
        QFETCH(int, expected);
        QVERIFY(writeFile("blocker"));
        QVERIFY(QDir(dir->path()).mkdir("folder"));
        QVERIFY(QDir(dir->path()).mkdir("locked"));
        // Without write permission the folder can be entered but nothing created in it; staying
        // empty, it can still be removed with its parent.
        QVERIFY(QFile::setPermissions(dir->filePath("locked"), QFile::ReadOwner | QFile::ExeOwner));
        if (name.startsWith("locked") && ::geteuid() == 0) QSKIP("root writes into read-only folders");

        const int32_t handle = log.openBox();
        // in() would turn an empty name into the path of the temporary folder, a different case.
        // The empty array still gives a valid pointer to a terminator; the null pointer is tried
        // separately below.
        const QByteArray path = name.isEmpty() ? QByteArray() : in(name);
        QCOMPARE(ubox_record_file(handle, path.constData(), coder), expected);
        QCOMPARE(ubox_record_file(handle, nullptr, 0), int32_t(UBOX_ERR_INVALID_ARGUMENT));
        // Matters for the coder rows, whose path is otherwise usable: a refusal must not leave a
        // file behind.
        QVERIFY(!QFile::exists(dir->filePath("x.wav")));
        QVERIFY(QFileInfo(dir->filePath("blocker")).isFile());
    }

    void lineCaptureCoversOpenToClose() {
        const QByteArray capture = in("capture/line.wav");
        // Set before the box opens, as the capture has to cover the line from that moment.
        qputenv("UBOX_SIM_LINE_CAPTURE", capture);
        QElapsedTimer wall;
        wall.start();
        const int32_t handle = log.openOffHook();
        QCOMPARE(ubox_send_dtmf(handle, "A7"), 0);
        QVERIFY(log.waitFor(UBOX_EVENT_DIAL_DONE));
        // The close comes before the clock is read and the file opened, because the capture runs
        // until then.
        QCOMPARE(ubox_close(), 0);
        const double seconds = wall.elapsed() / 1000.0;
        qunsetenv("UBOX_SIM_LINE_CAPTURE");

        const WavInfo info = readWavInfo(QString::fromLocal8Bit(capture));
        verifyLineFormat(info);
        QVERIFY2(lastsAbout(info.seconds, seconds),
                 qPrintable(QString("%1 s captured over %2 s").arg(info.seconds).arg(seconds)));
        QCOMPARE(keysHeardIn(QString::fromLocal8Bit(capture)), QString("A7"));
    }

    void unreachableCaptureDoesNotStopTheBox() {
        QVERIFY(writeFile("blocker"));
        qputenv("UBOX_SIM_LINE_CAPTURE", in("blocker/line.wav"));
        const int32_t handle = log.openOffHook();
        qunsetenv("UBOX_SIM_LINE_CAPTURE");
        // The capture path lies below a regular file and cannot be created, yet opening must still
        // give a handle and dialling must still finish.
        QVERIFY(handle != 0);
        QCOMPARE(ubox_send_dtmf(handle, "1"), 0);
        QVERIFY(log.waitFor(UBOX_EVENT_DIAL_DONE));
    }
};

QTEST_GUILESS_MAIN(TestUboxRecording)
#include "TestUboxRecording.moc"
