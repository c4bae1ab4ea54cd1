// The box connection: opening and closing, result texts, the event lines and their delivery to the GUI thread.
#include "TelephonyRig.h"
#include "telephony/UboxEventCallback.h"
#include "telephony/UboxTexts.h"

#include <QTest>

#include <thread>

// Drives a box connection from both sides and checks what the user and the library see. Going out,
// panel clicks or direct calls reach a fake library that records its calls and returns scripted
// results, while prompts are captured with their text and icon. Coming in, UboxEventCallback plays
// the library's event call; it merely queues, and the memo line or the new handle appears once
// deliverEvents or the event loop has run on the GUI thread. A test that raises events therefore
// has to deliver them before it looks at their effect.
class TestUboxConnection : public QObject {
    Q_OBJECT
    std::unique_ptr<TelephonyRig> rig;

private slots:
    // QtTest runs this before each test function and again before each data row, so calls, handle,
    // key count and memo lines start afresh and no row depends on the one before.
    void init() { rig = std::make_unique<TelephonyRig>(); }
    void cleanup() {
        VERIFY_PROMPTS_USED();
        // destructionCloses has already destroyed its rig by now; resetting an empty pointer does
        // nothing.
        rig.reset();
    }

    // A code without a text of its own still keeps its number in front, as -8, -9 and 3 show.
    // INT32_MIN is the edge for code that negates the value to look it up: it has no positive
    // counterpart in 32 bits.
    void convertToMsgText_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "0.操作成功";
        QTest::newRow("-1") << -1 << "-1.系统错误,调用操作系统(windows)的方法";
        QTest::newRow("-2") << -2 << "-2.找不到设备,可能设备已被拔出,请重试";
        QTest::newRow("-3") << -3 << "-3.不合法的UBOX_HANDLE";
        QTest::newRow("-4") << -4 << "-4.不合法的输入参数";
        QTest::newRow("-5") << -5 << "-5.发生异常";
        QTest::newRow("-6") << -6 << "-6.错误的工作模式";
        QTest::newRow("-7") << -7 << "-7.ubox设备尚未打开";
        QTest::newRow("-8") << -8 << "-8.未知错误";
        QTest::newRow("-9") << -9 << "-9.未知错误";
        QTest::newRow("-10") << -10
                             << "-10.未能创建目录,当指定录音时,如果文件名包含目录路径,则ubox将试图建立相应的目录树";
        QTest::newRow("-11") << -11 << "-11.未能创建录音文件";
        QTest::newRow("-12") << -12 << "-12.不支持的语音编码";
        QTest::newRow("-13") << -13 << "-13.设备忙.";
        QTest::newRow("3") << 3 << "3.未知错误";
        QTest::newRow("min") << int(INT32_MIN) << "-2147483648.未知错误";
    }
    void convertToMsgText() {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(UboxTexts::ConvertToMsgText(code), text);
    }

    void openSucceeds() {
        rig->ubox->handleOnOpen = 9;
        // A leftover count, so that the 0 expected after the click can only come from the open.
        rig->ctl->connection.DtmfCount = 3;
        rig->panel->Connect->click();
        QCOMPARE(rig->ubox->calls, QStringList{"open"});
        QVERIFY(rig->ctl->connection.UboxOpened);
        QCOMPARE(rig->ctl->connection.DtmfCount, 0);
        QCOMPARE(rig->panel->Connect->text(), QStringLiteral("关闭语音盒通讯"));
        QCOMPARE(rig->panel->Connect->property("imageIndex").toInt(), 23);
        QCOMPARE(Prompt::Test::shown().size(), 1);
        QCOMPARE(Prompt::Test::shown()[0].text, QStringLiteral("成功打开语音盒通讯."));
        QCOMPARE(Prompt::Test::shown()[0].icon, Prompt::Icon::Information);
        QCOMPARE(Prompt::Test::shown()[0].title, QStringLiteral("提示"));
        QCOMPARE(Prompt::Test::shown()[0].owner.data(), rig->window.get());
        // The handle arrives later, through the library's event.
        QCOMPARE(rig->ctl->connection.UboxHandle, 0);
        TelephonyRig::deliverEvents();
        QCOMPARE(rig->ctl->connection.UboxHandle, 9);
        // The first two lines belong to the open call itself (openFails finds its pair without
        // delivering anything); the third comes from the queued device event and so stands last.
        QCOMPARE(rig->memoLines(), (QStringList{"打开硬件", "0.操作成功", "设备找到"}));
    }

    // A refused open must leave the flag, caption and image as they are for a closed box. The
    // result text goes to two places, the memo and a warning prompt.
    void openFails() {
        rig->ubox->next("open", -2);
        rig->ctl->connection.OpenUbox();
        QVERIFY(!rig->ctl->connection.UboxOpened);
        QCOMPARE(rig->memoLines(), (QStringList{"打开硬件", "-2.找不到设备,可能设备已被拔出,请重试"}));
        QCOMPARE(rig->shown(), QStringList{"-2.找不到设备,可能设备已被拔出,请重试"});
        QCOMPARE(Prompt::Test::shown()[0].icon, Prompt::Icon::Warning);
        QCOMPARE(rig->panel->Connect->text(), QStringLiteral("打开语音盒通讯"));
        QCOMPARE(rig->panel->Connect->property("imageIndex").toInt(), 22);
    }

    // The connection closes the library on its way out, whatever its own flag says: after a failed open, after an
    // open, and when it was closed already.
    void destructionCloses_data() {
        QTest::addColumn<int>("openResult");
        QTest::addColumn<bool>("closeFirst");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("open failed") << -2 << false << QStringList{"open", "close"};
        QTest::newRow("open") << 0 << false << QStringList{"open", "close"};
        // The first close comes from FormClose, the second from the destruction, which does not
        // skip it for a connection already closed.
        QTest::newRow("closed already") << 0 << true << QStringList{"open", "close", "close"};
    }
    void destructionCloses() {
        QFETCH(int, openResult);
        QFETCH(bool, closeFirst);
        QFETCH(QStringList, calls);
        // The fake library goes away with the rig, so its calls are left in this local, which has
        // to outlive rig.reset().
        QStringList last;
        rig->ubox->lastCalls = &last;
        rig->ubox->next("open", openResult);
        rig->ctl->connection.OpenUbox();
        if (closeFirst) rig->ctl->FormClose();
        Prompt::Test::clearShown();
        rig.reset();
        QCOMPARE(last, calls);
    }

    // The same button opens and closes, depending on the state. Since the handle is still 5 after
    // the close, a nonzero handle does not mean that the box is open; UboxOpened tells that.
    void closeKeepsHandle() {
        rig->markOpen(5);
        rig->panel->Connect->click();
        QCOMPARE(rig->ubox->calls, QStringList{"close"});
        QVERIFY(!rig->ctl->connection.UboxOpened);
        QCOMPARE(rig->ctl->connection.UboxHandle, 5);
        QCOMPARE(rig->panel->Connect->text(), QStringLiteral("打开语音盒通讯"));
        QCOMPARE(rig->panel->Connect->property("imageIndex").toInt(), 22);
        QCOMPARE(rig->shown(), QStringList{"成功关闭语音盒通讯."});
    }

    void askOpenUbox_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("yes") << int(Prompt::Yes) << QStringList{"open"};
        QTest::newRow("no") << int(Prompt::No) << QStringList{};
    }
    void askOpenUbox() {
        QFETCH(int, answer);
        QFETCH(QStringList, calls);
        // The answer must be queued before the call, which asks and acts on the reply before it
        // returns.
        Prompt::Test::answer(answer);
        rig->ctl->connection.AskOpenUbox();
        QCOMPARE(rig->ubox->calls, calls);
        // Index 0 is the question; an open that follows a yes may add a prompt of its own after
        // it.
        QCOMPARE(Prompt::Test::shown()[0].text, QStringLiteral("尚未打开语音盒通讯,是否马上打开?"));
        QCOMPARE(Prompt::Test::shown()[0].icon, Prompt::Icon::Question);
        QCOMPARE(rig->ctl->connection.UboxOpened, answer == Prompt::Yes);
    }

    void eventLines_data() {
        QTest::addColumn<int>("event");
        QTest::addColumn<QString>("line");
        const QString failure = QStringLiteral("设备故障：故障代码：退出软件，重插拨硬件，再启动软件");
        const std::pair<int, const char*> rows[] = {
            {1, "设备找到"},    {2, "设备已拔出"}, {10, "复位"},     {11, "振铃"},     {12, "摘机"},
            {13, "线路悬空"},   {15, "振铃取消"},  {20, "正在录音"}, {25, "放音结束"}, {26, "放音文件错误"},
            {27, "检测到忙音"}, {28, "拨号完成"},  {29, "线路反极"}, {30, "挂机"},     {31, "停振"}};
        // QTest copies the row name, so the temporary byte array may die at the end of the
        // statement.
        for (const auto& [event, line] : rows)
            QTest::newRow(QByteArray::number(event).constData()) << event << QString::fromUtf8(line);
        QTest::newRow("3") << 3 << failure;
        QTest::newRow("24") << 24 << failure;
        // Gaps between the known codes, codes beyond them and negative ones write nothing, which
        // the empty string stands for; -30 must not pass for 30. Codes 21 and 22 are absent
        // because their lines depend on the event's parameters: callerId and
        // keyEventsCountSinceOpen cover them.
        for (int silent : {0, 4, 9, 14, 16, 19, 23, 32, 40, 100, -1, -30})
            QTest::newRow(QByteArray::number(silent).constData()) << silent << QString();
    }
    void eventLines() {
        QFETCH(int, event);
        QFETCH(QString, line);
        UboxEventCallback(7, event, 0, 0, 0, 0);
        QCOMPARE(rig->memoLines(), QStringList{}); // nothing happens on the library's side of the call
        TelephonyRig::deliverEvents();
        QCOMPARE(rig->memoLines(), line.isEmpty() ? QStringList{} : QStringList{line});
        // The callback gets handle 7 in all rows, but event 1 alone stores it: after event 12, for
        // example, the handle is still 0.
        QCOMPARE(rig->ctl->connection.UboxHandle, event == 1 ? 7 : 0);
    }

    void callerId_data() {
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<QByteArray>("time");
        QTest::addColumn<QString>("line");
        QTest::newRow("given") << QByteArray("12345") << QByteArray("0101") << "来电号码：12345 来电时间：0101";
        QTest::newRow("empty") << QByteArray("") << QByteArray("") << "来电号码： 来电时间：";
        // Unlike the empty row, which passes the address of an empty string, this one passes
        // address 0. Both must give the same line.
        QTest::newRow("null") << QByteArray() << QByteArray() << "来电号码： 来电时间：";
    }
    void callerId() {
        QFETCH(QByteArray, number);
        QFETCH(QByteArray, time);
        QFETCH(QString, line);
        {
            // The strings live only during the call: the event must carry copies.
            QByteArray n = number, t = time;
            const intptr_t p1 = number.isNull() ? 0 : reinterpret_cast<intptr_t>(n.data());
            const intptr_t p2 = time.isNull() ? 0 : reinterpret_cast<intptr_t>(t.data());
            UboxEventCallback(7, 21, p1, p2, 0, 0);
            // n.data() has already detached n from number, so this overwrites the very buffer
            // whose address was passed. An event that kept the pointer would show "xxxxx" where
            // 12345 is expected.
            n.fill('x');
            t.fill('x');
        }
        TelephonyRig::deliverEvents();
        QCOMPARE(rig->memoLines(), QStringList{line});
    }

    // The first parameter is 0x7735, whose low byte 0x35 is '5'. The two keys count 1 and 2; the
    // open then sets the count back, so '*' is reported with 1 and not 3.
    void keyEventsCountSinceOpen() {
        // Only the low byte carries the key.
        UboxEventCallback(7, 22, 0x7700 + '5', 0, 0, 0);
        UboxEventCallback(7, 22, '#', 0, 0, 0);
        TelephonyRig::deliverEvents();
        QCOMPARE(rig->memoLines(), (QStringList{"拨了 5键,Count:1", "拨了 #键,Count:2"}));
        rig->ctl->connection.OpenUbox();
        UboxEventCallback(7, 22, '*', 0, 0, 0);
        TelephonyRig::deliverEvents();
        // Only the last line is compared, because the open has written lines of its own in
        // between.
        QCOMPARE(rig->memoLines().last(), QStringLiteral("拨了 *键,Count:1"));
    }

    // The latest device event wins: 3 is replaced by 8, and the 2 that comes with event 12 is
    // ignored.
    void laterDeviceFoundReplacesHandle() {
        UboxEventCallback(3, 1, 0, 0, 0, 0);
        UboxEventCallback(8, 1, 0, 0, 0, 0);
        UboxEventCallback(2, 12, 0, 0, 0, 0); // other events leave the handle alone
        TelephonyRig::deliverEvents();
        QCOMPARE(rig->ctl->connection.UboxHandle, 8);
    }

    // UboxOpened records that the library was opened and not yet closed, not that a device is
    // plugged in. Code that needs the device cannot rely on the flag alone.
    void unplugKeepsConnectionOpen() {
        rig->markOpen();
        UboxEventCallback(5, 2, 0, 0, 0, 0);
        TelephonyRig::deliverEvents();
        QVERIFY(rig->ctl->connection.UboxOpened);
        QCOMPARE(rig->memoLines(), QStringList{"设备已拔出"});
    }

    void hangUpPutsRecordButtonBack() {
        // The file name is queued ahead of the click that asks for it.
        Prompt::Test::answerText(rig->folder.path() + "call.wav");
        rig->panel->RecordVoice->click();
        QCOMPARE(rig->panel->RecordVoice->text(), QStringLiteral("停止"));
        UboxEventCallback(5, 30, 0, 0, 0, 0);
        TelephonyRig::deliverEvents();
        QCOMPARE(rig->panel->RecordVoice->text(), QStringLiteral("录音"));
        QCOMPARE(rig->panel->RecordVoice->property("tag").toInt(), 0);
        QCOMPARE(rig->panel->RecordVoice->property("imageIndex").toInt(), 27);
        // The library is asked to stop: a line on hook is recorded as silence for as long as nobody stops it.
        QCOMPARE(rig->ubox->callsOf("stop"), QStringList{"stop " + QString::number(rig->ctl->connection.UboxHandle)});
    }

    // Modes 0 to 2 have names; other values appear as bare numbers. That includes -7, which is not
    // turned into the error text that convertToMsgText expects for the same number.
    void workMode_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "语音盒当前工作模式为:录音模式";
        QTest::newRow("1") << 1 << "语音盒当前工作模式为:诊断模式";
        QTest::newRow("2") << 2 << "语音盒当前工作模式为:配置模式";
        QTest::newRow("7") << 7 << "语音盒当前工作模式为:7";
        QTest::newRow("-7") << -7 << "语音盒当前工作模式为:-7";
    }
    void workMode() {
        QFETCH(int, mode);
        QFETCH(QString, text);
        rig->ubox->workModeValue = mode;
        rig->panel->N30->trigger(); // no test of the connection: the library answers as it is
        QCOMPARE(rig->shown(), QStringList{text});
        QCOMPARE(Prompt::Test::shown()[0].icon, Prompt::Icon::Information);
    }

    void lineState() {
        // Set directly, without an open: the query passes on whatever handle the connection holds,
        // and the result -7 is shown as a plain number.
        rig->ctl->connection.UboxHandle = 4;
        rig->ubox->lineStateValue = -7;
        rig->panel->N31->trigger();
        QCOMPARE(rig->ubox->calls, QStringList{"line 4"});
        QCOMPARE(rig->shown(), QStringList{"语音盒当前线路状态为:-7"});
    }

    void formCloseClosesInAnyState() {
        rig->ctl->FormClose();
        QCOMPARE(rig->ubox->calls, QStringList{"close"});
        rig->ctl->connection.OpenUbox();
        rig->ctl->FormClose();
        // One close from before the open and one after it. The single prompt counted next is the
        // open's own.
        QCOMPARE(rig->ubox->callsOf("close").size(), 2);
        QCOMPARE(Prompt::Test::shown().size(), 1); // closing on exit says nothing
    }

    // Many events from the library's thread while the GUI thread is busy: every line arrives, in order.
    void callbackStorm() {
        const int count = 5000;
        // The array holds 17 chars with its terminator; the index i % 16 never reaches the last
        // one.
        const char keys[] = "0123456789*#ABCD";
        std::thread library([&] {
            for (int i = 0; i < count; ++i)
                UboxEventCallback(5, 22, keys[i % 16], 0, 0, 0);
            // An event of another kind at the end shows that order holds across kinds, not just
            // among keys.
            UboxEventCallback(5, 28, 0, 0, 0, 0);
        });
        // Joining blocks the GUI thread until the library's thread is done, so all 5001 events are
        // waiting before the first is delivered. It also keeps keys and count, captured by
        // reference, alive for the thread.
        library.join();
        // Runs the event loop until the lines are there or the time is up. For i = 17 the line
        // then reads key 1 with Count:18.
        QTRY_COMPARE(rig->memoLines().size(), count + 1);
        const QStringList lines = rig->memoLines();
        for (int i = 0; i < count; ++i)
            QCOMPARE(lines[i], QStringLiteral("拨了 %1键,Count:%2").arg(QLatin1Char(keys[i % 16])).arg(i + 1));
        QCOMPARE(lines.last(), QStringLiteral("拨号完成"));
    }

    // Events queued for a connection that is gone by the time the GUI thread gets to them are dropped.
    void eventsForAGoneConnectionAreDropped() {
        UboxEventCallback(5, 12, 0, 0, 0, 0);
        rig.reset();
        TelephonyRig::deliverEvents(); // must not touch the destroyed connection
        // A new connection must receive its own events and nothing left from the old one: a single
        // line is expected although event 12 was raised twice.
        rig = std::make_unique<TelephonyRig>();
        UboxEventCallback(5, 12, 0, 0, 0, 0);
        TelephonyRig::deliverEvents();
        QCOMPARE(rig->memoLines(), QStringList{"摘机"});
    }
};

// Supplies main() and runs the private slots. The moc output is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestUboxConnection)
#include "tst_ubox_connection.moc"
