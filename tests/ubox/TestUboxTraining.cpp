// The practice line behind the simulated box: it answers the booking number, follows the menu by the keys it hears
// and announces an order number. Kept light: one whole booking, one call it gives up on, one line that is off.
#include "EventLog.h"
#include "WavInfo.h"
#include "phonic_ubox.h"
#include "phonic_ubox_line.h"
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

    // Waits until the far end has spoken and then been quiet for half a second, as a caller who waits for the end of
    // a prompt; false when that did not happen in time.
    bool waitForPromptEnd(int timeoutMs = 20000) {
        std::vector<uint16_t> levels(4096);
        int64_t next = 0;
        int64_t first = 0;
        int32_t n = ubox_line_far_levels(0, levels.data(), int32_t(levels.size()), &first);
        while (n > 0) { // from now on
            next = first + n;
            n = ubox_line_far_levels(next, levels.data(), int32_t(levels.size()), &first);
        }
        int loud = 0;
        int quiet = 0;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            QTest::qWait(20);
            n = ubox_line_far_levels(next, levels.data(), int32_t(levels.size()), &first);
            for (int32_t i = 0; i < n; ++i) {
                if (levels[size_t(i)] >= 200) {
                    ++loud;
                    quiet = 0;
                } else if (loud >= 5 && ++quiet >= 25) {
                    return true;
                }
            }
            if (n > 0) next = first + n;
        }
        return false;
    }
    QStringList prompts() {
        QStringList out;
        for (const Received& r : log.ofCode(UBOX_SIM_EVENT_PROMPT))
            out.append(QString::fromStdString(r.text1));
        return out;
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

    // The strict menu, as the program configures it: keys pressed while it speaks are lost, the ID number is read back
    // before the "1" is taken, and a step without a key is asked once more before the call ends. Every prompt is
    // reported as its words. The configuration wins over the environment a test might have left.
    void strictMenuHearsOnlyAfterItsPrompts() {
        qputenv("UBOX_SIM_MENU", "open");
        qputenv("UBOX_SIM_ANSWER_TIMEOUT", "100");
        QCOMPARE(ubox_line_configure("line=sim\npractice_menu=strict\npractice_answer_timeout=2\n"), 0);
        const int32_t handle = callBookingLine();
        QCOMPARE(ubox_line_configure("line=sim\n"), 0); // for the next open
        qunsetenv("UBOX_SIM_MENU");
        qunsetenv("UBOX_SIM_ANSWER_TIMEOUT");
        QVERIFY(handle != 0);
        QVERIFY(log.waitFor(UBOX_SIM_EVENT_PROMPT, 1, 15000));
        QVERIFY(send(handle, "1234#")); // keyed into the greeting: lost
        QVERIFY(waitForPromptEnd());
        QCOMPARE(prompts(), QStringList{"您好，这里是铁路订票练习线路。请输入车次。"});
        const char* answers[] = {"1234#", "0105", "12#", "34#", "1", "1", "11010119900101123*#"};
        for (const char* answer : answers) {
            QVERIFY2(send(handle, answer), answer);
            QVERIFY2(waitForPromptEnd(), answer);
        }
        // Nothing keyed for the confirmation: asked once more, then the line ends the call.
        QVERIFY(log.waitFor(UBOX_EVENT_HANG_UP, 1, 30000));
        QCOMPARE(prompts().mid(1),
                 (QStringList{"请输入四位乘车日期。", "请输入乘车站编号。", "请输入到达站编号。", "请输入乘客人数。",
                              "第1位乘客，请按1。", "请输入身份证号码，以井号键结束。",
                              "您输入的是11010119900101123*确认请按1。",
                              "没有听到您的按键，请重新输入。您输入的是11010119900101123*确认请按1。", "再见。"}));
        QVERIFY(log.ofCode(UBOX_SIM_EVENT_ORDER_NUMBER).empty());
    }

    // The endless menu never goes quiet once it has answered: its far-end levels stay loud.
    void endlessMenuNeverGoesQuiet() {
        qputenv("UBOX_SIM_MENU", "endless");
        const int32_t handle = callBookingLine();
        qunsetenv("UBOX_SIM_MENU");
        QVERIFY(handle != 0);
        QVERIFY(log.waitFor(UBOX_SIM_EVENT_PROMPT, 1, 15000));
        QVERIFY(!waitForPromptEnd(8000));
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
