// The telephony room against the box library itself: events come from the library's device thread, keys go out
// on the simulated line as real tones, recordings are real WAV files, and a whole booking runs through the
// practice line.
#include "TelephonyRig.h"
#include "common/RecordingPaths.h"
#include "passengers/RecordingFlag.h"
#include "support/TinyDisk.h"
#include "telephony/CallRecording.h"
#include "telephony/LineSettings.h"
#include "telephony/LineTexts.h"
#include "telephony/PacingSettings.h"
#include "telephony/PhonicUbox.h"
#include "ubox/WavInfo.h"

#include "phonic_ubox_sim.h"

#include <QDir>
#include <QTest>

class TestUboxLive : public QObject {
    Q_OBJECT
    std::unique_ptr<TelephonyRig> rig;
    QString capture;

    int memoCount(const QString& line) const { return int(rig->memoLines().count(line)); }
    // Opens through the connect button and waits for the device's handle.
    void openBox() {
        rig->panel->Connect->click();
        QCOMPARE(rig->shown().last(), QStringLiteral("成功打开语音盒通讯."));
        QTRY_VERIFY(rig->ctl->connection.UboxHandle != 0);
    }
    // Waits until the library reports that n sends have been played out on the line.
    bool dialDone(int n, int timeoutMs = 20000) {
        return QTest::qWaitFor([&] { return memoCount("拨号完成") >= n; }, timeoutMs);
    }
    void sendDisplay(int sendsBefore) {
        rig->panel->RzToolButton31->click();
        QVERIFY(dialDone(sendsBefore + 1));
    }
    bool promptOver() {
        PhonicUbox api;
        return TelephonyRig::promptOver(api);
    }
    // The practice line's words in the memo, in order.
    QStringList practiceSaid() const {
        QStringList out;
        for (const QString& line : rig->memoLines())
            if (line.startsWith(QStringLiteral("练习线路"))) out.append(line);
        return out;
    }
    // The group of a practice booking: two unprocessed passengers (one imported with blanks, one with a lower-case
    // check character) around one already booked.
    void bookingGroup() {
        rig->group.train = "G1234";
        rig->group.day = "0105";
        rig->group.from = "12";
        rig->group.to = "34";
        rig->storePassengers({{7, 0, "甲", " 110101199001011237 "},
                              {8, 2, "丙", "110101199001010000", "E1"},
                              {9, 0, "乙", "44030419851203001x"}});
    }
    // Dials the practice line and keys the trip and the count of two passengers, each after its prompt.
    void tripKeyedAfterPrompts() {
        bookingGroup();
        openBox();
        rig->panel->CALLNUMBER->click();
        QVERIFY(dialDone(1));
        QTRY_VERIFY_WITH_TIMEOUT(rig->memoLines().contains("线路反极"), 15000);
        int sends = 1;
        for (QToolButton* field : {rig->panel->TB1, rig->panel->TB2, rig->panel->RzToolButton29,
                                   rig->panel->RzToolButton30, rig->panel->TB0}) {
            QVERIFY(promptOver());
            field->click();
            // Fields without a fixed length end with "#" on a menu that speaks after each.
            if (field != rig->panel->TB2 && field != rig->panel->TB0)
                rig->panel->ShowDigit->setText(rig->panel->ShowDigit->text() + "#");
            sendDisplay(sends++);
        }
        QCOMPARE(rig->model().tickedRows(), (std::vector<int>{0, 2}));
    }

private slots:
    void init() {
        rig = std::make_unique<TelephonyRig>(std::make_unique<PhonicUbox>());
        ubox_sim_reset();
        capture = rig->folder.path() + "line.wav";
        qputenv("UBOX_SIM_LINE_CAPTURE", QFile::encodeName(capture));
        qputenv("UBOX_SIM_TRAINING", "0");
        qputenv("UBOX_SIM_SPEECH", "0");
    }
    void cleanup() {
        rig->ctl->FormClose();
        VERIFY_PROMPTS_USED();
        rig.reset();
        for (const char* name : {"UBOX_SIM_LINE_CAPTURE", "UBOX_SIM_TRAINING", "UBOX_SIM_SPEECH", "UBOX_SIM_MENU"})
            qunsetenv(name);
        ubox_sim_reset();
    }

    void ringLimitsOfTheLibrary_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("follow");
        QTest::addColumn<QString>("refusal");
        const QString tooLong = QStringLiteral("振铃超时填写有误（ring_timeout: must be 0-3600 seconds），请检查。");
        QTest::newRow("the window's default") << LineSettings::DefaultRingTimeout << true << QString();
        QTest::newRow("never, no redirect") << 0 << false << QString();
        QTest::newRow("the window's longest") << LineSettings::MaxRingTimeout << true << QString();
        QTest::newRow("one past it") << LineSettings::MaxRingTimeout + 1 << true << tooLong;
        QTest::newRow("negative, edited by hand") << -1 << true << tooLong;
    }
    // The window's ring time-out limits are the library's own, and what the library refuses is named by its field.
    void ringLimitsOfTheLibrary() {
        QFETCH(int, seconds);
        QFETCH(bool, follow);
        QFETCH(QString, refusal);
        LineSettings s;
        s.kind = LineSettings::Kind::Sip;
        s.host = QStringLiteral("127.0.0.1:5060");
        s.registerOn = false;
        s.ringTimeout = seconds;
        s.followRedirect = follow;
        const LineStatus check = PhonicUbox().lineCheck(s.configText(QString()));
        QCOMPARE(check.code == 0 ? QString() : LineTexts::settingsRefusal(check.text), refusal);
    }

    void openReportsTheDevice() {
        openBox();
        QCOMPARE(rig->memoLines().mid(0, 3), (QStringList{"打开硬件", "0.操作成功", "设备找到"}));
        QVERIFY(rig->ctl->connection.UboxOpened);
    }

    // Many events from the library's device thread: every line reaches the memo, in order.
    void eventStormFromTheLibrary() {
        openBox();
        const int before = int(rig->memoLines().size());
        const int count = 2000;
        const char keys[] = "0123456789*#ABCD";
        for (int i = 0; i < count; ++i)
            QCOMPARE(ubox_sim_raise_event(22, keys[i % 16], 0), 0);
        QCOMPARE(ubox_sim_raise_event(28, 0, 0), 0);
        QTRY_COMPARE(rig->memoLines().size(), before + count + 1);
        const QStringList lines = rig->memoLines().mid(before);
        for (int i = 0; i < count; ++i)
            QCOMPARE(lines[i], QStringLiteral("拨了 %1键,Count:%2").arg(QLatin1Char(keys[i % 16])).arg(i + 1));
        QCOMPARE(lines.last(), QStringLiteral("拨号完成"));
    }

    void callerIdFromTheLibrary() {
        openBox();
        QCOMPARE(ubox_sim_incoming_call("13800138000", "0101"), 0);
        QTRY_VERIFY(rig->memoLines().contains("来电号码：13800138000 来电时间：0101"));
        QVERIFY(memoCount("振铃") == 1);
    }

    // The booking line with an area code: the keys an independent decoder hears on the line are the number dialed.
    void bookingLineKeysOnTheLine() {
        openBox();
        rig->panel->setDialCaption("直拨010-95105105");
        rig->panel->CALLNUMBER->click();
        QCOMPARE(rig->memoLines().count("0.成功拨号"), 1);
        QVERIFY(dialDone(1));
        QVERIFY(rig->memoLines().contains("摘机"));
        QVERIFY(rig->memoLines().contains("拨了 0键,Count:1"));
        QVERIFY(rig->memoLines().contains("拨了 5键,Count:11"));
        rig->ctl->FormClose(); // the capture is complete once the box is closed
        QCOMPARE(keysHeardIn(capture), QStringLiteral("01095105105"));
    }

    void unpluggedBoxRefusesKeys() {
        openBox();
        ubox_sim_unplug();
        QTRY_VERIFY(rig->memoLines().contains("设备已拔出"));
        QVERIFY(rig->ctl->connection.UboxOpened);
        rig->panel->keypad[0]->click();
        QCOMPARE(rig->shown().last(), QStringLiteral("找不到设备，可能设备已经被拔出,请重试."));
        ubox_sim_plug();
    }

    void sendingWhileClosedIsRefusedByTheLibrary() {
        rig->ctl->connection.UboxOpened = true; // the flag says open, the library knows better
        rig->ctl->dialer.SendKeys("1", Dialer::Single);
        QCOMPARE(rig->shown(), QStringList{"设备尚未打开通讯"});
    }

    void recordButtonWritesAWav() {
        openBox();
        const QString path = rig->folder.path() + "新建文件夹/电话录音";
        Prompt::Test::answerText(path);
        rig->panel->RecordVoice->click();
        QCOMPARE(rig->panel->RecordVoice->text(), QStringLiteral("停止"));
        rig->panel->ShowDigit->setText("123");
        rig->panel->RzToolButton31->click();
        QVERIFY(dialDone(1));
        rig->panel->RecordVoice->click();
        QCOMPARE(rig->panel->RecordVoice->text(), QStringLiteral("录音"));
        const WavInfo info = readWavInfo(path + ".wav");
        QVERIFY(info.valid);
        QCOMPARE(info.rate, 8000);
        QCOMPARE(info.channels, 1);
        QCOMPARE(info.bits, 16);
        QVERIFY(info.seconds > 0.5);
        QCOMPARE(keysHeardIn(path + ".wav"), QStringLiteral("123"));
    }

    // The call's recording ends with the call: at the far end's hang-up the library stops writing, and the file is
    // kept at once as an unconfirmed recording that every reader opens whole; filled up during the call, the disk
    // cuts it short, which is said at once, and the order number files it marked incomplete.
    void recordingEndsWithTheCall_data() {
        QTest::addColumn<bool>("fillDisk");
        QTest::newRow("far end hangs up") << false;
        QTest::newRow("the disk fills during the call") << true;
    }
    void recordingEndsWithTheCall() {
        QFETCH(bool, fillDisk);
        std::unique_ptr<TinyDisk> disk;
        if (fillDisk) {
            // Room enough for the check before the batch, filled once the recording runs.
            disk = std::make_unique<TinyDisk>(rig->group.recordFolder(), 16 * 1024, 15 * 1024);
            QVERIFY2(disk->ok(), qPrintable(disk->error()));
        }
        rig->storePassengers({{7, 0, "甲", "110101199001011237", {}, true}});
        openBox();
        rig->panel->CALLNUMBER->click();
        QVERIFY(dialDone(1));
        rig->panel->RzToolButton4->click();
        for (int i = 0; i < 50 && rig->ctl->batch.running(); ++i)
            rig->ctl->batch.TimerTimer();
        const QString temp = rig->group.tempRecordFile();
        QVERIFY(QFileInfo::exists(temp));
        RecordingFollow& follow = rig->ctl->follow;
        if (fillDisk) {
            QTest::qWait(500);
            disk->fill();
            // Bounded: the recording stops growing within a few looks.
            for (int i = 0; i < 10 && follow.trouble().isEmpty(); ++i) {
                follow.WatchTimerTimer();
                QTest::qWait(1000);
            }
            QVERIFY2(follow.trouble().startsWith(QStringLiteral("磁盘空间不足")), qPrintable(follow.trouble()));
            QVERIFY(rig->panel->CallNotice->text().contains(rig->group.recordFolder()));
        } else {
            QTest::qWait(1500);
            follow.WatchTimerTimer();
            QVERIFY(follow.trouble().isEmpty());
        }
        QCOMPARE(ubox_sim_hang_up(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(temp), 5000);
        const QStringList kept =
            QDir(rig->group.recordFolder()).entryList({QStringLiteral("未确认录音_*.wav")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        const QString keptPath = rig->group.recordFolder() + kept[0];
        const qint64 size = QFileInfo(keptPath).size();
        QTest::qWait(1200);
        QCOMPARE(QFileInfo(keptPath).size(), size); // nothing writes to it any more
        const WavInfo info = readWavInfo(keptPath);
        QVERIFY(info.valid);
        QCOMPARE(info.rate, 8000);
        QVERIFY(info.seconds > 0.3);
        QCOMPARE(QFileInfo::exists(RecordingPaths::incompleteMarker(keptPath)), fillDisk);

        rig->panel->InputOrderID->setText(QStringLiteral("E9"));
        QTest::keyClick(rig->panel->InputOrderID, Qt::Key_Return);
        const QString filed = rig->group.recordFolder() + "E9.wav";
        QVERIFY(readWavInfo(filed).valid);
        QCOMPARE(rig->model().subItem(0, PassengerRow::Recording),
                 fillDisk ? RecordingFlag::Incomplete : RecordingFlag::Present);
        rig->ctl->FormClose();
        if (disk) disk.reset();
    }

    // The whole road of a booking, as the operator goes it, against the practice line: the order number it announces
    // files the call's recording.
    void wholeBooking() {
        qputenv("UBOX_SIM_TRAINING", "1");
        qputenv("UBOX_SIM_ORDER_NUMBER", "E20260105");
        bookingGroup();
        openBox();
        qunsetenv("UBOX_SIM_ORDER_NUMBER");
        rig->panel->CALLNUMBER->click();
        QVERIFY(dialDone(1));
        QTRY_VERIFY_WITH_TIMEOUT(rig->memoLines().contains("线路反极"), 15000); // the line answers
        int sends = 1;
        // Fields without a fixed length end when the line hears nothing more for a moment.
        for (QToolButton* field : {rig->panel->TB1, rig->panel->TB2, rig->panel->RzToolButton29,
                                   rig->panel->RzToolButton30, rig->panel->TB0}) {
            field->click();
            sendDisplay(sends++);
            QTest::qWait(2500);
        }
        QCOMPARE(rig->panel->ShowDigit->text(), QStringLiteral("2"));
        QCOMPARE(rig->model().tickedRows(), (std::vector<int>{0, 2}));

        rig->panel->RzToolButton4->click();
        while (rig->ctl->batch.Timer.isActive())
            rig->ctl->batch.TimerTimer();
        QCOMPARE(rig->monitor(0), QStringLiteral("完成拨号"));
        QCOMPARE(rig->monitor(2), QStringLiteral("完成拨号,并开始录音中..."));
        QVERIFY(QFileInfo::exists(rig->group.tempRecordFile()));

        QTRY_VERIFY_WITH_TIMEOUT(rig->memoLines().contains("挂机"), 60000); // order announced, the line hangs up
        char order[32] = {};
        QVERIFY(ubox_sim_last_order_number(order, sizeof order) > 0);
        QCOMPARE(QByteArray(order), QByteArray("E20260105"));

        rig->panel->InputOrderID->setText(QString::fromLatin1(order));
        QTest::keyClick(rig->panel->InputOrderID, Qt::Key_Return);
        QCOMPARE(rig->folder.text("select group_concat(Uniqid || ':' || Status || ':' || OrderID) from _Customer "
                                  "where OrderID = 'E20260105'"),
                 QStringLiteral("7:2:E20260105,9:2:E20260105"));
        const QString kept = rig->group.recordFolder() + "E20260105.wav";
        QVERIFY(!QFileInfo::exists(rig->group.tempRecordFile()));
        const WavInfo info = readWavInfo(kept);
        QVERIFY(info.valid);
        QCOMPARE(info.rate, 8000);
        QCOMPARE(info.channels, 1);
        QCOMPARE(info.bits, 16);
        QVERIFY(info.seconds > 1);
        rig->ctl->FormClose();
        // Every key of the booking went out on the line in the order the menu asks for them.
        const QString heard = keysHeardIn(capture);
        QVERIFY2(heard.startsWith("95105105"
                                  "1234"
                                  "0105"
                                  "12"
                                  "34"
                                  "2"
                                  "1"
                                  "110101199001011237#"
                                  "1"
                                  "1"
                                  "44030419851203001*#"
                                  "1"),
                 qPrintable(heard));
    }

    // A strict menu, which loses keys pressed while it speaks, keyed by the batch that follows its prompts: the menu
    // reads back each ID number as keyed, takes every confirming "1" and books; its words are in the memo and in the
    // line's status. The menu is made strict in the line settings, as an operator does.
    void strictMenuFollowedToTheOrder() {
        qputenv("UBOX_SIM_TRAINING", "1");
        qputenv("UBOX_SIM_SPEECH", "1");
        LineSettings line = LineSettings::load();
        line.practiceMenu = LineSettings::PracticeMenu::Strict;
        QVERIFY(line.save());
        qputenv("UBOX_SIM_ORDER_NUMBER", "E20260105");
        PacingSettings pacing;
        pacing.mode = PacingSettings::Mode::FollowMenu;
        QVERIFY(pacing.save());
        tripKeyedAfterPrompts();
        rig->panel->RzToolButton4->click();
        QTRY_VERIFY_WITH_TIMEOUT(
            !rig->ctl->batch.Timer.isActive() && rig->monitor(2).startsWith(QStringLiteral("完成拨号")), 120000);
        QTRY_VERIFY_WITH_TIMEOUT(rig->memoLines().contains("挂机"), 60000);
        const QStringList said = practiceSaid();
        QVERIFY2(said.contains("练习线路说：您输入的是110101199001011237确认请按1。"), qPrintable(said.join('\n')));
        QVERIFY2(said.contains("练习线路说：您输入的是44030419851203001*确认请按1。"), qPrintable(said.join('\n')));
        QVERIFY(said.contains("练习线路说：订票成功，您的订单号是E20260105。再见。"));
        QVERIFY(said.contains("练习线路报出订单号：E20260105"));
        QVERIFY2(said.filter(QStringLiteral("没有听到")).isEmpty() && said.filter(QStringLiteral("有误")).isEmpty(),
                 qPrintable(said.join('\n')));
        QVERIFY2(rig->panel->LineInUse->text().contains(QStringLiteral("E20260105")),
                 qPrintable(rig->panel->LineInUse->text()));
        rig->ctl->FormClose();
        // Every key went out once, none lost or repeated.
        QCOMPARE(keysHeardIn(capture), QStringLiteral("95105105"
                                                      "1234#"
                                                      "0105"
                                                      "12#"
                                                      "34#"
                                                      "2"
                                                      "1"
                                                      "110101199001011237#"
                                                      "1"
                                                      "1"
                                                      "44030419851203001*#"
                                                      "1"));
    }

    // The strict menu and its time-out as set in the line settings: the train number keyed into the greeting is lost,
    // and the menu, having heard no key, asks again after the second set.
    void strictMenuOfTheSettingsLosesKeysWhileItSpeaks() {
        qputenv("UBOX_SIM_TRAINING", "1");
        qputenv("UBOX_SIM_SPEECH", "1");
        LineSettings line = LineSettings::load();
        line.practiceMenu = LineSettings::PracticeMenu::Strict;
        line.practiceAnswerTimeout = 1;
        QVERIFY(line.save());
        rig->group.train = "G1234";
        openBox();
        rig->panel->CALLNUMBER->click();
        QVERIFY(dialDone(1));
        QTRY_VERIFY_WITH_TIMEOUT(rig->memoLines().contains("线路反极"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!practiceSaid().isEmpty(), 15000);
        rig->panel->TB1->click();
        rig->panel->ShowDigit->setText(rig->panel->ShowDigit->text() + "#");
        sendDisplay(1);
        QTRY_VERIFY_WITH_TIMEOUT(practiceSaid().filter(QStringLiteral("没有听到")).size() == 1, 30000);
        QCOMPARE(practiceSaid(), (QStringList{"练习线路说：您好，这里是铁路订票练习线路。请输入车次。",
                                              "练习线路说：没有听到您的按键，请重新输入。请输入车次。"}));
    }

    // A far end whose speech never ends: the batch waits no longer than the longest prompt, then stops and says why.
    void endlessPromptStopsTheBatch() {
        qputenv("UBOX_SIM_TRAINING", "1");
        qputenv("UBOX_SIM_SPEECH", "1");
        qputenv("UBOX_SIM_MENU", "endless");
        PacingSettings pacing;
        pacing.mode = PacingSettings::Mode::FollowMenu;
        pacing.longestPromptSeconds = 5;
        QVERIFY(pacing.save());
        rig->storePassengers({{7, 0, "甲", "110101199001011237"}});
        openBox();
        rig->panel->CALLNUMBER->click();
        QTRY_VERIFY_WITH_TIMEOUT(rig->memoLines().contains("线路反极"), 15000);
        rig->panel->TB0->click();
        rig->panel->RzToolButton4->click();
        QTRY_VERIFY_WITH_TIMEOUT(!rig->ctl->batch.Timer.isActive(), 30000);
        QCOMPARE(rig->monitor(0), QStringLiteral("语音提示未结束，停止拨号"));
        QVERIFY(rig->shown().last().startsWith(QStringLiteral("批量拨号已停止：语音提示超过5秒没有结束")));
        QVERIFY(!rig->ctl->batch.confirmRefusal().isEmpty());
        QCOMPARE(rig->memoLines().count("拨号完成"), 1); // the number only: no key of the passenger went out
    }
};

QTEST_MAIN(TestUboxLive)
#include "tst_ubox_live.moc"
