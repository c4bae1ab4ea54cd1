/*
 * Reads workbooks, spreadsheets and CSV files through Sheets::Source and checks cells, row
 * numbers, progress and errors. The order of calls is the same throughout: Sheets::open, select,
 * next until it returns false, then error, because the false alone does not tell the end of the
 * sheet from a failure. Well-formed input comes from fixtures or is built in the test; broken
 * input is built with HostileFiles and read in a forked child, so that a crash, the peak memory
 * and the time can be measured from outside. The last tests cover .xls files, with their saved
 * formula results, their hidden sheets and the cancelling of a read.
 */
#include "HostileFiles.h"
#include "sheets/CsvFile.h"
#include "sheets/SheetSource.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <QTest>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Files of every kind read as rows of cells through the one interface.
class TestSheetSource : public QObject {
    Q_OBJECT
private slots:
    void readsEveryKind_data();
    void readsEveryKind();
    void readsDates_data();
    void readsDates();
    void progressAsItReads();
    void csvRoundTrip_data();
    void csvRoundTrip();
    void refusesHostile_data();
    void refusesHostile();
    void xlsLibraryFaultStaysOutside_data();
    void xlsLibraryFaultStaysOutside();
    void xlsFormulasAndHiddenSheets();
    void xlsReadingCancelled();

private:
    static QString sheet(const QString& name) { return QStringLiteral(TRELWICK_TEST_DATA "/sheets/") + name; }
    // Shared by the tests of this object and removed with it. The hostile cases reuse names such
    // as a.xlsx, so each writer truncates what the case before it left.
    QTemporaryDir m_dir;
};

namespace {

// Each row as "<number>:<cell>|<cell>…".
QStringList rowsOf(Sheets::Source& source, QString* error) {
    QStringList out;
    Sheets::Row row;
    // One Row object serves the whole loop, so its cells are copied out before the next call.
    while (source.next(row)) {
        QStringList cells;
        for (const Sheets::Cell& c : row.cells)
            cells.append(c.text);
        out.append(QString::number(row.number) + QLatin1Char(':') + cells.join(QLatin1Char('|')));
    }
    *error = source.error();
    return out;
}

} // namespace

void TestSheetSource::readsEveryKind_data() {
    QTest::addColumn<QString>("file");
    for (const char* ext : {"xlsx", "xls", "ods"})
        QTest::addRow("%s", ext) << QStringLiteral("id_text.") + ext;
}

void TestSheetSource::readsEveryKind() {
    QFETCH(QString, file);
    QString error;
    const std::unique_ptr<Sheets::Source> source = Sheets::open(sheet(file), &error);
    QVERIFY2(source, qPrintable(error));
    QVERIFY(!source->sheets().isEmpty());
    QVERIFY2(source->select(0), qPrintable(source->error()));
    const QStringList rows = rowsOf(*source, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The header counts as a row at this level: three passengers make four rows, and the first of
    // them is row 2.
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows.at(1), QStringLiteral("2:1|张三|110105199001010021"));
    QCOMPARE(rows.at(3), QStringLiteral("4:3|王五|11010519900303004X"));
    // Selected again, the sheet reads again from its first row.
    QVERIFY2(source->select(0), qPrintable(source->error()));
    // The second pass must give the same rows, so select has to reset whatever the first pass left
    // at the end of the sheet.
    QCOMPARE(rowsOf(*source, &error), rows);
}

void TestSheetSource::readsDates_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("cells"); // kind and value of each cell of row 1: D<date>, N<number>, T<text>
    // A cell's s attribute is a position in cellXfs, counted from 0: s="1" leads to format 14, a
    // built-in date, s="2" to 164, s="3" to 165, and s="4" to 20, a built-in time of day. Formats
    // 164 and 165 are the two declared here. A cell without s takes entry 0, the general format.
    const QByteArray styles =
        "<?xml version=\"1.0\"?><styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"m&quot;月&quot;d&quot;日&quot;\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"0000\"/></numFmts><cellXfs count=\"5\"><xf numFmtId=\"0\"/>"
        "<xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/><xf numFmtId=\"20\"/></cellXfs>"
        "</styleSheet>";
    // The number 46451 appears three times and is a date only under the first two styles; E1 has
    // no style and stays a number. F1 carries its date as ISO text and needs no style to be one.
    QList<HostileFiles::Member> book =
        HostileFiles::xlsx("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>46451</v></c><c r=\"B1\" s=\"2\">"
                           "<v>46451</v></c><c r=\"C1\" s=\"3\"><v>305</v></c><c r=\"D1\" s=\"4\">"
                           "<v>0.5</v></c><c r=\"E1\"><v>46451</v></c><c r=\"F1\" t=\"d\">"
                           "<v>2027-03-05T00:00:00</v></c></row>");
    book.append({"xl/styles.xml", styles});
    // Dates as the sheet shows them, and as days; a time of day, a padded number and a plain number are no dates.
    QTest::newRow("xlsx") << "d.xlsx" << HostileFiles::zip(book)
                          << "D2027-03-05:2027/3/5|D2027-03-05:3月5日|N305:0305|N0.5:12:00|N46451:46451|"
                             "D2027-03-05:2027-03-05T00:00:00";
    // The last two cells show the same 0305, yet one is a number and the other text: the declared
    // value type decides, not the look of the text.
    QTest::newRow("ods") << "d.ods"
                         << HostileFiles::zip(HostileFiles::ods(
                                "<table:table-row><table:table-cell office:value-type=\"date\" "
                                "office:date-value=\"2027-03-05\"><text:p>3月5日</text:p></table:table-cell>"
                                "<table:table-cell office:value-type=\"float\" office:value=\"305\"><text:p>0305"
                                "</text:p></table:table-cell><table:table-cell office:value-type=\"string\"><text:p>"
                                "0305</text:p></table:table-cell></table:table-row>"))
                         << "D2027-03-05:3月5日|N305:0305|T:0305";
}

void TestSheetSource::readsDates() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, cells);
    const QString path = m_dir.filePath(name);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    QString error;
    const std::unique_ptr<Sheets::Source> source = Sheets::open(path, &error);
    QVERIFY2(source && source->select(0), qPrintable(error));
    Sheets::Row row;
    QVERIFY2(source->next(row), qPrintable(source->error()));
    QStringList got;
    for (const Sheets::Cell& c : row.cells) {
        // There is no default branch, so the compiler can warn when a new kind of cell is added
        // and not handled here.
        switch (c.kind) {
        case Sheets::Cell::Kind::Date:
            got.append(QLatin1Char('D') + c.date.toString(Qt::ISODate) + QLatin1Char(':') + c.text);
            break;
        case Sheets::Cell::Kind::Number:
            // QString::number writes six significant digits by default, so a longer number in the
            // expected text would not match.
            got.append(QLatin1Char('N') + QString::number(c.number) + QLatin1Char(':') + c.text);
            break;
        case Sheets::Cell::Kind::Text:
            got.append(QStringLiteral("T:") + c.text);
            break;
        }
    }
    QCOMPARE(got.join(QLatin1Char('|')), cells);
}

// Progress goes up as the rows are read, whatever the kind of file, and stands at 1 at the end.
void TestSheetSource::progressAsItReads() {
    QByteArray rows, csv = "序号,姓名\r\n";
    // Both files get the same 20000 passengers; the CSV has a header besides, so it yields 20001
    // rows.
    for (int i = 1; i <= 20000; ++i) {
        rows += "<row r=\"" + QByteArray::number(i) + "\"><c t=\"inlineStr\"><is><t>乘客" + QByteArray::number(i) +
                "</t></is></c></row>";
        csv += QByteArray::number(i) + ",乘客" + QByteArray::number(i) + "\r\n";
    }
    for (const auto& [name, bytes] : {std::pair{QStringLiteral("p.xlsx"), HostileFiles::zip(HostileFiles::xlsx(rows))},
                                      std::pair{QStringLiteral("p.csv"), csv}}) {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        QString error;
        const std::unique_ptr<Sheets::Source> source = Sheets::open(path, &error);
        QVERIFY2(source && source->select(0), qPrintable(error));
        Sheets::Row row;
        QList<double> seen;
        qint64 n = 0;
        while (source->next(row)) {
            // Samples fall at rows 5000, 10000, 15000 and 20000, which makes four for both files;
            // the extra CSV row does not reach a fifth.
            if (++n % 5000 == 0) seen.append(source->progress());
        }
        QVERIFY2(source->error().isEmpty(), qPrintable(source->error()));
        QCOMPARE(seen.size(), 4);
        // Strictly rising: a progress that stands still over 5000 rows fails as well as one that
        // goes back.
        for (qsizetype i = 1; i < seen.size(); ++i)
            QVERIFY2(seen.at(i) > seen.at(i - 1), qPrintable(name));
        // The first sample comes after about a quarter of the rows. The bound is loose because a
        // reader may be ahead of the rows it has handed out, but a progress that jumps to the end
        // at once still fails.
        QVERIFY2(seen.first() > 0 && seen.first() < 0.6, qPrintable(name));
        QCOMPARE(source->progress(), 1.0);
    }
}

void TestSheetSource::csvRoundTrip_data() {
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("plain") << QStringList{"1", "王小明", "110105199001010021"};
    QTest::newRow("comma") << QStringList{"1", "靠窗,素食", ""};
    QTest::newRow("quotes") << QStringList{"\"王小明\"", "a\"b", "\""};
    // Holds three LF in all, one of them as part of a CR LF, which the row number of the last
    // record depends on.
    QTest::newRow("line breaks") << QStringList{"第一行\n第二行", "x\r\ny", "\n"};
    QTest::newRow("blanks kept") << QStringList{" 张三 ", "\t", "  "};
}

// What the export writes, the import reads back field for field, whatever the fields hold.
void TestSheetSource::csvRoundTrip() {
    QFETCH(QStringList, fields);
    const QString path = m_dir.filePath(QStringLiteral("round.csv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The tested record stands between a header and a closing record, so a quote or line break
    // that is read wrongly shows up as a damaged or missing neighbour too.
    f.write(CsvFile::encode(CsvFile::record({"a", "b", "c"}) + QStringLiteral("\r\n") + CsvFile::record(fields) +
                            QStringLiteral("\r\n") + CsvFile::record({"end", "", ""}) + QStringLiteral("\r\n")));
    f.close();
    QString error;
    const std::unique_ptr<Sheets::Source> source = Sheets::open(path, &error);
    QVERIFY2(source && source->select(0), qPrintable(error));
    Sheets::Row row;
    QVERIFY(source->next(row));
    QCOMPARE(row.number, 1);
    QVERIFY2(source->next(row), qPrintable(source->error()));
    QCOMPARE(row.number, 2);
    QStringList got;
    for (const Sheets::Cell& c : row.cells)
        got.append(c.text);
    QStringList want = fields;
    // A line break inside quotes reads as LF whichever break was written.
    for (QString& w : want)
        w.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QCOMPARE(got, want);
    QVERIFY(source->next(row));
    QCOMPARE(row.cells.at(0).text, QStringLiteral("end"));
    QCOMPARE(row.number, 3 + qint64(fields.join(QString()).count(QLatin1Char('\n'))));
    QVERIFY(!source->next(row));
    QVERIFY2(source->error().isEmpty(), qPrintable(source->error()));
    // Selecting again after the end starts over: header, tested record and closing record make
    // three rows.
    QVERIFY(source->select(0));
    QCOMPARE(rowsOf(*source, &error).size(), 3);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

namespace {

using HostileFiles::Member;

// Reserves the full size first, so that the large inputs are not copied again and again as they
// grow.
QByteArray repeated(const QByteArray& piece, qint64 times) {
    QByteArray out;
    out.reserve(piece.size() * times);
    for (qint64 i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Works on its own copy of the list, so the caller's members stay as they were. A name that
// matches nothing changes nothing and gives no sign of it: a mistyped part name would leave the
// file well formed, and the case would then fail on what was said.
QList<Member> with(QList<Member> members, const QByteArray& name, const std::function<void(Member&)>& change) {
    for (Member& m : members) {
        if (m.name == name) change(m);
    }
    return members;
}

// Takes the list by value as well, and likewise says nothing when no member has the name.
QList<Member> without(QList<Member> members, const QByteArray& name) {
    members.removeIf([&](const Member& m) { return m.name == name; });
    return members;
}

// Records of an old binary workbook's cells.
QByteArray xlsNumber(quint16 row, quint16 column, double value) {
    // Row and column go in as two bytes each, low byte first: column 258 becomes 02 01.
    QByteArray d;
    d.append(char(row & 0xFF)).append(char(row >> 8)).append(char(column & 0xFF)).append(char(column >> 8));
    d.append(2, '\0'); // format
    // The double is copied in the byte order of the machine, which fits the format only where that
    // is little-endian.
    d.append(reinterpret_cast<const char*>(&value), sizeof value);
    return HostileFiles::biffRecord(0x0203, d);
}
// A formula cell whose saved result is `result` (8 bytes: a number, or a type marked by FF FF at its end).
QByteArray xlsFormula(quint16 row, quint16 column, const QByteArray& result) {
    // The formula itself is the constant 1, while the saved result is something else in each use.
    // A reader that worked the formula out instead of taking the saved result would show 1 and
    // fail.
    QByteArray d;
    d.append(char(row & 0xFF)).append(char(row >> 8)).append(char(column & 0xFF)).append(char(column >> 8));
    d.append(2, '\0');
    d += result;
    d.append(6, '\0');                   // flags, chain
    // The length is given because the bytes contain zeros, at which a plain C string would end.
    // The first two bytes are the length of the formula, 3.
    d.append("\x03\x00\x1E\x01\x00", 5); // the formula: the number 1
    return HostileFiles::biffRecord(0x0006, d);
}
// Builds a result that is not a number: byte 0 is the type and byte 2 its value. Type 0 is a text
// that follows in a string record, 1 a truth value, 2 an error, 3 an empty result. The FF FF at
// the end cannot belong to a finite double, which is how a reader tells these from numbers.
QByteArray xlsResult(quint8 type, quint8 value = 0) {
    QByteArray r(8, '\0');
    r[0] = char(type);
    r[2] = char(value);
    r[6] = r[7] = char(0xFF);
    return r;
}
// The eight bytes of the double as they lie in memory, so this too needs a little-endian machine.
QByteArray xlsNumberResult(double value) {
    return QByteArray(reinterpret_cast<const char*>(&value), sizeof value);
}
// The text result of the formula before it: characters two bytes wide.
QByteArray xlsString(const QString& text) {
    QByteArray d;
    // The count is in characters, not bytes, and the 1 after it marks characters of two bytes. 张三
    // gives a count of 2 and four bytes of text.
    d.append(char(text.size() & 0xFF)).append(char(text.size() >> 8)).append(char(1));
    for (const QChar c : text)
        d.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return HostileFiles::biffRecord(0x0207, d);
}

// Neither cell states its position, so the reader has to place it by its order in the row.
const QByteArray cellX = "<c t=\"inlineStr\"><is><t>x</t></is></c>";
const QByteArray odsCellX = "<table:table-cell office:value-type=\"string\"><text:p>x</text:p></table:table-cell>";

// Reads the file in a child process: what it said, its peak memory (KB) and its time.
struct Outcome {
    // Either the reader's error or a summary such as "read 1 rows, the last 1|1|张三.", where the
    // first 1 after "last" is the row number and the rest are the cells.
    QString said;
    // Taken from ru_maxrss, which Linux gives in kilobytes.
    long peakKb = 0;
    qint64 ms = 0;
    // True only when the child ended by itself with status 0; a signal, such as a crash, leaves it
    // false.
    bool exited = false;
};
// The child does the reading and sends its one line of text through a pipe; the parent collects
// the text and then the child's status and resource use. Reading here instead would mix the peak
// memory with that of earlier cases, and a crash would end the whole test program.
Outcome readInChild(const QString& path) {
    int fds[2];
    // Without a pipe the default Outcome comes back, whose exited is false, so the caller's check
    // fails.
    if (::pipe(fds) != 0) return {};
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = ::fork();
    // The child leaves through _exit, which skips the exit handlers and the flushing of buffers
    // inherited from the test program; a normal return would carry on running the tests in a
    // second process.
    if (pid == 0) {
        ::close(fds[0]);
        QString error;
        std::unique_ptr<Sheets::Source> source = Sheets::open(path, &error);
        QString said = error;
        if (source && source->select(0)) {
            Sheets::Row row;
            qint64 rows = 0;
            // Only the latest row is kept, so the peak measures the reader and not a list gathered
            // here.
            QStringList last;
            while (source->next(row)) {
                ++rows;
                last = {QString::number(row.number)};
                for (const Sheets::Cell& c : row.cells)
                    last.append(c.text);
            }
            // An error after some rows takes the place of the summary, so a file that fails
            // halfway counts as refused.
            said = source->error().isEmpty()
                       ? QStringLiteral("read %1 rows, the last %2.").arg(rows).arg(last.join(QLatin1Char('|')))
                       : source->error();
        } else if (source) {
            said = source->error();
        }
        const QByteArray bytes = said.toUtf8();
        [[maybe_unused]] const ssize_t n = ::write(fds[1], bytes.constData(), size_t(bytes.size()));
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray got;
    char buf[4096];
    ssize_t n;
    // Reads until end of file, which comes only when no process holds the write end any more; that
    // is why the parent closes its own copy first. The reading also comes before the wait, since a
    // child blocked on a full pipe would never exit.
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
        got.append(buf, n);
    ::close(fds[0]);
    int status = 0;
    // wait4 reports the use of this one child, where getrusage for children would give the largest
    // of all children so far.
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    return {QString::fromUtf8(got), usage.ru_maxrss, timer.elapsed(), WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

} // namespace

void TestSheetSource::refusesHostile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // A part of the text the child must report, not the whole. For most .xls cases it is a summary
    // of a successful read, since a fault there costs only the formula's result.
    QTest::addColumn<QString>("said");
    auto zipped = [](const QList<Member>& m) { return HostileFiles::zip(m); };
    const QByteArray rowX = "<row r=\"1\">" + cellX + "</row>";

    // Read as a column, ZZZZZZ is number 321272406, far past 16384. The reader has to notice
    // before it fills a row up to that column.
    QTest::newRow("column ZZZZZZ") << "a.xlsx"
                                   << zipped(HostileFiles::xlsx("<row r=\"1\"><c r=\"ZZZZZZ1\" t=\"inlineStr\"><is><t>x"
                                                                "</t></is></c></row>"))
                                   << QStringLiteral(".xlsx 表格文件第 1 行的内容超出第 16384 列，文件未导入。");
    // The number does not fit in 32 bits, so it must not be cut down before it is compared with
    // the limit.
    QTest::newRow("row number past any sheet")
        << "a.xlsx" << zipped(HostileFiles::xlsx("<row r=\"99999999999\">" + cellX + "</row>"))
        << QStringLiteral("的内容超出第 1048576 行");
    // Row 3 after row 5 is taken as damage; the rows are not sorted into order.
    QTest::newRow("rows going back") << "a.xlsx"
                                     << zipped(HostileFiles::xlsx("<row r=\"5\">" + cellX + "</row><row r=\"3\">" +
                                                                  cellX + "</row>"))
                                     << QStringLiteral(".xlsx 表格文件无法读取（文件已损坏");
    // The count is the largest signed 32-bit number, so adding even one column to it in that type
    // would overflow.
    QTest::newRow("ods column repeat 2 billion")
        << "a.ods"
        << zipped(HostileFiles::ods("<table:table-row><table:table-cell table:number-columns-repeated=\"2147483647\" "
                                    "office:value-type=\"string\"><text:p>x</text:p></table:table-cell>"
                                    "</table:table-row>"))
        << QStringLiteral(".ods 表格文件第 1 行的内容超出第 16384 列");
    // Two empty runs come before the one filled cell. In signed 32-bit arithmetic each count would
    // turn into -1 and their sum into -2, which would place the cell before the first column and
    // under the limit.
    QTest::newRow("ods column number overflows")
        << "a.ods"
        << zipped(HostileFiles::ods("<table:table-row><table:table-cell table:number-columns-repeated=\"4294967295\"/>"
                                    "<table:table-cell table:number-columns-repeated=\"4294967295\"/>" +
                                    odsCellX + "</table:table-row>"))
        << QStringLiteral(".ods 表格文件第 1 行的内容超出第 16384 列");
    QTest::newRow("ods row repeated 100,000,000")
        << "a.ods"
        << zipped(HostileFiles::ods("<table:table-row table:number-rows-repeated=\"100000000\">" + odsCellX +
                                    "</table:table-row>"))
        << QStringLiteral(".ods 表格文件的内容超出第 1048576 行");
    // A million rows and a thousand columns each stay within their own limit, but together they
    // make 1,000,000,000 cells. Only a limit on the total stops this one.
    QTest::newRow("ods repeats past the cells allowed")
        << "a.ods"
        << zipped(HostileFiles::ods("<table:table-row table:number-rows-repeated=\"1000000\"><table:table-cell "
                                    "table:number-columns-repeated=\"1000\" office:value-type=\"string\"><text:p>x"
                                    "</text:p></table:table-cell></table:table-row>"))
        << QStringLiteral("的单元格超过");
    // One short element asks for two billion characters, so the length has to be checked before
    // the spaces are made.
    QTest::newRow("ods 2 billion spaces")
        << "a.ods"
        << zipped(HostileFiles::ods("<table:table-row><table:table-cell><text:p>a<text:s text:c=\"2000000000\"/>"
                                    "</text:p></table:table-cell></table:table-row>"))
        << QStringLiteral(".ods 表格文件第 1 行有单元格超过 64 KB");
    // Each run of 60000 spaces is below the 65536 characters of 64 KB, and two together are above
    // it. The check has to look at the cell as it grows, not at each run alone; all 2000 would
    // make 120 MB.
    QTest::newRow("ods cell of repeated spaces")
        << "a.ods"
        << zipped(HostileFiles::ods("<table:table-row><table:table-cell><text:p>" +
                                    repeated("<text:s text:c=\"60000\"/>", 2000) +
                                    "</text:p></table:table-cell></table:table-row>"))
        << QStringLiteral("第 1 行有单元格超过 64 KB");
    QTest::newRow("huge inline cell") << "a.xlsx"
                                      << zipped(HostileFiles::xlsx("<row r=\"2\"><c t=\"inlineStr\"><is><t>" +
                                                                   QByteArray(70000, 'x') + "</t></is></c></row>"))
                                      << QStringLiteral(".xlsx 表格文件第 2 行有单元格超过 64 KB，太长，文件未导入。");
    // The long text lies in the shared strings, but the message names row 3, whose cell uses it.
    QTest::newRow("huge shared string") << "a.xlsx"
                                        << zipped(HostileFiles::xlsx("<row r=\"3\"><c t=\"s\"><v>0</v></c></row>",
                                                                     "<si><t>" + QByteArray(70000, 'x') + "</t></si>"))
                                        << QStringLiteral(".xlsx 表格文件第 3 行有单元格超过 64 KB");
    QTest::newRow("csv quote never closed")
        << "a.csv" << QByteArray("序号,姓名\r\n1,\"" + repeated(QByteArray(1000, 'x') + "\r\n", 300))
        << QStringLiteral("第 2 行起的一项在引号中超过");
    // The sheet really inflates to about 4.9 MB while its headers say 1000 bytes. The reader must
    // not go on past the stated size, nor take the first 1000 bytes as the whole sheet.
    QTest::newRow("lying size") << "a.xlsx"
                                << zipped(with(HostileFiles::xlsx(repeated("<row>" + cellX + "</row>", 100000)),
                                               "xl/worksheets/sheet1.xml", [](Member& m) { m.claimedSize = 1000; }))
                                << QStringLiteral(".xlsx 表格文件无法读取（文件已损坏");
    // The data is tiny here and only the claim is large, so the refusal rests on the stated size,
    // before anything of that size is set aside.
    QTest::newRow("claims 3 GB") << "a.xlsx"
                                 << zipped(with(HostileFiles::xlsx(rowX), "xl/worksheets/sheet1.xml",
                                                [](Member& m) { m.claimedSize = 3000000000LL; }))
                                 << QStringLiteral("中的“xl/worksheets/sheet1.xml”解压后超过 1024 MB");
    // The headers are true and 64 MB is below the limit for a whole part, so it is the limit of 4
    // MB on a single piece of content that applies. Spaces pack very well, which keeps the file
    // itself small.
    QTest::newRow("zip bomb: 64 MB of one text")
        << "a.xlsx"
        << zipped(HostileFiles::xlsx("<row><c t=\"inlineStr\"><is><t>" + QByteArray(64 << 20, ' ') +
                                     "</t></is></c></row>"))
        << QStringLiteral("中有一段内容超过 4 MB");
    // The same limit has to hold for an attribute of 5 MB, which an XML reader gathers in one
    // piece before handing it over.
    QTest::newRow("huge attribute") << "a.xlsx"
                                    << zipped(
                                           HostileFiles::xlsx("<row><c r=\"" + QByteArray(5 << 20, 'A') + "\"/></row>"))
                                    << QStringLiteral("中有一段内容超过 4 MB");
    QTest::newRow("bad CRC") << "a.xlsx"
                             << zipped(with(HostileFiles::xlsx(rowX), "xl/worksheets/sheet1.xml",
                                            [](Member& m) { m.badCrc = true; }))
                             << QStringLiteral("其中的“xl/worksheets/sheet1.xml”校验不符");
    // A member stored without compression never passes through inflation, so its checksum has to
    // be compared on that path too.
    QTest::newRow("bad CRC, stored") << "a.xlsx"
                                     << zipped(with(HostileFiles::xlsx(rowX), "xl/worksheets/sheet1.xml",
                                                    [](Member& m) {
                                                        m.badCrc = true;
                                                        m.deflate = false;
                                                    }))
                                     << QStringLiteral("校验不符");
    // Index 0 would be the first shared string, but the workbook has no such part at all.
    QTest::newRow("no shared strings") << "a.xlsx"
                                       << zipped(HostileFiles::xlsx("<row r=\"2\"><c t=\"s\"><v>0</v></c></row>"))
                                       << QStringLiteral(".xlsx 表格文件第 2 行的单元格引用了不存在的文本");
    // One string exists, so 0 is the only valid index.
    QTest::newRow("shared string out of range")
        << "a.xlsx" << zipped(HostileFiles::xlsx("<row r=\"4\"><c t=\"s\"><v>5</v></c></row>", "<si><t>张三</t></si>"))
        << QStringLiteral("第 4 行的单元格引用了不存在的文本");
    // A check against the upper end alone would let -1 through.
    QTest::newRow("negative shared string")
        << "a.xlsx" << zipped(HostileFiles::xlsx("<row r=\"4\"><c t=\"s\"><v>-1</v></c></row>", "<si><t>张三</t></si>"))
        << QStringLiteral("第 4 行的单元格引用了不存在的文本");
    QTest::newRow("sheet missing") << "a.xlsx" << zipped(without(HostileFiles::xlsx(rowX), "xl/worksheets/sheet1.xml"))
                                   << QStringLiteral("缺少其中的“xl/worksheets/sheet1.xml”");
    QTest::newRow("ods content missing") << "a.ods" << zipped(without(HostileFiles::ods(odsCellX), "content.xml"))
                                         << QStringLiteral(".ods 表格文件无法读取（缺少其中的“content.xml”");
    QTest::newRow("entity expansion")
        << "a.xlsx"
        << zipped(with(HostileFiles::xlsx(rowX), "xl/worksheets/sheet1.xml",
                       [](Member& m) {
                           // Fully expanded, b is 100 characters and c is 1000, so the cell would
                           // hold only 2000, well inside every size limit. The refusal therefore
                           // comes from the declarations themselves, not from the length of the
                           // result.
                           m.data = "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"aaaaaaaaaa\">"
                                    "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;"
                                    "&b;&b;&b;&b;\">]><worksheet><sheetData><row><c t=\"inlineStr\"><is><t>&c;&c;"
                                    "</t></is></c></row></sheetData></worksheet>";
                       }))
        << QStringLiteral("含有实体声明或外部实体");
    QTest::newRow("external entity")
        << "a.ods"
        << zipped(with(HostileFiles::ods(odsCellX), "content.xml",
                       [](Member& m) {
                           // The declaration has to stand before the root element. The search text
                           // begins with "<office:", so the closing tag, which begins with "</",
                           // is left alone.
                           m.data.replace(
                               "<office:document-content",
                               "<!DOCTYPE office:document-content [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                               "<office:document-content");
                           // If the entity were resolved, the cell would hold the contents of a
                           // local file.
                           m.data.replace("<text:p>x</text:p>", "<text:p>&e;</text:p>");
                       }))
        << QStringLiteral(".ods 表格文件含有实体声明或外部实体");
    // Only the start of a refusal is expected, because the wording of the rest is left open; a
    // successful read would begin with "read" and not match.
    QTest::newRow("undeclared entity") << "a.xlsx"
                                       << zipped(HostileFiles::xlsx(
                                              "<row><c t=\"inlineStr\"><is><t>&e;</t></is></c></row>"))
                                       << QStringLiteral(".xlsx 表格文件");
    // The closing tags are all there, so the depth is the only thing wrong. Code that recursed
    // once per level could run out of stack long before 100000.
    QTest::newRow("deep nesting") << "a.xlsx"
                                  << zipped(HostileFiles::xlsx(repeated("<x>", 100000) + repeated("</x>", 100000)))
                                  << QStringLiteral("的内容嵌套超过 64 层");
    // Old binary workbooks: the container's sector chains, and the records inside it. The library reads the cells it
    // can; the formula's saved result ("张三") comes from our own reading, which takes nothing from a broken container
    // and stops at a record that runs past the stream.
    const QByteArray xlsCells = xlsNumber(0, 0, 1) + xlsFormula(0, 1, xlsResult(0)) + xlsString(QStringLiteral("张三"));
    // The fault concerns the container alone; the records inside are the same as in a sound file.
    auto xls = [](const QByteArray& cells, HostileFiles::CompoundFault fault = HostileFiles::CompoundFault::None) {
        return HostileFiles::compound(HostileFiles::biffWorkbook(cells), fault);
    };
    // The number in the first cell still arrives from the library, but 张三 is missing, since the
    // stream could not be followed for the formula results. The empty cell at the end of the row
    // is not listed.
    QTest::newRow("xls: sector chain loops") << "a.xls" << xls(xlsCells, HostileFiles::CompoundFault::ChainLoop)
                                             << QStringLiteral("read 1 rows, the last 1|1.");
    QTest::newRow("xls: allocation index out of range")
        << "a.xls" << xls(xlsCells, HostileFiles::CompoundFault::FatIndexOutOfRange)
        << QStringLiteral("read 1 rows, the last 1|1.");
    // The last record claims 65535 bytes and has two. The results found before it are kept, so 张三
    // is still there.
    QTest::newRow("xls: record longer than the stream")
        << "a.xls" << xls(xlsCells + QByteArray("\x07\x02\xFF\xFF\x01\x00", 6))
        << QStringLiteral("read 1 rows, the last 1|1|张三.");
    // No formula comes before the text, so it belongs to no cell and must not appear in the row.
    QTest::newRow("xls: text result with no formula")
        << "a.xls" << xls(xlsNumber(0, 0, 1) + xlsString(QString(30000, QChar(0x5F20))))
        << QStringLiteral("read 1 rows, the last 1|1.");
    QTest::newRow("not a zip, named .xlsx")
        << "a.xlsx" << QByteArray("序号,姓名\r\n1,张三\r\n") << QStringLiteral(".xlsx 表格文件无法读取");
}

// Each file is refused with its reason, in memory and time that do not grow with what the file claims.
void TestSheetSource::refusesHostile() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, said);
    const QString path = m_dir.filePath(name);
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The size written is checked, so a full disk shows up here and not as a puzzling refusal.
        // The block closes the file, and so flushes it, before the child opens it.
        QCOMPARE(f.write(bytes), bytes.size());
    }
    // The child starts with the memory of this process and its peak is measured, so this function
    // gives up its hold on the bytes before the fork.
    bytes = QByteArray();
    const Outcome o = readInChild(path);
    QVERIFY2(o.exited, qPrintable(o.said));
    QVERIFY2(o.said.contains(said), qPrintable(o.said));
    // A file with another ending must not be reported as a CSV, which matters for the plain text
    // named .xlsx.
    QVERIFY2(!o.said.contains(QLatin1String("csv"), Qt::CaseInsensitive) || name.endsWith(QLatin1String(".csv")),
             qPrintable(o.said));
    // The process as a whole: the test program, its libraries and the file's rows; far below what the files claim.
    QVERIFY2(o.peakKb < 256 * 1024, qPrintable(QStringLiteral("peak %1 KB").arg(o.peakKb)));
    // A generous bound of one minute, meant for work that grows with the claimed sizes and not for
    // small differences in speed.
    QVERIFY2(o.ms < 60000, qPrintable(QStringLiteral("%1 ms").arg(o.ms)));
}

void TestSheetSource::xlsLibraryFaultStaysOutside_data() {
    QTest::addColumn<QString>("file");
    // The library reads past a buffer of its own (a sanitized build stops it there).
    QTest::newRow("reads past its buffer") << "library_overread.xls";
    // The library asks for gigabytes at once: the child's address space is limited.
    QTest::newRow("asks for gigabytes") << "library_huge_alloc.xls";
}

// Files found by fuzzing that the .xls library mishandles: each is read in a child process, so this process goes on
// and is told of it in words.
void TestSheetSource::xlsLibraryFaultStaysOutside() {
    QFETCH(QString, file);
    QString error;
    const std::unique_ptr<Sheets::Source> source = Sheets::open(sheet(file), &error);
    // A refusal is as good an outcome as an opened file, provided the message is about the .xls
    // file in the reader's own words.
    if (!source) {
        QVERIFY2(error.startsWith(QStringLiteral(".xls 表格文件")), qPrintable(error));
        return;
    }
    for (int i = 0; i < source->sheets().size(); ++i) {
        // Neither a failed select nor an error after the rows counts against the test: what
        // matters is that this process gets through every sheet.
        if (!source->select(i)) continue;
        Sheets::Row row;
        while (source->next(row)) {
        }
    }
    // Still here, and the ordinary files still read.
    QVERIFY(Sheets::open(sheet(QStringLiteral("id_text.xls")), &error));
}

// The results formula cells were saved with take the place of the empty cells the library gives; the sheets say
// which are hidden.
void TestSheetSource::xlsFormulasAndHiddenSheets() {
    // In row 1, the error in column 3 becomes an empty cell, and the last text is put together
    // from three records: 王, then 五, then ab, four characters as its count says. Each continue
    // record begins with its own byte for the character width, here 1 and then 0. In row 2 another
    // cell comes between the formula and the string record, so x is given to nobody; the empty
    // result in column 3 adds nothing to the row.
    const QByteArray cells =
        xlsNumber(0, 0, 1) + xlsFormula(0, 1, xlsResult(0)) + xlsString(QStringLiteral("张三")) +
        xlsFormula(0, 2, xlsResult(1, 1)) + xlsFormula(0, 3, xlsResult(2, 0x07)) +
        xlsFormula(0, 4, xlsNumberResult(42.5)) +
        // A text result carried on in continue records, of two-byte characters, then of one-byte ones.
        xlsFormula(0, 5, xlsResult(0)) + HostileFiles::biffRecord(0x0207, QByteArray("\x04\x00\x01\x8B\x73", 5)) +
        HostileFiles::biffRecord(0x003C, QByteArray("\x01\x94\x4E", 3)) +
        HostileFiles::biffRecord(0x003C, QByteArray("\0ab", 3)) +
        // A text result whose string record never comes, then a string record of no formula.
        xlsNumber(1, 0, 2) + xlsFormula(1, 1, xlsResult(0)) + xlsNumber(1, 2, 3) + xlsString(QStringLiteral("x")) +
        xlsFormula(1, 3, xlsResult(3));
    const QString path = m_dir.filePath(QStringLiteral("formulas.xls"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The hidden sheet holds the same cells, so saved results have to be kept apart by sheet
        // as well as by cell.
        f.write(HostileFiles::compound(HostileFiles::biffWorkbook(cells, true)));
    }
    QString error;
    const std::unique_ptr<Sheets::Source> source = Sheets::open(path, &error);
    QVERIFY2(source, qPrintable(error));
    const QList<Sheets::SheetInfo> sheets = source->sheets();
    QCOMPARE(sheets.size(), 2);
    QCOMPARE(sheets.at(0).name, QStringLiteral("名单"));
    QVERIFY(!sheets.at(0).hidden);
    QCOMPARE(sheets.at(1).name, QStringLiteral("旧名单"));
    QVERIFY(sheets.at(1).hidden);
    for (int i = 0; i < 2; ++i) {
        QVERIFY2(source->select(i), qPrintable(source->error()));
        // Row 2 reads 2, an empty cell, 3: the formula without its text leaves a gap and does not
        // move the cell after it.
        QCOMPARE(rowsOf(*source, &error), (QStringList{QStringLiteral("1:1|张三|TRUE||42.5|王五ab"), "2:2||3"}));
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
}

// An old workbook is read whole in a process of its own before its first row: meanwhile the reader asks whether to
// go on, and a no ends the reading with a reason that says so, the child gone; the next file reads as ever.
void TestSheetSource::xlsReadingCancelled() {
    int asked = 0;
    {
        // The callback is in force while this object lives, which is why the block ends before the
        // second open. It holds asked by reference, so asked is declared outside.
        const Sheets::WaitingScope waiting([&asked] {
            ++asked;
            return false;
        });
        QString error;
        // The fixture itself is sound and opens below, so the failure can only come from the
        // callback's answer.
        QVERIFY(!Sheets::open(sheet(QStringLiteral("id_text.xls")), &error));
        QCOMPARE(error, QStringLiteral(".xls 表格文件的读取已取消。"));
    }
    QVERIFY(asked > 0);
    // With WNOHANG, -1 means that there are no children at all; a child still running would give
    // 0, and one ended but not yet waited for would give its process number.
    QCOMPARE(::waitpid(-1, nullptr, WNOHANG), -1); // no child left behind
    QString error;
    QVERIFY2(Sheets::open(sheet(QStringLiteral("id_text.xls")), &error), qPrintable(error));
    // The first no was enough to end the reading, and the open after the block did not ask again.
    QCOMPARE(asked, 1);
}

QTEST_GUILESS_MAIN(TestSheetSource)
#include "test_sheetsource.moc"
