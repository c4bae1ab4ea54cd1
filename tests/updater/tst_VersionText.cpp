#include "updater/SizeText.h"
#include "updater/VersionText.h"

#include <QtTest>

class TestVersionText : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void newer_data();
    void newer();
    void withoutLineBreak_data();
    void withoutLineBreak();
    void installedWithoutNote();
    void sizeText_data();
    void sizeText();
};

void TestVersionText::parse_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("last");
    QTest::newRow("plain") << QByteArray("1.0.3.12") << true << 12;
    QTest::newRow("zeros") << QByteArray("0.0.0.0") << true << 0;
    // 65535 is the highest value a field may hold, the limit of an unsigned 16-bit number; the
    // next row goes one above it and must be rejected, not wrapped to 0.
    QTest::newRow("largest") << QByteArray("65535.65535.65535.65535") << true << 65535;
    QTest::newRow("too large") << QByteArray("1.0.0.65536") << false << 0;
    QTest::newRow("three numbers") << QByteArray("1.0.6") << false << 0;
    QTest::newRow("five numbers") << QByteArray("1.0.0.6.1") << false << 0;
    QTest::newRow("empty") << QByteArray() << false << 0;
    QTest::newRow("empty field") << QByteArray("1..0.6") << false << 0;
    QTest::newRow("leading zero") << QByteArray("1.0.0.06") << false << 0;
    QTest::newRow("sign") << QByteArray("1.0.0.+6") << false << 0;
    QTest::newRow("blank") << QByteArray(" 1.0.0.6") << false << 0;
    // Parsing tolerates no trailing break, so an answer ending in one has to go through
    // withoutLineBreak first.
    QTest::newRow("line break") << QByteArray("1.0.0.6\n") << false << 0;
    QTest::newRow("html") << QByteArray("<html>Server Error</html>") << false << 0;
    // These three bytes are the UTF-8 form of a Unicode digit; only ASCII digits count.
    QTest::newRow("full-width digit") << QByteArray("1.0.0.\xef\xbc\x96") << false << 0;
}

void TestVersionText::parse() {
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QFETCH(int, last);
    const auto v = VersionText::parse(text);
    QCOMPARE(v.has_value(), valid);
    // A rejected text has no numbers to read, so "last" is only a filler in those rows. The cast
    // gives QCOMPARE two operands of the same type.
    if (v) QCOMPARE(int((*v)[3]), last);
}

void TestVersionText::newer_data() {
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<bool>("aIsNewer");
    QTest::newRow("build") << QByteArray("1.0.0.6") << QByteArray("1.0.0.5") << true;
    QTest::newRow("same") << QByteArray("1.0.0.6") << QByteArray("1.0.0.6") << false;
    // Fields compare as numbers: 10 is above 9, although "10" sorts before "9" as text.
    QTest::newRow("ten after nine") << QByteArray("1.0.0.10") << QByteArray("1.0.0.9") << true;
    QTest::newRow("nine before ten") << QByteArray("1.0.0.9") << QByteArray("1.0.0.10") << false;
    QTest::newRow("minor beats build") << QByteArray("1.1.0.0") << QByteArray("1.0.9.99") << true;
    QTest::newRow("major beats all") << QByteArray("2.0.0.0") << QByteArray("1.65535.65535.65535") << true;
}

void TestVersionText::newer() {
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(bool, aIsNewer);
    // Both results are dereferenced unchecked, so every row in newer_data must hold two texts that
    // parse accepts.
    QCOMPARE(VersionText::isNewer(*VersionText::parse(a), *VersionText::parse(b)), aIsNewer);
}

void TestVersionText::withoutLineBreak_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("none") << QByteArray("1.0.0.6") << QByteArray("1.0.0.6");
    QTest::newRow("LF") << QByteArray("1.0.0.6\n") << QByteArray("1.0.0.6");
    QTest::newRow("CR LF") << QByteArray("1.0.0.6\r\n") << QByteArray("1.0.0.6");
    QTest::newRow("CR") << QByteArray("1.0.0.6\r") << QByteArray("1.0.0.6");
    // At most one break is removed, with CR LF counting as one, so "\n\n" leaves "\n".
    QTest::newRow("only one of two") << QByteArray("1.0.0.6\n\n") << QByteArray("1.0.0.6\n");
    QTest::newRow("blank kept") << QByteArray("1.0.0.6 ") << QByteArray("1.0.0.6 ");
}

void TestVersionText::withoutLineBreak() {
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, expected);
    QCOMPARE(VersionText::withoutLineBreak(answer), expected);
}

void TestVersionText::installedWithoutNote() {
    // A lone "0" yields four zeros instead of a failure, which ranks below any other version.
    QCOMPARE(VersionText::installed(QStringLiteral("0")), VersionText::Numbers({0, 0, 0, 0}));
    QCOMPARE(VersionText::installed(QStringLiteral("1.0.0.6")), VersionText::Numbers({1, 0, 0, 6}));
}

void TestVersionText::sizeText_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("512 KiB") << qint64(524288) << QStringLiteral("(512.00KB)");
    QTest::newRow("3 MiB") << qint64(3145728) << QStringLiteral("(3.00MB)");
    QTest::newRow("just under 1 MiB") << qint64(1048575) << QStringLiteral("(1024.00KB)");
    QTest::newRow("exactly 1 MiB") << qint64(1048576) << QStringLiteral("(1.00MB)");
    QTest::newRow("empty") << qint64(0) << QStringLiteral("(0.00KB)");
    QTest::newRow("fraction") << qint64(1536) << QStringLiteral("(1.50KB)");
    QTest::newRow("wider than eight") << qint64(1048576) * 123456 << QStringLiteral("(123456.00MB)");
    QTest::newRow("unknown") << qint64(-1) << QStringLiteral("（未知）");
}

void TestVersionText::sizeText() {
    QFETCH(qint64, bytes);
    QFETCH(QString, expected);
    QCOMPARE(SizeText(bytes), expected);
}

// Runs the tests without creating an application object, as none of them needs an event loop. The
// .moc include below is required because a Q_OBJECT class is defined in a source file.
QTEST_APPLESS_MAIN(TestVersionText)
#include "tst_VersionText.moc"
