// The SIP line against real peers on 127.0.0.1: baresip as the far end, kamailio as registrar with digest
// authentication, and the practice line program. Every wait is bounded; every peer ends with its test.
#include "EventLog.h"
#include "SipPeers.h"
#include "WavInfo.h"
#include "phonic_ubox.h"
#include "phonic_ubox_line.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray directLine(quint16 port, const char* keys) {
    return "line=sip\nhost=127.0.0.1:" + QByteArray::number(port) + "\nregister=0\nlocal=127.0.0.1\ndtmf=" + keys +
           "\n";
}

struct Status {
    int32_t code;
    QString text;
};

Status lineStatus() {
    char text[256] = {};
    const int32_t code = ubox_line_status(text, sizeof text);
    return {code, QString::fromUtf8(text)};
}

} // namespace

class TestUboxSip : public QObject {
    Q_OBJECT

private:
    EventLog& log = EventLog::shared();
    std::unique_ptr<QTemporaryDir> dir;

    // Opens the line with the settings, goes off hook and dials; the handle, 0 on failure.
    int32_t dial(const QByteArray& settings, const char* number) {
        if (ubox_line_configure(settings.constData()) != 0) return 0;
        const int32_t handle = log.openBox();
        if (!handle || ubox_soft_hook_off(handle) != 0 || ubox_send_dtmf(handle, number) != 0) return 0;
        return handle;
    }

    bool sendAndWait(int32_t handle, const char* keys) {
        const size_t before = log.ofCode(UBOX_EVENT_DIAL_DONE).size();
        return ubox_send_dtmf(handle, keys) == 0 && log.waitFor(UBOX_EVENT_DIAL_DONE, before + 1, 15000);
    }

private slots:
    void init() {
        log.freshStart();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        qunsetenv("UBOX_SIM_LINE_CAPTURE");
    }

    void cleanup() {
        ubox_close();
        ubox_line_configure("line=sim");
    }

    // Keys reach the far end in each mode, and the recording holds them as tones whatever the mode.
    void keysReachTheFarEnd_data() {
        QTest::addColumn<QByteArray>("mode");
        QTest::newRow("telephone events") << QByteArray("rfc4733");
        QTest::newRow("SIP INFO") << QByteArray("info");
        QTest::newRow("in-band tones") << QByteArray("inband");
    }
    void keysReachTheFarEnd() {
        QFETCH(QByteArray, mode);
        Baresip far({});
        QVERIFY(far.start());
        const int32_t handle = dial(directLine(far.sipPort(), mode.constData()), "100");
        QVERIFY(handle != 0);
        QVERIFY2(log.waitFor(UBOX_EVENT_POLARITY_REVERSED, 1, 10000), far.log().constData());
        QCOMPARE(lineStatus().code, 200);
        const QString recording = dir->filePath("call.wav");
        QCOMPARE(ubox_record_file(handle, recording.toLocal8Bit().constData(), 0), 0);
        const char* keys = "1590*#";
        QVERIFY(sendAndWait(handle, keys));
        QTest::qWait(300);
        QCOMPARE(ubox_stop_record(handle), 0);
        QCOMPARE(decodeKeys(recording), QString(keys));
        if (mode == "inband") {
            // baresip's own recording of what it received decodes to the keys; it is complete once the call ends.
            QCOMPARE(ubox_soft_hook_on(handle), 0);
            QVERIFY(!far.waitEvent("CALL_CLOSED", 5000).isNull());
            QVERIFY(!far.receivedAudio().isEmpty());
            QCOMPARE(decodeKeys(far.receivedAudio()), QString(keys));
        } else {
            QString heard;
            for (int i = 0; i < 6; ++i) heard += far.waitEvent("CALL_DTMF_START", 5000);
            QCOMPARE(heard, QString(keys));
        }
    }

    void busyFarEndGivesTheBusyEvent() {
        Baresip::Options options;
        options.autoAnswer = false;
        Baresip far(options);
        QVERIFY(far.start());
        const int32_t handle = dial(directLine(far.sipPort(), "rfc4733"), "100");
        QVERIFY(handle != 0);
        QVERIFY(!far.waitEvent("CALL_INCOMING", 10000).isNull());
        QVERIFY(far.command("hangup"));
        QVERIFY(log.waitFor(UBOX_EVENT_BUSY_TONE, 1, 10000));
        const Status s = lineStatus();
        QVERIFY2(s.code == 486 || s.code == 603, qPrintable(s.text));
        QVERIFY(s.text.startsWith(QString::number(s.code) + " "));
        QVERIFY(log.ofCode(UBOX_EVENT_POLARITY_REVERSED).empty());
        // The line stays off hook until the program hangs up, like after a busy tone.
        QCOMPARE(ubox_get_line_state(handle), int32_t(UBOX_LINE_OFF_HOOK));
    }

    void farEndHangingUpEndsTheCall() {
        Baresip far({});
        QVERIFY(far.start());
        const int32_t handle = dial(directLine(far.sipPort(), "rfc4733"), "100");
        QVERIFY(log.waitFor(UBOX_EVENT_POLARITY_REVERSED, 1, 10000));
        QVERIFY(far.command("hangup"));
        QVERIFY(log.waitFor(UBOX_EVENT_HANG_UP, 1, 10000));
        QCOMPARE(ubox_get_line_state(handle), int32_t(UBOX_LINE_ON_HOOK));
    }

    void closingHangsUpAndGoesQuiet() {
        Baresip far({});
        QVERIFY(far.start());
        QVERIFY(dial(directLine(far.sipPort(), "rfc4733"), "100") != 0);
        QVERIFY(log.waitFor(UBOX_EVENT_POLARITY_REVERSED, 1, 10000));
        QElapsedTimer closing;
        closing.start();
        QCOMPARE(ubox_close(), 0);
        log.markClosed();
        QVERIFY(closing.elapsed() < 5000);
        QVERIFY(!far.waitEvent("CALL_CLOSED", 5000).isNull());
        QTest::qWait(200);
        QCOMPARE(log.lateCalls(), 0);
    }

    // The far end falls silent mid-call (its process frozen): the media time-out ends the call, and closing the
    // line afterwards does not wait for the BYE nobody answers.
    void silentFarEndTimesOut() {
        Baresip far({});
        QVERIFY(far.start());
        const int32_t handle = dial(directLine(far.sipPort(), "rfc4733") + "media_timeout=2\n", "100");
        QVERIFY(log.waitFor(UBOX_EVENT_POLARITY_REVERSED, 1, 10000));
        QTest::qWait(500);
        QVERIFY(log.ofCode(UBOX_EVENT_HANG_UP).empty());
        far.freeze();
        QVERIFY(log.waitFor(UBOX_EVENT_HANG_UP, 1, 8000));
        QVERIFY2(lineStatus().text.contains("no audio"), qPrintable(lineStatus().text));
        QCOMPARE(ubox_get_line_state(handle), int32_t(UBOX_LINE_ON_HOOK));
        QElapsedTimer closing;
        closing.start();
        QCOMPARE(ubox_close(), 0);
        QVERIFY(closing.elapsed() < 5000);
        far.thaw();
    }

    void unreachableHostFailsTheCall_data() {
        QTest::addColumn<QByteArray>("transport");
        QTest::newRow("udp") << QByteArray("udp");
        QTest::newRow("tcp") << QByteArray("tcp");
    }
    void unreachableHostFailsTheCall() {
        QFETCH(QByteArray, transport);
        const quint16 nobody = freePort();
        const int32_t handle = dial(directLine(nobody, "rfc4733") + "transport=" + transport + "\n", "100");
        QVERIFY(handle != 0);
        QVERIFY(log.waitFor(UBOX_EVENT_BUSY_TONE, 1, 40000));
        QVERIFY2(lineStatus().text.startsWith("no answer from 127.0.0.1:" + QString::number(nobody)),
                 qPrintable(lineStatus().text));
        QVERIFY(log.ofCode(UBOX_EVENT_POLARITY_REVERSED).empty());
    }

    void registrarChecksThePassword_data() {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<int>("status");
        QTest::newRow("right") << QByteArray("s3cret pass") << 200;
        QTest::newRow("wrong") << QByteArray("guess") << 401;
    }
    void registrarChecksThePassword() {
        QFETCH(QByteArray, password);
        QFETCH(int, status);
        Kamailio registrar(QList<QPair<QString, QString>>{{"201", "s3cret pass"}});
        QVERIFY(registrar.start());
        const QByteArray settings = "line=sip\nhost=127.0.0.1:" + QByteArray::number(registrar.port()) +
                                    "\nuser=201\npassword=" + password + "\nlocal=127.0.0.1\n";
        char text[256] = {};
        const int32_t code = ubox_line_test_registration(settings.constData(), 5000, text, sizeof text);
        QCOMPARE(code, status);
        QVERIFY(QByteArray(text).startsWith(QByteArray::number(status) + " "));
        QVERIFY(!QByteArray(text).contains(password));

        // The line itself registers on open; a refused registration says so with event 13.
        QCOMPARE(ubox_line_configure(settings.constData()), 0);
        QVERIFY(log.openBox() != 0);
        if (status == 200) {
            QTRY_COMPARE_WITH_TIMEOUT(lineStatus().code, 200, 5000);
        } else {
            QVERIFY(log.waitFor(UBOX_EVENT_LINE_IDLE, 1, 5000));
            QCOMPARE(lineStatus().code, status);
        }
    }

    void callIsRoutedThroughTheRegistrar() {
        Kamailio registrar(QList<QPair<QString, QString>>{{"201", "line pass"}, {"2000", "farpass"}});
        QVERIFY(registrar.start());
        const QByteArray proxy = "127.0.0.1:" + QByteArray::number(registrar.port());
        Baresip::Options options;
        options.account = "<sip:2000@" + QString(proxy) + ">;regint=60";
        options.registrarPassword = "farpass";
        Baresip far(options);
        QVERIFY(far.start());
        // It registers before its control port is up, so its own output tells.
        QTRY_VERIFY2_WITH_TIMEOUT(far.log().contains("200 OK"), far.log().constData(), 10000);
        const QByteArray settings = "line=sip\nhost=" + proxy + "\nuser=201\npassword=line pass\nlocal=127.0.0.1\n";
        const int32_t handle = dial(settings, "2000");
        QVERIFY(handle != 0);
        QVERIFY2(log.waitFor(UBOX_EVENT_POLARITY_REVERSED, 1, 10000), qPrintable(lineStatus().text));
        QVERIFY(sendAndWait(handle, "42"));
        const QString first = far.waitEvent("CALL_DTMF_START", 5000);
        QCOMPARE(first + far.waitEvent("CALL_DTMF_START", 5000), QString("42"));
    }

    // The practice line program rings for a second (heard as ring-back in the recording), answers, follows the keys
    // and announces the order number.
    void practiceLineTakesABooking() {
        PracticeLineProcess practice("E20261215");
        QVERIFY(practice.start());
        const int32_t handle = dial(directLine(practice.port(), "rfc4733"), "95105105");
        QVERIFY(handle != 0);
        const QString recording = dir->filePath("booking.wav");
        QCOMPARE(ubox_record_file(handle, recording.toLocal8Bit().constData(), 0), 0);
        QVERIFY(log.waitFor(UBOX_EVENT_POLARITY_REVERSED, 1, 10000));
        QVERIFY(sendAndWait(handle, "1234#"));
        for (const char* answer : {"0105", "12#", "34#", "1", "1", "11010119900101123*#", "1"})
            QVERIFY2(sendAndWait(handle, answer), answer);
        QCOMPARE(practice.waitLine("order number ", 20000), QString("E20261215"));
        QVERIFY(log.waitFor(UBOX_EVENT_HANG_UP, 1, 30000));
        QCOMPARE(ubox_stop_record(handle), 0);
        QVERIFY(loudness(recording, 0.45, 0.85) > 0.01);
    }
};

QTEST_GUILESS_MAIN(TestUboxSip)
#include "TestUboxSip.moc"
