#include "sheets/CsvFile.h"
#include "sheets/SheetSource.h"

#include <QFile>
#include <QTemporaryDir>

#include <QTest>

// Files of every kind read as rows of cells through the one interface.
class TestSheetSource : public QObject {
    Q_OBJECT
private slots:
    void readsEveryKind_data();
    void readsEveryKind();
    void csvRoundTrip_data();
    void csvRoundTrip();

private:
    static QString sheet(const QString& name) { return QStringLiteral(TRELWICK_TEST_DATA "/sheets/") + name; }
    QTemporaryDir m_dir;
};

namespace {

// Each row as "<number>:<cell>|<cell>…".
QStringList rowsOf(Sheets::Source& source, QString* error) {
    QStringList out;
    Sheets::Row row;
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
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows.at(1), QStringLiteral("2:1|张三|110105199001010021"));
    QCOMPARE(rows.at(3), QStringLiteral("4:3|王五|11010519900303004X"));
}

void TestSheetSource::csvRoundTrip_data() {
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("plain") << QStringList{"1", "王小明", "110105199001010021"};
    QTest::newRow("comma") << QStringList{"1", "靠窗,素食", ""};
    QTest::newRow("quotes") << QStringList{"\"王小明\"", "a\"b", "\""};
    QTest::newRow("line breaks") << QStringList{"第一行\n第二行", "x\r\ny", "\n"};
    QTest::newRow("blanks kept") << QStringList{" 张三 ", "\t", "  "};
}

// What the export writes, the import reads back field for field, whatever the fields hold.
void TestSheetSource::csvRoundTrip() {
    QFETCH(QStringList, fields);
    const QString path = m_dir.filePath(QStringLiteral("round.csv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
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
}

QTEST_GUILESS_MAIN(TestSheetSource)
#include "test_sheetsource.moc"
