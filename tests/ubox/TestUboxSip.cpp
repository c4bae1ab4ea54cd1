// The SIP line against real peers on 127.0.0.1: baresip as the far end, kamailio as registrar with digest
// authentication, and the practice line program. Every wait is bounded; every peer ends with its test.
#include "EventLog.h"
#include "LoopbackCapture.h"
#include "ScriptedFarEnd.h"
#include "SipLineTest.h"
#include "SipPeers.h"
#include "WavInfo.h"
#include "phonic_ubox.h"
#include "phonic_ubox_line.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

namespace {

// An SDP answer from 127.0.0.1 (or the address given) with the media line; "$RTP" is the far end's audio port.
QByteArray answerSdp(const QByteArray& media, const QByteArray& address = "127.0.0.1") {
    return "v=0\r\no=far 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 " + address + "\r\nt=0 0\r\n" + media;
}

} // namespace

class TestUboxSip : public QObject {
    Q_OBJECT

private:
    EventLog& log = EventLog::shared();
    std::unique_ptr<QTemporaryDir> dir;

    // Opens the line with the settings, goes off hook and dials; the handle, 0 on failure.
    int32_t dial(const QByteArray& settings, const char* number) { return dialOut(log, settings, number); }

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
            for (int i = 0; i < 6; ++i)
                heard += far.waitEvent("CALL_DTMF_START", 5000);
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
        const LineStatus s = lineStatus();
        QVERIFY2(s.code == 486 || s.code == 603, qPrintable(s.text));
        QVERIFY(s.text.startsWith(QString::number(s.code) + " "));
        QVERIFY(log.ofCode(UBOX_EVENT_POLARITY_REVERSED).empty());
        QCOMPARE(ubox_get_line_state(handle), int32_t(UBOX_LINE_ON_HOOK));
    }

    // The far end hangs up after the first passenger's ID number: the passengers' keys that follow are refused and
    // never reach the network, least of all as the number of a new call.
    void farEndHangingUpEndsTheCall() {
        Baresip far({});
        QVERIFY(far.start());
        const int32_t handle = dial(directLine(far.sipPort(), "rfc4733"), "100");
        QVERIFY(log.waitFor(UBOX_EVENT_POLARITY_REVERSED, 1, 10000));
        QVERIFY(sendAndWait(handle, "110101199001011234"));
        QVERIFY(far.command("hangup"));
        QVERIFY(log.waitFor(UBOX_EVENT_HANG_UP, 1, 10000));
        QCOMPARE(lineStatus().code, int32_t(UBOX_LINE_FAR_END_HUNG_UP));
        QCOMPARE(ubox_get_line_state(handle), int32_t(UBOX_LINE_ON_HOOK));
        QCOMPARE(ubox_send_dtmf(handle, "220102198001011234"), UBOX_ERR_WRONG_WORK_MODE);
        QTest::qWait(1000);
        QCOMPARE(far.eventsOf("CALL_INCOMING").size() + far.eventsOf("CALL_ESTABLISHED").size(), qsizetype(1));
        QVERIFY2(!far.log().contains("220102198001011234"), far.log().constData());
    }

    // Our own end of a call, before and after the answer, is told apart from the far end's.
    void hangingUpHereSaysSo_data() {
        QTest::addColumn<bool>("answered");
        QTest::newRow("while it rings") << false;
        QTest::newRow("in the call") << true;
    }
    void hangingUpHereSaysSo() {
        QFETCH(bool, answered);
        Baresip::Options options;
        options.autoAnswer = answered;
        Baresip far(options);
        QVERIFY(far.start());
        const int32_t handle = dial(directLine(far.sipPort(), "rfc4733"), "100");
        QVERIFY(handle != 0);
        if (answered)
            QVERIFY(log.waitFor(UBOX_EVENT_POLARITY_REVERSED, 1, 10000));
        else
            QTRY_COMPARE_WITH_TIMEOUT(lineStatus().code, 180, 10000);
        QCOMPARE(ubox_soft_hook_on(handle), 0);
        const int32_t expected = answered ? UBOX_LINE_HUNG_UP_HERE : UBOX_LINE_CANCELLED;
        QTRY_COMPARE_WITH_TIMEOUT(lineStatus().code, expected, 5000);
        QVERIFY(!far.waitEvent("CALL_CLOSED", 5000).isNull());
        QCOMPARE(ubox_send_dtmf(handle, "1"), UBOX_ERR_WRONG_WORK_MODE);
    }

    // Answers that cannot carry the call end it as a failed call (event 27, the line on hook) with the status that
    // says why, never the "200 OK" the answer came with; our side ends the accepted call with BYE.
    void answersThatCannotCarryTheCall_data() {
        QTest::addColumn<QByteArray>("sdp");
        QTest::addColumn<int>("status");
        QTest::newRow("no codec in common") << answerSdp("m=audio $RTP RTP/AVP 9\r\na=rtpmap:9 G722/8000\r\n") << 488;
        QTest::newRow("no SDP") << QByteArray() << int(UBOX_LINE_NO_SDP);
        QTest::newRow("audio refused") << answerSdp("m=audio 0 RTP/AVP 8\r\n") << int(UBOX_LINE_AUDIO_REFUSED);
        QTest::newRow("no address") << answerSdp("m=audio $RTP RTP/AVP 8\r\n", "0.0.0.0")
                                    << int(UBOX_LINE_NO_MEDIA_ADDRESS);
    }
    void answersThatCannotCarryTheCall() {
        QFETCH(QByteArray, sdp);
        QFETCH(int, status);
        ScriptedFarEnd far(sdp.toStdString());
        QVERIFY(far.start());
        const int32_t handle = dial(directLine(far.sipPort(), "rfc4733"), "100");
        QVERIFY(handle != 0);
        QVERIFY(log.waitFor(UBOX_EVENT_BUSY_TONE, 1, 10000));
        QCOMPARE(lineStatus().code, status);
        QVERIFY2(!lineStatus().text.contains("200"), qPrintable(lineStatus().text));
        QVERIFY(log.ofCode(UBOX_EVENT_POLARITY_REVERSED).empty());
        QCOMPARE(ubox_get_line_state(handle), int32_t(UBOX_LINE_ON_HOOK));
        QCOMPARE(ubox_send_dtmf(handle, "5"), UBOX_ERR_WRONG_WORK_MODE);
        QTRY_COMPARE_WITH_TIMEOUT(far.byes(), 1, 5000);
        QCOMPARE(far.invites(), 1);
    }

    // An ID number keyed on a call is read by an onlooker on the wire when the line is plain, and by nobody with
    // TLS and SRTP: neither as telephone events, nor as SIP text. The far end, holding the keys, hears every digit.
    void secureLineHidesTheKeys_data() {
        QTest::addColumn<bool>("secure");
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QByteArray>("srtp");            // our setting
        QTest::addColumn<QString>("farEndEncryption"); // baresip's
        QTest::newRow("plain, telephone events") << false << QByteArray("rfc4733") << QByteArray() << QString();
        QTest::newRow("plain, SIP INFO") << false << QByteArray("info") << QByteArray() << QString();
        QTest::newRow("TLS and SRTP, telephone events")
            << true << QByteArray("rfc4733") << QByteArray("required") << QString("srtp-mand");
        QTest::newRow("TLS and SRTP, SIP INFO")
            << true << QByteArray("info") << QByteArray("required") << QString("srtp-mand");
        QTest::newRow("TLS and optional SRTP taken up")
            << true << QByteArray("rfc4733") << QByteArray("optional") << QString("srtp");
    }
    void secureLineHidesTheKeys() {
        QFETCH(bool, secure);
        QFETCH(QByteArray, mode);
        QFETCH(QByteArray, srtp);
        QFETCH(QString, farEndEncryption);
        TestCa ca;
        QVERIFY(ca.make());
        Baresip::Options options;
        options.certificate = ca.serverPem();
        options.mediaEncryption = farEndEncryption;
        Baresip far(options);
        QVERIFY(far.start());
        const quint16 rtp = freePort() & 0xfffe;
        QVERIFY(rtp > 1024);
        QByteArray settings = directLine(secure ? far.tlsPort() : far.sipPort(), mode.constData()) +
                              "rtp_ports=" + QByteArray::number(rtp) + "-" + QByteArray::number(rtp + 1) + "\n";
        if (secure) settings += "transport=tls\nca_file=" + ca.caFile().toLocal8Bit() + "\nsrtp=" + srtp + "\n";
        LoopbackCapture capture;
        QVERIFY(capture.start({far.sipPort(), far.tlsPort(), rtp}));
        const int32_t handle = dial(settings, "100");
        QVERIFY(handle != 0);
        QVERIFY2(log.waitFor(UBOX_EVENT_POLARITY_REVERSED, 1, 10000), qPrintable(lineStatus().text));
        const char* id = "110101199001011234";
        QVERIFY(sendAndWait(handle, id));
        QString heard;
        for (int i = 0; i < 18; ++i)
            heard += far.waitEvent("CALL_DTMF_START", 5000);
        QCOMPARE(heard, QString(id));
        QCOMPARE(ubox_soft_hook_on(handle), 0);
        QVERIFY(!far.waitEvent("CALL_CLOSED", 5000).isNull());
        QVERIFY(capture.stop());
        const bool readable =
            mode == "rfc4733" ? capture.clearKeys(101).contains(id) : capture.bytes().contains("Signal=9\r\n");
        QVERIFY2(readable == !secure, qPrintable(capture.clearKeys(101)));
        if (secure) {
            QVERIFY(!capture.bytes().contains("Signal="));
            QVERIFY(!capture.bytes().contains("INVITE sip:"));
            QVERIFY(!capture.bytes().contains(id));
        }
    }

    // SRTP the far end does not have: required gets no call and says it is the encryption; optional gets a call in
    // plain audio, and the line says so for the call rather than what the settings asked.
    void farEndWithoutSrtp_data() {
        QTest::addColumn<QByteArray>("srtp");
        QTest::newRow("required") << QByteArray("required");
        QTest::newRow("optional") << QByteArray("optional");
    }
    void farEndWithoutSrtp() {
        QFETCH(QByteArray, srtp);
        TestCa ca;
        QVERIFY(ca.make());
        Baresip::Options options;
        options.certificate = ca.serverPem();
        Baresip far(options);
        QVERIFY(far.start());
        const QByteArray settings = directLine(far.tlsPort(), "rfc4733") + "transport=tls\nca_file=" +
                                    ca.caFile().toLocal8Bit() + "\nsrtp=" + srtp + "\n";
        const int32_t handle = dial(settings, "100");
        QVERIFY(handle != 0);
        if (srtp == "required") {
            QVERIFY2(log.waitFor(UBOX_EVENT_BUSY_TONE, 1, 10000), qPrintable(lineStatus().text));
            QCOMPARE(lineStatus().code, int32_t(UBOX_LINE_SRTP_REQUIRED));
            QVERIFY(log.ofCode(UBOX_EVENT_POLARITY_REVERSED).empty());
            QCOMPARE(ubox_line_security() & UBOX_SECURE_AUDIO, 0);
            return;
        }
        QVERIFY2(log.waitFor(UBOX_EVENT_POLARITY_REVERSED, 1, 10000), qPrintable(lineStatus().text));
        QCOMPARE(lineStatus().code, 200);
        QVERIFY2(lineStatus().text.contains("no SRTP"), qPrintable(lineStatus().text));
        QCOMPARE(ubox_line_security(), int32_t(UBOX_SECURE_SIGNALLING | UBOX_SECURE_AUDIO_REFUSED));
        QCOMPARE(ubox_soft_hook_on(handle), 0);
    }

    // A server that cannot prove it is the one configured gets no call, and the status says why: a certificate
    // another CA vouches for, or one the right CA gave to another name (which only the host-name check refuses).
    void unverifiedServerGetsNoCall_data() {
        QTest::addColumn<bool>("otherName");
        QTest::newRow("certificate from another CA") << false;
        QTest::newRow("right CA, certificate for another name") << true;
    }
    void unverifiedServerGetsNoCall() {
        QFETCH(bool, otherName);
        TestCa ca;
        QVERIFY(ca.make());
        Baresip::Options options;
        options.certificate = otherName ? ca.otherNamePem() : ca.serverPem();
        Baresip far(options);
        QVERIFY(far.start());
        const QString caFile = otherName ? ca.caFile() : ca.otherCaFile();
        const QByteArray settings =
            directLine(far.tlsPort(), "rfc4733") + "transport=tls\nca_file=" + caFile.toLocal8Bit() + "\n";
        const int32_t handle = dial(settings, "100");
        QVERIFY(handle != 0);
        QVERIFY(log.waitFor(UBOX_EVENT_BUSY_TONE, 1, 40000));
        QCOMPARE(lineStatus().code, int32_t(UBOX_LINE_TLS_FAILED));
        QCOMPARE(ubox_get_line_state(handle), int32_t(UBOX_LINE_ON_HOOK));
        QVERIFY(far.eventsOf("CALL_INCOMING").isEmpty());
    }

    // An office firewall opens fixed ports: the call's SIP goes from the SIP port set, its audio to the port set.
    void firewallPortsAreHonoured() {
        ScriptedFarEnd far(answerSdp("m=audio $RTP RTP/AVP 8\r\n").toStdString());
        QVERIFY(far.start());
        const quint16 sip = freePort();
        const quint16 rtp = freePort() & 0xfffe;
        QVERIFY(sip != 0 && rtp > 1024);
        const QByteArray settings = directLine(far.sipPort(), "rfc4733") + "sip_port=" + QByteArray::number(sip) +
                                    "\nrtp_ports=" + QByteArray::number(rtp) + "-" + QByteArray::number(rtp + 1) + "\n";
        QVERIFY(dial(settings, "100") != 0);
        QVERIFY(log.waitFor(UBOX_EVENT_POLARITY_REVERSED, 1, 10000));
        QCOMPARE(far.offeredAudioPort(), rtp);
        const QByteArray via = "Via: SIP/2.0/UDP 127.0.0.1:" + QByteArray::number(sip) + ";";
        QVERIFY2(QByteArray::fromStdString(far.lastInvite()).contains(via), far.lastInvite().c_str());
    }

    // Audio counts only from where the far end said it would send it: a stranger's packets reach neither the
    // recording nor the media time-out, which ends the call as if they were not there.
    void audioOnlyFromTheFarEnd_data() {
        QTest::addColumn<bool>("fromTheFarEnd");
        QTest::newRow("the far end's own socket") << true;
        QTest::newRow("a stranger's socket") << false;
    }
    void audioOnlyFromTheFarEnd() {
        QFETCH(bool, fromTheFarEnd);
        ScriptedFarEnd far(answerSdp("m=audio $RTP RTP/AVP 8\r\n").toStdString());
        QVERIFY(far.start());
        const int32_t handle = dial(directLine(far.sipPort(), "rfc4733") + "media_timeout=2\n", "100");
        QVERIFY(handle != 0);
        QVERIFY(log.waitFor(UBOX_EVENT_POLARITY_REVERSED, 1, 10000));
        const QString recording = dir->filePath("call.wav");
        QCOMPARE(ubox_record_file(handle, recording.toLocal8Bit().constData(), 0), 0);
        const uint16_t ours = far.offeredAudioPort();
        QVERIFY(ours != 0);
        std::thread stranger;
        if (fromTheFarEnd)
            far.sendAudio(true);
        else
            stranger = std::thread([ours] { injectAudio(ours, 200); }); // 4 s, twice the time-out
        const bool hungUp = log.waitFor(UBOX_EVENT_HANG_UP, 1, 3500);
        far.sendAudio(false);
        if (stranger.joinable()) stranger.join();
        QCOMPARE(ubox_stop_record(handle), 0);
        QCOMPARE(hungUp, !fromTheFarEnd);
        if (hungUp) {
            QCOMPARE(lineStatus().code, int32_t(UBOX_LINE_MEDIA_TIMEOUT));
            QVERIFY2(lineStatus().text.contains("2 s"), qPrintable(lineStatus().text));
        }
        const double level = loudness(recording, 0.2, 1.5);
        QVERIFY2(fromTheFarEnd ? level > 0.3 : level < 0.01, qPrintable(QString::number(level)));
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
        QCOMPARE(lineStatus().code, int32_t(UBOX_LINE_MEDIA_TIMEOUT));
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

    // The registrar over TLS: its certificate checked against the CA file; one the CA file does not vouch for gets
    // no REGISTER, and the status says TLS failed. The line itself registers over TLS on open.
    void registrarOverTls_data() {
        QTest::addColumn<bool>("trusted");
        QTest::newRow("certificate from the CA file") << true;
        QTest::newRow("certificate from another CA") << false;
    }
    void registrarOverTls() {
        QFETCH(bool, trusted);
        TestCa ca;
        QVERIFY(ca.make());
        Kamailio registrar(QList<QPair<QString, QString>>{{"201", "s3cret"}});
        registrar.useTls(ca.serverCert(), ca.serverKey());
        QVERIFY(registrar.start());
        const QByteArray settings =
            "line=sip\nhost=127.0.0.1:" + QByteArray::number(registrar.tlsPort()) +
            "\ntransport=tls\nca_file=" + (trusted ? ca.caFile() : ca.otherCaFile()).toLocal8Bit() +
            "\nuser=201\npassword=s3cret\nlocal=127.0.0.1\n";
        char text[256] = {};
        const int32_t code = ubox_line_test_registration(settings.constData(), 5000, text, sizeof text);
        QCOMPARE(code, trusted ? 200 : int32_t(UBOX_LINE_TLS_FAILED));
        QCOMPARE(ubox_line_configure(settings.constData()), 0);
        QVERIFY(log.openBox() != 0);
        if (trusted) {
            QTRY_COMPARE_WITH_TIMEOUT(lineStatus().code, 200, 5000);
        } else {
            QVERIFY(log.waitFor(UBOX_EVENT_LINE_IDLE, 1, 10000));
            QCOMPARE(lineStatus().code, int32_t(UBOX_LINE_TLS_FAILED));
        }
    }

    // The registration test keeps to its time-out even when unregistering would take longer than what is left.
    void registrationTestKeepsToItsTimeOut() {
        const quint16 nobody = freePort();
        const QByteArray settings = "line=sip\nhost=127.0.0.1:" + QByteArray::number(nobody) + "\nlocal=127.0.0.1\n";
        QElapsedTimer took;
        took.start();
        char text[256] = {};
        QCOMPARE(ubox_line_test_registration(settings.constData(), 700, text, sizeof text), 0);
        QVERIFY2(took.elapsed() < 1500, qPrintable(QString::number(took.elapsed())));
        QVERIFY2(QByteArray(text).startsWith("no answer from 127.0.0.1:"), text);
    }

    // The registrar goes away: the refresh that fails ends the line's registration with one event 13, and the status
    // then says the line is registering again.
    void lostRegistrationIsReportedOnce() {
        Kamailio registrar(QList<QPair<QString, QString>>{{"201", "s3cret"}});
        registrar.setMaxExpires(4);
        QVERIFY(registrar.start());
        const QByteArray settings = "line=sip\nhost=127.0.0.1:" + QByteArray::number(registrar.port()) +
                                    "\ntransport=tcp\nuser=201\npassword=s3cret\nlocal=127.0.0.1\n";
        QCOMPARE(ubox_line_configure(settings.constData()), 0);
        QVERIFY(log.openBox() != 0);
        QTRY_COMPARE_WITH_TIMEOUT(lineStatus().code, 200, 5000);
        registrar.stop();
        QVERIFY(log.waitFor(UBOX_EVENT_LINE_IDLE, 1, 15000));
        QCOMPARE(lineStatus().code, int32_t(UBOX_LINE_REGISTRATION_LOST));
        QTRY_COMPARE_WITH_TIMEOUT(lineStatus().code, int32_t(UBOX_LINE_REREGISTERING), 3000);
        QTest::qWait(3000);
        QCOMPARE(log.ofCode(UBOX_EVENT_LINE_IDLE).size(), size_t(1));
    }

    // Over TCP an idle registration is kept alive with blank lines, well within a firewall's idle time-out.
    void idleTcpConnectionIsKeptAlive() {
        Kamailio registrar(QList<QPair<QString, QString>>{{"201", "s3cret"}});
        QVERIFY(registrar.start());
        LoopbackCapture capture;
        QVERIFY(capture.start({registrar.port()}));
        const QByteArray settings = "line=sip\nhost=127.0.0.1:" + QByteArray::number(registrar.port()) +
                                    "\ntransport=tcp\nuser=201\npassword=s3cret\nlocal=127.0.0.1\n";
        QCOMPARE(ubox_line_configure(settings.constData()), 0);
        QVERIFY(log.openBox() != 0);
        QTRY_COMPARE_WITH_TIMEOUT(lineStatus().code, 200, 5000);
        QTest::qWait(31000); // the keep-alive interval, 30 s at the most
        QVERIFY(capture.stop());
        QVERIFY(capture.tcpData().contains(QByteArray("\r\n\r\n")));
        QVERIFY(log.ofCode(UBOX_EVENT_LINE_IDLE).empty());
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
