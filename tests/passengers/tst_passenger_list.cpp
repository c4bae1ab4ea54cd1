/*
 * Checks the passenger list from the SQL text behind it to the cells and colours it shows. Tests
 * of the panel put rows into the fixture's database, set the status or keyword, call load() and
 * read the outcome back through the panel's model. The query text and the bulk row changes are
 * tested on their own, without a fixture. Rows, files and ticks live in a fixture local to the
 * test, so a new load() is needed after a change to the database, the recordings or the settings
 * before the list can show it.
 */
#include "PassengerFixture.h"

#include "common/Prompt.h"
#include "common/RecordingPaths.h"
#include "common/Settings.h"
#include "passengers/PassengerModel.h"
#include "passengers/PassengerQuery.h"
#include "passengers/RecordingFlag.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QtTest>

#include <tuple>

// The passenger list: its query, rows, recording flags, colours, count and search triggers.
class TestPassengerList : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after each test function, and after each data row of a data-driven one, so
    // the prompt check also covers tests that never mention prompts.
    void cleanup() { VERIFY_PROMPTS_USED(); }

    void queryText_data();
    void queryText();
    void groupIdOnlyDigits();
    void everyPassengerOfTheGroup();
    void rowLayout();
    void unknownStatusHasNoCaption();
    void statusAndKeyword();
    void keywordMatches_data();
    void keywordMatches();
    void recordingFlag();
    void recordingFlagUnsafeOrderNumber();
    void coloursByPosition();
    void tickedRowsRed();
    void reloadClearsTicksAndMonitor();
    void noGroup();
    void progressCountsRows();
    void triggers();
    void keywordOnlyEnter();
    void loadFailureLeavesListEmpty();
    void modelBatchChanges();
    void wholeWidthAndKeptColumnWidths();
    void rowsKeepEveryCell();
};

// The lines column leaves out the closing "order by", which queryText() adds itself. Status
// travels as text, and "-1" stands for all: it adds no status line.
void TestPassengerList::queryText_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("lines");
    const QString first = QStringLiteral("select * from _Customer where uGroup=7");
    QTest::newRow("all, no keyword") << "-1" << "" << QStringList{first};
    QTest::newRow("suspended") << "1" << "" << QStringList{first, QStringLiteral("and Status=1")};
    // The four like tests share one pair of brackets. In SQL "and" binds tighter than "or", so
    // without them a match on OrderID alone would bring in passengers of other groups or another
    // status.
    QTest::newRow("suspended with 110")
        << "1" << "110"
        << QStringList{first, QStringLiteral("and Status=1"),
                       QStringLiteral("and (Seq like '%110%' or CustomerName like '%110%' or CardID like '%110%' or "
                                      "OrderID like '%110%')")};
    // The keyword sits inside a quoted SQL text, where a single apostrophe would end it. Doubling
    // it in all four places makes O'Neil an ordinary search text.
    QTest::newRow("apostrophe doubled")
        << "-1" << "O'Neil"
        << QStringList{first, QStringLiteral("and (Seq like '%O''Neil%' or CustomerName like '%O''Neil%' or CardID "
                                             "like '%O''Neil%' or OrderID like '%O''Neil%')")};
    // Nothing is trimmed or escaped here: " a%_ " goes between the outer percent signs as it is,
    // so its blanks must match and its % and _ act as wildcards.
    QTest::newRow("blanks kept, patterns kept")
        << "2" << " a%_ "
        << QStringList{first, QStringLiteral("and Status=2"),
                       QStringLiteral("and (Seq like '% a%_ %' or CustomerName like '% a%_ %' or CardID like "
                                      "'% a%_ %' or OrderID like '% a%_ %')")};
}

void TestPassengerList::queryText() {
    QFETCH(QString, status);
    QFETCH(QString, keyword);
    QFETCH(QStringList, lines);
    // The 7 here is the group number in the first expected line. The sort line is appended in one
    // place because it has to follow whichever conditions are present.
    QCOMPARE(PassengerQuery::lines(7, status, keyword), lines + QStringList{QStringLiteral("order by Uniqid")});
}

// The group id ends up in the SQL text, so only a text made of digits gives a number. "1 or 1=1"
// must give no value at all, not 1. The leading blank is a case of its own because Qt's
// toLongLong() skips blanks and would accept " 3".
void TestPassengerList::groupIdOnlyDigits() {
    QCOMPARE(PassengerQuery::groupId(QStringLiteral("12")), std::optional<qint64>(12));
    QVERIFY(!PassengerQuery::groupId(QString()));
    QVERIFY(!PassengerQuery::groupId(QStringLiteral("1 or 1=1")));
    QVERIFY(!PassengerQuery::groupId(QStringLiteral(" 3")));
}

void TestPassengerList::everyPassengerOfTheGroup() {
    PassengerFixture f;
    f.addPassenger("1", "张三", "110101199001011234");
    f.addPassenger("2", "李四", "110101199001015678", 1);
    f.folder.exec(QStringLiteral("insert into _Group(GroupName) values('二团')"));
    // This passenger is stored under another group id, so a query that ignored the group would
    // show three rows instead of two.
    f.addPassenger("9", "王五", "1", 0, {}, {}, f.groupId + 1);
    f.load();
    QCOMPARE(f.panel->model().count(), 2);
    QCOMPARE(f.panel->PanelDetail->text(), QStringLiteral(" 共 2 项"));
    QCOMPARE(f.panel->model().subItem(0, PassengerRow::Name), QStringLiteral("张三"));
    QCOMPARE(f.panel->model().subItem(1, PassengerRow::Name), QStringLiteral("李四"));
    QVERIFY(!f.progress->isVisible());
}

void TestPassengerList::rowLayout() {
    PassengerFixture f;
    const qint64 id = f.addPassenger("3", "赵六", "11010119900101123X", 2, "E123", "靠窗");
    // The file has to exist before load(), because the recording cell checked below is filled by
    // then.
    f.touchRecording("E123");
    f.load();
    const PassengerRow& r = f.panel->model().row(0);
    QCOMPARE(r.caption, QStringLiteral("已订票"));
    QCOMPARE(r.statusIcon, 2);
    QCOMPARE(r.ticked, false);
    // The order is that of the sub-item constants: Seq, Name, CardID, Recording, OrderID, Remark,
    // Monitor, Uniqid. Monitor is empty after a load, and the id comes last, kept as text.
    const std::array<QString, 8> expected = {QStringLiteral("3"),   QStringLiteral("赵六"),
                                             QStringLiteral("11010119900101123X"), QStringLiteral("有"),
                                             QStringLiteral("E123"), QStringLiteral("靠窗"),
                                             QString(),             QString::number(id)};
    QCOMPARE(r.sub, expected);
    // The view shows the caption and sub-items 0..6; Uniqid has no column.
    const PassengerModel& m = f.panel->model();
    QCOMPARE(m.columnCount(), 8);
    QCOMPARE(m.data(m.index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("已订票"));
    QCOMPARE(m.data(m.index(0, 7), Qt::DisplayRole).toString(), QString());
    QVERIFY(!m.data(m.index(0, 0), Qt::DecorationRole).isNull());
    // The caption takes column 0 and moves each sub-item one column to the right, so column 4
    // shows sub-item 3, the recording flag.
    QCOMPARE(m.headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("录音"));
}

// A status without a caption must not drop the row: it is still loaded, with an empty caption,
// icon -1 and no decoration for the view to draw.
void TestPassengerList::unknownStatusHasNoCaption() {
    PassengerFixture f;
    f.addPassenger("1", "甲", "1", 7);
    f.load();
    QCOMPARE(f.panel->model().row(0).caption, QString());
    QCOMPARE(f.panel->model().row(0).statusIcon, -1);
    QVERIFY(f.panel->model().data(f.panel->model().index(0, 0), Qt::DecorationRole).isNull());
}

// The three expected rows each hold 110 in a different field: 甲 in Seq, 乙 inside the order number
// OD1102 and 丁110 in the name. 丙 has 110 as its order number but status 0, and 戊 has the right
// status but no 110, so both conditions must hold together.
void TestPassengerList::statusAndKeyword() {
    PassengerFixture f;
    f.addPassenger("110", "甲", "1", 1);
    f.addPassenger("2", "乙", "2", 1, "OD1102");
    f.addPassenger("3", "丙", "3", 0, "110");
    f.addPassenger("4", "丁110", "4", 1);
    f.addPassenger("5", "戊", "5", 1);
    f.panel->Status->setCurrentIndex(2); // "挂起"
    // Changing the status reloads by itself, but setting the keyword text does not, so the load()
    // below is what applies the two together.
    f.panel->Keyword->setText(QStringLiteral("110"));
    f.load();
    QStringList names;
    for (int i = 0; i < f.panel->model().count(); ++i)
        names << f.panel->model().subItem(i, PassengerRow::Name);
    // The names are compared unsorted, so this also checks the order of the rows, which the query
    // sorts by Uniqid.
    QCOMPARE(names, (QStringList{"甲", "乙", "丁110"}));
    QCOMPARE(f.panel->PanelDetail->text(), QStringLiteral(" 共 3 项"));
}

void TestPassengerList::keywordMatches_data() {
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("apostrophe") << "O'N" << QStringList{"O'Neil"};
    // One apostrophe is the shortest keyword that would break the SQL text if it were not doubled.
    QTest::newRow("lone apostrophe") << "'" << QStringList{"O'Neil"};
    // A percent sign matches any run of characters, also an empty one, which is why AC is found
    // along with ABC and ABBC.
    QTest::newRow("percent runs") << "A%C" << QStringList{"ABBC", "AC", "ABC"};
    // An underscore matches exactly one character: ABC fits, AC has none between its letters and
    // ABBC has two.
    QTest::newRow("underscore one") << "A_C" << QStringList{"ABC"};
    // Trimmed to "X", this keyword would also find WX, and ABBC through the X that ends its ID
    // number.
    QTest::newRow("leading blank kept") << " X" << QStringList{"W X"};
    QTest::newRow("trailing blank kept") << "W " << QStringList{"W X"};
    // Only the ID number of ABBC ends in 123X and no name contains it, so this row shows that
    // CardID is searched too.
    QTest::newRow("ID number letter") << "123X" << QStringList{"ABBC"};
}

void TestPassengerList::keywordMatches() {
    QFETCH(QString, keyword);
    QFETCH(QStringList, names);
    PassengerFixture f;
    f.addPassenger("1", "O'Neil", "1");
    f.addPassenger("2", "ABBC", "11010119900101123X");
    f.addPassenger("3", "AC", "3");
    f.addPassenger("4", "ABC", "4");
    f.addPassenger("5", "W X", "5");
    f.addPassenger("6", "WX", "6");
    f.panel->Keyword->setText(keyword);
    f.load();
    QStringList shown;
    for (int i = 0; i < f.panel->model().count(); ++i)
        shown << f.panel->model().subItem(i, PassengerRow::Name);
    // Both sides are sorted because the data rows list their matches in no particular order. Only
    // the set of names matters here.
    shown.sort();
    names.sort();
    QCOMPARE(shown, names);
}

// One fixture goes through several stages: a file for one row, a file for the other, no folder, a
// share that is not set, then a share that is. Each stage ends in a load(), since the flag is
// looked at again after one.
void TestPassengerList::recordingFlag() {
    PassengerFixture f;
    const qint64 without = f.addPassenger("1", "甲", "1", 2, "A1");
    const qint64 with = f.addPassenger("2", "乙", "2", 2, "A2");
    const qint64 none = f.addPassenger("3", "丙", "3", 0, "");
    f.touchRecording("A2");
    f.touchRecording(""); // ".wav": belongs to nobody
    f.load();
    // rowOf() is given the id that addPassenger() returned, so the checks do not name list
    // positions themselves.
    QCOMPARE(f.panel->model().subItem(f.rowOf(without), PassengerRow::Recording), QStringLiteral("无"));
    QCOMPARE(f.panel->model().subItem(f.rowOf(with), PassengerRow::Recording), QStringLiteral("有"));
    QCOMPARE(f.panel->model().subItem(f.rowOf(none), PassengerRow::Recording), QStringLiteral("无"));
    f.touchRecording("A1");
    f.load();
    QCOMPARE(f.panel->model().subItem(f.rowOf(without), PassengerRow::Recording), QStringLiteral("有"));
    // Without a recording folder at all the flag is simply "无".
    QDir(f.group.folder).removeRecursively();
    f.load();
    QCOMPARE(f.panel->model().subItem(f.rowOf(with), PassengerRow::Recording), QStringLiteral("无"));
    // Filed by another seat into the office share: found there, once the share is set.
    const QString shared = f.folder.path() + QStringLiteral("office/一团/");
    QVERIFY(QDir().mkpath(shared));
    QFile other(shared + QStringLiteral("A2.wav"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();
    // The file is already in the share, but the setting is not, so the flag must stay 无. This
    // shows that the share is found through the setting and not by chance.
    f.load();
    QCOMPARE(f.panel->model().subItem(f.rowOf(with), PassengerRow::Recording), QStringLiteral("无"));
    // The folder is stored without a closing slash here, while the playback tests store it with
    // one. Both forms have to lead to the group's folder inside the share.
    QVERIFY(Settings().setValue(RecordingPaths::SharedFolderKey, f.folder.path() + QStringLiteral("office")));
    f.load();
    QCOMPARE(f.panel->model().subItem(f.rowOf(with), PassengerRow::Recording), QStringLiteral("有"));
    // A1.wav was only in the local folder that was removed, so the share changes nothing for this
    // row.
    QCOMPARE(f.panel->model().subItem(f.rowOf(without), PassengerRow::Recording), QStringLiteral("无"));
}

void TestPassengerList::recordingFlagUnsafeOrderNumber() {
    PassengerFixture f;
    QVERIFY(!RecordingFlag::exists(f.group.folder, QStringLiteral("../一团/A1")));
    // With an empty folder name the answer is false, rather than a lookup relative to some other
    // place.
    QVERIFY(!RecordingFlag::exists(QString(), QStringLiteral("A1")));
    f.touchRecording("A1");
    // The plain order number with its file in place is the positive case, without which an
    // exists() that always answered false would pass.
    QVERIFY(RecordingFlag::exists(f.group.folder, QStringLiteral("A1")));
    QVERIFY(!RecordingFlag::exists(f.group.folder, QStringLiteral("..")));
}

void TestPassengerList::coloursByPosition() {
    const QColor expected[6] = {{240, 255, 240}, {255, 255, 240}, {255, 240, 240},
                                {240, 255, 255}, {240, 240, 255}, {255, 240, 255}};
    // Thirteen positions cover two full rounds of the six colours and the start of a third:
    // position 12 gives 12 % 6 = 0, the first colour again.
    for (int i = 0; i < 13; ++i)
        QCOMPARE(PassengerModel::SetFillColor(i), expected[i % 6]);
    PassengerFixture f;
    for (int i = 0; i < 8; ++i)
        f.addPassenger(QString::number(i), QStringLiteral("人%1").arg(i), "110101199001011237", i % 3);
    f.load();
    const PassengerModel& m = f.panel->model();
    // The background follows the position, not the status; every cell of the row has it.
    QCOMPARE(m.data(m.index(6, 3), Qt::BackgroundRole).value<QColor>(), QColor(240, 255, 240));
    // Rows 0 and 6 share the first colour and row 7 has the second, as 7 % 6 = 1. The checks use
    // different columns because the colour belongs to the whole row.
    QCOMPARE(m.data(m.index(0, 0), Qt::BackgroundRole).value<QColor>(), QColor(240, 255, 240));
    QCOMPARE(m.data(m.index(7, 5), Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 240));
}

void TestPassengerList::tickedRowsRed() {
    PassengerFixture f;
    for (int i = 0; i < 8; ++i)
        f.addPassenger(QString::number(i), QStringLiteral("人%1").arg(i), "1");
    f.load();
    PassengerModel& m = f.panel->model();
    // One row is ticked through the check box role, as a view does it, and one through
    // setTicked(). Both ways must lead to the same colour and the same list of ticks.
    QVERIFY(m.setData(m.index(6, 0), Qt::Checked, Qt::CheckStateRole));
    m.setTicked(1, true);
    for (int row = 0; row < 8; ++row) {
        const QVariant fg = m.data(m.index(row, 2), Qt::ForegroundRole);
        // For the other rows the model returns an empty value, not black, which leaves the text
        // colour to the view.
        if (row == 1 || row == 6)
            QCOMPARE(fg.value<QColor>(), QColor(255, 0, 0));
        else
            QVERIFY(fg.isNull());
    }
    QCOMPARE(m.data(m.index(6, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // Row 6 was ticked before row 1, yet the positions come back in ascending order.
    QCOMPARE(m.tickedRows(), (std::vector<int>{1, 6}));
}

void TestPassengerList::reloadClearsTicksAndMonitor() {
    PassengerFixture f;
    f.addPassenger("1", "甲", "1");
    f.addPassenger("2", "乙", "2");
    f.load();
    // Ticks and monitor texts are set on the loaded rows only. The second load() builds the rows
    // anew from the database, so neither may survive it, even though the passengers are the same.
    f.panel->model().setAllTicked(true);
    f.panel->model().setSubItem(1, PassengerRow::Monitor, QStringLiteral("完成拨号"));
    f.load();
    QVERIFY(f.panel->model().tickedRows().empty());
    QCOMPARE(f.panel->model().subItem(1, PassengerRow::Monitor), QString());
}

void TestPassengerList::noGroup() {
    PassengerFixture f;
    f.addPassenger("1", "甲", "1");
    f.load();
    QCOMPARE(f.panel->model().count(), 1);
    // The list is filled first so that there is something to clear. An empty id is one that
    // groupId() refuses, and the result has to be an empty list with a count of 0, not the rows of
    // the group shown before.
    f.group.id.clear();
    f.load();
    QCOMPARE(f.panel->model().count(), 0);
    QVERIFY(f.group.blanked);
    QCOMPARE(f.group.trainNumber(), QString());
    QCOMPARE(f.panel->PanelDetail->text(), QStringLiteral(" 共 0 项"));
}

void TestPassengerList::progressCountsRows() {
    PassengerFixture f;
    // Before the first load the text has two blanks at its start and two after the number. After a
    // load it has one in each place, so this string differs from the one in noGroup().
    QCOMPARE(f.panel->PanelDetail->text(), QStringLiteral("  共 0  项"));
    for (int i = 0; i < 3; ++i)
        f.addPassenger(QString::number(i), "甲", "1");
    // isVisible() is false for any widget whose window is hidden. The window is shown first so
    // that the last check can tell a closed progress panel from one that was merely never on
    // screen.
    f.window->show();
    f.load();
    // The text outlives the panel's closing, so the last count can still be read here: 3 rows read
    // out of 3.
    QCOMPARE(f.progress->text(), QStringLiteral("正在读取数据...(3/3)"));
    QCOMPARE(f.progress->lblCaption->text(), QStringLiteral("正在读取数据...(3/3)"));
    QVERIFY(!f.progress->isVisible());
}

void TestPassengerList::triggers() {
    PassengerFixture f;
    f.addPassenger("1", "甲", "1", 0);
    f.addPassenger("2", "乙", "2", 1);
    f.load();
    QCOMPARE(f.panel->model().count(), 2);
    f.panel->Status->setCurrentIndex(2); // the change reloads
    QCOMPARE(f.panel->model().count(), 1);
    f.panel->Status->setCurrentIndex(0);
    QCOMPARE(f.panel->model().count(), 2);
    // The text alone changes nothing; the click on the next line runs the search.
    f.panel->Keyword->setText(QStringLiteral("乙"));
    QTest::mouseClick(f.panel->SourceSearch, Qt::LeftButton);
    QCOMPARE(f.panel->model().count(), 1);
    QCOMPARE(f.panel->Status->itemText(3), QStringLiteral("已订票"));
    // The item's data, not its index, is the status value: the item at index 3 carries "2". Index
    // 2 above therefore asks for status 1, which only 乙 has.
    QCOMPARE(f.panel->Status->itemData(3).toString(), QStringLiteral("2"));
}

void TestPassengerList::keywordOnlyEnter() {
    PassengerFixture f;
    f.addPassenger("1", "甲", "1");
    f.addPassenger("2", "乙", "2");
    f.load();
    f.panel->Keyword->setText(QStringLiteral("乙"));
    // The letter is added to the keyword, so a search at this point would find nobody. Two rows
    // still listed means that no search ran.
    QTest::keyClick(f.panel->Keyword, Qt::Key_A);
    QCOMPARE(f.panel->model().count(), 2); // typing alone does not search
    // The text is set again to get rid of the typed letter before Return starts the search.
    f.panel->Keyword->setText(QStringLiteral("乙"));
    QTest::keyClick(f.panel->Keyword, Qt::Key_Return);
    QCOMPARE(f.panel->model().count(), 1);
    f.panel->Keyword->clear();
    // Qt reports Return and the keypad's Enter as two different keys, so each needs its own check.
    // With the keyword cleared, the search brings both rows back.
    QTest::keyClick(f.panel->Keyword, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(f.panel->model().count(), 2);
}

void TestPassengerList::loadFailureLeavesListEmpty() {
    FILE_ENGINE_ONLY();
    PassengerFixture f;
    f.addPassenger("1", "甲", "1");
    f.load();
    f.window->show();
    // The table disappears after a successful load, so the list still holds a row when the search
    // fails. That row has to go: old rows next to an error would look like the result.
    f.folder.exec(QStringLiteral("alter table _Customer rename to _Customer_gone"));
    f.panel->SourceSearchClick();
    QCOMPARE(f.panel->model().count(), 0);
    // The failure must also take the progress panel down, not only the normal end of a load.
    QVERIFY(!f.progress->isVisible());
    QCOMPARE(Prompt::Test::shown().size(), 1);
    QCOMPARE(Prompt::Test::shown().at(0).title, QStringLiteral("错误"));
    // "no such table" is SQLite's own wording, which ties this test to that engine.
    QVERIFY(Prompt::Test::shown().at(0).text.contains(QStringLiteral("no such table")));
}

void TestPassengerList::modelBatchChanges() {
    PassengerModel m;
    std::vector<PassengerRow> rows(7);
    for (int i = 0; i < 7; ++i)
        rows[size_t(i)].sub[PassengerRow::Uniqid] = QString::number(100 + i);
    m.setRows(rows);
    // The spy is created after setRows(), so it counts only what the ticking sends.
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    m.setTickedRows({1, 4, 5}, true);
    // Rows 1, 4 and 5 are not all neighbours, yet the view is told once for the whole batch.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(m.tickedRows(), (std::vector<int>{1, 4, 5}));
    // The positions refer to the list as it was before the call. Taking out 0, 2, 3 and 6 leaves
    // ids 101, 104 and 105, which move to 0, 1 and 2 and bring their ticks along.
    m.removeRowsAt({0, 2, 3, 6});
    QCOMPARE(m.count(), 3);
    QCOMPARE(m.uniqid(0), 101);
    QCOMPARE(m.uniqid(2), 105);
    QCOMPARE(m.rowOfUniqid(104), 1);
    QCOMPARE(m.tickedRows(), (std::vector<int>{0, 1, 2}));
}

// The monitor column fills the list's width; a width the operator sets comes back in the next list.
void TestPassengerList::wholeWidthAndKeptColumnWidths() {
    PassengerFixture f;
    f.window->resize(1100, 500);
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    QHeaderView* header = f.panel->RzListView->header();
    // The left edge of the last section plus its width must equal the width of the visible area.
    // The check is retried because the layout settles only while events are processed.
    QTRY_COMPARE(header->sectionViewportPosition(7) + header->sectionSize(7),
                 f.panel->RzListView->viewport()->width());
    // This stands in for the operator dragging the edge of column 2.
    header->resizeSection(2, 133);
    f.window->resize(900, 500); // the monitor column follows; that is not the operator's width
    QTRY_COMPARE(header->sectionViewportPosition(7) + header->sectionSize(7),
                 f.panel->RzListView->viewport()->width());
    // The panel goes and a fresh one is made, as on the next start, over the same settings file.
    delete f.panel;
    // Cleared so that nothing can reach the deleted panel through the fixture.
    f.panel = nullptr;
    auto* again = new PassengerPanel(f.group, *f.progress, f.window.get());
    QCOMPARE(again->RzListView->header()->sectionSize(2), 133);
    // Column 1 was never resized by hand, so neither the window's two sizes nor the stored width
    // of column 2 may affect it.
    QCOMPARE(again->RzListView->header()->sectionSize(1), 40);
}

// The rows are kept packed: each edit, removal and bulk change must leave every cell of every row as a plain list of
// rows would, through the reclaiming of space and for a row whose text is too long for the packed form.
void TestPassengerList::rowsKeepEveryCell() {
    // The mirror is the plain list the model is measured against. Each change made to the model
    // below has to be made here as well, or same() reports a difference that is not the model's.
    std::vector<PassengerRow> mirror;
    for (int i = 0; i < 300; ++i) {
        PassengerRow r;
        r.caption = PassengerModel::statusText(i % 3);
        r.statusIcon = i % 3;
        r.sub[PassengerRow::Seq] = QString::number(i);
        r.sub[PassengerRow::Name] = i % 4 ? QStringLiteral("张伟%1").arg(i) : QString();
        r.sub[PassengerRow::CardID] = QStringLiteral("11010119900307%1").arg(i, 4, 10, QLatin1Char('0'));
        r.sub[PassengerRow::Recording] = QStringLiteral("无");
        r.sub[PassengerRow::OrderID] = i % 2 ? QStringLiteral("E%1").arg(i) : QString();
        r.sub[PassengerRow::Remark] = i == 7 ? QString(40000, QChar(0x9760)) : QString(); // 120,000 bytes
        // The ids run from 5000 down to 4751 and start again at row 250, so rows 250 to 299 repeat
        // the ids of rows 0 to 49.
        r.sub[PassengerRow::Uniqid] = QString::number(5000 - i % 250); // out of order, some twice
        mirror.push_back(r);
    }
    PassengerModel m;
    m.setRows(mirror);
    // Both lists are captured by reference, so each call compares their present state. A failing
    // QCOMPARE leaves only this lambda; the test is marked as failed but runs on.
    const auto same = [&] {
        QCOMPARE(m.count(), int(mirror.size()));
        for (int i = 0; i < m.count(); ++i) {
            const PassengerRow r = m.row(i);
            QCOMPARE(r.caption, mirror[size_t(i)].caption);
            QCOMPARE(r.statusIcon, mirror[size_t(i)].statusIcon);
            QCOMPARE(r.ticked, mirror[size_t(i)].ticked);
            // Uniqid is the last sub-item, so the loop covers all eight.
            for (int sub = 0; sub <= PassengerRow::Uniqid; ++sub)
                QCOMPARE(r.sub[size_t(sub)], mirror[size_t(i)].sub[size_t(sub)]);
        }
    };
    // A first comparison before any edit separates faults in storing the rows from faults in
    // changing them.
    same();
    // Enough rewritten text that the space left behind is reclaimed several times over.
    for (int round = 0; round < 40; ++round)
        for (int i = round % 5; i < m.count(); i += 5) {
            // A round rewrites every fifth row, and 40 rounds reach each row eight times. The
            // repeat count goes from 0 to 3, so a row's text grows and then becomes empty again:
            // row 0 gets 0, 1, 2, 3, 0, 1, 2, 3 copies.
            const QString monitor = QStringLiteral("正在拨号 %1/%2 ").arg(round).arg(i).repeated(round % 4);
            m.setSubItem(i, PassengerRow::Monitor, monitor);
            mirror[size_t(i)].sub[PassengerRow::Monitor] = monitor;
        }
    // Row 7 held the very long remark, so this takes it from a long text back to a short one.
    m.setSubItem(7, PassengerRow::Remark, QStringLiteral("靠窗"));
    mirror[7].sub[PassengerRow::Remark] = QStringLiteral("靠窗");
    // The first text and one between others, longer and shorter: the texts on either side stay whole.
    for (const auto& [i, sub, text] : {std::tuple{4, int(PassengerRow::Seq), QStringLiteral("第四十四号")},
                                       std::tuple{5, int(PassengerRow::Name), QStringLiteral("李")},
                                       std::tuple{6, int(PassengerRow::CardID), QString()}}) {
        m.setSubItem(i, sub, text);
        mirror[size_t(i)].sub[size_t(sub)] = text;
    }
    // The opposite step: row 9 was short and now becomes too long. It is also one of the rows in
    // the bulk change below, which must leave this remark whole.
    m.setSubItem(9, PassengerRow::Remark, QString(70000, QLatin1Char('x')));
    mirror[9].sub[PassengerRow::Remark] = QString(70000, QLatin1Char('x'));
    PassengerModel::RowChange change;
    change.status = 2;
    change.ticked = true;
    change.orderId = QStringLiteral("E'9");
    m.changeRows({3, 9, 200, 299}, change);
    for (int i : {3, 9, 200, 299}) {
        // One status value changes two things in the row, the caption and the icon, so the mirror
        // has to set both.
        mirror[size_t(i)].caption = PassengerModel::statusText(2);
        mirror[size_t(i)].statusIcon = 2;
        mirror[size_t(i)].ticked = true;
        mirror[size_t(i)].sub[PassengerRow::OrderID] = QStringLiteral("E'9");
    }
    same();
    QCOMPARE(m.rowOfUniqid(4999), 1);  // the first of the two rows with it
    // The lowest id is 4751, so 4000 belongs to no row and the answer is -1.
    QCOMPARE(m.rowOfUniqid(4000), -1);
    std::vector<int> gone;
    for (int i = 0; i < 300; i += 2)
        gone.push_back(i);
    m.removeRowsAt(gone);
    // The mirror is emptied from the back, because erasing a front row first would shift the later
    // positions in the list.
    for (auto it = gone.rbegin(); it != gone.rend(); ++it)
        mirror.erase(mirror.begin() + *it);
    same();
    // Row 1 had id 4999 and is now the first row.
    QCOMPARE(m.rowOfUniqid(4999), 0);
    // Id 5000 was on rows 0 and 250. Both positions are even, so both rows are gone.
    QCOMPARE(m.rowOfUniqid(5000), -1);
    m.setSubItem(0, PassengerRow::Uniqid, QStringLiteral("1"));
    // The id was changed through a cell edit, and the search must follow it rather than answer
    // from the ids the rows were loaded with.
    QCOMPARE(m.rowOfUniqid(1), 0);
}

// The test class is defined in this .cpp, so the moc output has to be included here, after the
// class.
QTEST_MAIN(TestPassengerList)
#include "tst_passenger_list.moc"

