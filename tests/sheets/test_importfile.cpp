/*
 * Reads fixture sheets through ImportFile::read and compares the rows, or the exact refusal text,
 * with what a table expects. Each _data method fills the table for the method of the same name
 * without that ending, which runs once for each table row and fetches its columns by name. The
 * remaining tests check the parts around the reader: the map from stored rows to file rows, the
 * number formatting, and a workbook that XlsxTable writes and ImportFile reads back. The expected
 * texts are complete, so a change of wording in the reader has to be made here too.
 */
#include "sheets/ImportFile.h"
#include "sheets/SheetNumberFormat.h"
#include "sheets/XlsxTable.h"

#include <QTemporaryDir>

#include <QTest>

// Import files of every kind, made by the office suite and by openpyxl (tools/make-sheet-fixtures), read into rows.
class TestImportFile : public QObject {
    Q_OBJECT
private slots:
    void readsRows_data();
    void readsRows();
    void refuses_data();
    void refuses();
    void storedRowsNameTheirFileRows();
    void numberShownAs_data();
    void numberShownAs();
    void writtenWorkbookReadsBack();

private:
    // The macro must expand to a string literal, because it is joined to the path at compile time.
    static QString sheet(const QString& name) { return QStringLiteral(TRELWICK_TEST_DATA "/sheets/") + name; }
};

void TestImportFile::readsRows_data() {
    QTest::addColumn<QString>("file");
    // Counted from 0 among the fields, so 2 is the third one; -1 says that the sheet has no ID
    // column.
    QTest::addColumn<int>("idColumn");
    QTest::addColumn<QStringList>("rows"); // each row's number, then its fields, joined by '|'
    // The first number is Row::number, which starts at 1 after the header; the second is the
    // sheet's own first column. The two agree here only because the sheet numbers its passengers
    // from 1.
    const QStringList passengers{"1|1|张三|110105199001010021", "2|2|李四|110105198512120034",
                                 "3|3|王五|11010519900303004X"};
    for (const char* ext : {"xlsx", "xls", "ods"}) {
        QTest::addRow("office, IDs as text, %s", ext) << QStringLiteral("id_text.") + ext << 2 << passengers;
        // A 15-digit old ID kept as a whole number is read; an ID ending in X is text anyway.
        QTest::addRow("office, 15-digit IDs as numbers, %s", ext)
            << QStringLiteral("old15_number.") + ext << 2
            << QStringList{"1|1|赵六|110105900101002", "2|2|钱七|11010519900303004X"};
        QTest::addRow("office, trip columns, %s", ext)
            << QStringLiteral("groups_text.") + ext << -1
            << QStringList{"1|春游一团|G101|0305|1|2", "2|秋游二团|K7|1130|3|4"};
    }
    // Text cells keep their zeros: 0571 and 010 would come back as 571 and 10 if they passed
    // through a number.
    QTest::newRow("office, area codes with leading zeros")
        << "areacodes_text.xlsx" << -1 << QStringList{"1|0571|杭州", "2|010|北京"};
    QTest::newRow("openpyxl, IDs as text")
        << "py_id_text.xlsx" << 2 << QStringList{"1|1|张三|110105199001010021", "2|2|李四|11010519900303004X"};
    // A sheet without rows is a successful read with an empty list, not an error.
    QTest::newRow("openpyxl, empty sheet") << "py_empty.xlsx" << 2 << QStringList{};
    QTest::newRow("openpyxl, merged header")
        << "py_merged_header.xlsx" << 2 << QStringList{"1|1|张三|110105199001010021", "2|2|李四|11010519900303004X"};
    // 305 under the format "0000" is what the operator sees: 0305.
    QTest::newRow("openpyxl, date shown through its format")
        << "py_groups_shown.xlsx" << -1 << QStringList{"1|春游一团|G101|0305|1|2"};
    // Without an ID column, a number stays what the sheet shows.
    QTest::newRow("no ID column: numbers as shown")
        << "id_number.xlsx" << -1
        << QStringList{"1|1|张三|1.10105E+17", "2|2|李四|1.10105E+17", "3|3|王五|11010519900303004X"};
}

void TestImportFile::readsRows() {
    QFETCH(QString, file);
    QFETCH(int, idColumn);
    QFETCH(QStringList, rows);
    ImportFile::Rows read;
    QString error;
    QVERIFY2(ImportFile::read(sheet(file), read, &error, idColumn), qPrintable(error));
    QStringList got;
    for (const ImportFile::Row& r : read.rows)
        got.append(QString::number(r.number) + QLatin1Char('|') + r.fields.join(QLatin1Char('|')));
    QCOMPARE(got, rows);
    // With nothing skipped in these files, the total equals the number of rows handed back.
    QCOMPARE(read.total, int(rows.size()));
}

void TestImportFile::refuses_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    // The common end of the message; each case puts the row numbers before it. A double holds
    // every whole number only up to 2^53, about 9.007E+15, so an 18-digit ID stored as a number
    // may have lost its last digits, while a 15-digit one is still exact.
    const QString damagedId = QStringLiteral("行的身份证号在表格中是数字，末几位已经或可能丢失，文件未导入。请在表格程序中"
                                             "把身份证号一列设为文本格式，重新输入这些身份证号后再导入。");
    // The rows named are file rows with the header as row 1: the first two passengers have damaged
    // IDs and sit in rows 2 and 3. The third ID ends in X, is text, and is not named.
    for (const char* ext : {"xlsx", "xls", "ods"})
        QTest::addRow("office, 18-digit IDs as numbers, %s", ext)
            << QStringLiteral("id_number.") + ext << QStringLiteral("第 2、3 ") + damagedId;
    // An 18-digit integer, a float, and a 12-digit number are refused; the 15-digit one in row 5 is not named.
    QTest::newRow("openpyxl, IDs as numbers") << "py_id_number.xlsx" << QStringLiteral("第 2、4、6 ") + damagedId;
    QTest::newRow("CSV saved from a sheet") << "id_scientific.csv" << QStringLiteral("第 3 ") + damagedId;
    QTest::newRow("cut short") << "corrupt.xlsx"
                               << QStringLiteral(
                                      ".xlsx 表格文件无法读取（文件已损坏或不是它的扩展名所说的格式），文件未导入。");
    QTest::newRow("password")
        << "password.xls"
        << QStringLiteral(".xls 表格文件有密码保护，文件未导入。请在表格程序中取消密码后另存一份，再导入那一份。");
}

void TestImportFile::refuses() {
    QFETCH(QString, file);
    QFETCH(QString, message);
    ImportFile::Rows read;
    QString error;
    QVERIFY(!ImportFile::read(sheet(file), read, &error, 2));
    QCOMPARE(error, message);
    // A refusal leaves no rows behind, not even those that were sound.
    QVERIFY(read.rows.isEmpty());
}

// Rows stored one after another, with blank rows and a refused row between them: each stored row still knows its own.
void TestImportFile::storedRowsNameTheirFileRows() {
    // The gaps are at 4, 7 and 8, so runs of different lengths lie between them.
    ImportFile::StoredRows rows;
    for (int number : {1, 2, 3, 5, 6, 9, 10, 11})
        rows.add(number);
    // Pairs of a stored row's place, counted from 1, and its file row: the fourth stored is file
    // row 5, the sixth is 9. Places 0 and 9 lie outside the eight stored rows and give 0.
    const QList<QPair<int, int>> cases = {{1, 1}, {3, 3}, {4, 5}, {5, 6}, {6, 9}, {8, 11}, {0, 0}, {9, 0}};
    for (const auto& [nth, number] : cases)
        QCOMPARE(rows.number(nth), number);
    QCOMPARE(ImportFile::StoredRows().number(1), 0);
}

void TestImportFile::numberShownAs_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("shown");
    QTest::newRow("general integer") << 305.0 << "General"
                                     << "305";
    // The nearest double is 110105199001010016, since doubles of this size are 16 apart. An empty
    // format counts as General.
    QTest::newRow("general 18 digits") << 110105199001010021.0 << ""
                                       << "1.10105E+17";
    QTest::newRow("general fraction") << 0.1 << "General"
                                      << "0.1";
    QTest::newRow("zero padded") << 305.0 << "0000"
                                 << "0305";
    QTest::newRow("thousands, decimals") << 1234.5 << "#,##0.00"
                                         << "1,234.50";
    QTest::newRow("percent") << 0.25 << "0%"
                             << "25%";
    // The second section serves negative numbers and gets the value without its sign, so -5 shows
    // as (5).
    QTest::newRow("negative section") << -5.0 << "0;(0)"
                                      << "(5)";
    QTest::newRow("month and day") << 46086.0 << "mmdd"
                                   << "0305";
    QTest::newRow("Chinese date") << 46086.0 << "m\"月\"d\"日\""
                                  << "3月5日";
    QTest::newRow("date with year") << 46086.0 << "yyyy/m/d"
                                    << "2026/3/5";
    // The same letter m means minutes after an h; the half day in the value is noon.
    QTest::newRow("minutes, not months") << 46086.5 << "h:mm"
                                         << "12:00";
    QTest::newRow("text format") << 42.0 << "@"
                                 << "42";
}

void TestImportFile::numberShownAs() {
    QFETCH(double, value);
    QFETCH(QString, format);
    QFETCH(QString, shown);
    QCOMPARE(SheetNumberFormat::shown(value, format), shown);
}

// The writer and the reader in one process, as in the program: the writer's zip functions must stay its own.
void TestImportFile::writtenWorkbookReadsBack() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.xlsx"));
    // Values that a detour through numbers or an unescaped text would change: leading zeros, 18
    // digits, an apostrophe and a comma.
    const QList<QStringList> rows{{"007", "欧阳娜娜", "110105199001010021"}, {"2", "O'Neil, Jr", "11010519900303004X"}};
    QString error;
    QVERIFY2(XlsxTable::write(path, {"序号", "姓名", "身份证号"}, rows, &error), qPrintable(error));
    ImportFile::Rows read;
    QVERIFY2(ImportFile::read(path, read, &error, 2), qPrintable(error));
    QCOMPARE(read.rows.size(), 2);
    for (int i = 0; i < 2; ++i)
        QCOMPARE(read.rows.at(i).fields, rows.at(i));
    // Hidden files are listed too, so a temporary file left beside the workbook fails the test.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.xlsx"});
}

QTEST_GUILESS_MAIN(TestImportFile)
#include "test_importfile.moc"
