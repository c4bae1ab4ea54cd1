// The batch ID-number sequence, tick by tick.
#include "TelephonyRig.h"

#include "common/Pause.h"

#include <QApplication>
#include <QDir>
#include <QFile>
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
        rig->setPassengers({{7, 0, "甲", " 110101199001011234 ", {}, true},
                            {8, 0, "丙", "999", {}, false},
                            {9, 0, "乙", "11010119900101567x", {}, true}});
        rig->markOpen(5);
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
        QVERIFY(QDir().mkpath(rig->group.recordFolder()));
        QFile old(temp);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an earlier call never confirmed");
        old.close();

        rig->model().setSubItem(0, PassengerRow::Monitor, "完成拨号"); // an earlier run's text is cleared
        rig->panel->RzToolButton4->click();
        QCOMPARE(rig->monitor(0), QString());
        QCOMPARE(rig->selected(), std::vector<int>{0});
        dialOnePassenger(0, "完成拨号");
        QCOMPARE(rig->selected(), (std::vector<int>{0, 2})); // the next passenger joins the highlight
        dialOnePassenger(2, end);
        QCOMPARE(rig->monitor(1), QString());
        QVERIFY(!batch().Timer.isActive());

        QCOMPARE(rig->ubox->callsOf("send"), (QStringList{"send 5 1", "send 5  110101199001011234 #", "send 5 1",
                                                          "send 5 1", "send 5 11010119900101567*#", "send 5 1"}));
        QCOMPARE(rig->ubox->callsOf("record"), record ? QStringList{"record 5 " + temp} : QStringList{});
        if (record && rc >= 0) {
            // The earlier temporary file was removed before the new recording began.
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("RIFF fake recording 1"));
        } else {
            QCOMPARE(QFile::exists(temp), !record);
        }
        QCOMPARE(QApplication::focusWidget(), rig->panel->InputOrderID);
        QCOMPARE(rig->memoLines().count("0.成功拨号"), 6);
    }

    void productOneWaitsInsideEverySend() {
        QStringList waits;
        Pause::setHandler([&](int ms) { waits.append(QString::number(ms)); });
        rig->ubox->product = 4;
        rig->panel->RzToolButton4->click();
        dialOnePassenger(0, "完成拨号");
        QCOMPARE(waits, (QStringList{"2000", "2000", "2000"}));
        Pause::setHandler([](int) {});
    }

    void idNumberEndsInLowerX() {
        rig->model().setTicked(0, false);
        rig->panel->RzToolButton4->click();
        ticks(9, 2);
        QCOMPARE(rig->ubox->callsOf("send").last(), QStringLiteral("send 5 11010119900101567*#"));
    }

    // Rows A, B, C where B has no ID number: after A the run ends as if B and C were not there.
    void emptyIdNumberEndsTheRun() {
        rig->setPassengers({{1, 0, "A", "111", {}, true}, {2, 0, "B", "  ", {}, true}, {3, 0, "C", "333", {}, true}});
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
        rig->setPassengers({{1, 0, "A", firstId, {}, firstTicked}, {2, 0, "B", "2", {}, false}});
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

    void idNumberNotOpen() {
        rig->panel->RzToolButton4->click();
        ticks(6, 0);
        rig->ubox->next("send", -7);
        ticks(3, 0);
        QCOMPARE(rig->monitor(0), QStringLiteral("设备尚未打开通讯"));
        QCOMPARE(rig->shown(), QStringList{"设备尚未打开通讯"});
        QCOMPARE(Prompt::Test::shown()[0].icon, Prompt::Icon::Critical);
        QVERIFY(!batch().Timer.isActive());
    }

    void secondOneUnplugged() {
        rig->panel->RzToolButton4->click();
        ticks(9, 0);
        rig->ubox->next("send", -2);
        ticks(3, 0);
        QCOMPARE(rig->monitor(0), QStringLiteral("等待拨1(1s)::3"));
        QCOMPARE(rig->shown(), QStringList{"找不到设备，可能设备已经被拔出,请重试."});
        QVERIFY(!batch().Timer.isActive());
        QCOMPARE(rig->monitor(2), QString());
    }

    void unreportedResultEndsSilently() {
        rig->panel->RzToolButton4->click();
        rig->ubox->next("send", -13);
        ticks(6, 0);
        QCOMPARE(rig->monitor(0), QStringLiteral("正在拨 1 "));
        QVERIFY(!batch().Timer.isActive());
        QCOMPARE(rig->shown(), QStringList{});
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
        rig->setPassengers({{3, 0, "新", "5", {}, false}, {7, 0, "甲", "110101199001011234", {}, false}});
        QCOMPARE(ticks(1, 1), QStringList{"等待拨1(4s):3"});
        QCOMPARE(rig->monitor(0), QString());
        ticks(3 + 3, 1);
        QCOMPARE(rig->ubox->callsOf("send").last(), QStringLiteral("send 5 110101199001011234#"));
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
