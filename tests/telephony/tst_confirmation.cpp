// Order confirmation and the record button.
#include "TelephonyRig.h"
#include "common/RecordingPaths.h"
#include "common/Settings.h"
#include "support/TinyDisk.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/mount.h>

class TestConfirmation : public QObject {
    Q_OBJECT
    std::unique_ptr<TelephonyRig> rig;

    OrderConfirmation& confirmation() { return rig->ctl->confirmation; }
    QString folder() const { return rig->group.recordFolder(); }
    QString temp() const { return rig->group.tempRecordFile(); }
    // The temporary recording the batch sequence would have left, for the passengers listed; of no passenger this
    // program run knows when thisCall is false (an earlier run's, say).
    void makeTemp(const QByteArray& content = "RIFF this call", bool thisCall = true) {
        QVERIFY(QDir().mkpath(folder()));
        QFile f(temp());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        QList<qint64> passengers;
        for (int i = 0; i < rig->model().count(); ++i)
            passengers.append(rig->model().uniqid(i));
        if (!thisCall) return;
        rig->ctl->recording.started(passengers);
        rig->tickedKeyedOnCall();
    }
    static QByteArray contentOf(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString stored(qint64 id) {
        return rig->folder.text(QStringLiteral("select Status || '|' || ifnull(OrderID, '') from _Customer "
                                               "where Uniqid = %1")
                                    .arg(id));
    }
    void fillInputs(const QString& order) {
        rig->panel->InputOrderID->setText(order);
        rig->panel->Title->setText("乘客数量");
        rig->panel->ShowDigit->setText("2");
    }
    void checkInputs(bool cleared) {
        QCOMPARE(rig->panel->InputOrderID->text().isEmpty(), cleared);
        QCOMPARE(rig->panel->Title->text().isEmpty(), cleared);
        QCOMPARE(rig->panel->ShowDigit->text().isEmpty(), cleared);
    }

private slots:
    void init() {
        rig = std::make_unique<TelephonyRig>();
        rig->ctl->connection.UboxHandle = 5;
    }
    void cleanup() {
        VERIFY_PROMPTS_USED();
        rig.reset();
    }

    void statement() {
        QCOMPARE(OrderConfirmation::bookingStatement("E123", {7, 9}),
                 QStringLiteral("update _Customer set status=2,OrderID='E123' where uniqid in (7,9)"));
        QCOMPARE(OrderConfirmation::bookingStatement("O'Brien''s", {3}),
                 QStringLiteral("update _Customer set status=2,OrderID='O''Brien''''s' where uniqid in (3)"));
    }

    void confirmTwoPassengers() {
        rig->storePassengers({{7, 0, "甲", "1", {}, true}, {8, 0, "丙", "3", {}, false}, {9, 0, "乙", "2", {}, true}});
        rig->select(0);
        rig->select(1);
        rig->select(2);
        makeTemp();
        fillInputs(" E123 ");
        rig->panel->ComfirmOrderID->click();
        QCOMPARE(stored(7), QStringLiteral("2|E123"));
        QCOMPARE(stored(9), QStringLiteral("2|E123"));
        QCOMPARE(stored(8), QStringLiteral("0|"));
        for (int row : {0, 2}) {
            QCOMPARE(rig->model().row(row).caption, QStringLiteral("已订票"));
            QCOMPARE(rig->model().row(row).statusIcon, 2);
            QCOMPARE(rig->model().subItem(row, PassengerRow::OrderID), QStringLiteral("E123"));
            QVERIFY(!rig->model().isTicked(row));
        }
        QCOMPARE(rig->model().row(1).caption, QStringLiteral("未处理"));
        QCOMPARE(rig->selected(), std::vector<int>{1}); // booked rows leave the highlight
        QCOMPARE(rig->ubox->calls, QStringList{"stop 5"});
        QVERIFY(!QFile::exists(temp()));
        QCOMPARE(contentOf(folder() + "E123.wav"), QByteArray("RIFF this call"));
        // The recording column says so at once, for the booked rows only.
        QCOMPARE(rig->model().subItem(0, PassengerRow::Recording), QStringLiteral("有"));
        QCOMPARE(rig->model().subItem(2, PassengerRow::Recording), QStringLiteral("有"));
        QCOMPARE(rig->model().subItem(1, PassengerRow::Recording), QStringLiteral("无"));
        checkInputs(true);
        QCOMPARE(rig->shown(), QStringList{});
    }

    void enterConfirms_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("return") << int(Qt::Key_Return);
        QTest::newRow("keypad enter") << int(Qt::Key_Enter);
    }
    void enterConfirms() {
        QFETCH(int, key);
        rig->storePassengers({{7, 0, "甲", "1", {}, true}});
        rig->tickedKeyedOnCall();
        fillInputs("E9");
        QTest::keyClick(rig->panel->InputOrderID, Qt::Key(key));
        QCOMPARE(stored(7), QStringLiteral("2|E9"));
        checkInputs(true);
        // Other keys type as usual.
        QTest::keyClicks(rig->panel->InputOrderID, "E1");
        QCOMPARE(rig->panel->InputOrderID->text(), QStringLiteral("E1"));
    }

    void apostropheInOrderNumber() {
        rig->storePassengers({{7, 0, "甲", "1", {}, true}});
        makeTemp();
        fillInputs("E'12");
        rig->panel->ComfirmOrderID->click();
        QCOMPARE(stored(7), QStringLiteral("2|E'12"));
        QVERIFY(QFile::exists(folder() + "E'12.wav"));
    }

    void replacement_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << int(Prompt::Yes);
        QTest::newRow("no") << int(Prompt::No);
    }
    void replacement() {
        QFETCH(int, answer);
        const bool yes = answer == Prompt::Yes;
        rig->storePassengers({{1, 0, "甲", "1", {}, true}, {2, 2, "乙", "2", "E7", true}, {3, 0, "丙", "3", {}, true}});
        rig->select(0);
        makeTemp();
        fillInputs("E8");
        Prompt::Test::answer(answer);
        rig->panel->ComfirmOrderID->click();
        QCOMPARE(rig->shown(), QStringList{"以下 1 位乘客已有订单号：乙（E7）\n是否要替换为订单号 E8？"});
        QCOMPARE(Prompt::Test::shown()[0].icon, Prompt::Icon::Question);
        for (qint64 id : {1, 3})
            QCOMPARE(stored(id), yes ? QStringLiteral("2|E8") : QStringLiteral("0|"));
        QCOMPARE(stored(2), yes ? QStringLiteral("2|E8") : QStringLiteral("2|E7"));
        QCOMPARE(QFile::exists(temp()), !yes);
        QCOMPARE(QFile::exists(folder() + "E8.wav"), yes);
        QCOMPARE(rig->ubox->calls, yes ? QStringList{"stop 5"} : QStringList{});
        checkInputs(yes);
        // Declined: the row already shown as booked in this pass gets its display back.
        QCOMPARE(rig->model().row(0).caption, yes ? QStringLiteral("已订票") : QStringLiteral("未处理"));
        QCOMPARE(rig->model().row(0).statusIcon, yes ? 2 : 0);
        QCOMPARE(rig->model().subItem(0, PassengerRow::OrderID), yes ? QStringLiteral("E8") : QString());
        QCOMPARE(rig->model().isTicked(0), !yes);
        QCOMPARE(rig->model().isTicked(1), !yes);
        QCOMPARE(rig->selected(), yes ? std::vector<int>{} : std::vector<int>{0});
        QCOMPARE(rig->model().subItem(1, PassengerRow::OrderID), yes ? QStringLiteral("E8") : QStringLiteral("E7"));
    }

    // A long list whose Uniqids are out of order, a scattered tick and highlight, and one ticked passenger already
    // booked half-way down: exactly the ticked rows are booked, or (declined) every row shows what it showed before.
    void manyTickedRows_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("replace") << int(Prompt::Yes);
        QTest::newRow("decline") << int(Prompt::No);
    }
    void manyTickedRows() {
        QFETCH(int, answer);
        const bool yes = answer == Prompt::Yes;
        const int n = 600, alreadyBooked = 300;
        const auto uniqid = [n](int i) { return qint64(1000 + (i * 7919) % n); };
        std::vector<Passenger> list;
        for (int i = 0; i < n; ++i)
            list.push_back({uniqid(i), i == alreadyBooked ? 2 : i % 2, QStringLiteral("乘客%1").arg(i), QString::number(i),
                            i == alreadyBooked ? QStringLiteral("E7") : QString(), i % 3 == 0});
        rig->storePassengers(list);
        for (int i = 0; i < n; i += 5)
            rig->select(i);
        fillInputs("E5");
        rig->tickedKeyedOnCall();
        Prompt::Test::answer(Prompt::Button(answer));
        rig->panel->ComfirmOrderID->click();

        // One question for all of them, naming those that have an order number.
        QCOMPARE(rig->shown(),
                 QStringList{QStringLiteral("以下 1 位乘客已有订单号：乘客%1（E7）\n是否要替换为订单号 E5？").arg(alreadyBooked)});
        std::vector<int> highlighted;
        for (int i = 0; i < n; ++i) {
            const bool booked = yes && i % 3 == 0;
            const QString was = i == alreadyBooked ? QStringLiteral("2|E7") : QStringLiteral("%1|").arg(i % 2);
            QCOMPARE(stored(uniqid(i)), booked ? QStringLiteral("2|E5") : was);
            QCOMPARE(rig->model().uniqid(i), uniqid(i));
            QCOMPARE(rig->model().caption(i), PassengerModel::statusText(booked ? 2 : i == alreadyBooked ? 2 : i % 2));
            QCOMPARE(rig->model().subItem(i, PassengerRow::OrderID),
                     booked ? QStringLiteral("E5") : i == alreadyBooked ? QStringLiteral("E7") : QString());
            QCOMPARE(rig->model().isTicked(i), !yes && i % 3 == 0);
            QCOMPARE(rig->model().subItem(i, PassengerRow::Name), QStringLiteral("乘客%1").arg(i));
            if (i % 5 == 0 && !booked)
                highlighted.push_back(i);
        }
        QCOMPARE(rig->selected(), highlighted);
    }

    // The ticked passengers are not exactly those keyed on the current call (or nobody was keyed): one question,
    // naming them, answered No unless the operator says yes; booked only on Yes.
    void tickedAreNotTheCalls_data() {
        QTest::addColumn<QList<qint64>>("keyed"); // on the current call
        QTest::addColumn<int>("answer");          // 0: no question expected
        QTest::addColumn<QString>("question");
        QTest::newRow("no call, no")
            << QList<qint64>{} << int(Prompt::No) << "以下乘客没有在本次通话中拨号：甲、乙\n仍要记入订单号 E3 吗？";
        QTest::newRow("no call, yes")
            << QList<qint64>{} << int(Prompt::Yes) << "以下乘客没有在本次通话中拨号：甲、乙\n仍要记入订单号 E3 吗？";
        QTest::newRow("one of them keyed, no")
            << QList<qint64>{7} << int(Prompt::No) << "以下乘客没有在本次通话中拨号：乙\n仍要记入订单号 E3 吗？";
        QTest::newRow("one keyed left unticked, yes")
            << QList<qint64>{7, 8, 9} << int(Prompt::Yes)
            << "本次通话中拨号的以下乘客没有勾选，不会记入这个订单号：丙\n仍要只为勾选的乘客记入订单号 E3 吗？";
        QTest::newRow("exactly the call's") << QList<qint64>{9, 7} << 0 << "";
    }
    void tickedAreNotTheCalls() {
        QFETCH(QList<qint64>, keyed);
        QFETCH(int, answer);
        QFETCH(QString, question);
        rig->storePassengers({{7, 0, "甲", "1", {}, true}, {8, 0, "丙", "3", {}, false}, {9, 0, "乙", "2", {}, true}});
        rig->keyedOnCall(keyed);
        if (answer) Prompt::Test::answer(Prompt::Button(answer));
        fillInputs("E3");
        rig->panel->ComfirmOrderID->click();
        const bool booked = question.isEmpty() || answer == Prompt::Yes;
        QCOMPARE(rig->shown(), question.isEmpty() ? QStringList{} : QStringList{question});
        if (!question.isEmpty()) QCOMPARE(Prompt::Test::shown()[0].icon, Prompt::Icon::Question);
        for (qint64 id : {7, 9})
            QCOMPARE(stored(id), booked ? QStringLiteral("2|E3") : QStringLiteral("0|"));
        QCOMPARE(stored(8), QStringLiteral("0|"));
        QCOMPARE(rig->model().isTicked(0), !booked);
        QCOMPARE(rig->model().caption(0), PassengerModel::statusText(booked ? 2 : 0));
        checkInputs(booked);
    }

    // Booked from the recording of an earlier call on which they were keyed but never confirmed: the question
    // (they were not keyed on this call), then the kept recording becomes the order's, and they are keyed no longer.
    void bookedFromAnEarlierCallsRecording() {
        rig->storePassengers({{7, 0, "甲", "1", {}, true}, {9, 0, "乙", "2", {}, true}});
        QVERIFY(QDir().mkpath(folder()));
        QFile kept(folder() + "未确认录音_20270102_101010.wav");
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.write("RIFF the earlier call");
        kept.close();
        for (qint64 id : {7, 9})
            rig->folder.exec(QStringLiteral("insert into _Keyed(uCustomer,uGroup,CallKey,KeyedAt,Recording) values "
                                            "(%1,1,'c1','2027-01-02 10:10:10','未确认录音_20270102_101010')")
                                 .arg(id));
        rig->passengers->RefreshData({});
        QCOMPARE(rig->model().data(rig->model().index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("已拨未确认"));
        QCOMPARE(rig->monitor(0), QStringLiteral("已拨未确认 2027-01-02 10:10:10"));
        rig->model().setAllTicked(true);
        Prompt::Test::answer(Prompt::Yes);
        fillInputs("E44");
        rig->panel->ComfirmOrderID->click();
        QCOMPARE(rig->shown(), QStringList{"以下乘客没有在本次通话中拨号：甲、乙\n仍要记入订单号 E44 吗？"});
        for (qint64 id : {7, 9})
            QCOMPARE(stored(id), QStringLiteral("2|E44"));
        QCOMPARE(rig->folder.scalar("select count(*) from _Keyed"), 0);
        QCOMPARE(contentOf(folder() + "E44.wav"), QByteArray("RIFF the earlier call"));
        QVERIFY(!QFile::exists(kept.fileName()));
        QCOMPARE(rig->model().data(rig->model().index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("已订票"));
        QCOMPARE(rig->monitor(0), QString());
        QCOMPARE(rig->model().subItem(0, PassengerRow::Recording), QStringLiteral("有"));
    }

    void emptyOrderNumber() {
        rig->storePassengers({{7, 0, "甲", "1", {}, true}});
        fillInputs("   ");
        rig->window->show();
        QVERIFY(QTest::qWaitForWindowActive(rig->window.get()));
        rig->panel->ComfirmOrderID->setFocus();
        rig->panel->ComfirmOrderID->click();
        QCOMPARE(rig->shown(), QStringList{"请输入订单号."});
        QCOMPARE(Prompt::Test::shown()[0].icon, Prompt::Icon::Warning);
        QVERIFY(rig->panel->InputOrderID->hasFocus());
        QCOMPARE(stored(7), QStringLiteral("0|"));
        QVERIFY(rig->model().isTicked(0));
        QCOMPARE(rig->ubox->calls, QStringList{});
    }

    void noTickedPassenger() {
        rig->storePassengers({{7, 0, "甲", "1", {}, false}});
        makeTemp();
        fillInputs("E1");
        rig->panel->ComfirmOrderID->click();
        QCOMPARE(rig->shown(), QStringList{"请选择乘客."});
        QCOMPARE(rig->ubox->calls, QStringList{});
        QVERIFY(QFile::exists(temp()));
        checkInputs(false);
    }

    // An order number that would lead the recording out of the group's folder is refused before anything is stored.
    void unsafeOrderNumber_data() {
        QTest::addColumn<QString>("order");
        QTest::newRow("slash") << "../../E1";
        QTest::newRow("backslash") << "a\\b";
        QTest::newRow("dot dot") << "..";
        QTest::newRow("dot") << ".";
        QTest::newRow("1,000 characters") << QString(1000, QLatin1Char('E'));
    }
    void unsafeOrderNumber() {
        QFETCH(QString, order);
        rig->storePassengers({{7, 0, "甲", "1", {}, true}});
        makeTemp();
        fillInputs(order);
        rig->panel->ComfirmOrderID->click();
        QCOMPARE(rig->shown(), QStringList{RecordingPaths::unsafeOrderMessage(order)});
        QCOMPARE(stored(7), QStringLiteral("0|"));
        QVERIFY(rig->model().isTicked(0));
        QVERIFY(QFile::exists(temp()));
        QCOMPARE(rig->ubox->calls, QStringList{});
    }

    // A recording already filed under the order number is never replaced.
    void existingRecordingIsKept() {
        rig->storePassengers({{7, 0, "甲", "1", {}, true}});
        makeTemp("second call");
        QFile first(folder() + "E5.wav");
        QVERIFY(first.open(QIODevice::WriteOnly));
        first.write("first call");
        first.close();
        QFile other(folder() + "E5(2).wav");
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("another");
        other.close();
        fillInputs("E5");
        rig->panel->ComfirmOrderID->click();
        QCOMPARE(contentOf(folder() + "E5.wav"), QByteArray("first call"));
        QCOMPARE(contentOf(folder() + "E5(2).wav"), QByteArray("another"));
        QCOMPARE(contentOf(folder() + "E5(3).wav"), QByteArray("second call"));
        QCOMPARE(rig->shown(), QStringList{"订单号\"E5\"已有录音文件，本次录音另存为\"E5(3).wav\"。"});
        QCOMPARE(Prompt::Test::shown()[0].icon, Prompt::Icon::Information);
        QCOMPARE(stored(7), QStringLiteral("2|E5"));
    }

    // A temporary recording that is not the call of the passengers confirmed (here one left by an earlier run) is
    // not filed under the order number: it is kept as unconfirmed, and the operator is told.
    void earlierCallsRecordingIsNotFiled_data() {
        QTest::addColumn<bool>("otherPassengers"); // false: a recording of nobody this run knows
        QTest::newRow("earlier run") << false;
        QTest::newRow("other passengers' call") << true;
    }
    void earlierCallsRecordingIsNotFiled() {
        QFETCH(bool, otherPassengers);
        rig->storePassengers({{7, 0, "甲", "1", {}, false}});
        makeTemp("an earlier call", otherPassengers);
        rig->storePassengers({{8, 0, "乙", "2", {}, true}});
        fillInputs("E6");
        Prompt::Test::answer(Prompt::Yes); // booked though not keyed on this call
        rig->panel->ComfirmOrderID->click();
        QCOMPARE(stored(8), QStringLiteral("2|E6"));
        QVERIFY(!QFile::exists(folder() + "E6.wav"));
        QVERIFY(!QFile::exists(temp()));
        const QStringList kept = QDir(folder()).entryList({"未确认录音_*.wav"}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(contentOf(folder() + kept[0]), QByteArray("an earlier call"));
        QCOMPARE(rig->shown(), QStringList({"以下乘客没有在本次通话中拨号：乙\n仍要记入订单号 E6 吗？",
                                            "临时录音是较早一次未确认订单号的通话录音，没有存为订单号\"E6\"的录音，已另存为\"" +
                                                kept[0] + "\"。"}));
        QCOMPARE(rig->model().subItem(0, PassengerRow::Recording), QStringLiteral("无"));
        checkInputs(true);
    }

    // Recorded by hand into the group's temporary recording during this call, and a batch sequence run after it:
    // the confirmation files it under the order number.
    void recordingByHandIsThisCalls() {
        rig->storePassengers({{8, 0, "乙", "2", {}, true}});
        QVERIFY(QDir().mkpath(folder()));
        Prompt::Test::answerText(temp());
        rig->panel->RecordVoice->click();
        QCOMPARE(rig->ubox->calls, QStringList{"record 5 " + temp()});
        makeTemp("by hand", false);
        rig->ctl->recording.newCall();
        rig->tickedKeyedOnCall();
        fillInputs("E8");
        rig->panel->ComfirmOrderID->click();
        QCOMPARE(stored(8), QStringLiteral("2|E8"));
        QCOMPARE(contentOf(folder() + "E8.wav"), QByteArray("by hand"));
        QVERIFY(QDir(folder()).entryList({"未确认录音_*.wav"}, QDir::Files).isEmpty());
    }

    void withoutRecordingTheFolderIsStillMade() {
        rig->storePassengers({{7, 0, "甲", "1", {}, true}});
        rig->tickedKeyedOnCall();
        fillInputs("E2");
        QVERIFY(!QFileInfo::exists(folder()));
        rig->panel->ComfirmOrderID->click();
        QVERIFY(QFileInfo(folder()).isDir());
        QCOMPARE(stored(7), QStringLiteral("2|E2"));
        QCOMPARE(rig->ubox->calls, QStringList{"stop 5"});
        QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList{});
    }

    // The recording cannot be filed (its folder turned read-only under the call): the booking stands, the recording
    // stays where it is and the operator is told the cause. An order number too long for a file name never gets
    // this far: it is refused where it is typed (unsafeOrderNumber).
    void moveFailureIsReported() {
        rig->storePassengers({{7, 0, "甲", "1", {}, true}});
        makeTemp();
        const QByteArray dir = QFile::encodeName(folder());
        QVERIFY2(::mount(dir.constData(), dir.constData(), nullptr, MS_BIND, nullptr) == 0, "bind mount (needs root)");
        const bool readOnly = ::mount(nullptr, dir.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
        fillInputs("E2");
        rig->panel->ComfirmOrderID->click();
        ::umount2(dir.constData(), MNT_DETACH);
        QVERIFY(readOnly);
        QCOMPARE(rig->shown(), QStringList{"录音文件无法保存为\"" + folder() + "E2.wav\"（磁盘是只读的），录音仍保留在\"" +
                                           temp() + "\"。"});
        QCOMPARE(Prompt::Test::shown()[0].icon, Prompt::Icon::Critical);
        QVERIFY(QFile::exists(temp()));
        QCOMPARE(stored(7), QStringLiteral("2|E2"));
    }

    // With an office share set, the confirmation files the recording there (another file system: a copy, whole);
    // a share that is missing, read-only or full keeps it in the group's local folder, and the operator is told
    // which folder failed and why. Nothing is half-written in the share and the booking stands either way.
    void sharedFolder_data() {
        QTest::addColumn<QString>("share");  // "tmpfs", "missing", "read-only", "full"
        QTest::addColumn<QString>("reason"); // empty: filed in the share
        QTest::newRow("filed") << "tmpfs"
                               << "";
        QTest::newRow("missing") << "missing"
                                 << "文件夹不存在或共享没有连接";
        QTest::newRow("read-only") << "read-only"
                                   << "磁盘是只读的";
        QTest::newRow("full") << "full"
                              << "磁盘空间不足";
    }
    void sharedFolder() {
        QFETCH(QString, share);
        QFETCH(QString, reason);
        const QString base = rig->folder.path() + "office";
        QVERIFY(Settings().setValue(RecordingPaths::SharedFolderKey, base));
        std::unique_ptr<TinyDisk> disk;
        if (share == "tmpfs" || share == "full") {
            disk = std::make_unique<TinyDisk>(base, share == "full" ? 256 : 1024, share == "full" ? 8 : 800);
            QVERIFY2(disk->ok(), qPrintable(disk->error()));
        }
        const QByteArray dir = QFile::encodeName(base);
        if (share == "read-only") {
            QVERIFY(QDir().mkpath(base));
            QVERIFY2(::mount(dir.constData(), dir.constData(), nullptr, MS_BIND, nullptr) == 0,
                     "bind mount (needs root)");
            QVERIFY(::mount(nullptr, dir.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0);
        }
        const QString shared = RecordingPaths::sharedGroupFolder(rig->group.groupName);
        QCOMPARE(shared, base + "/春运一组/");
        rig->storePassengers({{7, 0, "甲", "1", {}, true}, {8, 0, "乙", "2", {}, false}});
        const QByteArray call = QByteArray(64 * 1024, 'r'); // bigger than what the full share has left
        makeTemp(call);
        fillInputs("E7");
        rig->panel->ComfirmOrderID->click();
        if (share == "read-only") ::umount2(dir.constData(), MNT_DETACH);
        QCOMPARE(stored(7), QStringLiteral("2|E7"));
        QVERIFY(!QFile::exists(temp()));
        const QString filed = (reason.isEmpty() ? shared : folder()) + "E7.wav";
        QCOMPARE(contentOf(filed), call);
        QCOMPARE(rig->model().subItem(0, PassengerRow::Recording), QStringLiteral("有"));
        if (reason.isEmpty()) {
            QCOMPARE(rig->shown(), QStringList{});
            QVERIFY(!QFile::exists(folder() + "E7.wav"));
            // The other seats' accounts read it, and file theirs beside it, through the share's group.
            QVERIFY(QFileInfo(filed).permissions().testFlag(QFileDevice::ReadGroup));
            QVERIFY(QFileInfo(shared).permissions().testFlag(QFileDevice::WriteGroup));
            return;
        }
        QCOMPARE(rig->shown(), QStringList{"共享录音文件夹\"" + base + "/春运一组\"无法使用（" + reason +
                                           "），录音已保存在本机\"" + filed + "\"。"});
        QCOMPARE(Prompt::Test::shown()[0].icon, Prompt::Icon::Warning);
        // A share that is not there is never made here: it would be a local folder no other seat sees.
        if (share == "missing") QVERIFY(!QFileInfo::exists(base));
        // Nothing half-copied is left in the share, not even a temporary file.
        if (share == "full")
            QCOMPARE(QDir(shared).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
    }

    void databaseErrorRestoresRows() {
        rig->storePassengers({{7, 0, "甲", "1", {}, true}});
        makeTemp();
        rig->folder.exec("create trigger refuse before update on _Customer begin select raise(abort, 'refused'); end");
        fillInputs("E4");
        rig->panel->ComfirmOrderID->click();
        QCOMPARE(Prompt::Test::shown().size(), 1);
        QCOMPARE(Prompt::Test::shown()[0].title, QStringLiteral("错误"));
        QVERIFY(rig->shown()[0].contains("refused"));
        QCOMPARE(rig->model().row(0).caption, QStringLiteral("未处理"));
        QVERIFY(rig->model().isTicked(0));
        QVERIFY(QFile::exists(temp()));
        QCOMPARE(rig->ubox->calls, QStringList{});
        checkInputs(false);
    }

    void recordButton() {
        const QString path = rig->folder.path() + "calls/电话录音";
        Prompt::Test::answerText(path);
        rig->panel->RecordVoice->click();
        const Prompt::Shown& s = Prompt::Test::shown()[0];
        QCOMPARE(s.kind, QStringLiteral("save"));
        QCOMPARE(s.text, QStringLiteral("录音文件(*.wav)"));
        QCOMPARE(s.suggested, QStringLiteral("电话录音文件"));
        QCOMPARE(s.folder, folder()); // the group's recording folder, not the last folder of another dialog
        QCOMPARE(rig->ubox->calls, QStringList{"record 5 " + path + ".wav"}); // the default extension is added
        QCOMPARE(rig->panel->RecordVoice->text(), QStringLiteral("停止"));
        QCOMPARE(rig->panel->RecordVoice->property("tag").toInt(), 1);
        QCOMPARE(rig->panel->RecordVoice->property("imageIndex").toInt(), 26);
        rig->panel->RecordVoice->click();
        QCOMPARE(rig->ubox->calls.last(), QStringLiteral("stop 5"));
        QCOMPARE(rig->panel->RecordVoice->text(), QStringLiteral("录音"));
        QCOMPARE(rig->panel->RecordVoice->property("tag").toInt(), 0);
        QCOMPARE(rig->panel->RecordVoice->property("imageIndex").toInt(), 27);
    }

    // Pressed twice with the default name: the second time the first recording is not replaced without asking.
    void recordButtonTwiceWithTheDefaultName_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("keep") << int(Prompt::No);
        QTest::newRow("replace") << int(Prompt::Yes);
    }
    void recordButtonTwiceWithTheDefaultName() {
        QFETCH(int, answer);
        const QString path = folder() + "电话录音文件.wav";
        Prompt::Test::answerText(folder() + "电话录音文件");
        rig->panel->RecordVoice->click();
        rig->panel->RecordVoice->click(); // stop
        QCOMPARE(contentOf(path), QByteArray("RIFF fake recording 1"));
        // The second time the question is about the file that would be written, extension and all.
        Prompt::Test::answerText(folder() + "电话录音文件");
        Prompt::Test::answer(answer);
        rig->panel->RecordVoice->click();
        QCOMPARE(rig->shown().last(), "文件\"" + path + "\"已存在，是否要替换？");
        const bool replace = answer == Prompt::Yes;
        QCOMPARE(rig->ubox->callsOf("record").size(), replace ? 2 : 1);
        QCOMPARE(contentOf(path), replace ? QByteArray("RIFF fake recording 2") : QByteArray("RIFF fake recording 1"));
        QCOMPARE(rig->panel->RecordVoice->text(), replace ? QStringLiteral("停止") : QStringLiteral("录音"));
    }

    void recordButtonResults_data() {
        QTest::addColumn<int>("rc");
        QTest::addColumn<bool>("recording");
        QTest::newRow("0") << 0 << true;
        QTest::newRow("3") << 3 << true;
        QTest::newRow("-7") << -7 << false;
        QTest::newRow("-11") << -11 << false;
    }
    void recordButtonResults() {
        QFETCH(int, rc);
        QFETCH(bool, recording);
        rig->ubox->next("record", rc);
        Prompt::Test::answerText(rig->folder.path() + "x.wav");
        rig->panel->RecordVoice->click();
        QCOMPARE(rig->panel->RecordVoice->text(), recording ? QStringLiteral("停止") : QStringLiteral("录音"));
        QCOMPARE(rig->shown().size(), recording ? 1 : 2);
        if (!recording)
            QCOMPARE(rig->shown().last(),
                     "电话盒没有开始录音到\"" + rig->folder.path() + "x.wav\"，请检查通讯是否启动。");
    }

    // The record button's dialog opens in the group's folder; a bare name lands there, never in the working folder.
    void recordButtonBareNameGoesToTheGroupsFolder() {
        Prompt::Test::answerText("手录");
        rig->panel->RecordVoice->click();
        QCOMPARE(Prompt::Test::shown().first().folder, rig->group.recordFolder());
        QCOMPARE(rig->ubox->callsOf("record"), QStringList{"record 5 " + rig->group.recordFolder() + "手录.wav"});
    }

    // A folder that cannot take a recording is said before the dialog, which then opens elsewhere; a chosen folder
    // that cannot take one is said with its cause, and the box is not asked to record into it.
    void recordButtonOnAFullDisk() {
        TinyDisk disk(rig->group.recordFolder());
        QVERIFY2(disk.ok(), qPrintable(disk.error()));
        disk.fill();
        const QString folder = rig->group.recordFolder();
        Prompt::Test::answerText(folder + "x.wav");
        rig->panel->RecordVoice->click();
        const QString full = QStringLiteral("磁盘空间不足（只剩 0 KB）");
        QCOMPARE(rig->shown(),
                 (QStringList{"录音文件夹\"" + folder + "\"无法保存录音：" + full + "。\n请另选一个文件夹保存录音。",
                              "录音文件(*.wav)", "无法在文件夹\"" + folder.chopped(1) + "\"中录音：" + full + "。"}));
        QCOMPARE(Prompt::Test::shown().at(1).folder, QDir::homePath());
        QCOMPARE(rig->ubox->callsOf("record"), QStringList{});
        QCOMPARE(rig->panel->RecordVoice->text(), QStringLiteral("录音"));
    }

    void recordButtonCancelled() {
        Prompt::Test::cancel();
        rig->panel->RecordVoice->click();
        QCOMPARE(rig->ubox->calls, QStringList{});
        QCOMPARE(rig->panel->RecordVoice->text(), QStringLiteral("录音"));
    }

    // Confirming stops the library's recording, but the button keeps offering to stop until pressed.
    void confirmationDuringManualRecording() {
        rig->storePassengers({{7, 0, "甲", "1", {}, true}});
        Prompt::Test::answerText(rig->folder.path() + "manual.wav");
        rig->panel->RecordVoice->click();
        rig->tickedKeyedOnCall();
        fillInputs("E1");
        rig->panel->ComfirmOrderID->click();
        QCOMPARE(rig->ubox->calls.last(), QStringLiteral("stop 5"));
        QCOMPARE(rig->panel->RecordVoice->text(), QStringLiteral("停止"));
    }
};

QTEST_MAIN(TestConfirmation)
#include "tst_confirmation.moc"
