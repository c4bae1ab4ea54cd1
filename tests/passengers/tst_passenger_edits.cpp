/*
 * Drives the four edit commands of the passenger menu and checks that the list row, the database
 * and, for an order number, the recording file stay in step. Name, ID number and remark take one
 * input; a new order number also renames an existing recording, so the command asks a second time.
 * The failing cases expect the file, the table and the row all to be as before. Answers are queued
 * in the order of the prompts: the text first, then the button.
 */
#include "PassengerFixture.h"

#include "common/Prompt.h"
#include "common/RecordingPaths.h"
#include "common/Settings.h"
#include "passengers/PassengerEdits.h"
#include "passengers/RecordingFlag.h"

#include <QDir>
#include <QFile>
#include <QtTest>

// Editing a passenger's name, ID number, remark and order number from the context menu.
class TestPassengerEdits : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { VERIFY_PROMPTS_USED(); }

    void editField_data();
    void editField();
    void editCancelled();
    void editWithoutSelection();
    void editFailedStatementKeepsRow();
    void orderRenameYes();
    void orderRenameKeepsIncompleteMark();
    void orderRenameInTheShare();
    void orderUnchanged_data();
    void orderUnchanged();
    void orderWithoutRecordingFindsNewOne();
    void orderEmptyWithoutRecording();
};

void TestPassengerEdits::editField_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<int>("sub");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    // Apostrophes and outer blanks must survive: the value is stored as typed, neither broken by
    // SQL quoting nor trimmed.
    QTest::newRow("name with apostrophe")
        << "N23" << "请输入姓名" << "请输入姓名:" << int(PassengerRow::Name) << "CustomerName" << "O'Neil ";
    QTest::newRow("ID number") << "N24" << "请输入身份证号" << "请输入身份证号:" << int(PassengerRow::CardID) << "CardID"
                               << " 11010119900101123X";
    // Two apostrophes in a row have to come back as two, so an escape applied once too often or
    // too seldom would show.
    QTest::newRow("remark with apostrophes")
        << "N26" << "请输入备注" << "请输入备注:" << int(PassengerRow::Remark) << "Remark" << "it's ''ok''";
    // An empty text is a valid answer that clears the remark; it differs from cancelling the
    // input, which changes nothing.
    QTest::newRow("empty remark") << "N26" << "请输入备注" << "请输入备注:" << int(PassengerRow::Remark) << "Remark"
                                  << "";
}

void TestPassengerEdits::editField() {
    QFETCH(QString, item);
    QFETCH(QString, caption);
    QFETCH(QString, prompt);
    QFETCH(int, sub);
    QFETCH(QString, column);
    QFETCH(QString, value);
    PassengerFixture f;
    f.addPassenger("1", "甲", "1", 0, {}, "旧");
    const qint64 b = f.addPassenger("2", "乙", "2", 0, {}, "旧备注");
    const qint64 c = f.addPassenger("3", "丙", "3", 0, {}, "旧");
    f.load();
    f.select({f.rowOf(c), f.rowOf(b)}); // several selected: the top one is edited
    // Read before the command runs, because the prompt has to suggest the old value and the row
    // holds the new one afterwards.
    const QString before = f.panel->model().subItem(f.rowOf(b), sub);
    Prompt::Test::answerText(value);
    f.panel->PopupMenu->findChild<QAction*>(item)->trigger();
    const Prompt::Shown& shown = Prompt::Test::shown().at(0);
    QCOMPARE(shown.kind, QStringLiteral("input"));
    QCOMPARE(shown.title, caption);
    QCOMPARE(shown.text, prompt);
    QCOMPARE(shown.suggested, before);
    QCOMPARE(f.panel->model().subItem(f.rowOf(b), sub), value);
    QCOMPARE(f.field(b, column), value);
    // The other selected passenger must not receive the value as well.
    QVERIFY(f.field(c, column) != value);
}

void TestPassengerEdits::editCancelled() {
    PassengerFixture f;
    const qint64 a = f.addPassenger("1", "甲", "1");
    f.load();
    f.select({0});
    Prompt::Test::cancel();
    f.panel->edits().N23Click();
    QCOMPARE(f.field(a, "CustomerName"), QStringLiteral("甲"));
    QCOMPARE(f.panel->model().subItem(0, PassengerRow::Name), QStringLiteral("甲"));
}

void TestPassengerEdits::editWithoutSelection() {
    PassengerFixture f;
    f.addPassenger("1", "甲", "1");
    f.load();
    // A plain edit and the order number edit both check the selection before asking for text, so
    // no answer is queued.
    f.panel->edits().N24Click();
    f.panel->edits().N25Click();
    QCOMPARE(Prompt::Test::texts(), (QStringList{"请选择要修改的乘客", "请选择要修改的乘客"}));
    QCOMPARE(Prompt::Test::shown().at(0).icon, Prompt::Icon::Warning);
}

void TestPassengerEdits::editFailedStatementKeepsRow() {
    FILE_ENGINE_ONLY();
    PassengerFixture f;
    f.addPassenger("1", "甲", "1");
    f.load();
    f.select({0});
    // The failure comes after the load. The row has to keep the old name, or the list would show a
    // value the table does not hold.
    f.breakUpdates();
    Prompt::Test::answerText(QStringLiteral("乙"));
    f.panel->edits().N23Click();
    QCOMPARE(f.panel->model().subItem(0, PassengerRow::Name), QStringLiteral("甲"));
    QCOMPARE(Prompt::Test::shown().last().text, QStringLiteral("磁盘故障"));
}

void TestPassengerEdits::orderRenameYes() {
    PassengerFixture f;
    const qint64 a = f.addPassenger("1", "甲", "1", 2, "E100");
    f.touchRecording("E100");
    f.load();
    f.select({0});
    Prompt::Test::answerText(QStringLiteral("E200"));
    Prompt::Test::answer(Prompt::Yes);
    f.panel->PopupMenu->findChild<QAction*>(QStringLiteral("N25"))->trigger();
    const Prompt::Shown& input = Prompt::Test::shown().at(0);
    QCOMPARE(input.title, QStringLiteral("请输入订单号"));
    QCOMPARE(input.text, QStringLiteral("请输入订单号:"));
    QCOMPARE(input.suggested, QStringLiteral("E100"));
    const Prompt::Shown& warning = Prompt::Test::shown().at(1);
    QCOMPARE(warning.text, QStringLiteral("警告:手动修改订单号,将一并对对应的录音文件进行更名,是否确定?"));
    QCOMPARE(warning.icon, Prompt::Icon::Warning);
    QCOMPARE(warning.buttons, Prompt::Yes | Prompt::No);
    QVERIFY(!f.recordingExists("E100"));
    QVERIFY(f.recordingExists("E200"));
    QCOMPARE(f.field(a, "OrderID"), QStringLiteral("E200"));
    QCOMPARE(f.field(a, "Status"), QStringLiteral("2")); // the status is not changed
    QCOMPARE(f.panel->model().subItem(0, PassengerRow::OrderID), QStringLiteral("E200"));
    // The flag stays because the file was renamed along with the order number.
    QCOMPARE(f.panel->model().subItem(0, PassengerRow::Recording), QStringLiteral("有"));
}

// A recording cut short (its marker beside it) loads as incomplete and keeps its marker under the new order number.
void TestPassengerEdits::orderRenameKeepsIncompleteMark() {
    PassengerFixture f;
    f.addPassenger("1", "甲", "1", 2, "E100");
    f.touchRecording("E100");
    // Marked as the recording room marks it: read-only, the marker beside it.
    QFile::setPermissions(f.group.folder + QStringLiteral("E100.wav"), QFileDevice::ReadOwner);
    QFile marker(RecordingPaths::incompleteMarker(f.group.folder + QStringLiteral("E100.wav")));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    // An empty file is enough, as its presence beside the recording is the mark. It is closed
    // before the command runs, since Windows refuses to rename a file held open this way.
    marker.close();
    f.load();
    QCOMPARE(f.panel->model().subItem(0, PassengerRow::Recording), RecordingFlag::Incomplete);
    f.select({0});
    Prompt::Test::answerText(QStringLiteral("E200"));
    Prompt::Test::answer(Prompt::Yes);
    f.panel->PopupMenu->findChild<QAction*>(QStringLiteral("N25"))->trigger();
    QVERIFY(f.recordingExists("E200"));
    // The marker object still names the E100 path, so this checks that the old marker is gone.
    QVERIFY(!marker.exists());
    QVERIFY(QFileInfo::exists(RecordingPaths::incompleteMarker(f.group.folder + QStringLiteral("E200.wav"))));
    QCOMPARE(f.panel->model().subItem(0, PassengerRow::Recording), RecordingFlag::Incomplete);
    // The second load works the flag out from the files again, so the check no longer rests on
    // what the command left in the row.
    f.load();
    QCOMPARE(f.panel->model().subItem(0, PassengerRow::Recording), RecordingFlag::Incomplete);
}

// A recording another seat filed into the office share is renamed there, where every seat looks for it.
void TestPassengerEdits::orderRenameInTheShare() {
    PassengerFixture f;
    // The share is set before the load, which fills in the recording flags. The test puts no E100
    // file into the local folder, so the flag can come only from the share.
    QVERIFY(Settings().setValue(RecordingPaths::SharedFolderKey, f.folder.path() + QStringLiteral("office")));
    const QString shared = RecordingPaths::sharedGroupFolder(f.group.groupName);
    QVERIFY(QDir().mkpath(shared));
    QFile filed(shared + QStringLiteral("E100.wav"));
    QVERIFY(filed.open(QIODevice::WriteOnly));
    filed.close();
    f.addPassenger("1", "甲", "1", 2, "E100");
    f.load();
    QCOMPARE(f.panel->model().subItem(0, PassengerRow::Recording), QStringLiteral("有"));
    f.select({0});
    Prompt::Test::answerText(QStringLiteral("E200"));
    Prompt::Test::answer(Prompt::Yes);
    f.panel->PopupMenu->findChild<QAction*>(QStringLiteral("N25"))->trigger();
    QVERIFY(!QFile::exists(shared + QStringLiteral("E100.wav")));
    QVERIFY(QFile::exists(shared + QStringLiteral("E200.wav")));
    QVERIFY(!f.recordingExists("E200")); // not moved into the local folder
    QCOMPARE(f.panel->model().subItem(0, PassengerRow::Recording), QStringLiteral("有"));
}

// Each case stops the change at a different point: the warning, a file in the way, the statement,
// the check of the name, an empty name. The path in ../E100 is refused ahead of the warning, hence
// answer 0, while an empty number is refused after it, hence Yes.
void TestPassengerEdits::orderUnchanged_data() {
    QTest::addColumn<QString>("newId");
    QTest::addColumn<int>("answer"); // to the rename warning; 0 when none is asked
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<bool>("statementFails");
    QTest::addColumn<QString>("told"); // start of the last message shown; empty for none after the warning
    QTest::newRow("warning answered No") << "E200" << int(Prompt::No) << false << false << "";
    QTest::newRow("target recording exists")
        << "E200" << int(Prompt::Yes) << true << false << "录音文件 E200.wav 已存在，无法更名，订单号未修改。";
    // The file has already been renamed when the statement fails, so it has to be renamed back:
    // the test ends with E100.wav present and E200.wav absent.
    QTest::newRow("statement fails after the rename") << "E200" << int(Prompt::Yes) << false << true << "磁盘故障";
    QTest::newRow("unsafe order number") << "../E100" << 0 << false << false << "订单号\"../E100\"不能用作录音文件名";
    QTest::newRow("empty order number with a recording")
        << "" << int(Prompt::Yes) << false << false << "订单号为空，录音文件无法更名，订单号未修改。";
}

void TestPassengerEdits::orderUnchanged() {
    FILE_ENGINE_ONLY();
    QFETCH(QString, newId);
    QFETCH(int, answer);
    QFETCH(bool, targetExists);
    QFETCH(bool, statementFails);
    QFETCH(QString, told);
    PassengerFixture f;
    const qint64 a = f.addPassenger("1", "甲", "1", 2, "E100");
    f.touchRecording("E100");
    if (targetExists)
        f.touchRecording("E200");
    f.load();
    f.select({0});
    if (statementFails)
        f.breakUpdates();
    Prompt::Test::answerText(newId);
    if (answer)
        Prompt::Test::answer(answer);
    f.panel->edits().N25Click();
    const QList<Prompt::Shown>& shown = Prompt::Test::shown();
    // These are the input and the warning: nothing more is said after a No.
    if (told.isEmpty())
        QCOMPARE(shown.size(), 2);
    else
        QVERIFY2(shown.last().text.startsWith(told), qPrintable(shown.last().text));
    if (targetExists)
        QCOMPARE(shown.last().icon, Prompt::Icon::Critical);
    // The file, the database and the row are as they were; another passenger's recording is never touched.
    QFile old(f.group.folder + "E100.wav");
    QVERIFY(old.open(QIODevice::ReadOnly));
    // The fixture's file holds its order number as content, which tells E100's own recording from
    // another one put in its place.
    QCOMPARE(old.readAll(), QByteArray("E100"));
    // E200.wav is there just when the test itself created it.
    QCOMPARE(f.recordingExists("E200"), targetExists);
    // An empty order number must not leave a recording under an empty name.
    QVERIFY(!f.recordingExists(""));
    QCOMPARE(f.field(a, "OrderID"), QStringLiteral("E100"));
    QCOMPARE(f.panel->model().subItem(0, PassengerRow::OrderID), QStringLiteral("E100"));
    QCOMPARE(f.panel->model().subItem(0, PassengerRow::Recording), QStringLiteral("有"));
}

void TestPassengerEdits::orderWithoutRecordingFindsNewOne() {
    PassengerFixture f;
    const qint64 a = f.addPassenger("1", "甲", "1", 2, "E100");
    // The file belongs to an order number the passenger does not have yet, so the flag starts as
    // absent.
    f.touchRecording("E300");
    f.load();
    QCOMPARE(f.panel->model().subItem(0, PassengerRow::Recording), QStringLiteral("无"));
    f.select({0});
    Prompt::Test::answerText(QStringLiteral("E300")); // no recording to move: no question
    f.panel->edits().N25Click();
    QCOMPARE(f.field(a, "OrderID"), QStringLiteral("E300"));
    // The flag is looked up for the new number without a reload.
    QCOMPARE(f.panel->model().subItem(0, PassengerRow::Recording), QStringLiteral("有"));
    QCOMPARE(Prompt::Test::shown().size(), 1);
}

// Without a recording there is no file to rename, so an empty order number is accepted here,
// whereas orderUnchanged() sees it refused when E100 has one.
void TestPassengerEdits::orderEmptyWithoutRecording() {
    PassengerFixture f;
    const qint64 a = f.addPassenger("1", "甲", "1", 2, "E100");
    f.load();
    f.select({0});
    Prompt::Test::answerText(QString());
    f.panel->edits().N25Click();
    QCOMPARE(f.field(a, "OrderID"), QString());
    QCOMPARE(f.panel->model().subItem(0, PassengerRow::OrderID), QString());
}

QTEST_MAIN(TestPassengerEdits)
#include "tst_passenger_edits.moc"
