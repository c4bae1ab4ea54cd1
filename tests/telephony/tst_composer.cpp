// The trip digit composer: trip buttons, passenger count and the ID number of a double-clicked passenger.
#include "TelephonyRig.h"

#include <QLabel>
#include <QTest>

// Clicks the real buttons of the trip panel and checks what lands in ShowDigit and Title, and
// which passenger rows end up ticked. Each test gets its own rig, built in init and dropped in
// cleanup, so panel text, ticks and highlight do not carry over. A test fills the group or the
// passenger list first, then clicks or double-clicks, then compares. The tests with a _data
// partner run once for each of its rows.
class TestComposer : public QObject {
    Q_OBJECT
    std::unique_ptr<TelephonyRig> rig;

    // The cursor must stand after the last character, so that digits typed next are appended. A
    // failed check returns only from this helper: the test is marked failed, but its caller runs
    // on.
    void checkCentred48() {
        QVERIFY(rig->panel->ShowDigit->alignment() & Qt::AlignHCenter);
        QCOMPARE(rig->panel->ShowDigit->font().pointSize(), 48);
        QCOMPARE(rig->panel->ShowDigit->cursorPosition(), rig->panel->ShowDigit->text().size());
    }
    std::vector<int> tickedRows() const { return rig->model().tickedRows(); }

private slots:
    void init() { rig = std::make_unique<TelephonyRig>(); }
    void cleanup() {
        VERIFY_PROMPTS_USED();
        rig.reset();
    }

    void trainNumber_data() {
        QTest::addColumn<QString>("train");
        QTest::addColumn<QString>("digits");
        QTest::newRow("G1234") << "G1234"
                               << "1234";
        QTest::newRow("K21") << "K21"
                             << "21";
        QTest::newRow("no digits") << "ZZ"
                                   << "";
        // Digits on both sides of a letter are joined and the zero is kept: "3" and "05" give
        // "305".
        QTest::newRow("inner letter") << "D3a05"
                                      << "305";
        // Full-width digits count as digits in Unicode, so a filter built on QChar::isDigit would
        // let them through; only the ASCII 8 may remain.
        QTest::newRow("full-width digits dropped") << "T１２8"
                                                   << "8";
    }
    void trainNumber() {
        QFETCH(QString, train);
        QFETCH(QString, digits);
        rig->group.train = train;
        rig->panel->TB1->click();
        QCOMPARE(rig->panel->Title->text(), QStringLiteral("车次"));
        QCOMPARE(rig->panel->ShowDigit->text(), digits);
        checkCentred48();
    }

    void tripFieldsUnchanged_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("value");
        QTest::newRow("date") << 0 << "日期"
                              << "0105";
        QTest::newRow("from") << 1 << "乘车站编号"
                              << "0012";
        QTest::newRow("to") << 2 << "到达站编号"
                            << "345";
    }
    void tripFieldsUnchanged() {
        QFETCH(int, button);
        QFETCH(QString, title);
        QFETCH(QString, value);
        rig->group.day = "0105";
        rig->group.from = "0012";
        rig->group.to = "345";
        // The order must match the button numbers in the data rows: 0 date, 1 from, 2 to.
        QToolButton* buttons[] = {rig->panel->TB2, rig->panel->RzToolButton29, rig->panel->RzToolButton30};
        // Starts from the wrong alignment, so the centring check passes only if the click itself
        // sets it.
        rig->panel->ShowDigit->setAlignment(Qt::AlignLeft);
        buttons[button]->click();
        QCOMPARE(rig->panel->Title->text(), title);
        QCOMPARE(rig->panel->ShowDigit->text(), value); // no terminator added
        checkCentred48();
    }

    void passengerCount_data() {
        QTest::addColumn<int>("unprocessed");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("expected");
        QTest::newRow("ten, limit 5") << 10 << 5 << 5;
        QTest::newRow("three, limit 5") << 3 << 5 << 3;
        QTest::newRow("ten, limit 1") << 10 << 1 << 1;
    }
    // The two processed rows come first, so the unprocessed ones begin at row 2. Ten of them with
    // limit 5 tick rows 2 to 6 and show "5"; three with limit 5 tick rows 2 to 4 and show "3", the
    // number ticked rather than the limit.
    void passengerCount() {
        QFETCH(int, unprocessed);
        QFETCH(int, limit);
        QFETCH(int, expected);
        // Booked and suspended rows in between are never ticked, even when they were ticked before.
        std::vector<Passenger> list{{100, 2, "已订", "1", "E1", true}, {101, 1, "挂起", "2", {}, true}};
        for (int i = 0; i < unprocessed; ++i)
            list.push_back({i + 1, 0, QStringLiteral("乘客%1").arg(i), "3"});
        rig->setPassengers(list);
        rig->select(1);
        rig->panel->CustomerCountTxt->setValue(limit);
        rig->panel->TB0->click();
        std::vector<int> want;
        for (int i = 0; i < expected; ++i)
            want.push_back(2 + i);
        QCOMPARE(tickedRows(), want);
        QCOMPARE(rig->panel->ShowDigit->text(), QString::number(expected));
        QCOMPARE(rig->panel->Title->text(), QStringLiteral("乘客数量"));
        checkCentred48();
        // The first ticked row joins the highlight; what was highlighted stays.
        QCOMPARE(rig->selected(), (std::vector<int>{1, 2}));
    }

    // With nobody to tick, the old tick on row 0 is still removed, the count reads "0" and the
    // highlight stays where it was.
    void passengerCountWithoutUnprocessed() {
        rig->setPassengers({{1, 2, "甲", "1", "E1", true}, {2, 1, "乙", "2", {}, false}});
        rig->select(1);
        rig->panel->TB0->click();
        QCOMPARE(tickedRows(), std::vector<int>{});
        QCOMPARE(rig->panel->ShowDigit->text(), QStringLiteral("0"));
        QCOMPARE(rig->selected(), std::vector<int>{1});
    }

    // Passengers another seat dials are passed over: the count said to the line is the rows this seat ticked.
    void passengerCountPassesOverOtherSeats() {
        rig->setPassengers({{1, 0, "甲", "1"}, {2, 0, "乙", "2"}, {3, 0, "丙", "3"}, {4, 0, "丁", "4"}});
        // The keys are Uniqids, not rows: 1 and 3 are rows 0 and 2. That leaves rows 1 and 3, so
        // the count is 2 although the limit is 3.
        rig->model().setHeldElsewhere({{1, QStringLiteral("li@desk2")}, {3, QStringLiteral("li@desk2")}});
        rig->panel->CustomerCountTxt->setValue(3);
        rig->panel->TB0->click();
        QCOMPARE(tickedRows(), (std::vector<int>{1, 3}));
        QCOMPARE(rig->panel->ShowDigit->text(), QStringLiteral("2"));
    }

    // Keyed on a call never confirmed: passed over like a passenger another seat dials. What was ticked and what
    // was unticked is said in the status bar, the operator's own ticks by name.
    void passengerCountSaysWhatItDid() {
        rig->setPassengers({{1, 0, "甲", "1"}, {2, 0, "乙", "2"}, {3, 0, "丙", "3"}, {4, 1, "丁", "4", {}, true},
                            {5, 0, "戊", "5", {}, true}});
        // Uniqid 2 is row 1, so limit 2 is met by rows 0 and 2. Row 3 loses its tick because it is
        // suspended, row 4 because the limit is already reached.
        rig->model().setKeyed({{2, SeatClaims::Keyed{QStringLiteral("li@desk2"), QStringLiteral("2027-01-02 09:00:00"), {}}}});
        auto* tips = new QLabel(rig->window.get());
        // The label is tied to the composer only by its window and this object name, so both must
        // be set before the click.
        tips->setObjectName(QStringLiteral("_StatusTips"));
        rig->panel->CustomerCountTxt->setValue(2);
        rig->panel->TB0->click();
        QCOMPARE(tickedRows(), (std::vector<int>{0, 2}));
        QCOMPARE(rig->panel->ShowDigit->text(), QStringLiteral("2"));
        const QString said = QStringLiteral("已勾选 2 位未处理乘客：甲、丙。已取消原先勾选的 2 位：丁、戊。");
        QCOMPARE(rig->ctl->composer.lastSaid(), said);
        QCOMPARE(tips->text(), said);
        // Nothing to tick, nothing taken away.
        rig->model().setAllTicked(false);
        rig->panel->CustomerCountTxt->setValue(5);
        // An entry counts even with empty details. Uniqids 1, 2, 3 and 5 are keyed and 4 is
        // suspended, so no row is left to tick.
        rig->model().setKeyed({{1, {}}, {2, {}}, {3, {}}, {5, {}}});
        rig->panel->TB0->click();
        QCOMPARE(tips->text(), QStringLiteral("没有可勾选的未处理乘客。"));
        QCOMPARE(rig->panel->ShowDigit->text(), QStringLiteral("0"));
    }

    // The number is shown as it is keyed: without the blanks an import left around it, so "拨出" sends only keys.
    void doubleClickShowsIdNumber() {
        rig->setPassengers({{1, 0, "张三", " 11010119900101123x  "}, {2, 0, "李四", "110101199001015678"}});
        rig->select(0);
        rig->select(1);
        emit rig->passengers->rowDoubleClicked(1); // the first highlighted row counts
        QCOMPARE(rig->panel->Title->text(), QStringLiteral("身份证号码 (张三)"));
        // The trailing x is shown as *, which a telephone keypad can send.
        QCOMPARE(rig->panel->ShowDigit->text(), QStringLiteral("11010119900101123*"));
        QVERIFY(rig->panel->ShowDigit->alignment() & Qt::AlignLeft);
        QCOMPARE(rig->panel->ShowDigit->font().pointSize(), 22);
        rig->markOpen(5);
        rig->panel->RzToolButton31->click();
        QCOMPARE(rig->ubox->callsOf("send"), QStringList{"send 5 11010119900101123*"});
    }

    void doubleClickWithoutHighlightDoesNothing() {
        rig->setPassengers({{1, 0, "张三", "1"}});
        rig->panel->ShowDigit->setText("0105");
        // Called directly, as there is no highlighted row; the text set beforehand and the empty
        // title must both survive.
        rig->ctl->composer.RzListViewDblClick();
        QCOMPARE(rig->panel->ShowDigit->text(), QStringLiteral("0105"));
        QCOMPARE(rig->panel->Title->text(), QString());
    }

    void doubleClickOnTheList() {
        // The window must be shown so that the list is laid out and the cell has a real position
        // to click.
        rig->window->show();
        rig->setPassengers({{1, 0, "王五", "x12"}});
        QAbstractItemView* view = rig->passengers->RzListView;
        const QRect cell = view->visualRect(rig->model().index(0, 2));
        // The handler works from the highlight, so a plain click selects the row before the
        // double-click.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(rig->panel->ShowDigit->text(), QStringLiteral("*12"));
    }
};

// The moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestComposer)
#include "tst_composer.moc"
