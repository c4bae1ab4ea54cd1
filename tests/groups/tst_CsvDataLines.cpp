/*
 * Runs table-driven checks of how CSV lines are numbered and which ones count as blank: Qt Test
 * calls each test slot once per row of its matching _data slot, with the lines given in memory, so
 * no file is read.
 */
#include "sheets/CsvFile.h"

#include <QtTest>

// The import loop's view of a file: header skipped, blank lines left out but still numbered.
class TestCsvDataLines : public QObject {
    Q_OBJECT
private slots:
    void dataLines_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("total");
        QTest::addColumn<QList<int>>("numbers");
        QTest::newRow("empty file") << QStringList{} << 0 << QList<int>{};
        QTest::newRow("header only") << QStringList{"h"} << 0 << QList<int>{};
        // The header goes by position, not content: index 0 is dropped though empty, and "a" keeps
        // number 1.
        QTest::newRow("blank header still skipped") << QStringList{"", "a"} << 1 << QList<int>{1};
        // Total counts blank lines but not the header: five lines give 4, while only indexes 1 and
        // 4 come back.
        QTest::newRow("blank lines keep numbers") << QStringList{"h", "a", "", " \t", "b"} << 4 << QList<int>{1, 4};
        QTest::newRow("control characters are blank") << QStringList{"h", "\x01\x1f ", "c"} << 2 << QList<int>{2};
    }
    void dataLines() {
        QFETCH(QStringList, lines);
        QFETCH(int, total);
        QFETCH(QList<int>, numbers);
        const CsvFile::DataLines data = CsvFile::dataLines(lines);
        QCOMPARE(data.total, total);
        QList<int> got;
        for (const CsvFile::DataLine& l : data.lines) {
            got.append(l.number);
            // A number is an index into the whole input, header at 0, so it must lead back to the
            // same text.
            QCOMPARE(l.text, lines.at(l.number));
        }
        QCOMPARE(got, numbers);
    }

    void blankLine_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("blank");
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("blanks and tabs") << QStringLiteral("  \t ") << true;
        QTest::newRow("delete character") << QStringLiteral(" \x7f") << true;
        QTest::newRow("lone comma") << QStringLiteral(" , ") << false;
        // QString::trimmed() would strip U+3000, so a blank test built on it fails here.
        QTest::newRow("ideographic space is text") << QStringLiteral("\u3000") << false;
        QTest::newRow("text among blanks") << QStringLiteral(" 甲 ") << false;
    }
    void blankLine() {
        QFETCH(QString, line);
        QFETCH(bool, blank);
        QCOMPARE(CsvFile::isBlankLine(line), blank);
    }
};

QTEST_GUILESS_MAIN(TestCsvDataLines)
#include "tst_CsvDataLines.moc"
