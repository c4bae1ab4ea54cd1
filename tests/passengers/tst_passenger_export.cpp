/*
 * Runs the passenger list's export command from end to end and checks both what lands on disk and
 * what the operator is told. The export tests build a PassengerFixture, load and select rows, then
 * queue answers with Prompt::Test before starting the command, because the command asks its
 * questions while it runs. Afterwards the prompts recorded by Prompt::Test::shown() are read by
 * position, in the order they appeared. CSV results are compared byte for byte, workbooks are read
 * back by a separate Python process, and the failure tests check that an existing export survives
 * unchanged.
 */
#include "PassengerFixture.h"

#include "common/Prompt.h"
#include "datastore/Transaction.h"
#include "passengers/PassengerExport.h"
#include "support/LongTaskCancel.h"
#include "support/TinyDisk.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QtTest>

// "选中项另存为...": the selected rows as the list shows them.
class TestPassengerExport : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after every test function and after every data row, so the check on
    // queued prompts covers them all without being repeated.
    void cleanup() { VERIFY_PROMPTS_USED(); }

    void proposedName();
    void selectedRowsOnly();
    void defaultExtension();
    void withoutSelection();
    void cancelled();
    void unwritableFile();
    void toWorkbook();
    void fullDiskKeepsTheOldExport_data();
    void fullDiskKeepsTheOldExport();
    void cancelKeepsTheOldExport_data();
    void cancelKeepsTheOldExport();
};

void TestPassengerExport::proposedName() {
    // Single-digit parts are padded to two places: 3 March, 14:05:09 gives 0303 and 140509. The
    // hour runs on the 24-hour clock.
    QCOMPARE(PassengerExport::proposedName(QDateTime(QDate(2024, 3, 3), QTime(14, 5, 9))),
             QStringLiteral("Order20240303140509.csv"));
    QCOMPARE(PassengerExport::proposedName(QDateTime(QDate(2023, 12, 31), QTime(23, 59, 0))),
             QStringLiteral("Order20231231235900.csv"));
}

void TestPassengerExport::selectedRowsOnly() {
    PassengerFixture f;
    f.addPassenger("1", "甲", "1");
    // The comma inside the remark forces quoting: this field must come out as "靠窗,下铺" in double
    // quotes, or the row would gain a column.
    f.addPassenger("2", "乙", "110101199001011234", 0, {}, "靠窗,下铺");
    f.addPassenger("3", "丙", "3");
    f.addPassenger("4", "丁", "4");
    // Status 2 is exported as 已订票. The recording made for E5 turns this row's 录音 column to 有,
    // while 乙, without one, gets 无.
    f.addPassenger("5", "戊", "5", 2, "E5");
    f.touchRecording("E5");
    f.load();
    // Ticks 丙, which is not selected below, so a row appearing for it would mean ticks were taken
    // for selection.
    f.panel->model().setTicked(2, true);
    // Set on the list's model after loading, so the last column can only be right if the export
    // takes the text from the list.
    f.panel->model().setSubItem(4, PassengerRow::Monitor, QStringLiteral("完成拨号"));
    // Selected bottom row first, yet the file must follow list order: 乙 (row 1) before 戊 (row 4).
    f.select({4, 1});
    const QString path = f.folder.path() + QStringLiteral("out.csv");
    QFile::remove(path);
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older, longer file that must be replaced entirely\r\n");
    old.close();
    // Answers are used in the order queued: the path goes to the save dialog, the Yes to the
    // question about the existing file.
    Prompt::Test::answerText(path);
    Prompt::Test::answer(Prompt::Yes); // replace it
    // Goes through the menu action rather than calling N20Click() directly, so the link between
    // menu and exporter is tested too.
    f.panel->PopupMenu->findChild<QAction*>(QStringLiteral("N20"))->trigger();
    // Position 0 is the save dialog, 1 the replacement question and 2 the closing message.
    const Prompt::Shown& dialog = Prompt::Test::shown().at(0);
    QCOMPARE(dialog.kind, QStringLiteral("save"));
    QCOMPARE(dialog.text, QStringLiteral("csv 文件(*.csv);;表格文件 (*.xlsx)"));
    // The suggested name depends on the clock, so only its shape is checked: 14 digits, from the
    // year down to the second.
    QVERIFY(QRegularExpression(QStringLiteral("^Order\\d{14}\\.csv$")).match(dialog.suggested).hasMatch());
    QCOMPARE(Prompt::Test::shown().at(2).text, QStringLiteral("完成选中项另存为,请确认."));
    QCOMPARE(Prompt::Test::shown().at(2).icon, Prompt::Icon::Information);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QString expected = QStringLiteral("状态,序号,姓名,身份证号,录音,订单号,备注,监控\r\n"
                                            "未处理,2,乙,110101199001011234,无,,\"靠窗,下铺\",\r\n"
                                            "已订票,5,戊,5,有,E5,,完成拨号\r\n");
    QStringEncoder gb("GB18030");
    // Comparing raw bytes instead of decoded text also fixes the encoding, the CRLF line ends and
    // that nothing precedes the header.
    QCOMPARE(bytes, QByteArray(gb.encode(expected)));
}

void TestPassengerExport::defaultExtension() {
    PassengerFixture f;
    f.addPassenger("1", "甲", "1");
    f.load();
    f.select({0});
    const QString named = f.folder.path() + QStringLiteral("named.csv");
    Prompt::Test::answerText(f.folder.path() + QStringLiteral("named"));
    f.panel->exporter().N20Click();
    QVERIFY(QFile::exists(named));

    // The name with its extension is the file asked about: an existing one is kept unless the operator says so.
    {
        // The inner block closes the file at its end, so "kept" is on disk before the export runs.
        QFile old(named);
        QVERIFY(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("kept");
    }
    // Forgets the first run's prompts, so that the counts and positions below refer to the second
    // run alone.
    Prompt::Test::clearShown();
    Prompt::Test::answerText(f.folder.path() + QStringLiteral("named"));
    Prompt::Test::answer(Prompt::No);
    f.panel->exporter().N20Click();
    // Just the save dialog and the question: after No there is no completion message.
    QCOMPARE(Prompt::Test::shown().size(), 2);
    QVERIFY(Prompt::Test::shown().at(1).text.contains(QStringLiteral("已存在")));
    QFile kept(named);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("kept"));
}

void TestPassengerExport::withoutSelection() {
    PassengerFixture f;
    f.addPassenger("1", "甲", "1");
    f.load();
    f.panel->model().setTicked(0, true); // ticked is not selected
    // No path is queued, since the warning must come instead of the save dialog.
    f.panel->exporter().N20Click();
    QCOMPARE(Prompt::Test::texts(), QStringList{"请选择要另存为的项"});
    QCOMPARE(Prompt::Test::shown().at(0).icon, Prompt::Icon::Warning);
}

void TestPassengerExport::cancelled() {
    PassengerFixture f;
    f.addPassenger("1", "甲", "1");
    f.load();
    f.select({0});
    Prompt::Test::cancel();
    f.panel->exporter().N20Click();
    // The save dialog is the only prompt; cancelling it brings no further message.
    QCOMPARE(Prompt::Test::shown().size(), 1);
}

void TestPassengerExport::unwritableFile() {
    PassengerFixture f;
    f.addPassenger("1", "甲", "1");
    f.load();
    f.select({0});
    Prompt::Test::answerText(f.folder.path() + QStringLiteral("no/such/folder/x.csv"));
    f.panel->exporter().N20Click();
    QCOMPARE(Prompt::Test::shown().size(), 2);
    QCOMPARE(Prompt::Test::shown().at(1).title, QStringLiteral("错误"));
    QVERIFY(Prompt::Test::shown().at(1).text.startsWith(QStringLiteral("无法写入文件")));
}

// The workbook read back by openpyxl under Debian's own Python: every cell a text cell under the text format, the IDs
// whole, the header frozen, the columns wide enough for their texts, the sheet named after the group; a missing
// folder leaves nothing behind.
void TestPassengerExport::toWorkbook() {
    PassengerFixture f;
    // Values a numeric cell would damage: 007 would become 7, and an 18-digit ID exceeds the 15 or
    // so digits a spreadsheet number keeps.
    f.addPassenger("007", "欧阳娜娜", "110105199001010021");
    f.addPassenger("2", "乙", "11010519900303004X", 2, "E12345678");
    f.addPassenger("3", "丙", "110105900101002");
    f.load();
    f.select({0, 1, 2});
    const QString path = f.folder.path() + QStringLiteral("out.xlsx");
    Prompt::Test::answerText(path);
    f.panel->exporter().N20Click();
    QCOMPARE(Prompt::Test::shown().last().text, QStringLiteral("完成选中项另存为,请确认."));
    // The pattern starts with a dot, so QDir::Hidden is needed for a leftover temporary file to be
    // found.
    QVERIFY(QDir(f.folder.path()).entryList({QStringLiteral(".out.xlsx*")}, QDir::Hidden | QDir::Files).isEmpty());

    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
for row in ws.iter_rows():
    print("|".join(("" if c.value is None else str(c.value)) + ":" + c.data_type for c in row))
print("freeze", ws.freeze_panes)
print("widths", ws.column_dimensions["C"].width >= 10, ws.column_dimensions["D"].width >= 18)
print("formats", ws["D2"].number_format, ws["B4"].number_format)
print("sheet", ws.title)
)"),
                                                  path});
    QVERIFY(py.waitForFinished(60000));
    // Passes on Python's own error output, so a missing openpyxl can be told from a bad workbook.
    QVERIFY2(py.exitCode() == 0, py.readAllStandardError().constData());
    const QStringList got = QString::fromUtf8(py.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // openpyxl reports s for text and n for a cell without a value, so ":n" is an empty cell, not
    // a number. A2 as freeze point means row 1 stays put, and @ is the text format.
    QCOMPARE(got, (QStringList{
                      "状态:s|序号:s|姓名:s|身份证号:s|录音:s|订单号:s|备注:s|监控:s",
                      "未处理:s|007:s|欧阳娜娜:s|110105199001010021:s|无:s|:n|:n|:n",
                      "已订票:s|2:s|乙:s|11010519900303004X:s|无:s|E12345678:s|:n|:n",
                      "未处理:s|3:s|丙:s|110105900101002:s|无:s|:n|:n|:n",
                      "freeze A2",
                      "widths True True",
                      "formats @ @",
                      "sheet " + f.panel->group().name(),
                  }));

    Prompt::Test::clearShown();
    const QString missing = f.folder.path() + QStringLiteral("no/such/folder/x.xlsx");
    Prompt::Test::answerText(missing);
    f.panel->exporter().N20Click();
    QCOMPARE(Prompt::Test::shown().size(), 2);
    QCOMPARE(Prompt::Test::shown().at(1).text,
             QStringLiteral("无法写入文件 %1：文件夹不存在，文件没有改动。").arg(missing));
}

void TestPassengerExport::fullDiskKeepsTheOldExport_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("CSV") << QStringLiteral("Order.csv");
    QTest::newRow("workbook") << QStringLiteral("Order.xlsx");
}

// Replacing an export on a full disk: said as such, and the export that was there is still there, byte for byte.
void TestPassengerExport::fullDiskKeepsTheOldExport() {
    QFETCH(QString, name);
    PassengerFixture f;
    for (int i = 0; i < 200; ++i)
        f.addPassenger(QString::number(i), QStringLiteral("乘客%1").arg(i), "110101199001011234");
    f.load();
    f.panel->RzListView->selectAll();
    TinyDisk disk(f.folder.path() + QStringLiteral("stick"));
    QVERIFY2(disk.ok(), qPrintable(disk.error()));
    const QString path = f.folder.path() + QStringLiteral("stick/") + name;
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // Must be written before fill(), while the disk still has room for it.
    const QByteArray before = "状态,序号\r\n已订票,1\r\n";
    old.write(before);
    old.close();
    disk.fill();
    Prompt::Test::answerText(path);
    Prompt::Test::answer(Prompt::Yes); // replace it
    f.panel->exporter().N20Click();
    const Prompt::Shown& said = Prompt::Test::shown().last();
    QCOMPARE(said.title, QStringLiteral("错误"));
    QCOMPARE(said.text, QStringLiteral("无法写入文件 %1：磁盘空间不足，文件没有改动。").arg(path));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), before);
    // The old export must be the sole file listed, so no partial or temporary file stays on the
    // disk.
    QCOMPARE(disk.files(), QStringList{name});
}

// The functions defined below still run: the class declares them as slots, and where their bodies
// stand makes no difference.
QTEST_MAIN(TestPassengerExport)
#include "tst_passenger_export.moc"

void TestPassengerExport::cancelKeepsTheOldExport_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>(
        "cancelAt"); // steps of the progress dialog: CSV one per row; workbook gathering, then writing
    // Of 2000 rows at one step each, 1500 is three quarters through.
    QTest::newRow("CSV, after a first part is written") << QStringLiteral("Order.csv") << 1500;
    // Gathering the 2000 rows comes first, so step 3000 falls in the writing that follows.
    QTest::newRow("workbook, while its rows are written") << QStringLiteral("Order.xlsx") << 3000;
}

// A long export shows the dialog with 取消; cancelled, the file that was there stays byte for byte, and no temporary
// file is left beside it.
void TestPassengerExport::cancelKeepsTheOldExport() {
    QFETCH(QString, name);
    QFETCH(int, cancelAt);
    PassengerFixture f;
    {
        // One transaction around all 2000 inserts saves a commit for each; it is committed before
        // load() reads the rows.
        Transaction many;
        for (int i = 0; i < 2000; ++i)
            f.addPassenger(QString::number(i), QStringLiteral("乘客%1").arg(i), "110101199001011234");
        many.commit();
    }
    f.load();
    f.window->show();
    f.panel->RzListView->selectAll();
    const QString path = f.folder.path() + name;
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    const QByteArray before = "状态,序号\r\n已订票,1\r\n";
    old.write(before);
    old.close();
    // Taken once the old export exists and with hidden files included, so the same listing
    // afterwards exposes anything left behind.
    const QStringList files = QDir(f.folder.path()).entryList(QDir::Files | QDir::Hidden);
    // Must exist before N20Click(), which runs the whole export before returning. The test is >=
    // because the progress value may step past the exact number.
    LongTaskCancel cancel([cancelAt](QProgressDialog& dialog) { return dialog.value() >= cancelAt; });
    Prompt::Test::answerText(path);
    Prompt::Test::answer(Prompt::Yes); // replace it
    f.panel->exporter().N20Click();
    QCOMPARE(cancel.label, QStringLiteral("正在另存为..."));
    QCOMPARE(Prompt::Test::texts().constLast(), QStringLiteral("另存为已取消，文件没有改动。"));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), before);
    QCOMPARE(QDir(f.folder.path()).entryList(QDir::Files | QDir::Hidden), files);
}
