/*
 * Runs the passenger list's context-menu commands on a panel with a database behind it and checks
 * the model, the tables and the prompts shown. A test adds passengers, loads the list, selects
 * rows, queues the answers and then runs the command, through its menu action or by a direct call.
 * Answers have to be queued first because the command asks while it runs. Each test builds its own
 * PassengerFixture, so its rows, files and ticks do not lean on another test.
 */
#include "PassengerFixture.h"

#include "common/Prompt.h"
#include "passengers/PassengerCommands.h"

#include <QtTest>

// The passenger keyed at seat3@vm on a call never confirmed; claimed: on the server that seat's claim still runs.
static void keyAtSeat3(PassengerFixture& f, qint64 id, bool claimed) {
    // The seat and the time written here come back in the Monitor text that releaseKeyed()
    // expects. The row goes straight to the database, so a list loaded earlier does not know of
    // it.
    f.folder.exec(QStringLiteral("insert into _Keyed(uCustomer,uGroup,Seat,SeatKey,CallKey,KeyedAt,Recording) "
                                 "values(%1,%2,'seat3@vm','k3','c3','2027-01-02 20:01:02','')")
                      .arg(id)
                      .arg(f.groupId));
    // now() and make_interval() are PostgreSQL functions, so the claim is written on the server
    // alone. It runs for another hour and is still in force during the test.
    if (claimed && TestFolder::onServer())
        f.folder.exec(QStringLiteral("insert into _Claim(uCustomer,uGroup,Seat,SeatKey,Until) "
                                     "values(%1,%2,'seat3@vm','k3',now()+make_interval(secs=>3600))")
                          .arg(id)
                          .arg(f.groupId));
}

// The context menu's selection, tick, status, deletion and reload commands.
class TestPassengerCommands : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls cleanup() after each test function and after each of its data rows, so the
    // check of the prompts covers them all.
    void cleanup() { VERIFY_PROMPTS_USED(); }

    void menuItems();
    void selectAndTick();
    void tickSelectedWithoutSelection();
    void setStatus_data();
    void setStatus();
    void setStatusDeclined();
    void setStatusWithoutSelection();
    void setStatusFailedStatementChangesNoRow();
    void releaseKeyed_data();
    void releaseKeyed();
    void setStatusEndsKeyedMark_data();
    void setStatusEndsKeyedMark();
    void deleteOne();
    void deleteSeveralKeepsOtherRows();
    void deleteDeclined();
    void deleteWithoutSelection();
    void refresh();
};

void TestPassengerCommands::menuItems() {
    PassengerFixture f;
    QStringList captions;
    for (QAction* a : f.panel->PopupMenu->actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // The comparison is exact: order, separators, accelerators and the trailing blanks of one
    // caption count.
    QCOMPARE(captions, (QStringList{"全选(&A)", "-", "勾选所有", "取消所有勾选", "-", "选中勾选", "选中取消勾选", "-",
                                    "修改乘客信息", "-", "选中设为未处理(&U)", "选中设为挂起(&S)",
                                    "选中设为已订票(&O)           ", "选中设为未处理并清空订单号(&W)",
                                    "选中已拨未确认的乘客设为未订票(&N)...", "-",
                                    "选中项另存为...", "-", "删除选中项(&D)", "-", "刷新(&R)"}));
    // Each status action carries its code as data, and the trigger in setStatus() depends on it.
    for (int code = 0; code < 4; ++code)
        QCOMPARE(f.panel->PopupMenu->findChild<QAction*>(QStringLiteral("NSetStatus%1").arg(code))->data().toInt(),
                 code);
}

void TestPassengerCommands::selectAndTick() {
    PassengerFixture f;
    for (int i = 0; i < 6; ++i)
        f.addPassenger(QString::number(i), QStringLiteral("人%1").arg(i), "1");
    f.load();
    PassengerModel& m = f.panel->model();
    m.setTicked(0, true);
    f.select({1, 3, 4});
    // Ticking adds to the ticks already there: row 0 stays ticked beside 1, 3 and 4, although it
    // is not selected.
    f.panel->PopupMenu->findChild<QAction*>(QStringLiteral("N17"))->trigger();
    QCOMPARE(m.tickedRows(), (std::vector<int>{0, 1, 3, 4}));
    f.select({3});
    // Unticking acts on the selection alone, so 0, 1 and 4 remain.
    f.panel->commands().N18Click();
    QCOMPARE(m.tickedRows(), (std::vector<int>{0, 1, 4}));
    f.panel->commands().N14Click();
    QCOMPARE(m.tickedRows().size(), size_t(6));
    f.panel->commands().N15Click();
    QVERIFY(m.tickedRows().empty());
    f.panel->commands().N13Click();
    QCOMPARE(f.panel->selectedRows(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    QVERIFY(m.tickedRows().empty()); // selecting is not ticking
    QCOMPARE(f.folder.scalar("select count(*) from _Customer where Status<>0"), 0);
}

// With nothing selected both commands leave the tick on row 0 and show no prompt, unlike the
// status and delete commands, which warn.
void TestPassengerCommands::tickSelectedWithoutSelection() {
    PassengerFixture f;
    f.addPassenger("1", "甲", "1");
    f.load();
    f.panel->model().setTicked(0, true);
    f.panel->commands().N18Click();
    f.panel->commands().N17Click();
    QCOMPARE(f.panel->model().tickedRows(), (std::vector<int>{0}));
    QVERIFY(Prompt::Test::shown().isEmpty());
}

// Codes 0 to 2 are stored as they are and keep the order number K9. Code 3 is a command, not a
// status value: it stores 0 and empties the order number.
void TestPassengerCommands::setStatus_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("orderId");
    QTest::newRow("0") << 0 << "是否要将选中项设为 未处理 状态?" << "未处理" << 0 << "K9";
    QTest::newRow("1") << 1 << "是否要将选中项设为 挂起 状态?" << "挂起" << 1 << "K9";
    QTest::newRow("2") << 2 << "是否要将选中项设为 已订票 状态?" << "已订票" << 2 << "K9";
    QTest::newRow("3 clears the order")
        << 3 << "是否要将选中项设为 未处理,并清空订单号 状态?" << "未处理" << 0 << "";
}

// Three passengers share the order K9 and its recording; the first and the last are selected, so
// the middle one shows what the command must leave alone.
void TestPassengerCommands::setStatus() {
    QFETCH(int, code);
    QFETCH(QString, question);
    QFETCH(QString, caption);
    QFETCH(int, stored);
    QFETCH(QString, orderId);
    PassengerFixture f;
    const qint64 a = f.addPassenger("1", "甲", "1", 2, "K9");
    const qint64 b = f.addPassenger("2", "乙", "2", 2, "K9");
    const qint64 c = f.addPassenger("3", "丙", "3", 2, "K9");
    f.touchRecording("K9");
    f.load();
    PassengerModel& m = f.panel->model();
    // All are ticked beforehand, so the lost ticks of the changed rows can be told from the kept
    // tick of the other.
    m.setAllTicked(true);
    f.select({f.rowOf(a), f.rowOf(c)});
    Prompt::Test::answer(Prompt::Yes);
    f.panel->PopupMenu->findChild<QAction*>(QStringLiteral("NSetStatus%1").arg(code))->trigger();
    // One question covers the whole selection, not one per row.
    QCOMPARE(Prompt::Test::shown().size(), 1);
    QCOMPARE(Prompt::Test::shown().at(0).text, question);
    QCOMPARE(Prompt::Test::shown().at(0).icon, Prompt::Icon::Question);
    QCOMPARE(Prompt::Test::shown().at(0).title, QStringLiteral("提示"));
    for (qint64 id : {a, c}) {
        const int row = f.rowOf(id);
        QCOMPARE(m.row(row).caption, caption);
        QCOMPARE(m.row(row).statusIcon, stored);
        QVERIFY(!m.isTicked(row));
        QCOMPARE(m.subItem(row, PassengerRow::OrderID), orderId);
        QCOMPARE(m.subItem(row, PassengerRow::Recording), QStringLiteral("有")); // untouched until a reload
        QCOMPARE(f.folder.scalar(QStringLiteral("select Status from _Customer where Uniqid=%1").arg(id)), stored);
        QCOMPARE(f.field(id, "OrderID"), orderId);
    }
    // The row that was not selected keeps everything.
    QCOMPARE(m.row(f.rowOf(b)).caption, QStringLiteral("已订票"));
    QVERIFY(m.isTicked(f.rowOf(b)));
    QCOMPARE(f.field(b, "OrderID"), QStringLiteral("K9"));
    QVERIFY(f.recordingExists("K9"));
    // A reload works the flag out anew: passenger a has no order number left to find a recording
    // by and shows none, though the file of K9 is still there.
    if (code == 3) {
        f.load();
        QCOMPARE(m.subItem(f.rowOf(a), PassengerRow::Recording), QStringLiteral("无"));
    }
}

void TestPassengerCommands::setStatusDeclined() {
    PassengerFixture f;
    const qint64 a = f.addPassenger("1", "甲", "1", 0);
    f.load();
    f.select({0});
    Prompt::Test::answer(Prompt::No);
    f.panel->commands().SetStatus(1);
    QCOMPARE(f.panel->model().row(0).caption, QStringLiteral("未处理"));
    QCOMPARE(f.folder.scalar(QStringLiteral("select Status from _Customer where Uniqid=%1").arg(a)), 0);
}

void TestPassengerCommands::setStatusWithoutSelection() {
    PassengerFixture f;
    f.addPassenger("1", "甲", "1");
    f.load();
    // The missing selection is found before any question is put: the one prompt is the warning, so
    // no answer is queued.
    f.panel->commands().NSetStatus0Click(2);
    QCOMPARE(Prompt::Test::texts(), QStringList{"未选中任何项."});
    QCOMPARE(Prompt::Test::shown().at(0).icon, Prompt::Icon::Warning);
}

// Code 3 would change the caption, the icon, the tick and the order number, so a row changed ahead
// of a statement that then fails would show in any of them.
void TestPassengerCommands::setStatusFailedStatementChangesNoRow() {
    FILE_ENGINE_ONLY();
    PassengerFixture f;
    const qint64 a = f.addPassenger("1", "甲", "1", 2, "K1");
    f.load();
    f.panel->model().setTicked(0, true);
    f.select({0});
    // Broken after the load, so that adding and reading the passenger still work and the failure
    // meets the command alone.
    f.breakUpdates();
    Prompt::Test::answer(Prompt::Yes);
    f.panel->commands().SetStatus(3);
    const PassengerRow& r = f.panel->model().row(0);
    QCOMPARE(r.caption, QStringLiteral("已订票"));
    QCOMPARE(r.statusIcon, 2);
    QVERIFY(r.ticked);
    QCOMPARE(r.sub[PassengerRow::OrderID], QStringLiteral("K1"));
    QCOMPARE(f.field(a, "OrderID"), QStringLiteral("K1"));
    QCOMPARE(Prompt::Test::shown().last().title, QStringLiteral("错误"));
    QCOMPARE(Prompt::Test::shown().last().text, QStringLiteral("磁盘故障"));
}

// A single selected row is named in the question by its status caption; several are given as a
// count.
void TestPassengerCommands::deleteOne() {
    PassengerFixture f;
    f.addPassenger("1", "甲", "1", 0);
    const qint64 b = f.addPassenger("2", "乙", "2", 1, "K2");
    f.touchRecording("K2");
    f.load();
    f.select({1});
    Prompt::Test::answer(Prompt::Yes);
    f.panel->PopupMenu->findChild<QAction*>(QStringLiteral("N2"))->trigger();
    QCOMPARE(Prompt::Test::texts(), QStringList{"是否要删除: 挂起"});
    QCOMPARE(f.panel->model().count(), 1);
    QCOMPARE(f.panel->PanelDetail->text(), QStringLiteral(" 共 1 项"));
    QCOMPARE(f.folder.scalar(QStringLiteral("select count(*) from _Customer where Uniqid=%1").arg(b)), 0);
    QVERIFY(f.recordingExists("K2")); // recordings stay on disk
}

// Rows 0, 2 and 3 go, so the former rows 1, 4 and 5 become 0, 1 and 2. Ticks and Monitor texts
// have to move with their passengers: ticks 1 and 4 become 0 and 1, and the dialling text of row 4
// is found at row 1.
void TestPassengerCommands::deleteSeveralKeepsOtherRows() {
    PassengerFixture f;
    QList<qint64> ids;
    for (int i = 0; i < 6; ++i)
        ids << f.addPassenger(QString::number(i), QStringLiteral("人%1").arg(i), "1");
    f.load();
    PassengerModel& m = f.panel->model();
    m.setTicked(1, true);
    m.setTicked(4, true);
    m.setSubItem(4, PassengerRow::Monitor, QStringLiteral("正在拨号"));
    m.setSubItem(5, PassengerRow::Monitor, QStringLiteral("完成拨号"));
    f.select({0, 2, 3});
    Prompt::Test::answer(Prompt::Yes);
    f.panel->commands().N2Click();
    QCOMPARE(Prompt::Test::texts(), QStringList{"是否要删除选中的 3 个项?"});
    QCOMPARE(m.count(), 3);
    QCOMPARE(f.panel->PanelDetail->text(), QStringLiteral(" 共 3 项"));
    QCOMPARE(m.uniqid(0), ids[1]);
    QCOMPARE(m.uniqid(1), ids[4]);
    QCOMPARE(m.tickedRows(), (std::vector<int>{0, 1}));
    QCOMPARE(m.subItem(1, PassengerRow::Monitor), QStringLiteral("正在拨号"));
    QCOMPARE(m.subItem(2, PassengerRow::Monitor), QStringLiteral("完成拨号"));
    QCOMPARE(f.folder.scalar("select count(*) from _Customer"), 3);
}

void TestPassengerCommands::deleteDeclined() {
    PassengerFixture f;
    f.addPassenger("1", "甲", "1");
    f.addPassenger("2", "乙", "2");
    f.load();
    f.select({0, 1});
    Prompt::Test::answer(Prompt::No);
    f.panel->commands().N2Click();
    QCOMPARE(f.panel->model().count(), 2);
    QCOMPARE(f.folder.scalar("select count(*) from _Customer"), 2);
}

void TestPassengerCommands::deleteWithoutSelection() {
    PassengerFixture f;
    f.addPassenger("1", "甲", "1");
    f.load();
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    // The focus starts in the keyword box, so that finding it on the list afterwards is the
    // command's doing. A widget gets the application's focus only in an active window, hence the
    // show and the wait above.
    f.panel->Keyword->setFocus();
    f.panel->commands().N2Click();
    QCOMPARE(Prompt::Test::texts(), QStringList{"请选择要删除的项"});
    QCOMPARE(Prompt::Test::shown().at(0).icon, Prompt::Icon::Warning);
    QCOMPARE(QApplication::focusWidget(), f.panel->RzListView);
}

void TestPassengerCommands::refresh() {
    PassengerFixture f;
    f.addPassenger("1", "甲", "1");
    f.load();
    // Added after the load, so the second row can come only from a reload, which also drops the
    // tick.
    f.addPassenger("2", "乙", "2");
    f.panel->model().setTicked(0, true);
    f.panel->PopupMenu->findChild<QAction*>(QStringLiteral("R2"))->trigger();
    QCOMPARE(f.panel->model().count(), 2);
    QVERIFY(f.panel->model().tickedRows().empty());
}

void TestPassengerCommands::setStatusEndsKeyedMark_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("caption");
    QTest::newRow("booked by hand") << 2 << "已订票";
    QTest::newRow("suspended by hand") << 1 << "挂起";
    QTest::newRow("unprocessed") << 0 << "未处理";
    QTest::newRow("unprocessed, order number cleared") << 3 << "未处理";
}

// A status set by hand is the operator's word on a passenger keyed on a call never confirmed: booked, or not booked
// (said in the question). Its mark and the claim of the seat that keyed it end, on the file and on the server. A mark
// made after the list was read goes only with a booking: the operator did not see it.
void TestPassengerCommands::setStatusEndsKeyedMark() {
    QFETCH(int, code);
    QFETCH(QString, caption);
    PassengerFixture f;
    // Passenger a is keyed before the load, b after it and c not at all, so the list shows a mark
    // on a alone.
    const qint64 a = f.addPassenger("1", "甲", "1");
    const qint64 b = f.addPassenger("2", "乙", "2");
    const qint64 c = f.addPassenger("3", "丙", "3");
    keyAtSeat3(f, a, true);
    f.load();
    keyAtSeat3(f, b, true); // after the list was read
    PassengerModel& m = f.panel->model();
    QVERIFY(m.isKeyed(f.rowOf(a)));
    f.select({f.rowOf(a), f.rowOf(b), f.rowOf(c)});
    Prompt::Test::answer(Prompt::Yes);
    f.panel->commands().SetStatus(code);
    QString question = "是否要将选中项设为 " + caption + (code == 3 ? ",并清空订单号" : "") + " 状态?";
    // The text counts 1, not 2: b is marked in the table, but the question speaks of what the list
    // has read. Code 2 says that the passengers are booked, so the sentence about no ticket is
    // left out.
    if (code != 2)
        question += "\n\n其中 1 位乘客已在一次没有确认订单号的通话中拨号（已拨未确认）。"
                    "设为该状态即表示铁路没有为他们订票，以后可以重新拨号。";
    QCOMPARE(Prompt::Test::texts(), QStringList{question});
    const int stored = code == 3 ? 0 : code;
    // All three get the status, b included, even where its mark stays.
    QCOMPARE(f.folder.scalar(QStringLiteral("select count(*) from _Customer where Status=%1").arg(stored)), 3);
    QCOMPARE(f.folder.scalar(QStringLiteral("select count(*) from _Keyed where uCustomer=%1").arg(a)), 0);
    QCOMPARE(f.folder.scalar(QStringLiteral("select count(*) from _Keyed where uCustomer=%1").arg(b)), code == 2 ? 0 : 1);
    if (TestFolder::onServer()) {
        QCOMPARE(f.folder.scalar(QStringLiteral("select count(*) from _Claim where uCustomer=%1").arg(a)), 0);
        QCOMPARE(f.folder.scalar(QStringLiteral("select count(*) from _Claim where uCustomer=%1").arg(b)),
                 code == 2 ? 0 : 1);
    }
    // The row follows at once, without a reload.
    QVERIFY(!m.isKeyed(f.rowOf(a)));
    QCOMPARE(m.data(m.index(f.rowOf(a), 0), Qt::DisplayRole).toString(), caption);
    QCOMPARE(m.subItem(f.rowOf(a), PassengerRow::Monitor), QString());
}

// The macro needs the class alone; the two slots below are declared in it and defined in the same
// file, so they run like the others.
QTEST_MAIN(TestPassengerCommands)
#include "tst_passenger_commands.moc"

void TestPassengerCommands::releaseKeyed_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("released") << int(Prompt::Yes);
    QTest::newRow("declined") << int(Prompt::No);
}

// Passengers keyed on a call never confirmed, one of them still claimed by the seat that keyed it: shown as keyed
// with the seat and time; released (asked once, for the keyed ones among the selected) they are plain unprocessed
// passengers again, on the file and on the server, and any seat may claim them.
void TestPassengerCommands::releaseKeyed() {
    QFETCH(int, answer);
    const bool yes = answer == Prompt::Yes;
    PassengerFixture f;
    const qint64 a = f.addPassenger("1", "甲", "1");
    const qint64 b = f.addPassenger("2", "乙", "2");
    const qint64 c = f.addPassenger("3", "丙", "3");
    // This makes two marks and, on the server, one claim: the counts expected below when the
    // answer is No.
    keyAtSeat3(f, a, true);
    keyAtSeat3(f, b, false);
    f.load();
    PassengerModel& m = f.panel->model();
    const QString shown = QStringLiteral("已拨未确认 2027-01-02 20:01:02（座席 seat3@vm）");
    for (qint64 id : {a, b}) {
        // The stored status is still 0; the mark replaces its caption in column 0.
        QCOMPARE(m.data(m.index(f.rowOf(id), 0), Qt::DisplayRole).toString(), QStringLiteral("已拨未确认"));
        QCOMPARE(m.subItem(f.rowOf(id), PassengerRow::Monitor), shown);
        QVERIFY(m.flags(m.index(f.rowOf(id), 0)).testFlag(Qt::ItemIsUserCheckable)); // any seat may resolve it
    }
    QCOMPARE(m.data(m.index(f.rowOf(c), 0), Qt::DisplayRole).toString(), QStringLiteral("未处理"));
    // Passenger c is selected too but not keyed, so the question does not list it.
    f.select({f.rowOf(a), f.rowOf(b), f.rowOf(c)});
    Prompt::Test::answer(Prompt::Button(answer));
    f.panel->PopupMenu->findChild<QAction*>(QStringLiteral("NReleaseKeyed"))->trigger();
    QCOMPARE(Prompt::Test::texts(),
             QStringList{"以下乘客已在一次没有确认订单号的通话中拨号：\n甲  " + shown + "\n乙  " + shown +
                         "\n\n请先播放该通话的录音核实。确认铁路没有为他们订票，把他们设为未订票（以后可以重新拨号）吗？"});
    QCOMPARE(f.folder.scalar("select count(*) from _Keyed"), yes ? 0 : 2);
    if (TestFolder::onServer()) QCOMPARE(f.folder.scalar("select count(*) from _Claim"), yes ? 0 : 1);
    for (qint64 id : {a, b}) {
        QCOMPARE(m.data(m.index(f.rowOf(id), 0), Qt::DisplayRole).toString(),
                 yes ? QStringLiteral("未处理") : QStringLiteral("已拨未确认"));
        QCOMPARE(m.subItem(f.rowOf(id), PassengerRow::Monitor), yes ? QString() : shown);
    }
    // Releasing deletes marks and leaves the status alone, which was 0 before.
    QCOMPARE(f.folder.scalar("select count(*) from _Customer where Status<>0"), 0);
    // Nothing keyed among the selected: said, nothing asked.
    f.select({f.rowOf(c)});
    // No answer is queued for this click, since a notice comes in place of a question.
    f.panel->commands().ReleaseKeyedClick();
    QCOMPARE(Prompt::Test::texts().last(), QStringLiteral("选中的乘客中没有“已拨未确认”的乘客。"));
}
