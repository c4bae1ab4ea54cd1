/*
 * Feeds small workbooks built in memory through ImportReading with the passenger import's rules
 * and compares the planned rows with expected ones. MemorySource hands out one row at a time; the
 * reading finds the header, puts the values in the rules' order and gives the row a verdict, and
 * planned() flattens the result to strings. A reading has to be started on a sheet and then
 * stepped until step() returns false. Two further tests exercise the PlannedRows container and
 * cleanText() on their own.
 */
#include "passengers/PassengerImportRules.h"
#include "sheets/preview/ImportReading.h"

#include <QtTest>

using namespace Sheets;

namespace {

// A workbook held in memory: sheets of rows of text cells ("#123" is a number cell, "@2027-03-05" a date cell).
class MemorySource : public Source {
public:
    struct Sheet {
        QString name;
        bool hidden = false;
        QList<QStringList> rows; // from row 1; an empty list is a blank row, passed over as the readers do
    };
    explicit MemorySource(QList<Sheet> sheets) : m_sheets(std::move(sheets)) {}
    QList<SheetInfo> sheets() const override {
        QList<SheetInfo> out;
        for (const Sheet& s : m_sheets)
            out.append({s.name, s.hidden});
        return out;
    }
    // Rewinds to the first row, so a sheet can be read again from the top. next() takes the sheet
    // at m_sheet and therefore needs a select() that returned true before it.
    bool select(int index) override {
        m_sheet = index;
        m_next = 0;
        return index >= 0 && index < m_sheets.size();
    }
    bool next(Row& row) override {
        const QList<QStringList>& rows = m_sheets.at(m_sheet).rows;
        // Blank rows are passed over but still counted: with rows {a}, {}, {b} the second call
        // returns b as row 3.
        while (m_next < rows.size() && rows.at(m_next).isEmpty())
            ++m_next;
        if (m_next >= rows.size()) return false;
        row = Row{m_next + 1, {}};
        for (const QString& t : rows.at(m_next)) {
            Cell c{t, Cell::Kind::Text, 0, {}};
            // "#110105900101002" becomes a Number cell with the text 110105900101002 and the same
            // value as a double; the # reaches neither.
            if (t.startsWith(QLatin1Char('#'))) {
                c.kind = Cell::Kind::Number;
                c.number = t.mid(1).toDouble();
                c.text = t.mid(1);
            }
            row.cells.append(c);
        }
        ++m_next;
        return true;
    }
    QString error() const override { return {}; }
    double progress() const override { return 0.5; }

private:
    QList<Sheet> m_sheets;
    int m_sheet = -1;
    qsizetype m_next = 0;
};

// "row:verdict:values" for every row the reading planned.
QStringList planned(const ImportReading& r) {
    // Indexed by the verdict's integer value, so the order has to match the enumerators of
    // Verdict, and a new verdict needs an entry here.
    static const char* names[] = {"take", "empty", "duplicate", "unchecked", "refused"};
    QStringList out;
    // The verdict and the values go in through one arg() call, so a %1 inside a cell's text is not
    // taken for a place marker.
    for (const PlannedRow& p : r.rows())
        out.append(QStringLiteral("%1:%2:%3")
                       .arg(p.number)
                       .arg(QLatin1String(names[int(p.verdict)]), p.values.join(QLatin1Char(','))));
    return out;
}

// Reads the first filled visible sheet to its end. Source and rules come in by reference and stay
// with the caller, which keeps them alive while it looks at the returned reading.
ImportReading readAll(MemorySource& source, ImportRules& rules) {
    ImportReading reading(source, rules);
    reading.start(reading.firstFilledSheet());
    while (reading.step(1000)) {
    }
    return reading;
}

} // namespace

// How the preview reads a sheet through the passenger import's rules.
class TestImportPreview : public QObject {
    Q_OBJECT
private slots:
    void reads_data();
    void reads();
    void sheetChoice();
    void readsInSlices();
    void groupIds();
    void plannedRows();
    void cleanText_data();
    void cleanText();
};

// In the last case, a double holds whole numbers exactly up to 2^53, about 9.0E+15: the 18-digit
// ID lies beyond that, the 15-digit one below. Cut to 15 significant digits, 110105199001010029
// turns into 110105199001010000, the text refused in row 5.
void TestImportPreview::reads_data() {
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<qint64>("header");
    QTest::addColumn<QStringList>("expected");
    const QString good = QStringLiteral("110105199001010029");
    const QString goodX = QStringLiteral("11010519900303004X");
    // Rows above the header are not planned, header texts match despite blanks in them, and the
    // values come out as number, name, ID whatever the order of the columns. The note is dropped.
    QTest::newRow("title rows above the header, columns reordered, a note column")
        << QList<QStringList>{{"XX旅行社团队名单"},
                              {"", "日期：3月5日"},
                              {"证件号码 ", "姓 名", "序号", "备注"},
                              {good, "张伟", "1", "靠窗"}}
        << qint64(3) << QStringList{"4:take:1,张伟," + good};
    // Header row 0 means that none was found.
    QTest::newRow("no header: by position, every row is data")
        << QList<QStringList>{{"1", "张伟", good}, {"2", "李娜", goodX}} << qint64(0)
        << QStringList{"1:take:1,张伟," + good, "2:take:2,李娜," + goodX};
    // Row 4 has no name, so its ID does not count as seen and row 6 with the same ID is taken,
    // whereas row 5 repeats the ID of the taken row 2. Row 7 has a wrong check digit (9 would
    // fit), row 8 has 17 characters, row 9 gives 30 February. The header repeated in row 10 is
    // planned as empty.
    QTest::newRow("blanks, missing values, duplicates, failing checks")
        << QList<QStringList>{{"序号", "姓名", "身份证号码"},
                              {"1", "\u3000张伟 ", " " + good + "\u3000"},
                              {"2", "王芳", ""},
                              {"3", "", goodX},
                              {"4", "张伟", good},
                              {"5", "李娜", goodX.toLower()},
                              {"6", "刘洋", "110105199001010022"},
                              {"7", "陈静", "11010519900101002"},
                              {"8", "杨帆", "110105199002300028"},
                              {"序号", "姓名", "身份证号码"}}
        << qint64(1)
        << QStringList{"2:take:1,张伟," + good,
                       "3:empty:2,王芳,",
                       "4:empty:3,," + goodX,
                       "5:duplicate:4,张伟," + good,
                       "6:take:5,李娜," + goodX.toLower(),
                       "7:unchecked:6,刘洋,110105199001010022",
                       "8:unchecked:7,陈静,11010519900101002",
                       "9:unchecked:8,杨帆,110105199002300028",
                       "10:empty:序号,姓名,身份证号码"};
    // An 18-digit number has lost its last digits in any sheet; a 15-digit old number is kept whole.
    QTest::newRow("IDs kept as numbers, or as the text a sheet made of them")
        << QList<QStringList>{{"序号", "姓名", "身份证号"},
                              {"1", "甲", "#110105199001010029"},
                              {"2", "乙", "#110105900101002"},
                              {"3", "丙", "1.10105E+17"},
                              {"4", "丁", "110105199001010000"}}
        << qint64(1)
        << QStringList{"2:refused:1,甲,110105199001010029", "3:unchecked:2,乙,110105900101002",
                       "4:refused:3,丙,1.10105E+17", "5:refused:4,丁,110105199001010000"};
}

void TestImportPreview::reads() {
    QFETCH(QList<QStringList>, rows);
    QFETCH(qint64, header);
    QFETCH(QStringList, expected);
    MemorySource source({{QStringLiteral("名单"), false, rows}});
    PassengerImportRules rules;
    const ImportReading reading = readAll(source, rules);
    QVERIFY(reading.finished());
    QCOMPARE(reading.headerRow(), header);
    QCOMPARE(planned(reading), expected);
}

// Hidden sheets are never offered; the first visible sheet with a row is chosen.
void TestImportPreview::sheetChoice() {
    // Indexes count hidden sheets too: sheet 0 is hidden and sheet 1 has no rows, so sheet 2 is
    // chosen.
    MemorySource source({{"旧", true, {{"序号", "姓名", "身份证号"}, {"1", "旧人", "110105199001010029"}}},
                         {"空", false, {}},
                         {"一车", false, {{"序号", "姓名", "身份证号"}, {"1", "张三", "110105199001010029"}}},
                         {"二车", false, {{"序号", "姓名", "身份证号"}, {"1", "王五", "110105198512120030"}}}});
    PassengerImportRules rules;
    ImportReading reading(source, rules);
    QCOMPARE(reading.visibleSheets(), (QList<int>{1, 2, 3}));
    QCOMPARE(reading.firstFilledSheet(), 2);
    reading.start(3);
    while (reading.step(1000)) {
    }
    QCOMPARE(planned(reading), QStringList{"2:take:1,王五,110105198512120030"});
    MemorySource none({{"旧", true, {{"a"}}}});
    QCOMPARE(ImportReading(none, rules).firstFilledSheet(), -1);
}

// A slice reads a bounded number of rows: the first rows are there long before the end.
void TestImportPreview::readsInSlices() {
    QList<QStringList> rows{{"序号", "姓名", "身份证号"}};
    // The counter is appended to a fixed 16-character start, so the 5000 IDs all differ and none
    // is a duplicate. Most have a wrong length, which does not matter here.
    for (int i = 0; i < 5000; ++i)
        rows.append({QString::number(i), QStringLiteral("人%1").arg(i), QStringLiteral("1101051990010100%1").arg(i)});
    MemorySource source({{"名单", false, rows}});
    PassengerImportRules rules;
    ImportReading reading(source, rules);
    QVERIFY(reading.start(0));
    // A budget of 0 still makes progress: the step reads some rows, then returns true because more
    // are left.
    QVERIFY(reading.step(0));
    QVERIFY(!reading.finished());
    QVERIFY(!reading.rows().isEmpty());
    QVERIFY(reading.rows().size() < 5000);
    QCOMPARE(reading.headerRow(), qint64(1));
    int slices = 1;
    // The limit ends the loop should the reading never finish; the check of finished() then fails
    // in place of a hang.
    while (reading.step(0) && slices < 10000)
        ++slices;
    QVERIFY(reading.finished());
    QCOMPARE(reading.rows().size(), qsizetype(5000));
    // Starting over forgets the IDs seen: the same rows are no duplicates of themselves.
    reading.start(0);
    while (reading.step(1000)) {
    }
    QCOMPARE(reading.rowsOf(Verdict::Duplicate).size(), qsizetype(0));
}

void TestImportPreview::groupIds() {
    MemorySource source({{"名单", false, {{"序号", "姓名", "身份证号"}, {"1", "张三", "11010519900303004x"}}}});
    // The group's ID ends in X and the sheet's in x, and they count as the same.
    PassengerImportRules rules({QStringLiteral("11010519900303004X")});
    const ImportReading reading = readAll(source, rules);
    QCOMPARE(reading.rowsOf(Verdict::Duplicate), QList<qint64>{2});
    QCOMPARE(reading.rows().at(0).reason, QStringLiteral("本组已有此身份证号"));
    // With the first flag set the duplicate is counted among the rows to store; without it none is
    // left.
    QCOMPARE(reading.storedCount(true, false), qsizetype(1));
    QCOMPARE(reading.storedCount(false, false), qsizetype(0));
}

// The compact rows give back what went in, across their text blocks and for a value of any length a cell may hold;
// a selection and a copy keep what they had when the rows go on to change.
void TestImportPreview::plannedRows() {
    const auto row = [](qint64 n, Verdict v, QStringList values, QString reason = {}) {
        return PlannedRow{n, std::move(values), v, std::move(reason)};
    };
    // 65536 characters are one more than a 16-bit length can express; 0x7FFF, used for a reason
    // below, is the largest signed 16-bit value.
    const QString huge(65536, QChar(u'长'));
    QList<PlannedRow> given{row(2, Verdict::Take, {"1", "张伟", "110105199001010029"}),
                            row(3, Verdict::Duplicate, {"2", "", huge}, QStringLiteral("与第 2 行的身份证号相同")),
                            row(4, Verdict::Unchecked, {"", "", ""}, QStringLiteral("校验位不对")),
                            row(5, Verdict::Refused, {}, huge.left(0x7FFF))};
    // Verdicts rotate with i % 5, so every fifth row is a Take: 4000 of the 20000, the last at i =
    // 19995 with number 20005. These rows have two values where the first one has three.
    for (int i = 0; i < 20000; ++i)
        given.append(row(10 + i, Verdict(i % 5), {QString::number(i), QStringLiteral("人%1").arg(i)}));
    PlannedRows rows;
    for (const PlannedRow& r : std::as_const(given))
        rows.append(r);
    const auto same = [](const PlannedRow& a, const PlannedRow& b) {
        return a.number == b.number && a.values == b.values && a.verdict == b.verdict && a.reason == b.reason;
    };
    QCOMPARE(rows.size(), given.size());
    for (qsizetype i = 0; i < given.size(); ++i) {
        QVERIFY2(same(rows.at(i), given.at(i)), qPrintable(QString::number(i)));
        QCOMPARE(rows.verdict(i), given.at(i).verdict);
    }

    // Both are made before the append and the clear below, which must not reach them.
    const PlannedRows copy = rows;
    const PlannedRows taken = rows.selected([](Verdict v) { return v == Verdict::Take; });
    QCOMPARE(rows.selected([](Verdict) { return true; }).size(), given.size());
    rows.append(row(99999, Verdict::Take, {"x"}));
    QCOMPARE(copy.size(), given.size());
    QCOMPARE(rows.size(), given.size() + 1);
    QVERIFY(same(rows.at(given.size()), row(99999, Verdict::Take, {"x"})));
    QList<qint64> numbers;
    for (const PlannedRow& r : taken)
        numbers.append(r.number);
    // The extra 1 is row 2, the Take among the four rows given by hand.
    QCOMPARE(numbers.size(), qsizetype(1 + 4000));
    QCOMPARE(numbers.first(), qint64(2));
    QCOMPARE(numbers.at(1), qint64(10));
    QCOMPARE(numbers.last(), qint64(10 + 19995));
    rows.clear();
    QVERIFY(rows.isEmpty());
    QVERIFY(same(copy.at(1), given.at(1)));
}

void TestImportPreview::cleanText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("clean");
    QTest::newRow("spaces and tabs") << " \t张伟 "
                                     << "张伟";
    QTest::newRow("full-width blanks") << "\u3000张伟\u3000"
                                       << "张伟";
    // The byte-order mark and the zero-width space are no white space to QChar::isSpace(), so
    // QString::trimmed() would leave them in place.
    QTest::newRow("no-break space, byte-order mark, zero-width space") << "\u00a0\ufeff张伟\u200b"
                                                                       << "张伟";
    QTest::newRow("blank inside stays") << " 欧阳 娜娜 "
                                        << "欧阳 娜娜";
}

void TestImportPreview::cleanText() {
    QFETCH(QString, text);
    QFETCH(QString, clean);
    QCOMPARE(Sheets::cleanText(text), clean);
}

QTEST_MAIN(TestImportPreview)
#include "tst_import_preview.moc"
