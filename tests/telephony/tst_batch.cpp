// The batch ID-number sequence, tick by tick.
#include "TelephonyRig.h"
#include "datastore/SeatClaims.h"

#include "common/Pause.h"
#include "common/RecordingPaths.h"
#include "passengers/RecordingFlag.h"
#include "telephony/LineTexts.h"
#include "telephony/UboxEventCallback.h"
#include "support/TinyDisk.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

class TestBatch : public QObject {
    Q_OBJECT
    std::unique_ptr<TelephonyRig> rig;

    BatchDialer& batch() { return rig->ctl->batch; }
    // Ticks n times; the monitor cell of row after each tick.
    QStringList ticks(int n, int row) {
        QStringList seen;
        for (int i = 0; i < n; ++i) {
            batch().TimerTimer();
            seen.append(rig->monitor(row));
        }
        return seen;
    }
    static QByteArray contentOf(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QStringList waiting(const QString& text, int from, int to) {
        QStringList out;
        for (int i = from; i <= to; ++i)
            out.append(text + QString::number(i));
        return out;
    }
    // The ticks of one passenger whose sends all succeed, checking every monitor text on the way; last is the cell's
    // text once the second "1" has gone out.
    void dialOnePassenger(int row, const QString& last) {
        QVERIFY(batch().Timer.isActive());
        QCOMPARE(batch().DialStep, 0);
        QCOMPARE(ticks(6, row), waiting("等待拨1(4s):", 1, 5) << "正在拨 1 ");
        QCOMPARE(batch().DialStep, 1);
        QVERIFY(batch().Timer.isActive());
        QCOMPARE(ticks(3, row), waiting("等待拨身份证号(1s):", 1, 3));
        QCOMPARE(batch().DialStep, 2);
        QCOMPARE(ticks(3, row), waiting("等待拨1(1s)::", 1, 2) << last);
        QCOMPARE(batch().Tag, 0);
    }

private slots:
    void init() {
        rig = std::make_unique<TelephonyRig>();
        // The first number is blank-padded, as an import may leave it: it is keyed trimmed.
        rig->storePassengers({{7, 0, "甲", " 110101199001011237 ", {}, true},
                            {8, 0, "丙", "999", {}, false},
                            {9, 0, "乙", "44030419851203001x", {}, true}});
        rig->markOpen(5);
        // The operator has dialed the booking line: the batch keys into that call.
        rig->ctl->connection.CallState = UboxConnection::Call::Running;
    }
    void cleanup() {
        VERIFY_PROMPTS_USED();
        rig.reset();
    }

    void twoPassengers_data() {
        QTest::addColumn<bool>("record");
        QTest::addColumn<int>("rc");
        QTest::addColumn<QString>("end");
        QTest::newRow("record 1") << true << 1 << "完成拨号,并开始录音中...";
        // 0 is the library's success: the recording runs.
        QTest::newRow("record 0") << true << 0 << "完成拨号,并开始录音中...";
        QTest::newRow("record fails") << true << -11 << "完成拨号,开始录音出现错误";
        QTest::newRow("no recording") << false << 0 << "完成拨号";
    }
    void twoPassengers() {
        QFETCH(bool, record);
        QFETCH(int, rc);
        QFETCH(QString, end);
        rig->window->show();
        QVERIFY(QTest::qWaitForWindowActive(rig->window.get()));
        rig->panel->chkRecord->setChecked(record);
        rig->ubox->next("record", rc);
        const QString temp = rig->group.tempRecordFile();

        rig->model().setSubItem(0, PassengerRow::Monitor, "完成拨号"); // an earlier run's text is cleared
        rig->panel->RzToolButton4->click();
        QCOMPARE(rig->monitor(0), QString());
        QCOMPARE(rig->selected(), std::vector<int>{0});
        dialOnePassenger(0, "完成拨号");
        QCOMPARE(rig->selected(), (std::vector<int>{0, 2})); // the next passenger joins the highlight
        dialOnePassenger(2, end);
        QCOMPARE(rig->monitor(1), QString());
        QVERIFY(!batch().Timer.isActive());

        QCOMPARE(rig->ubox->callsOf("send"), (QStringList{"send 5 1", "send 5 110101199001011237#", "send 5 1",
                                                          "send 5 1", "send 5 44030419851203001*#", "send 5 1"}));
        QCOMPARE(rig->ubox->callsOf("record"), record ? QStringList{"record 5 " + temp} : QStringList{});
        QCOMPARE(QFile::exists(temp), record && rc >= 0);
        QCOMPARE(QApplication::focusWidget(), rig->panel->InputOrderID);
        QCOMPARE(rig->memoLines().count("0.成功拨号"), 6);
        // A recording that does not start is said at once, while the call goes on, and the keyboard stays in the
        // order-number box: no box is shown.
        QCOMPARE(rig->shown(), QStringList{});
        QCOMPARE(rig->panel->CallNotice->text(),
                 record && rc < 0 ? "电话盒没有开始录音到\"" + temp + "\"，请检查通讯是否启动。本次通话没有录音。"
                                  : QString());
    }

    // With 录音 ticked, a batch whose recording could not be kept does not start: said before the first key.
    void recordingFolderCheckedBeforeTheFirstKey_data() {
        QTest::addColumn<QString>("trouble");
        QTest::newRow("full disk") << "full";
        QTest::newRow("name too long for a folder") << "long";
    }
    void recordingFolderCheckedBeforeTheFirstKey() {
        QFETCH(QString, trouble);
        std::unique_ptr<TinyDisk> disk;
        QString said;
        if (trouble == "full") {
            disk = std::make_unique<TinyDisk>(rig->group.recordFolder());
            QVERIFY2(disk->ok(), qPrintable(disk->error()));
            disk->fill();
            said = "录音文件夹\"" + rig->group.recordFolder() + "\"无法保存录音：磁盘空间不足（只剩 0 KB）。";
        } else {
            rig->group.groupName = QString(300, QChar(0x56E2)); // a name stored before names were checked
            said = RecordingPaths::unsafeGroupMessage(rig->group.groupName);
        }
        rig->panel->chkRecord->setChecked(true);
        rig->panel->RzToolButton4->click();
        QCOMPARE(rig->shown(), QStringList{said + "\n请先处理，或取消\"录音\"后再拨号。"});
        QVERIFY(!batch().Timer.isActive());
        QCOMPARE(rig->ubox->callsOf("send"), QStringList{});
        if (disk) QCOMPARE(disk->files(), QStringList{});
        // Without recording the batch runs.
        rig->panel->chkRecord->setChecked(false);
        rig->panel->RzToolButton4->click();
        QVERIFY(batch().Timer.isActive());
    }

    // Two calls in a row without a confirmation: the second recording does not delete the first, which is kept
    // under a name that says so; the confirmation then files only the second call's recording.
    // The passenger of the first call stays keyed, linked to the first recording.
    void twoCallsWithoutConfirmation() {
        rig->storePassengers({{7, 0, "甲", "110101199001011237", {}, true}, {9, 0, "乙", "110101199001015676"}});
        const QString folder = rig->group.recordFolder();
        rig->panel->RzToolButton4->click();
        dialOnePassenger(0, "完成拨号,并开始录音中...");
        QCOMPARE(rig->shown(), QStringList{});
        rig->model().setTicked(0, false);
        rig->model().setTicked(1, true);
        rig->panel->RzToolButton4->click();
        dialOnePassenger(1, "完成拨号,并开始录音中...");
        const QStringList kept = QDir(folder).entryList({"未确认录音_*.wav"}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QVERIFY(QRegularExpression("^未确认录音_\\d{8}_\\d{6}\\.wav$").match(kept[0]).hasMatch());
        QCOMPARE(contentOf(folder + kept[0]), QByteArray("RIFF fake recording 1"));
        QCOMPARE(contentOf(rig->group.tempRecordFile()), QByteArray("RIFF fake recording 2"));
        // Said in the notice line: the batch has just ended and the operator types the order number.
        QCOMPARE(rig->shown(), QStringList{});
        QCOMPARE(rig->panel->CallNotice->text(), "上一次通话的录音没有确认订单号，已另存为\"" + kept[0] + "\"。");
        QCOMPARE(rig->folder.text("select Recording from _Keyed where uCustomer=7"), QFileInfo(kept[0]).completeBaseName());
        QCOMPARE(rig->folder.text("select Recording from _Keyed where uCustomer=9"), SeatClaims::RunningRecording);

        rig->panel->InputOrderID->setText("E7");
        rig->panel->ComfirmOrderID->click();
        QCOMPARE(contentOf(folder + "E7.wav"), QByteArray("RIFF fake recording 2"));
        QCOMPARE(contentOf(folder + kept[0]), QByteArray("RIFF fake recording 1"));
        QCOMPARE(rig->model().subItem(1, PassengerRow::Recording), RecordingFlag::Present);
        QCOMPARE(rig->shown().size(), 0);
        QCOMPARE(rig->folder.scalar("select count(*) from _Keyed where uCustomer=9"), 0);
        QCOMPARE(rig->folder.scalar("select count(*) from _Keyed where uCustomer=7"), 1);
    }

    // An order number typed while the batch still runs is refused with the reason, and kept selected so that the
    // next one typed replaces it; nothing is booked.
    void orderNumberRefusedWhileTheBatchRuns() {
        rig->panel->RzToolButton4->click();
        ticks(2, 0);
        rig->panel->InputOrderID->setText("E7654321");
        rig->panel->ComfirmOrderID->click();
        QCOMPARE(rig->shown().size(), 1);
        QVERIFY(rig->shown().first().startsWith(QStringLiteral("批量拨号尚未结束")));
        QCOMPARE(rig->panel->InputOrderID->selectedText(), QStringLiteral("E7654321"));
        QCOMPARE(rig->folder.scalar("select count(*) from _Customer where Status=2"), 0);
        QVERIFY(batch().Timer.isActive());
    }

    // A ticked passenger keyed on an earlier call never confirmed: the batch asks before anything goes out; No starts
    // nothing, Yes starts without it (unticked, its cell still saying when it was keyed).
    void keyedPassengerIsAskedAbout_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("leave it out") << int(Prompt::Yes);
        QTest::newRow("start nothing") << int(Prompt::No);
    }
    void keyedPassengerIsAskedAbout() {
        QFETCH(int, answer);
        rig->folder.exec("insert into _Keyed(uCustomer,uGroup,KeyedAt) values(7,1,'2027-01-02 19:00:00')");
        rig->passengers->RefreshData({});
        rig->model().setTicked(0, true);
        rig->model().setTicked(2, true);
        Prompt::Test::answer(Prompt::Button(answer));
        rig->panel->RzToolButton4->click();
        QCOMPARE(rig->shown(), QStringList{"以下乘客已在一次没有确认订单号的通话中拨号，可能已订票，请先听录音核实：\n"
                                           "甲  已拨未确认 2027-01-02 19:00:00\n\n"
                                           "是否不拨这些乘客，继续拨其他乘客？（选“否”不开始拨号）"});
        QCOMPARE(batch().Timer.isActive(), answer == Prompt::Yes);
        QCOMPARE(rig->model().isTicked(0), answer == Prompt::No);
        QCOMPARE(rig->monitor(0), QStringLiteral("已拨未确认 2027-01-02 19:00:00"));
        if (answer == Prompt::Yes) {
            dialOnePassenger(2, "完成拨号,并开始录音中...");
            QVERIFY(!rig->ubox->callsOf("send").join(' ').contains("110101199001011237"));
        }
    }

    // The batch keys into the call the operator dialed: no step takes the line off hook (which on an ended call
    // would dial the keys as a number), on any model.
    void keysOnlyNeverHookOff() {
        QStringList waits;
        Pause::setHandler([&](int ms) { waits.append(QString::number(ms)); });
        rig->ubox->product = 4;
        rig->panel->RzToolButton4->click();
        dialOnePassenger(0, "完成拨号");
        QCOMPARE(waits, QStringList{});
        QCOMPARE(rig->ubox->callsOf("hook_off"), QStringList{});
        Pause::setHandler([](int) {});
    }

    // The line ends the call part-way: the batch stops at once, the row being keyed says so, later rows stay as they
    // were, no recording starts, one message gives the line's reason, and no order number is taken for the batch.
    void callEndsMidRun_data() {
        QTest::addColumn<int>("ticksBefore"); // ticks of the run before the event
        QTest::addColumn<int>("event");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("row");         // the row being keyed when the call ended
        QTest::addColumn<QString>("monitor"); // its cell afterwards
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("firstKeyed"); // the first passenger stays keyed-unconfirmed in the database
        // 12 ticks key the first passenger; the second waits for its first "1".
        QTest::newRow("far end hangs up after the first passenger")
            << 14 << 30 << 1000 << "far end hung up" << 2 << "通话已结束，未拨号"
            << "对方已挂机" << true;
        QTest::newRow("far end hangs up, old library, stale answer")
            << 14 << 30 << 200 << "200 OK" << 2 << "通话已结束，未拨号"
            << "对方已挂机" << true;
        QTest::newRow("media stops inside an ID number")
            << 8 << 30 << 1001 << "no audio for 20 s" << 0 << "通话已结束，未完成"
            << "对方20秒没有声音" << false;
        QTest::newRow("no common codec") << 7 << 27 << 488 << "488 Not Acceptable Here" << 0 << "通话已结束，未完成"
                                         << "与对方没有共同的语音编码" << false;
        QTest::newRow("registration lost")
            << 10 << 13 << 1005 << "registration lost: 408 Request Timeout" << 0 << "通话已结束，未完成"
            << "注册已丢失" << false;
        QTest::newRow("busy tone, no status") << 3 << 27 << 0 << "" << 0 << "通话已结束，未拨号"
                                              << "对方忙或呼叫失败" << false;
    }
    void callEndsMidRun() {
        QFETCH(int, ticksBefore);
        QFETCH(int, event);
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(int, row);
        QFETCH(QString, monitor);
        QFETCH(QString, reason);
        QFETCH(bool, firstKeyed);
        rig->storePassengers({{7, 0, "甲", "110101199001011237", {}, true},
                              {8, 0, "丙", "999", {}, false},
                              {9, 0, "乙", "44030419851203001X", {}, true}});
        rig->ctl->connection.CallState = UboxConnection::Call::Running;
        rig->panel->RzToolButton4->click();
        ticks(ticksBefore, 0);
        // Written before the first key of the passenger being keyed: a program killed now leaves it keyed.
        const qint64 keying = ticksBefore % 12 >= 6 ? 1 : 0;
        QCOMPARE(rig->folder.scalar("select count(*) from _Keyed"), (firstKeyed ? 1 : 0) + keying);
        const int sends = int(rig->ubox->callsOf("send").size());
        rig->ubox->status = {code, text};
        UboxEventCallback(5, event, 0, 0, 0, 0);
        TelephonyRig::deliverEvents();

        QVERIFY(!batch().Timer.isActive());
        QCOMPARE(rig->monitor(row), monitor);
        // Known to be keyed in part or not at all, the passenger is taken off again; one keyed in full stays.
        QCOMPARE(rig->folder.scalar("select count(*) from _Keyed"), firstKeyed ? 1 : 0);
        QCOMPARE(rig->folder.scalar("select count(*) from _Keyed where uCustomer=7"), firstKeyed ? 1 : 0);
        if (row == 2) QCOMPARE(rig->monitor(0), QStringLiteral("完成拨号"));
        if (row == 0) QCOMPARE(rig->monitor(2), QString());
        QCOMPARE(rig->monitor(1), QString());
        const QString ended = LineTexts::callEndedMessage(reason);
        QCOMPARE(rig->shown(), QStringList{ended});
        QCOMPARE(rig->ubox->callsOf("record"), QStringList{});
        QVERIFY(!QFile::exists(rig->group.tempRecordFile()));
        // A stray tick (already queued) sends nothing more.
        batch().TimerTimer();
        QCOMPARE(rig->ubox->callsOf("send").size(), sends);

        // The operator keys by hand: refused with the same words, nothing reaches the line.
        rig->panel->keypad[0]->click();
        QCOMPARE(rig->shown().last(), ended);
        QCOMPARE(rig->ubox->callsOf("send").size(), sends);

        // An order number is not taken for this batch, and says why; nobody is booked.
        rig->panel->InputOrderID->setText("E123456789");
        rig->panel->ComfirmOrderID->click();
        QCOMPARE(rig->shown().last(), batch().confirmRefusal());
        QVERIFY(batch().confirmRefusal().contains(reason));
        QCOMPARE(rig->folder.scalar("select count(*) from _Customer where Status=2 or OrderID<>''"), 0);
        QVERIFY(rig->model().isTicked(0));
        QCOMPARE(rig->panel->InputOrderID->text(), QStringLiteral("E123456789"));
    }

    // A refused send (the line is on hook) stops the batch the same way, and a new batch that completes takes its
    // order number again.
    void refusedSendStopsTheBatchUntilANewOne() {
        rig->storePassengers({{7, 0, "甲", "110101199001011237", {}, true}});
        rig->ctl->connection.CallState = UboxConnection::Call::Running;
        rig->panel->RzToolButton4->click();
        ticks(6, 0);
        rig->ubox->next("send", -6);
        ticks(3, 0);
        QVERIFY(!batch().Timer.isActive());
        QCOMPARE(rig->monitor(0), QStringLiteral("通话已结束，未完成"));
        QCOMPARE(rig->shown(), QStringList{LineTexts::callEndedMessage(QStringLiteral("线路已挂机"))});
        rig->panel->InputOrderID->setText("E1");
        rig->panel->ComfirmOrderID->click();
        QCOMPARE(rig->shown().size(), 2);
        QCOMPARE(rig->folder.scalar("select count(*) from _Customer where Status=2"), 0);

        rig->ctl->dialer.DialNumber("95105105");
        rig->panel->RzToolButton4->click();
        dialOnePassenger(0, "完成拨号,并开始录音中...");
        // The booking line hangs up after the last key, as it does once it has announced the number.
        rig->ubox->status = {1000, "far end hung up"};
        UboxEventCallback(5, 30, 0, 0, 0, 0);
        TelephonyRig::deliverEvents();
        QCOMPARE(rig->shown().size(), 2);
        rig->panel->ComfirmOrderID->click();
        QCOMPARE(rig->folder.scalar("select count(*) from _Customer where Status=2 and OrderID='E1'"), 1);
    }

    // The office database goes out of reach after the first passenger: the run stops where it stands, keys that
    // finish going out afterwards start nothing, and no order number is taken for the half-keyed call.
    void databaseLostMidRun() {
        rig->storePassengers({{7, 0, "甲", "110101199001011237", {}, true}, {9, 0, "乙", "44030419851203001X", {}, true}});
        rig->ctl->connection.CallState = UboxConnection::Call::Running;
        rig->panel->RzToolButton4->click();
        dialOnePassenger(0, "完成拨号");
        ticks(2, 1);
        const int sends = int(rig->ubox->callsOf("send").size());
        batch().DatabaseLost();
        QVERIFY(!batch().Timer.isActive());
        QCOMPARE(rig->monitor(1), QStringLiteral("数据库连接已断开，停止拨号"));
        QCOMPARE(rig->shown().size(), 1);
        QVERIFY(rig->shown().first().startsWith(QStringLiteral("与办公室数据库的连接已断开，批量拨号已停止")));
        batch().DialStepDone(Dialer::SecondOne);
        batch().TimerTimer();
        QVERIFY(!batch().Timer.isActive());
        QCOMPARE(rig->ubox->callsOf("send").size(), sends);
        // Lost again with nothing under way: nothing more is said.
        batch().DatabaseLost();
        QCOMPARE(rig->shown().size(), 1);
        rig->panel->InputOrderID->setText("E1");
        rig->panel->ComfirmOrderID->click();
        QCOMPARE(rig->shown().last(), batch().confirmRefusal());
        QCOMPARE(rig->folder.scalar("select count(*) from _Customer where Status=2"), 0);
    }

    void idNumberEndsInLowerX() {
        rig->model().setTicked(0, false);
        rig->panel->RzToolButton4->click();
        ticks(9, 2);
        QCOMPARE(rig->ubox->callsOf("send").last(), QStringLiteral("send 5 44030419851203001*#"));
    }

    // Rows A, B, C where B has no ID number: after A the run ends as if B and C were not there.
    void emptyIdNumberEndsTheRun() {
        rig->storePassengers({{1, 0, "A", "110101199001011237", {}, true},
                            {2, 0, "B", "  ", {}, true},
                            {3, 0, "C", "44030419851203001X", {}, true}});
        rig->panel->RzToolButton4->click();
        dialOnePassenger(0, "完成拨号,并开始录音中...");
        QVERIFY(!batch().Timer.isActive());
        QCOMPARE(rig->monitor(1), QString());
        QCOMPARE(rig->monitor(2), QString());
        QCOMPARE(rig->ubox->callsOf("send").size(), 3);
    }

    void nothingToDial_data() {
        QTest::addColumn<bool>("firstTicked");
        QTest::addColumn<QString>("firstId");
        QTest::newRow("none ticked") << false << "1";
        QTest::newRow("first ticked has no ID number") << true << "";
    }
    void nothingToDial() {
        QFETCH(bool, firstTicked);
        QFETCH(QString, firstId);
        rig->storePassengers({{1, 0, "A", firstId, {}, firstTicked}, {2, 0, "B", "2", {}, false}});
        rig->panel->RzToolButton4->click();
        QCOMPARE(rig->shown(), QStringList{"请勾选要拨号的乘客"});
        QCOMPARE(Prompt::Test::shown()[0].icon, Prompt::Icon::Warning);
        QVERIFY(!batch().Timer.isActive());
    }

    void closedConnectionAsksAndDoesNotStart() {
        rig->ctl->connection.UboxOpened = false;
        Prompt::Test::answer(Prompt::Yes);
        rig->panel->RzToolButton4->click();
        QCOMPARE(rig->shown(), (QStringList{"尚未打开语音盒通讯,是否马上打开?", "成功打开语音盒通讯."}));
        QVERIFY(rig->ctl->connection.UboxOpened);
        QVERIFY(!batch().Timer.isActive());
    }

    // Any refused send ends the run where it is: the timer stays off, the reason is in the row's monitor cell and in
    // a message, and no later key goes out.
    void sendFailsMidRun_data() {
        QTest::addColumn<int>("step"); // the send that fails: 0 the first "1", 1 the ID number, 2 the second "1"
        QTest::addColumn<int>("rc");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("first 1, busy") << 0 << -13 << "拨号失败：-13.设备忙." << "拨号失败：-13.设备忙.";
        QTest::newRow("ID number, refused keys")
            << 1 << -4 << "拨号失败：-4.不合法的输入参数" << "拨号失败：-4.不合法的输入参数";
        QTest::newRow("ID number, not open") << 1 << -7 << "设备尚未打开通讯" << "设备尚未打开通讯";
        QTest::newRow("second 1, unplugged") << 2 << -2 << "设备尚未打开通讯" << "找不到设备，可能设备已经被拔出,请重试.";
        QTest::newRow("second 1, positive") << 2 << 3 << "拨号失败：3.未知错误" << "拨号失败：3.未知错误";
        QTest::newRow("ID number, the far end holds the call")
            << 1 << -14 << "对方保持通话，按键无法发出" << LineTexts::keysHeldMessage();
    }
    void sendFailsMidRun() {
        QFETCH(int, step);
        QFETCH(int, rc);
        QFETCH(QString, text);
        QFETCH(QString, message);
        const int pauses[] = {6, 3, 3}; // ticks before each send
        rig->panel->RzToolButton4->click();
        for (int i = 0; i < step; ++i)
            ticks(pauses[i], 0);
        rig->ubox->next("send", rc);
        ticks(pauses[step], 0);
        QCOMPARE(rig->monitor(0), text);
        QCOMPARE(rig->shown(), QStringList{message});
        QCOMPARE(Prompt::Test::shown()[0].icon, Prompt::Icon::Critical);
        QVERIFY(!batch().Timer.isActive());
        QCOMPARE(rig->monitor(2), QString());
        QCOMPARE(rig->ubox->callsOf("send").size(), step + 1);
    }

    // Numbers the line cannot key, or that fail the check, are named in one question before anything is sent.
    void failingNumbersNamedBeforeTheCall_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("go on without them") << int(Prompt::Yes);
        QTest::newRow("do not start") << int(Prompt::No);
    }
    void failingNumbersNamedBeforeTheCall() {
        QFETCH(int, answer);
        const bool goOn = answer == Prompt::Yes;
        rig->storePassengers({{1, 0, "甲", "1101 01199001011237", {}, true},
                            {2, 0, "乙", "110101199001011237", {}, true},
                            {3, 0, "丙", " 110101199001011234", {}, true},
                            {4, 0, "丁", "P1234567", {}, false}});
        Prompt::Test::answer(answer);
        rig->panel->RzToolButton4->click();
        QCOMPARE(rig->shown(), QStringList{"以下乘客的身份证号无法拨号或不正确：\n"
                                           "甲  1101 01199001011237  身份证号含有不能拨号的字符（只能是数字，末位可以是X）\n"
                                           "丙  110101199001011234  身份证号校验位不正确（末位应为7）\n\n"
                                           "是否不拨这些乘客，继续拨其他乘客？（选\"否\"不开始拨号）"});
        QCOMPARE(Prompt::Test::shown()[0].icon, Prompt::Icon::Question);
        QCOMPARE(batch().Timer.isActive(), goOn);
        // Left out: unticked, so that no confirmation books them, and the reason where the progress would be.
        QCOMPARE(rig->model().isTicked(0), !goOn);
        QCOMPARE(rig->model().isTicked(2), !goOn);
        QCOMPARE(rig->monitor(0), goOn ? "未拨号：身份证号含有不能拨号的字符（只能是数字，末位可以是X）" : QString());
        QCOMPARE(rig->monitor(2), goOn ? "未拨号：身份证号校验位不正确（末位应为7）" : QString());
        if (!goOn) {
            QCOMPARE(rig->selected(), std::vector<int>{});
            return;
        }
        dialOnePassenger(1, "完成拨号,并开始录音中...");
        QCOMPARE(rig->ubox->callsOf("send"), (QStringList{"send 5 1", "send 5 110101199001011237#", "send 5 1"}));
    }

    // Every ticked number fails and the operator goes on without them: there is nobody left to dial.
    void nobodyLeftAfterLeavingOut() {
        rig->storePassengers({{1, 0, "甲", "12a", {}, true}});
        Prompt::Test::answer(Prompt::Yes);
        rig->panel->RzToolButton4->click();
        QCOMPARE(rig->shown().size(), 2);
        QCOMPARE(rig->shown()[1], QStringLiteral("请勾选要拨号的乘客"));
        QVERIFY(!batch().Timer.isActive());
        QCOMPARE(rig->ubox->calls, QStringList{});
    }

    // Pressing start again mid-run starts over from the first ticked row; the tick counter keeps its count.
    void restartKeepsTickCount() {
        rig->panel->RzToolButton4->click();
        ticks(2, 0);
        rig->panel->RzToolButton4->click();
        QCOMPARE(rig->monitor(0), QString());
        QCOMPARE(ticks(4, 0), waiting("等待拨1(4s):", 3, 5) << "正在拨 1 ");
    }

    // The list is reloaded while a passenger is being dialed: the sequence follows the passenger, not the position.
    void reloadMovesThePassenger() {
        rig->panel->RzToolButton4->click();
        ticks(2, 0);
        rig->setPassengers({{3, 0, "新", "5", {}, false}, {7, 0, "甲", "110101199001011237", {}, false}});
        QCOMPARE(ticks(1, 1), QStringList{"等待拨1(4s):3"});
        QCOMPARE(rig->monitor(0), QString());
        ticks(3 + 3, 1);
        QCOMPARE(rig->ubox->callsOf("send").last(), QStringLiteral("send 5 110101199001011237#"));
    }

    void reloadRemovesThePassenger() {
        rig->panel->RzToolButton4->click();
        ticks(7, 0);
        rig->setPassengers({{3, 0, "新", "5", {}, false}});
        batch().TimerTimer();
        QVERIFY(!batch().Timer.isActive());
        QCOMPARE(batch().DialRow(), -1);
        QCOMPARE(rig->monitor(0), QString());
        QCOMPARE(rig->ubox->callsOf("send").size(), 1);
        // A send already under way when the passenger left finishes without writing anywhere.
        batch().DialStepDone(Dialer::SecondOne);
        QCOMPARE(rig->monitor(0), QString());
    }
};

QTEST_MAIN(TestBatch)
#include "tst_batch.moc"
