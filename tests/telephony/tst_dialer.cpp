// Dialing a number, keys into a call, and the operator's dialing controls: keypad, digit window, booking-line button.
#include "TelephonyRig.h"
#include "common/Pause.h"
#include "telephony/LineTexts.h"

#include <QTest>

// The rig's fake box writes library calls down as text in ubox->calls, such as "send 5 123" for
// handle 5. Comparing the whole list therefore checks the arguments, the order and that nothing
// more was called. Tests press the panel's buttons or call the dialer directly, then read the
// calls, the messages shown and the memo.
class TestDialer : public QObject {
    Q_OBJECT
    std::unique_ptr<TelephonyRig> rig;

    // Goes through rig at every use, because init() builds a new rig for each test function and
    // each data row; a reference kept from one to the next would dangle.
    Dialer& dialer() { return rig->ctl->dialer; }

private slots:
    void init() {
        // The rig has to exist before anything waits: the handler below looks up rig->ubox at the
        // moment of the wait, not when it is installed.
        rig = std::make_unique<TelephonyRig>();
        // Record the blocking waits in the call log instead of waiting.
        Pause::setHandler([this](int ms) { rig->ubox->calls.append(QStringLiteral("wait %1").arg(ms)); });
    }
    // QTest runs this after each data row too, so prompts are checked row by row, while the rig
    // still stands.
    void cleanup() {
        VERIFY_PROMPTS_USED();
        rig.reset();
    }

    // Models 1 and 4 take the line off hook a second time and wait 2000 ms before the digits go
    // out; 2, 3 and 0 get the digits right after the model is asked. The wait stands in the list
    // as "wait 2000" because init() routes it there, so its place between hook_off and send is
    // checked as well.
    void productSequence_data() {
        QTest::addColumn<int>("product");
        QTest::addColumn<QStringList>("calls");
        const QStringList settle = {"hook_off 5", "product 5", "hook_off 5", "wait 2000", "send 5 123"};
        const QStringList direct = {"hook_off 5", "product 5", "send 5 123"};
        QTest::newRow("1") << 1 << settle;
        QTest::newRow("4") << 4 << settle;
        QTest::newRow("2") << 2 << direct;
        QTest::newRow("3") << 3 << direct;
        QTest::newRow("0") << 0 << direct;
    }
    void productSequence() {
        QFETCH(int, product);
        QFETCH(QStringList, calls);
        rig->markOpen(5);
        // The model must be set before dialing: DialNumber asks for it between going off hook and
        // sending, and picks the sequence by the answer.
        rig->ubox->product = product;
        dialer().DialNumber("123");
        QCOMPARE(rig->ubox->calls, calls);
        // The dialer marks the call as running by itself; the test delivers no event from the line
        // before this check.
        QCOMPARE(rig->ctl->connection.CallState, UboxConnection::Call::Running);
    }

    // Keys go into the call as they are: the line is never taken off hook for them, whatever the model, so a call
    // that ended cannot turn them into a number.
    void keysNeverHookOff_data() {
        // One model from each branch of productSequence: 1 would settle and wait when dialing a
        // number, 2 would not.
        QTest::addColumn<int>("product");
        QTest::newRow("1") << 1;
        QTest::newRow("2") << 2;
    }
    void keysNeverHookOff() {
        QFETCH(int, product);
        rig->markOpen(5);
        rig->ubox->product = product;
        dialer().SendKeys("110101199001011237#", Dialer::Single);
        // The list holds the send alone, so keying does not even ask for the model, which
        // DialNumber does on each of its paths.
        QCOMPARE(rig->ubox->calls, QStringList{"send 5 110101199001011237#"});
    }

    // "拨出" dials the number only on hook; in a call it keys it; after a call ended it sends nothing and says why,
    // as every send on that call does.
    void sendDisplayByCallState_data() {
        // The call state travels as an int, which needs no metatype of its own, and is cast back
        // to the enum in the test.
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("shown");
        const QString ended = LineTexts::callEndedMessage(QStringLiteral("对方已挂机"));
        // The same short sequence as the direct rows of productSequence, since this test leaves
        // the fake box at its default model.
        QTest::newRow("on hook") << int(UboxConnection::Call::OnHook)
                                 << QStringList{"hook_off 5", "product 5", "send 5 0305"} << QStringList{};
        QTest::newRow("in a call") << int(UboxConnection::Call::Running) << QStringList{"send 5 0305"} << QStringList{};
        QTest::newRow("ended") << int(UboxConnection::Call::Ended) << QStringList{}
                               << QStringList{ended + "\n要拨打显示的号码，请先按\"挂机\"。"};
    }
    // State and end reason are written straight into the connection instead of being reached by a
    // call, so the call list is still empty when the button is pressed. CallEnd is set in all
    // three rows, yet it shows up in the message only when the state is Ended.
    void sendDisplayByCallState() {
        QFETCH(int, state);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, shown);
        rig->markOpen(5);
        rig->ctl->connection.CallState = UboxConnection::Call(state);
        rig->ctl->connection.CallEnd = QStringLiteral("对方已挂机");
        rig->panel->ShowDigit->setText("0305");
        rig->panel->RzToolButton31->click();
        QCOMPARE(rig->ubox->calls, calls);
        QCOMPARE(rig->shown(), shown);
        // The keypad on an ended call: the same words, nothing sent.
        if (state != int(UboxConnection::Call::Ended)) return;
        // The keypad's message lacks the second line about pressing 挂机 first, which belongs to the
        // number in the digit window. Hence last(): the list already holds the message from the
        // first press.
        rig->panel->keypad[0]->click();
        QCOMPARE(rig->shown().last(), LineTexts::callEndedMessage(QStringLiteral("对方已挂机")));
        QCOMPARE(rig->ubox->calls, QStringList{});
    }

    // The line refuses keys on hook: before any call the operator is told to dial first; in a call, the call has
    // ended (its event is still on the way) and later keys are not even handed to the line.
    void keysRefusedOnHook_data() {
        // The two rows differ in the state before the key and get the same refusal from the line,
        // so the state alone decides the words and what follows. OnHook stays OnHook; Running
        // becomes Ended.
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("after");
        QTest::newRow("never dialed") << int(UboxConnection::Call::OnHook)
                                      << "线路处于挂机状态，按键没有发出。请先拨打订票电话。"
                                      << int(UboxConnection::Call::OnHook);
        QTest::newRow("call ended") << int(UboxConnection::Call::Running)
                                    << LineTexts::callEndedMessage(QStringLiteral("线路已挂机"))
                                    << int(UboxConnection::Call::Ended);
    }
    void keysRefusedOnHook() {
        QFETCH(int, state);
        QFETCH(QString, shown);
        QFETCH(int, after);
        rig->markOpen(5);
        rig->ctl->connection.CallState = UboxConnection::Call(state);
        // Queues -6 as the result of the next send. It has to be in place before the click, which
        // sends at once.
        rig->ubox->next("send", -6);
        rig->panel->keypad[0]->click();
        QCOMPARE(rig->shown(), QStringList{shown});
        // In the second row the refusal itself moves the call from Running to Ended, as no event
        // has been delivered yet.
        QCOMPARE(int(rig->ctl->connection.CallState), after);
    }

    // Every result of a send, for a single command and for each batch step.
    void results_data() {
        // The modes are -1 for a single command, 1 and -2 for the first and second "1" of a batch,
        // and 2 for the ID number. An empty box means no message is shown; an empty monitor means
        // the passenger's cell stays blank, as it does in every single-command row.
        QTest::addColumn<int>("rc");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("memo");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("monitor");
        const QString unsupported = QStringLiteral("不支持的语音编码");
        const QString notOpen = QStringLiteral("设备尚未打开通讯");
        const QString unplugged = QStringLiteral("找不到设备，可能设备已经被拔出,请重试.");
        const QStringList sent = {"0.成功拨号"};
        QTest::newRow("0 single") << 0 << -1 << sent << QString() << QString();
        QTest::newRow("-12 single") << -12 << -1 << QStringList() << unsupported << QString();
        QTest::newRow("-12 first 1") << -12 << 1 << QStringList() << unsupported << unsupported;
        QTest::newRow("-12 id") << -12 << 2 << QStringList() << unsupported << unsupported;
        QTest::newRow("-12 second 1") << -12 << -2 << QStringList() << unsupported << unsupported;
        QTest::newRow("-7 single") << -7 << -1 << QStringList() << notOpen << QString();
        QTest::newRow("-7 first 1") << -7 << 1 << QStringList() << notOpen << notOpen;
        QTest::newRow("-7 id") << -7 << 2 << QStringList() << notOpen << notOpen;
        QTest::newRow("-7 second 1") << -7 << -2 << QStringList() << notOpen << notOpen;
        QTest::newRow("-2 single") << -2 << -1 << QStringList() << unplugged << QString();
        // For -2 the message and the cell differ on purpose: the message says the device was not
        // found, the cell says it is not open. For -12, -7 and -13 both carry the same words.
        QTest::newRow("-2 first 1") << -2 << 1 << QStringList() << unplugged << notOpen;
        QTest::newRow("-2 id") << -2 << 2 << QStringList() << unplugged << notOpen;
        QTest::newRow("-2 second 1") << -2 << -2 << QStringList() << unplugged << notOpen;
        // Every other refusal is told too, in the library's words, for a single command as for a batch step.
        const QString busy = QStringLiteral("拨号失败：-13.设备忙.");
        const QString badKeys = QStringLiteral("拨号失败：-4.不合法的输入参数");
        QTest::newRow("-13 id") << -13 << 2 << QStringList() << busy << busy;
        QTest::newRow("-13 second 1") << -13 << -2 << QStringList() << busy << busy;
        QTest::newRow("-4 single") << -4 << -1 << QStringList() << badKeys << QString();
        // A positive result is a failure too. Only 0 counts as sent; a code without words of its
        // own is shown with its number and 未知错误.
        QTest::newRow("1 single") << 1 << -1 << QStringList() << "拨号失败：1.未知错误" << QString();
    }
    void results() {
        QFETCH(int, rc);
        QFETCH(int, mode);
        QFETCH(QStringList, memo);
        QFETCH(QString, box);
        QFETCH(QString, monitor);
        rig->storePassengers({{7, 0, "甲", "110101199001011234", {}, true}, {9, 0, "乙", "110", {}, true}});
        // Fetching the ID number makes row 0 the current passenger, the one whose cell a failed
        // batch step writes to. Without this call there would be no row to write, as
        // failedBatchSendWithoutPassengerWritesNoCell shows.
        QCOMPARE(rig->ctl->batch.GetCardID(), QStringLiteral("110101199001011234")); // row 0 is being dialed
        rig->markOpen();
        rig->ubox->next("send", rc);
        dialer().SendKeys("1", mode);
        QCOMPARE(rig->memoLines(), memo);
        QCOMPARE(rig->shown(), box.isEmpty() ? QStringList() : QStringList{box});
        if (!box.isEmpty()) QCOMPARE(Prompt::Test::shown()[0].icon, Prompt::Icon::Critical);
        QCOMPARE(rig->monitor(0), monitor);
        // The second passenger has not been reached, so a failure for the first must leave this
        // cell blank.
        QCOMPARE(rig->monitor(1), QString());
        // Only a successful batch send goes on with the sequence.
        QCOMPARE(rig->ctl->batch.Timer.isActive(), rc == 0 && mode > 0);
    }

    // GetCardID is not called here, so there is a passenger in the list but no current one. The
    // failure still reaches the operator as a message; only the cell is left out.
    void failedBatchSendWithoutPassengerWritesNoCell() {
        rig->setPassengers({{7, 0, "甲", "1", {}, false}});
        rig->markOpen();
        rig->ubox->next("send", -7);
        dialer().SendKeys("1", Dialer::FirstOne);
        QCOMPARE(rig->monitor(0), QString());
        QCOMPARE(rig->shown(), QStringList{"设备尚未打开通讯"});
    }

    void keypad_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("key");
        // Order of the buttons on the panel: "*" is at index 9 and "0" at index 10, so index and
        // digit do not match. Button 0 sends "1".
        const char* keys[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "*", "0", "#"};
        for (int i = 0; i < 12; ++i)
            QTest::newRow(keys[i]) << i << QString::fromLatin1(keys[i]);
    }
    void keypad() {
        QFETCH(int, button);
        QFETCH(QString, key);
        rig->markOpen(5);
        // Starting with "95" tells appending from replacing: pressing "7" gives "957" with the
        // cursor at 3, while only the "7" is sent.
        rig->panel->VShowDigit->setText("95");
        rig->panel->keypad[size_t(button)]->click();
        QCOMPARE(rig->panel->VShowDigit->text(), "95" + key);
        QCOMPARE(rig->panel->VShowDigit->cursorPosition(), 3);
        QCOMPARE(rig->ubox->callsOf("send"), QStringList{"send 5 " + key});
        QCOMPARE(rig->memoLines(), QStringList{"0.成功拨号"});
    }

    // Two numberings meet here. By place on the keypad "*" is 9 and "0" is 10; keyIndex gives 10
    // for "*", 0 for "0" and 11 for "#". An empty key also gives 0, so a caller cannot tell it
    // from "0" by the index.
    void keypadButtonNames() {
        QCOMPARE(rig->panel->keypad[9]->objectName(), QStringLiteral("RzBmpButton9"));
        QCOMPARE(Dialer::keyIndex(rig->panel->keypad[9]->property("tag").toString()), 10);
        QCOMPARE(rig->panel->keypad[10]->objectName(), QStringLiteral("RzBmpButton10"));
        QCOMPARE(Dialer::keyIndex(rig->panel->keypad[10]->property("tag").toString()), 0);
        QCOMPARE(Dialer::keyIndex(QString()), 0);
        QCOMPARE(Dialer::keyIndex("#"), 11);
    }

    void keypadWhileClosedAsks() {
        // The answer is queued before the click because the question is asked while the click is
        // handled. After No the key is dropped altogether: not sent, and not added to the display.
        Prompt::Test::answer(Prompt::No);
        rig->panel->keypad[0]->click();
        QCOMPARE(rig->shown(), QStringList{"尚未打开语音盒通讯,是否马上打开?"});
        QCOMPARE(rig->ubox->calls, QStringList{});
        QCOMPARE(rig->panel->VShowDigit->text(), QString());
    }

    void clearKeypadDisplay() {
        rig->panel->VShowDigit->setText("123");
        rig->panel->RzToolButton2->click();
        QCOMPARE(rig->panel->VShowDigit->text(), QString());
    }

    // Seven digits keep the large 48-point font, the eighth brings it down to 22. An empty number
    // is a valid answer and goes back to 48.
    void manualEntry_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("points");
        QTest::newRow("seven") << "1234567" << 48;
        QTest::newRow("eight") << "12345678" << 22;
        QTest::newRow("empty") << "" << 48;
    }
    void manualEntry() {
        QFETCH(QString, number);
        QFETCH(int, points);
        rig->panel->ShowDigit->setText("0105");
        // The typed answer is queued first, and the old content "0105" must come back as the
        // suggestion in the input box.
        Prompt::Test::answerText(number);
        rig->panel->RzToolButton1->click();
        const Prompt::Shown& s = Prompt::Test::shown()[0];
        QCOMPARE(s.kind, QStringLiteral("input"));
        QCOMPARE(s.title, QStringLiteral("请输入号码"));
        QCOMPARE(s.text, QStringLiteral("请输入号码:"));
        QCOMPARE(s.suggested, QStringLiteral("0105"));
        QCOMPARE(rig->panel->ShowDigit->text(), number);
        QCOMPARE(rig->panel->ShowDigit->cursorPosition(), number.size());
        QCOMPARE(rig->panel->ShowDigit->font().pointSize(), points);
        QVERIFY(rig->panel->ShowDigit->alignment() & Qt::AlignLeft);
        QCOMPARE(rig->panel->Title->text(), QStringLiteral("手动输入号码"));
        QCOMPARE(rig->ubox->calls, QStringList{}); // nothing is sent
    }

    // Cancelling is not the same as answering with an empty text: the empty row of manualEntry
    // clears the window, while here number and title both stay.
    void manualEntryCancelled() {
        rig->panel->ShowDigit->setText("0105");
        rig->panel->Title->setText("日期");
        Prompt::Test::cancel();
        rig->panel->RzToolButton1->click();
        QCOMPARE(rig->panel->ShowDigit->text(), QStringLiteral("0105"));
        QCOMPARE(rig->panel->Title->text(), QStringLiteral("日期"));
    }

    void clearDigitWindow() {
        rig->panel->ShowDigit->setText("0105");
        rig->panel->Title->setText("日期");
        rig->panel->RzToolButton3->click();
        QCOMPARE(rig->panel->ShowDigit->text(), QString());
        QCOMPARE(rig->panel->Title->text(), QString());
    }

    void sendDisplay() {
        rig->markOpen(5);
        rig->panel->ShowDigit->setText("1234*");
        rig->panel->RzToolButton31->click();
        // callsOf picks out the sends, leaving aside the calls that take the line off hook before
        // them.
        QCOMPARE(rig->ubox->callsOf("send"), QStringList{"send 5 1234*"}); // exactly as shown, nothing added
    }

    void sendEmptyDisplay() {
        rig->markOpen(5);
        rig->panel->RzToolButton31->click();
        QCOMPARE(rig->shown(), QStringList{"没有可拨号的号码."});
        QCOMPARE(Prompt::Test::shown()[0].icon, Prompt::Icon::Warning);
        // Checked with the box open, so the empty number is what stops the send, and it does so
        // before the line is taken off hook.
        QCOMPARE(rig->ubox->calls, QStringList{});
    }

    // Yes opens the box, and nothing is sent until the operator presses again.
    void sendWhileClosedOpensOnly() {
        rig->panel->ShowDigit->setText("21");
        Prompt::Test::answer(Prompt::Yes);
        rig->panel->RzToolButton31->click();
        QCOMPARE(rig->ubox->calls, QStringList{"open"});
        QVERIFY(rig->ctl->connection.UboxOpened);
        rig->panel->RzToolButton31->click();
        // Handle 0 comes from the fake box's own open; the other tests get their 5 from markOpen.
        QCOMPARE(rig->ubox->callsOf("send"), QStringList{"send 0 21"});
    }

    // The number is read from the button's caption with all but the digits dropped:
    // "直拨010-95105105" is dialed as 01095105105. Changing the caption changes what is dialed.
    void bookingLine_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("keys");
        QTest::newRow("plain") << "直拨95105105"
                               << "95105105";
        QTest::newRow("area code") << "直拨010-95105105"
                                   << "01095105105";
    }
    void bookingLine() {
        QFETCH(QString, caption);
        QFETCH(QString, keys);
        rig->markOpen(5);
        rig->panel->setDialCaption(caption);
        rig->panel->CALLNUMBER->click();
        QCOMPARE(rig->ubox->calls, (QStringList{"hook_off 5", "product 5", "send 5 " + keys}));
    }

    void bookingLineWhileClosedAsks() {
        Prompt::Test::answer(Prompt::No);
        rig->panel->CALLNUMBER->click();
        QCOMPARE(rig->shown(), QStringList{"尚未打开语音盒通讯,是否马上打开?"});
        QCOMPARE(rig->ubox->calls, QStringList{});
    }
};

// The class is declared in this source file, so the moc output has to be included after it;
// without that include the Q_OBJECT parts would not link.
QTEST_MAIN(TestDialer)
#include "tst_dialer.moc"
