// Connection, keys, unplugging and event delivery of the box library, through its C interface.
#include "EventLog.h"
#include "phonic_ubox.h"
#include "phonic_ubox_sim.h"

#include <QtTest>

namespace {

// The calls that need an open connection, numbered so that one test can run through them as data
// rows.
enum Operation { HookOff, ProductId, SendDtmf, RecordFile, StopRecord, LineState, WorkMode };

// Makes the chosen call with otherwise valid arguments, so that a refusal can only come from the
// connection or the handle. The work mode belongs to no handle and ignores it.
int32_t call(Operation op, int32_t handle) {
    switch (op) {
    case HookOff:
        return ubox_soft_hook_off(handle);
    case ProductId:
        return ubox_get_product_ID(handle);
    case SendDtmf:
        return ubox_send_dtmf(handle, "1");
    case RecordFile:
        // The folder does not exist, so no recording is left behind even if the call gets through.
        return ubox_record_file(handle, "/nonexistent-folder-never-created/x.wav", 0);
    case StopRecord:
        return ubox_stop_record(handle);
    case LineState:
        return ubox_get_line_state(handle);
    case WorkMode:
        return ubox_get_work_mode();
    }
    return 0;
}

} // namespace

class TestUboxConnection : public QObject {
    Q_OBJECT

private:
    EventLog& log = EventLog::shared();

    // Turns an event list into a short text that shows order at a glance: each key as itself and a
    // bar at the end of each string. Sending "12" and then "#" gives "12|#|"; other events are
    // left out.
    QString keysOf(const std::vector<Received>& events) {
        QString keys;
        for (const Received& r : events)
            if (r.code == UBOX_EVENT_DTMF_KEY)
                keys += QChar(r.key());
            else if (r.code == UBOX_EVENT_DIAL_DONE)
                keys += '|';
        return keys;
    }

private slots:
    // Runs before each test, and before each data row. The product id variable is removed because
    // productIdComesFromControlOrEnvironment sets it and it would otherwise stay for the tests
    // that follow.
    void init() {
        log.freshStart();
        qunsetenv("UBOX_SIM_PRODUCT_ID");
        qunsetenv("UBOX_SIM_LINE_CAPTURE");
        qputenv("UBOX_SIM_TRAINING", "0");
    }

    // A failed check leaves the test function at once, so the box is closed here rather than at
    // the end of each test. Tests that have closed it themselves lose nothing, as a second close
    // also answers 0.
    void cleanup() { ubox_close(); }

    void operationsNeedAnOpenConnection_data() {
        QTest::addColumn<int>("op");
        QTest::newRow("hook off") << int(HookOff);
        QTest::newRow("product id") << int(ProductId);
        QTest::newRow("send keys") << int(SendDtmf);
        QTest::newRow("record") << int(RecordFile);
        QTest::newRow("stop record") << int(StopRecord);
        QTest::newRow("line state") << int(LineState);
        QTest::newRow("work mode") << int(WorkMode);
    }
    void operationsNeedAnOpenConnection() {
        QFETCH(int, op);
        // No box has been opened yet in this test, so handle 1 stands for nothing; the missing
        // connection must be reported before the handle is judged.
        QCOMPARE(call(Operation(op), 1), UBOX_ERR_NOT_OPENED);
        // Also after a connection has come and gone.
        QVERIFY(log.openBox() != 0);
        QCOMPARE(ubox_close(), 0);
        QCOMPARE(call(Operation(op), 1), UBOX_ERR_NOT_OPENED);
    }

    void closingWithNothingOpenIsHarmless() {
        QCOMPARE(ubox_close(), 0);
        QCOMPARE(ubox_close(), 0);
        QVERIFY(log.openBox() != 0);
        QCOMPARE(ubox_close(), 0);
        QCOMPARE(ubox_close(), 0);
    }

    void openReportsTheDeviceWithItsHandle() {
        const int32_t handle = log.openBox();
        QVERIFY(handle != 0);
        QCOMPARE(log.all().front().code, UBOX_EVENT_DEVICE_FOUND);
        QCOMPARE(ubox_get_product_ID(handle), 2);
        QCOMPARE(ubox_get_work_mode(), int32_t(UBOX_MODE_RECORD));
        QCOMPARE(ubox_get_line_state(handle), int32_t(UBOX_LINE_ON_HOOK));
        // A handle that was never given out and the handle 0 are both refused as invalid while the
        // box is open, which is a different answer from the one without a connection.
        QCOMPARE(ubox_get_product_ID(handle + 1), UBOX_ERR_INVALID_HANDLE);
        QCOMPARE(ubox_send_dtmf(0, "1"), UBOX_ERR_INVALID_HANDLE);
    }

    void openTwiceAnswersBusyAndKeepsTheFirst() {
        const int32_t handle = log.openBox();
        QVERIFY(handle != 0);
        QCOMPARE(ubox_open(&EventLog::callback, 0), UBOX_ERR_DEVICE_BUSY);
        QCOMPARE(ubox_get_product_ID(handle), 2);
        // The refused open must not announce the device a second time either.
        QCOMPARE(log.ofCode(UBOX_EVENT_DEVICE_FOUND).size(), size_t(1));
    }

    void openWithoutCallbackIsRefused() { QCOMPARE(ubox_open(nullptr, 0), UBOX_ERR_INVALID_ARGUMENT); }

    void productIdComesFromControlOrEnvironment() {
        ubox_sim_set_product_id(4);
        int32_t handle = log.openBox();
        QCOMPARE(ubox_get_product_ID(handle), 4);
        // Closed before the next open, which would otherwise be answered with busy.
        ubox_close();
        log.clear();
        qputenv("UBOX_SIM_PRODUCT_ID", "1");
        // The variable is set now, so this open must report 1 and not the 4 set through the
        // control call.
        handle = log.openBox();
        QCOMPARE(ubox_get_product_ID(handle), 1);
    }

    void hookOffIsReportedOnce() {
        const int32_t handle = log.openBox();
        QCOMPARE(ubox_soft_hook_off(handle), 0);
        QCOMPARE(ubox_soft_hook_off(handle), 0); // products 1 and 4 get it twice
        QCOMPARE(ubox_get_line_state(handle), int32_t(UBOX_LINE_OFF_HOOK));
        // The dialled key serves as a marker: events arrive in order, so once its dial-done event
        // is here, a second hook-off event would have arrived before it and be counted below.
        QCOMPARE(ubox_send_dtmf(handle, "1"), 0);
        QVERIFY(log.waitFor(UBOX_EVENT_DIAL_DONE));
        QCOMPARE(log.ofCode(UBOX_EVENT_HOOK_OFF).size(), size_t(1));
    }

    // Sends all sixteen DTMF keys in one string and expects one event for each, in order, with the
    // dial-done event after the last.
    void everyKeyIsReportedThenTheString() {
        const int32_t handle = log.openBox();
        QCOMPARE(ubox_soft_hook_off(handle), 0);
        QCOMPARE(ubox_send_dtmf(handle, "0123456789*#ABCD"), 0);
        QVERIFY(log.waitFor(UBOX_EVENT_DIAL_DONE));
        QCOMPARE(keysOf(log.all()), QString("0123456789*#ABCD|"));
        for (const Received& r : log.ofCode(UBOX_EVENT_DTMF_KEY))
            QCOMPARE(r.handle, handle);
    }

    // The three sends follow each other without waiting. The result "12|#|3|" shows that each
    // string ends before the next begins, with a dial-done event of its own.
    void sendsQueueBehindEachOther() {
        const int32_t handle = log.openOffHook();
        QCOMPARE(ubox_send_dtmf(handle, "12"), 0);
        QCOMPARE(ubox_send_dtmf(handle, "#"), 0);
        QCOMPARE(ubox_send_dtmf(handle, "3"), 0);
        QVERIFY(log.waitFor(UBOX_EVENT_DIAL_DONE, 3));
        QCOMPARE(keysOf(log.all()), QString("12|#|3|"));
    }

    // Each row has at least one character outside 0-9, *, # and A-D, or no character at all. In
    // "12x3" the bad one comes after two good ones, which must not be sent either.
    void badKeysAreRefusedAndNothingIsSent_data() {
        QTest::addColumn<QByteArray>("keys");
        QTest::newRow("letter") << QByteArray("12x3");
        QTest::newRow("lower-case key") << QByteArray("a");
        QTest::newRow("key E") << QByteArray("E");
        QTest::newRow("blank") << QByteArray(" 1");
        QTest::newRow("dash") << QByteArray("010-95105105");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("non-ASCII") << QByteArray("1\xe4\xb8\x80");
    }
    void badKeysAreRefusedAndNothingIsSent() {
        QFETCH(QByteArray, keys);
        const int32_t handle = log.openOffHook();
        QCOMPARE(ubox_send_dtmf(handle, keys.constData()), UBOX_ERR_INVALID_ARGUMENT);
        QCOMPARE(ubox_send_dtmf(handle, nullptr), UBOX_ERR_INVALID_ARGUMENT);
        // A good key sent afterwards shows that nothing of the refused strings was queued: had
        // "12" gone out, the text would not be just "5|".
        QCOMPARE(ubox_send_dtmf(handle, "5"), 0);
        QVERIFY(log.waitFor(UBOX_EVENT_DIAL_DONE));
        QCOMPARE(keysOf(log.all()), QString("5|"));
    }

    // An unplugged box keeps its connection, so the old handle gets "not found" rather than "not
    // opened" or "invalid handle". After a close, opening fails the same way until the box is
    // plugged in again, and the new connection gets a different handle.
    void unpluggedBoxAnswersNotFound() {
        const int32_t handle = log.openOffHook();
        ubox_sim_unplug();
        QVERIFY(log.waitFor(UBOX_EVENT_DEVICE_REMOVED));
        QCOMPARE(ubox_send_dtmf(handle, "1"), UBOX_ERR_DEVICE_NOT_FOUND);
        QCOMPARE(ubox_soft_hook_off(handle), UBOX_ERR_DEVICE_NOT_FOUND);
        QCOMPARE(ubox_record_file(handle, "x.wav", 0), UBOX_ERR_DEVICE_NOT_FOUND);
        QCOMPARE(ubox_close(), 0);
        QCOMPARE(ubox_open(&EventLog::callback, 0), UBOX_ERR_DEVICE_NOT_FOUND);
        ubox_sim_plug();
        log.clear();
        const int32_t again = log.openOffHook();
        QVERIFY(again != 0);
        QVERIFY(again != handle);
        QCOMPARE(ubox_send_dtmf(again, "1"), 0);
    }

    // The connection stays open throughout, so the expected events are found, removed, found. The
    // handle changes with the second one, and from then on the first is invalid.
    void pluggingBackReportsTheNewHandle() {
        const int32_t first = log.openBox();
        ubox_sim_unplug();
        ubox_sim_plug();
        QVERIFY(log.waitFor(UBOX_EVENT_DEVICE_FOUND, 2));
        const std::vector<Received> events = log.all();
        QCOMPARE(events.size(), size_t(3));
        QCOMPARE(events[1].code, UBOX_EVENT_DEVICE_REMOVED);
        const int32_t second = events[2].handle;
        QVERIFY(second != first);
        QCOMPARE(ubox_get_product_ID(first), UBOX_ERR_INVALID_HANDLE);
        QCOMPARE(ubox_get_product_ID(second), 2);
    }

    // Results queued through the simulator take the place of the real ones, each for one call of
    // its operation and in the order they were queued.
    void queuedResultsComeFirst() {
        // The count is one past the last operation, so it is refused as an argument.
        QCOMPARE(ubox_sim_set_next_result(UBOX_SIM_OP_COUNT, 0), UBOX_ERR_INVALID_ARGUMENT);
        QCOMPARE(ubox_sim_set_next_result(UBOX_SIM_OP_OPEN, UBOX_ERR_DEVICE_NOT_FOUND), 0);
        QCOMPARE(ubox_open(&EventLog::callback, 0), UBOX_ERR_DEVICE_NOT_FOUND);
        const int32_t handle = log.openOffHook();
        QVERIFY(handle != 0);

        // A failing result does nothing: the refused keys never reach the line.
        ubox_sim_set_next_result(UBOX_SIM_OP_SEND_DTMF, UBOX_ERR_DEVICE_BUSY);
        // Two results for the same operation: the first send takes busy, the second invalid
        // handle, and the third works as usual.
        ubox_sim_set_next_result(UBOX_SIM_OP_SEND_DTMF, UBOX_ERR_INVALID_HANDLE);
        QCOMPARE(ubox_send_dtmf(handle, "1"), UBOX_ERR_DEVICE_BUSY);
        QCOMPARE(ubox_send_dtmf(handle, "2"), UBOX_ERR_INVALID_HANDLE);
        QCOMPARE(ubox_send_dtmf(handle, "3"), 0);
        QVERIFY(log.waitFor(UBOX_EVENT_DIAL_DONE));
        QCOMPARE(keysOf(log.all()), QString("3|"));

        ubox_sim_set_next_result(UBOX_SIM_OP_GET_LINE_STATE, 7);
        ubox_sim_set_next_result(UBOX_SIM_OP_GET_WORK_MODE, 2);
        ubox_sim_set_next_result(UBOX_SIM_OP_GET_PRODUCT_ID, 9);
        QCOMPARE(ubox_get_line_state(handle), 7);
        QCOMPARE(ubox_get_work_mode(), 2);
        QCOMPARE(ubox_get_product_ID(handle), 9);
        // The queued 9 was used up by the call before, so the real product id is back.
        QCOMPARE(ubox_get_product_ID(handle), 2);

        ubox_sim_set_next_result(UBOX_SIM_OP_STOP_RECORD, -5);
        // The queued -5 is thrown away, so stopping with no recording under way gives its ordinary
        // 0.
        ubox_sim_clear_results();
        QCOMPARE(ubox_stop_record(handle), 0);
    }

    void incomingCallPassesItsStrings_data() {
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<QByteArray>("time");
        QTest::newRow("number and time") << QByteArray("12345") << QByteArray("0101");
        QTest::newRow("empty") << QByteArray("") << QByteArray("");
    }
    void incomingCallPassesItsStrings() {
        QFETCH(QByteArray, number);
        QFETCH(QByteArray, time);
        // Opening the box gives event 0, device found. The ring and the caller's number then
        // follow as events 1 and 2, which is why the list is read by index once the caller id has
        // arrived.
        const int32_t handle = log.openBox();
        QCOMPARE(ubox_sim_incoming_call(number.constData(), time.constData()), 0);
        QVERIFY(log.waitFor(UBOX_EVENT_CALLER_ID));
        const std::vector<Received> events = log.all();
        QCOMPARE(events[1].code, UBOX_EVENT_RING);
        QCOMPARE(events[2].text1, number.toStdString());
        QCOMPARE(events[2].text2, time.toStdString());
        QCOMPARE(ubox_get_line_state(handle), int32_t(UBOX_LINE_RINGING));
        // Ending a call that was never answered is reported as a cancelled ring, not as a hang-up.
        QCOMPARE(ubox_sim_hang_up(), 0);
        QVERIFY(log.waitFor(UBOX_EVENT_RING_CANCEL));
        QCOMPARE(ubox_get_line_state(handle), int32_t(UBOX_LINE_ON_HOOK));
    }

    void farEndHangingUpPutsTheLineOnHook() {
        const int32_t handle = log.openBox();
        ubox_soft_hook_off(handle);
        QCOMPARE(ubox_sim_hang_up(), 0);
        QVERIFY(log.waitFor(UBOX_EVENT_HANG_UP));
        QCOMPARE(ubox_get_line_state(handle), int32_t(UBOX_LINE_ON_HOOK));
        // The next call starts with a fresh hook off.
        QCOMPARE(ubox_soft_hook_off(handle), 0);
        // Two in all: one from before the far end hung up and one from the new call.
        QVERIFY(log.waitFor(UBOX_EVENT_HOOK_OFF, 2));
    }

    // Raised from the test's thread, reported from the library's: every one arrives, in the order raised.
    void aStormArrivesCompleteAndInOrder() {
        QVERIFY(log.openBox() != 0);
        constexpr int kStorm = 100000;
        constexpr int32_t kCode = 1001;
        // Each event carries its index and the count down from the total: the first has 0 and
        // 100000, the last 99999 and 1. A lost, doubled or swapped event shows as a mismatch at
        // its position.
        for (int i = 0; i < kStorm; ++i)
            QCOMPARE(ubox_sim_raise_event(kCode, i, kStorm - i), 0);
        QVERIFY(log.waitFor(kCode, kStorm, 120000));
        QCOMPARE(ubox_close(), 0);
        const std::vector<Received> storm = log.ofCode(kCode);
        QCOMPARE(storm.size(), size_t(kStorm));
        for (size_t i = 0; i < storm.size(); ++i) {
            QCOMPARE(storm[i].p1, intptr_t(i));
            QCOMPARE(storm[i].p2, intptr_t(kStorm - i));
        }
    }

    // Closes while most of the events may still be waiting. How many get through is left open, but
    // at least 1000 do, and once close has returned no further callback may come.
    void eventsArriveInOrderAndStopWithClose() {
        QVERIFY(log.openBox() != 0);
        constexpr int kStorm = 100000;
        constexpr int32_t kCode = 1000;
        for (int i = 0; i < kStorm; ++i)
            QCOMPARE(ubox_sim_raise_event(kCode, i, kStorm - i), 0);
        QVERIFY(log.waitFor(kCode, 1000));
        QCOMPARE(ubox_close(), 0);
        log.markClosed();
        // Anything still on its way would arrive now.
        QTest::qWait(200);
        QCOMPARE(log.lateCalls(), 0);
        const std::vector<Received> storm = log.ofCode(kCode);
        QVERIFY(storm.size() >= 1000);
        // Comparing with the index demands an unbroken run from 0: events may be missing at the
        // end, never in between.
        for (size_t i = 0; i < storm.size(); ++i) {
            QCOMPARE(storm[i].p1, intptr_t(i));
            QCOMPARE(storm[i].p2, intptr_t(kStorm - i));
        }
        QCOMPARE(ubox_sim_raise_event(kCode, 0, 0), UBOX_ERR_NOT_OPENED);
    }

    // The callback itself closes the box on key 2 of "123". That must return rather than block,
    // and neither key 3 nor the end of the string may be reported afterwards.
    void closingInsideTheCallbackEndsDelivery() {
        const int32_t handle = log.openOffHook();
        // Starts at 1 so that 0 can only mean that close ran in the callback and succeeded. It is
        // atomic because the callback runs on the library's thread.
        std::atomic<int> closeResult{1};
        log.setReaction([&](const Received& r) {
            if (r.code == UBOX_EVENT_DTMF_KEY && r.key() == '2') closeResult = ubox_close();
        });
        QCOMPARE(ubox_send_dtmf(handle, "123"), 0);
        QVERIFY(log.waitFor(UBOX_EVENT_DTMF_KEY, 2));
        // The key may be in the log before the reaction to it has finished, so the result is
        // polled.
        QTRY_COMPARE(closeResult.load(), 0);
        // The reaction refers to a local variable of this test, so it is taken out before the box
        // is opened again.
        log.setReaction(nullptr);
        QCOMPARE(ubox_send_dtmf(handle, "4"), UBOX_ERR_NOT_OPENED);
        QTest::qWait(600); // long enough for key 3 and the end of the string, had they still gone out
        QCOMPARE(keysOf(log.all()), QString("12"));
        // The library can be opened again afterwards.
        log.clear();
        QVERIFY(log.openBox() != 0);
    }
};

// Runs the tests with a plain core application, so no display is needed.
QTEST_GUILESS_MAIN(TestUboxConnection)
#include "TestUboxConnection.moc"
