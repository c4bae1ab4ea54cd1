// The practice line behind the simulated box: it answers the booking number, follows the menu by the keys it hears
// and announces an order number. Kept light: one whole booking, one call it gives up on, one line that is off.
#include "EventLog.h"
#include "WavInfo.h"
#include "phonic_ubox.h"
#include "phonic_ubox_sim.h"

#include <QTemporaryDir>
#include <QtTest>

#include <future>

class TestUboxTraining : public QObject {
    Q_OBJECT

private:
    EventLog& log = EventLog::shared();
    std::unique_ptr<QTemporaryDir> dir;

    // Sends one answer and waits until it is out on the line, as an operator pressing the send button would.
    bool send(int32_t handle, const char* keys) {
        const size_t before = log.ofCode(UBOX_EVENT_DIAL_DONE).size();
        return ubox_send_dtmf(handle, keys) == 0 && log.waitFor(UBOX_EVENT_DIAL_DONE, before + 1);
    }

    // Calls the booking line behind an area code and waits until it answers.
    int32_t callBookingLine() {
        const int32_t handle = log.openBox();
        if (!handle || ubox_soft_hook_off(handle) != 0 || !send(handle, "01095105105") ||
            !log.waitFor(UBOX_EVENT_POLARITY_REVERSED, 1, 15000))
            return 0;
        return handle;
    }

private slots:
    void init() {
        log.freshStart();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        qunsetenv("UBOX_SIM_TRAINING");
        qunsetenv("UBOX_SIM_SPEECH");
        qputenv("UBOX_SIM_ORDER_NUMBER", "E123456789");
        qputenv("UBOX_SIM_LINE_CAPTURE", dir->filePath("line.wav").toLocal8Bit());
    }

    void cleanup() {
        ubox_close();
        qunsetenv("UBOX_SIM_ORDER_NUMBER");
        qunsetenv("UBOX_SIM_LINE_CAPTURE");
    }

    void bookingEndsWithAnOrderNumber() {
        const int32_t handle = callBookingLine();
        QVERIFY(handle != 0);
        // The train number ends after a pause, like the program sends it; the others end with "#" or their length.
        QVERIFY(send(handle, "1234"));
        QTest::qWait(2500);
        for (const char* answer : {"0105", "12#", "34#", "1", "1", "11010119900101123*#", "1"})
            QVERIFY2(send(handle, answer), answer);
        const int32_t recorded = ubox_record_file(handle, dir->filePath("order.wav").toLocal8Bit().constData(), 0);
        QCOMPARE(recorded, 0);

        QVERIFY(log.waitFor(UBOX_SIM_EVENT_ORDER_NUMBER, 1, 30000));
        QCOMPARE(log.ofCode(UBOX_SIM_EVENT_ORDER_NUMBER).front().text1, std::string("E123456789"));
        QVERIFY(log.waitFor(UBOX_EVENT_HANG_UP, 1, 60000));
        char number[32] = {};
        QCOMPARE(ubox_sim_last_order_number(number, sizeof number), 10);
        QCOMPARE(QByteArray(number), QByteArray("E123456789"));
        QCOMPARE(ubox_get_line_state(handle), int32_t(UBOX_LINE_ON_HOOK));
        QCOMPARE(ubox_stop_record(handle), 0);

        // The announcement is in the recording: the last "1" and then the far end speaking.
        const QString recording = dir->filePath("order.wav");
        const WavInfo info = readWavInfo(recording);
        QVERIFY(info.valid);
        QVERIFY(info.seconds > 2);
        QVERIFY(loudness(recording, 0.5, info.seconds - 0.6) > 0.01);
    }

    void wrongAnswersEndTheCallWithoutOrder() {
        qputenv("UBOX_SIM_SPEECH", "0"); // prompts as tones: the menu works the same without speech
        const int32_t handle = callBookingLine();
        QVERIFY(handle != 0);
        for (const char* answer : {"1234#", "0105", "12#", "34#", "9", "0", "7"})
            QVERIFY2(send(handle, answer), answer);
        QVERIFY(log.waitFor(UBOX_EVENT_HANG_UP, 1, 30000));
        QVERIFY(log.ofCode(UBOX_SIM_EVENT_ORDER_NUMBER).empty());
    }

    // Prompts are synthesised while the program goes on calling: with the greeting held back before synthesis, keys
    // and the line state still answer at once. Were synthesis done under the box's lock, the send would wait for it.
    void callsAnswerWhileAPromptIsSynthesised() {
        ubox_sim_hold_speech(1);
        const int32_t handle = callBookingLine();
        QVERIFY(handle != 0);
        QTRY_COMPARE_WITH_TIMEOUT(ubox_sim_speech_waiting(), 1, 5000);
        auto sent = std::async(std::launch::async, [&] { return ubox_send_dtmf(handle, "1"); });
        const bool returned = sent.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        const int32_t stillHeld = ubox_sim_speech_waiting();
        ubox_sim_hold_speech(0); // lets a stuck send finish, so the test can end either way
        QVERIFY2(returned, "the send waited for the prompt");
        QCOMPARE(stillHeld, 1);
        QCOMPARE(sent.get(), 0);
        QCOMPARE(ubox_get_line_state(handle), int32_t(UBOX_LINE_OFF_HOOK));
        QVERIFY(log.waitFor(UBOX_EVENT_DIAL_DONE, 2));
    }

    void switchedOffLineNeverAnswers() {
        qputenv("UBOX_SIM_TRAINING", "0");
        const int32_t handle = log.openBox();
        QCOMPARE(ubox_soft_hook_off(handle), 0);
        QVERIFY(send(handle, "95105105"));
        // Longer than the line rings before it answers.
        QTest::qWait(2000);
        QVERIFY(log.ofCode(UBOX_EVENT_POLARITY_REVERSED).empty());
        QCOMPARE(ubox_get_line_state(handle), int32_t(UBOX_LINE_OFF_HOOK));
    }
};

QTEST_GUILESS_MAIN(TestUboxTraining)
#include "TestUboxTraining.moc"
