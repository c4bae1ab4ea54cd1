// The SIP line says only what happened, against far ends scripted with SIPp that behave a little differently: one that
// holds the call while keys are on their way, one that offers by re-INVITE only a codec the line lacks, and a TLS far
// end whose Contact and Record-Route would take the rest of the call off TLS. What counts is what the far end and a
// capture of the loopback interface got, not what the line believes it sent. Every wait is bounded.
#include "EventLog.h"
#include "LoopbackCapture.h"
#include "RtpFarEnd.h"
#include "SipLineTest.h"
#include "SipPeers.h"
#include "SippFarEnd.h"
#include "phonic_ubox.h"
#include "phonic_ubox_line.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QtTest>

namespace {

constexpr int kStepMs = 20;

void paceTo(const QElapsedTimer& clock, int step) {
    const qint64 due = qint64(step) * kStepMs - clock.elapsed();
    if (due > 0) QThread::msleep(static_cast<unsigned long>(due));
}

// A TLS server on 127.0.0.1 that hands each connection on to a TCP port in clear, as a far end's TLS front does.
class TlsRelay {
public:
    TlsRelay(const QString& pem, quint16 to) {
        port = freePort();
        relay.setProcessChannelMode(QProcess::MergedChannels);
        relay.start("socat",
                    {"OPENSSL-LISTEN:" + QString::number(port) + ",bind=127.0.0.1,reuseaddr,verify=0,cert=" + pem,
                     "TCP:127.0.0.1:" + QString::number(to)});
    }
    ~TlsRelay() { endProcess(relay); }
    bool started() { return port && relay.waitForStarted(5000) && !relay.waitForFinished(300); }
    quint16 port = 0;

private:
    QProcess relay;
};

} // namespace

class TestUboxKeptWord : public QObject {
    Q_OBJECT

private:
    EventLog& log = EventLog::shared();

private slots:
    void init() { log.freshStart(); }

    void cleanup() {
        ubox_close();
        ubox_line_configure("line=sim");
    }

    // The far end holds the call (a=inactive) while a string of keys is going out, for about 2 s: nothing leaves
    // toward it and no key is reported played while it holds; new keys are refused with their own result, and
    // the keys that waited go out when it takes the call back. The far end hears each key once, none refused.
    void holdKeepsKeysBack() {
        RtpFarEnd rtp(1);
        QVERIFY(rtp.valid());
        const QString port = QString::number(rtp.port(0));
        SippFarEnd far("reinvite", {{"audio_port", port},
                                    {"second_ip", "127.0.0.1"},
                                    {"second_port", port},
                                    {"third_port", port},
                                    {"second_dir", "inactive"}});
        QVERIFY(far.start());
        LoopbackCapture capture;
        QVERIFY(capture.start({rtp.port(0)}));
        const int32_t handle = dialOut(log, directLine(far.sipPort()) + "media_timeout=1\n", "100");
        QVERIFY(handle != 0);
        QVERIFY2(log.waitFor(UBOX_EVENT_POLARITY_REVERSED, 1, 10000), far.report().constData());

        const char* keys = "1234567890"; // 2 s of keys, sent 1 s before the hold
        QElapsedTimer clock;
        clock.start();
        RtpFarEnd::Stream tone{0x4444, 1, 0};
        int inSlot = 0, quietSlots = 0;
        QString pattern;
        int32_t refused = 1;
        int32_t refusedStatus = 0;
        size_t playedAtQuiet = 0, playedLastQuiet = 0;
        const QRegularExpression heldAndBack("\\+{3}\\.{10,}\\+{3}$");
        for (int step = 0; step < 600 && !pattern.contains(heldAndBack); ++step) {
            paceTo(clock, step);
            if (step == 50) QCOMPARE(ubox_send_dtmf(handle, keys), 0);
            inSlot += rtp.collect(0);
            if (inSlot || quietSlots == 0) rtp.send(0, tone);
            if (step % 5 != 4) continue;
            pattern += inSlot ? '+' : '.';
            quietSlots = inSlot ? 0 : quietSlots + 1;
            inSlot = 0;
            const size_t played = log.ofCode(UBOX_EVENT_DTMF_KEY).size();
            // 300 ms into the quiet the hold is surely in force: its first keys are a sure sign of a fault.
            if (quietSlots == 3) {
                playedAtQuiet = played;
                refused = ubox_send_dtmf(handle, "#");
                refusedStatus = lineStatus().code;
            }
            if (quietSlots >= 3) playedLastQuiet = played;
        }
        const QByteArray why = "our packets per 100 ms: " + pattern.toUtf8() + "\n" + far.logLines() + far.report();
        QVERIFY2(pattern.contains(heldAndBack), why.constData());
        QCOMPARE(refused, int32_t(UBOX_ERR_FAR_END_HOLDS));
        QCOMPARE(refusedStatus, int32_t(UBOX_LINE_FAR_END_HOLDS));
        QVERIFY2(playedAtQuiet == playedLastQuiet,
                 qPrintable(QString("%1 keys reported played while held").arg(playedLastQuiet - playedAtQuiet)));
        QVERIFY2(log.waitFor(UBOX_EVENT_DTMF_KEY, 10, 10000), why.constData());
        QTest::qWait(300); // the last key's end packets
        QCOMPARE(ubox_soft_hook_on(handle), 0);
        QVERIFY2(far.passed(10000), far.report().constData());
        QVERIFY2(far.logLines().contains("answer 2: inactive"), far.logLines().constData());
        QVERIFY(capture.stop());
        QCOMPARE(capture.clearKeys(101), QString(keys));
        QCOMPARE(log.ofCode(UBOX_EVENT_DTMF_KEY).size(), size_t(10));
        QVERIFY(log.ofCode(UBOX_EVENT_HANG_UP).empty());
    }

    // A hold that outlasts the wait for keys ends the call: the line hangs up with a Reason and says why, and every key
    // reported played is one the far end got (it may also have the start of the key the hold cut, never reported).
    void longHoldWithKeysWaitingEndsTheCall() {
        RtpFarEnd rtp(1);
        QVERIFY(rtp.valid());
        SippFarEnd far("hold_long", {{"audio_port", QString::number(rtp.port(0))}});
        QVERIFY(far.start());
        LoopbackCapture capture;
        QVERIFY(capture.start({rtp.port(0)}));
        const int32_t handle = dialOut(log, directLine(far.sipPort()), "100");
        QVERIFY(handle != 0);
        QVERIFY2(log.waitFor(UBOX_EVENT_POLARITY_REVERSED, 1, 10000), far.report().constData());
        QCOMPARE(ubox_send_dtmf(handle, "11010119900101123456"), 0); // 4 s of keys; the hold comes after 1.5 s
        QVERIFY2(log.waitFor(UBOX_EVENT_HANG_UP, 1, 25000), far.report().constData());
        QCOMPARE(lineStatus().code, int32_t(UBOX_LINE_FAR_END_HOLDS));
        QVERIFY2(far.passed(10000), far.report().constData());
        QVERIFY2(far.logLines().contains("Reason: SIP;cause=480"), far.logLines().constData());
        QVERIFY(capture.stop());
        QString reported;
        for (const Received& e : log.ofCode(UBOX_EVENT_DTMF_KEY))
            reported += QChar(e.key());
        const QString heard = capture.clearKeys(101);
        QVERIFY2(reported.size() < 20, qPrintable(reported));
        QVERIFY2(heard.startsWith(reported) && heard.size() <= reported.size() + 1,
                 qPrintable("reported " + reported + ", heard " + heard));
    }

    // A re-INVITE offering only G.729 is refused with 488 and the call goes on as it was: audio to the same port, and
    // keys after it reach the far end.
    void reinviteWithoutACommonCodecIsRefused() {
        RtpFarEnd rtp(2);
        QVERIFY(rtp.valid());
        SippFarEnd far("reinvite_g729",
                       {{"audio_port", QString::number(rtp.port(0))}, {"second_port", QString::number(rtp.port(1))}});
        QVERIFY(far.start());
        LoopbackCapture capture;
        QVERIFY(capture.start({rtp.port(0), rtp.port(1)}));
        const int32_t handle = dialOut(log, directLine(far.sipPort()), "100");
        QVERIFY(handle != 0);
        QVERIFY2(log.waitFor(UBOX_EVENT_POLARITY_REVERSED, 1, 10000), far.report().constData());
        QElapsedTimer clock;
        clock.start();
        RtpFarEnd::Stream tone{0x5555, 1, 0};
        int lateFirst = 0, second = 0;
        // The re-INVITE comes 1 s after the answer; from 2.5 s on our audio must still reach the first port.
        for (int step = 0; step < 175; ++step) {
            paceTo(clock, step);
            const int got = rtp.collect(0);
            second += rtp.collect(1);
            if (step >= 125) lateFirst += got;
            rtp.send(0, tone);
        }
        QVERIFY2(far.logLines().contains("re-INVITE answered 488"), far.report().constData());
        QVERIFY2(lateFirst >= 10, qPrintable(QString("%1 packets in the last second").arg(lateFirst)));
        QCOMPARE(second, 0);
        QCOMPARE(ubox_send_dtmf(handle, "42"), 0);
        QVERIFY(log.waitFor(UBOX_EVENT_DTMF_KEY, 2, 5000));
        QTest::qWait(300);
        QCOMPARE(ubox_soft_hook_on(handle), 0);
        QVERIFY2(far.passed(10000), far.report().constData());
        QVERIFY(capture.stop());
        QCOMPARE(capture.clearKeys(101), QString("42"));
        QVERIFY(log.ofCode(UBOX_EVENT_HANG_UP).empty());
        QVERIFY(log.ofCode(UBOX_EVENT_BUSY_TONE).empty());
    }

    // A TLS far end answers with a Contact and Record-Route that name another port and no TLS: the call ends before
    // any key, saying why, and nothing of it goes out in clear: the capture of both ports holds no SIP text at all.
    void farEndSteeringOffTlsIsHungUp() {
        TestCa ca;
        QVERIFY(ca.make());
        RtpFarEnd rtp(1);
        QVERIFY(rtp.valid());
        const quint16 contact = freePort();
        QVERIFY(contact != 0);
        SippFarEnd far("off_tls",
                       {{"audio_port", QString::number(rtp.port(0))}, {"contact_port", QString::number(contact)}});
        far.overTcp();
        QVERIFY(far.start());
        TlsRelay relay(ca.serverPem(), far.sipPort());
        QVERIFY2(relay.started(), "socat did not start");
        LoopbackCapture capture;
        QVERIFY(capture.start({relay.port, contact}));
        const QByteArray settings =
            directLine(relay.port) + "transport=tls\nca_file=" + ca.caFile().toLocal8Bit() + "\n";
        const int32_t handle = dialOut(log, settings, "100");
        QVERIFY(handle != 0);
        QVERIFY2(log.waitFor(UBOX_EVENT_BUSY_TONE, 1, 10000), qPrintable(lineStatus().text + far.report()));
        QCOMPARE(lineStatus().code, int32_t(UBOX_LINE_TLS_DOWNGRADE));
        QVERIFY(log.ofCode(UBOX_EVENT_POLARITY_REVERSED).empty());
        QCOMPARE(ubox_send_dtmf(handle, "1"), int32_t(UBOX_ERR_WRONG_WORK_MODE));
        QVERIFY2(far.messages().contains("SIP/2.0 200 OK"), far.report().constData()); // it did answer, over TLS
        QTest::qWait(1000); // for an ACK or BYE that would go out late
        QVERIFY(capture.stop());
        QVERIFY(!capture.bytes().isEmpty());
        for (const char* clear : {"SIP/2.0", "sip:", "ACK ", "BYE ", "INVITE "})
            QVERIFY2(!capture.bytes().contains(clear), clear);
    }
};

QTEST_GUILESS_MAIN(TestUboxKeptWord)
#include "TestUboxKeptWord.moc"
