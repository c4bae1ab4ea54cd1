// The SIP line against far ends scripted with SIPp the way PBXs, session border controllers and voice menus behave:
// media handed to another server, holds, forked answers, redirects, answers the line cannot use and ringing that never
// ends. The far end's audio comes from the test's own sockets, which the scenarios' SDP names. Every wait is bounded.
#include "EventLog.h"
#include "RtpFarEnd.h"
#include "SipLineTest.h"
#include "SippFarEnd.h"
#include "WavInfo.h"
#include "phonic_ubox.h"
#include "phonic_ubox_line.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

constexpr int kStepMs = 20;

// Sleeps until the step's time on the clock, so that the steps keep a 20 ms pace on average.
void paceTo(const QElapsedTimer& clock, int step) {
    const qint64 due = qint64(step) * kStepMs - clock.elapsed();
    if (due > 0) QThread::msleep(static_cast<unsigned long>(due));
}

// The longest run of 20 ms windows between two times whose loudness is below the floor, in milliseconds.
int longestQuietMs(const QString& wav, double from, double to) {
    int run = 0, longest = 0;
    for (double t = from; t + 0.02 <= to; t += 0.02) {
        run = loudness(wav, t, t + 0.02) < 0.05 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest * kStepMs;
}

} // namespace

class TestUboxFarEnds : public QObject {
    Q_OBJECT

private:
    EventLog& log = EventLog::shared();
    std::unique_ptr<QTemporaryDir> dir;

    int32_t dial(const QByteArray& settings) { return dialOut(log, settings, "100"); }

private slots:
    void init() {
        log.freshStart();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }

    void cleanup() {
        ubox_close();
        ubox_line_configure("line=sim");
    }

    // A voice menu hands the call to another media server: a new SSRC with sequence numbers and time stamps far from
    // the old ones, at the same address or moved there by a re-INVITE. The recording keeps the far end's tone across
    // the change, with no gap longer than the jitter buffer holds.
    void farEndAudioChangesHands_data() {
        QTest::addColumn<bool>("reinvite");
        QTest::newRow("new source at the same address") << false;
        QTest::newRow("re-INVITE moves the audio") << true;
    }
    void farEndAudioChangesHands() {
        QFETCH(bool, reinvite);
        RtpFarEnd rtp(2);
        QVERIFY(rtp.valid());
        const QString first = QString::number(rtp.port(0)), second = QString::number(rtp.port(1));
        SippFarEnd far(reinvite ? "reinvite" : "answer", {{"audio_port", first},
                                                          {"second_ip", "127.0.0.1"},
                                                          {"second_port", second},
                                                          {"third_port", second},
                                                          {"second_dir", "sendrecv"}});
        QVERIFY(far.start());
        const int32_t handle = dial(directLine(far.sipPort()));
        QVERIFY(handle != 0);
        QVERIFY2(log.waitFor(UBOX_EVENT_POLARITY_REVERSED, 1, 10000), far.report().constData());
        const QString wav = dir->filePath("call.wav");
        QCOMPARE(ubox_record_file(handle, wav.toLocal8Bit().constData(), 0), 0);
        QElapsedTimer clock;
        clock.start();

        RtpFarEnd::Stream before{0x1111, 1000, 4000};
        RtpFarEnd::Stream after{0x2222, 60000, 0x80000000u}; // numbered far behind the first, as a new server starts
        double changedAt = -1;
        const int steps = 300;
        for (int step = 0; step < steps; ++step) {
            paceTo(clock, step);
            const bool handedOn = reinvite ? rtp.lineTalksTo() == 1 : step >= 120;
            if (handedOn && changedAt < 0) changedAt = clock.elapsed() / 1000.0;
            rtp.send(handedOn && reinvite ? 1 : 0, handedOn ? after : before);
        }
        QCOMPARE(ubox_stop_record(handle), 0);
        QVERIFY2(changedAt > 0.5, "the far end's audio never changed hands");
        QVERIFY2(changedAt < steps * kStepMs / 1000.0 - 2, "the change came too late to judge");
        const double end = steps * kStepMs / 1000.0 - 0.3;
        QVERIFY2(loudness(wav, 0.3, changedAt - 0.1) > 0.1, "the first source was not heard");
        QVERIFY2(loudness(wav, changedAt + 0.2, end) > 0.1, "the second source is not heard");
        const int gap = longestQuietMs(wav, changedAt - 0.2, end);
        QVERIFY2(gap <= 100, qPrintable(QString("%1 ms of silence at the change").arg(gap)));

        QCOMPARE(ubox_soft_hook_on(handle), 0);
        QVERIFY2(far.passed(10000), far.report().constData());
        if (reinvite) QVERIFY2(far.logLines().contains("answer 2: sendrecv"), far.logLines().constData());
    }

    // The far end holds the call (sendonly: music on hold of its own; inactive or the older address 0.0.0.0: nothing
    // either way) and takes it back: we answer in kind, send nothing while held and send again after; silence the far
    // end announced is not a dead line.
    void holdStopsOurAudio_data() {
        QTest::addColumn<QString>("hold");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("ourAnswer");
        QTest::newRow("sendonly") << "sendonly"
                                  << "127.0.0.1"
                                  << "recvonly";
        QTest::newRow("inactive") << "inactive"
                                  << "127.0.0.1"
                                  << "inactive";
        QTest::newRow("address 0.0.0.0") << "sendrecv"
                                         << "0.0.0.0"
                                         << "sendrecv";
    }
    void holdStopsOurAudio() {
        QFETCH(QString, hold);
        QFETCH(QString, address);
        QFETCH(QString, ourAnswer);
        RtpFarEnd rtp(1);
        QVERIFY(rtp.valid());
        const QString port = QString::number(rtp.port(0));
        SippFarEnd far("reinvite", {{"audio_port", port},
                                    {"second_ip", address},
                                    {"second_port", port},
                                    {"third_port", port},
                                    {"second_dir", hold}});
        QVERIFY(far.start());
        const int32_t handle = dial(directLine(far.sipPort()) + "media_timeout=1\n");
        QVERIFY(handle != 0);
        QVERIFY2(log.waitFor(UBOX_EVENT_POLARITY_REVERSED, 1, 10000), far.report().constData());

        // Counts our packets per 100 ms; the far end sends all along with sendonly, else only while we send.
        QElapsedTimer clock;
        clock.start();
        RtpFarEnd::Stream tone{0x3333, 1, 0};
        int inSlot = 0, lastSlot = 1;
        // Until our audio is back for half a second after a hold of at least a second, or 12 s.
        QString pattern;
        const QRegularExpression heldAndBack("\\+{5}\\.{10,}\\+{5}$");
        for (int step = 0; step < 600 && !pattern.contains(heldAndBack); ++step) {
            paceTo(clock, step);
            inSlot += rtp.collect(0);
            if (hold == "sendonly" || lastSlot > 0) rtp.send(0, tone);
            if (step % 5 == 4) {
                pattern += inSlot ? '+' : '.';
                lastSlot = inSlot;
                inSlot = 0;
            }
        }
        const QByteArray why = "our audio per 100 ms: " + pattern.toUtf8() + "\n" + far.logLines() + far.report();
        QVERIFY2(pattern.contains(heldAndBack), why.constData());
        const qsizetype held = pattern.indexOf(QString(10, '.'));
        QVERIFY2(pattern.left(held).count('+') >= held - 2, why.constData());
        QVERIFY2(log.ofCode(UBOX_EVENT_HANG_UP).empty(), qPrintable(lineStatus().text));

        QCOMPARE(ubox_soft_hook_on(handle), 0);
        QVERIFY2(far.passed(10000), far.report().constData());
        QVERIFY2(far.logLines().contains("answer 2: " + ourAnswer.toUtf8()), far.logLines().constData());
        QVERIFY2(far.logLines().contains("answer 3: sendrecv"), far.logLines().constData());
    }

    // A 200 OK the line cannot hold a call with is ACKed and ended at once by a BYE that says why; the program hears
    // event 27 with a status of its own, never "200 OK".
    void unusableAnswers_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<int>("status");
        QTest::newRow("no audio description") << "no_sdp"
                                              << ""
                                              << ""
                                              << "" << int(UBOX_LINE_NO_SDP);
        QTest::newRow("only a codec the line lacks") << "unusable"
                                                     << "127.0.0.1"
                                                     << "4000"
                                                     << "G722" << 488;
        QTest::newRow("audio port 0") << "unusable"
                                      << "127.0.0.1"
                                      << "0"
                                      << "PCMA" << int(UBOX_LINE_AUDIO_REFUSED);
        QTest::newRow("address 0.0.0.0") << "unusable"
                                         << "0.0.0.0"
                                         << "4000"
                                         << "PCMA" << int(UBOX_LINE_NO_MEDIA_ADDRESS);
    }
    void unusableAnswers() {
        QFETCH(QString, scenario);
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(QString, codec);
        QFETCH(int, status);
        SippFarEnd far(scenario, {{"audio_ip", address},
                                  {"audio_port", port},
                                  {"audio_pt", codec == "G722" ? "9" : "8"},
                                  {"audio_codec", codec}});
        QVERIFY(far.start());
        QVERIFY(dial(directLine(far.sipPort())) != 0);
        QVERIFY2(log.waitFor(UBOX_EVENT_BUSY_TONE, 1, 10000), far.report().constData());
        const LineStatus s = lineStatus();
        QVERIFY2(s.code == status, qPrintable(QString::number(s.code) + " " + s.text));
        QVERIFY(!s.text.startsWith("200"));
        QVERIFY(log.ofCode(UBOX_EVENT_POLARITY_REVERSED).empty());
        QVERIFY2(far.passed(10000), far.report().constData());
        QVERIFY2(far.logLines().contains("reason: SIP;cause=488;text=\""), far.logLines().constData());
    }

    // A far end that rings and never answers is given up on after the ring time-out: CANCEL, event 27.
    void ringingEndsAtTheRingTimeOut() {
        SippFarEnd far("ring", {});
        QVERIFY(far.start());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(dial(directLine(far.sipPort()) + "ring_timeout=2\n") != 0);
        QVERIFY2(log.waitFor(UBOX_EVENT_BUSY_TONE, 1, 10000), far.report().constData());
        QVERIFY2(clock.elapsed() >= 1900, qPrintable(QString::number(clock.elapsed())));
        const LineStatus s = lineStatus();
        QVERIFY2(s.code == UBOX_LINE_RING_TIMEOUT, qPrintable(QString::number(s.code) + " " + s.text));
        QVERIFY2(far.passed(10000), far.report().constData());
    }

    // A 3xx is followed once to its Contact, unless the setting says not to; a second redirect is not followed.
    void redirects_data() {
        QTest::addColumn<bool>("follow");
        QTest::addColumn<int>("redirects");
        QTest::addColumn<bool>("answered");
        QTest::newRow("followed once") << true << 1 << true;
        QTest::newRow("refused by the setting") << false << 1 << false;
        QTest::newRow("a second redirect is refused") << true << 2 << false;
    }
    void redirects() {
        QFETCH(bool, follow);
        QFETCH(int, redirects);
        QFETCH(bool, answered);
        RtpFarEnd rtp(1);
        QVERIFY(rtp.valid());
        // Built from the last far end back to the first, each redirecting to the one after it.
        std::vector<std::unique_ptr<SippFarEnd>> chain;
        chain.push_back(std::make_unique<SippFarEnd>(
            "answer", QList<QPair<QString, QString>>{{"audio_port", QString::number(rtp.port(0))}}));
        QVERIFY(chain.back()->start());
        for (int i = 0; i < redirects; ++i) {
            const QString next = QString::number(chain.back()->sipPort());
            chain.push_back(
                std::make_unique<SippFarEnd>("redirect", QList<QPair<QString, QString>>{{"target_port", next}}));
            QVERIFY(chain.back()->start());
        }
        SippFarEnd& called = *chain.back();
        const int32_t handle = dial(directLine(called.sipPort()) + "follow_redirect=" + (follow ? "1" : "0") + "\n");
        QVERIFY(handle != 0);
        if (answered) {
            QVERIFY2(log.waitFor(UBOX_EVENT_POLARITY_REVERSED, 1, 10000), chain.front()->report().constData());
            QCOMPARE(ubox_soft_hook_on(handle), 0);
            for (auto& far : chain)
                QVERIFY2(far->passed(10000), far->report().constData());
            return;
        }
        QVERIFY2(log.waitFor(UBOX_EVENT_BUSY_TONE, 1, 10000), called.report().constData());
        const LineStatus s = lineStatus();
        QVERIFY2(s.code == 302, qPrintable(QString::number(s.code) + " " + s.text));
        QVERIFY(log.ofCode(UBOX_EVENT_POLARITY_REVERSED).empty());
        // The far ends the line was sent to by a redirect it should not follow never hear of the call.
        const size_t reached = follow ? 2 : 1;
        for (size_t i = chain.size() - reached; i < chain.size(); ++i)
            QVERIFY2(chain[i]->passed(10000), chain[i]->report().constData());
        QTest::qWait(500);
        for (size_t i = 0; i < chain.size() - reached; ++i)
            QVERIFY2(!chain[i]->messages().contains("INVITE"), chain[i]->messages().constData());
    }

    // Two phones answer a forked INVITE: the line ACKs both 200 OKs, keeps the first dialog and ends the second with
    // a BYE; the call goes on in the first until it is hung up.
    void forkedAnswersAreAckedAndTheSecondEnded() {
        RtpFarEnd rtp(1);
        QVERIFY(rtp.valid());
        SippFarEnd far("fork", {{"audio_port", QString::number(rtp.port(0))}});
        QVERIFY(far.start());
        const int32_t handle = dial(directLine(far.sipPort()));
        QVERIFY(handle != 0);
        QVERIFY2(log.waitFor(UBOX_EVENT_POLARITY_REVERSED, 1, 10000), far.report().constData());
        QTest::qWait(1000);
        QVERIFY(log.ofCode(UBOX_EVENT_HANG_UP).empty());
        QVERIFY(log.ofCode(UBOX_EVENT_BUSY_TONE).empty());
        QCOMPARE(ubox_get_line_state(handle), int32_t(UBOX_LINE_OFF_HOOK));
        QCOMPARE(ubox_soft_hook_on(handle), 0);
        QVERIFY2(far.passed(10000), far.report().constData());
    }
};

QTEST_GUILESS_MAIN(TestUboxFarEnds)
#include "TestUboxFarEnds.moc"
