/*
 * Runs the file-handling classes against real files and compares both the results and the exact
 * messages. Each test that needs files makes its own QTemporaryDir, so the tests share no state
 * and need no order. The CSV tests write raw bytes, read them back through CsvStream by way of
 * streamed(), and hold the numbered lines against CsvFile's whole-file reading or the error
 * against the expected refusal. The writing and folder tests look at what is left on the disk
 * afterwards, since a stray file there is a failure too.
 */
#include "sheets/CsvFile.h"
#include "sheets/CsvStream.h"
#include "common/FileWriter.h"
#include "common/FolderCheck.h"
#include "common/RecordingPaths.h"
#include "support/TinyDisk.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that cannot be opened gives a marker rather than empty bytes, so a missing file never
// compares equal to an empty one.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

// A failed check here returns from this helper only: the failure is recorded, but the calling test
// goes on. The file is flushed and closed when f goes out of scope, before the caller reads the
// path.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The lines a reader hands out, as "number:text".
QStringList streamed(const QString& path, QString* error, int* total = nullptr) {
    CsvStream csv;
    QStringList out;
    if (!csv.open(path, error)) return out;
    // Set only after a successful open, so a caller's starting value survives a refusal.
    if (total) *total = csv.total();
    CsvFile::DataLine line;
    while (csv.next(line))
        out << QString::number(line.number) + QLatin1Char(':') + line.text;
    // next() ends the loop with the same false for the end of the file and for a refused line;
    // error() tells them apart. With no error the caller's string is left alone.
    if (!csv.error().isEmpty()) *error = csv.error();
    return out;
}

} // namespace

// Files written whole or not at all, import files read line by line within bounds, names that fit a file system.
class TestFiles : public QObject {
    Q_OBJECT
private slots:
    // The export that met a full disk: the file it replaces stays as it was, nothing half-written is left beside it.
    void fullDiskLeavesTheOldFileAsItWas() {
        QTemporaryDir dir;
        TinyDisk disk(dir.path() + QStringLiteral("/stick"));
        QVERIFY2(disk.ok(), qPrintable(disk.error()));
        const QString path = dir.path() + QStringLiteral("/stick/Order.csv");
        const QByteArray old = "状态,序号\r\n已订票,1\r\n";
        writeBytes(path, old);
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
        // The old file has to be written before this, while there is still room for it.
        disk.fill();
        QString error;
        QVERIFY(!FileWriter::write(path, QByteArray(64 * 1024, 'x'), &error));
        QCOMPARE(error, QStringLiteral("无法写入文件 %1：磁盘空间不足").arg(path));
        QCOMPARE(readAll(path), old);
        // A leftover temporary file would show up as a second entry.
        QCOMPARE(disk.files(), QStringList{QStringLiteral("Order.csv")});
    }

    void writesWholeAndKeepsTheMode() {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/out.csv");
        // Longer than the 5 new bytes, so writing over it without cutting it short would leave a
        // visible tail.
        writeBytes(path, "an older, longer file that must be replaced entirely\r\n");
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
        QString error;
        QVERIFY2(FileWriter::write(path, "new\r\n", &error), qPrintable(error));
        QCOMPARE(readAll(path), QByteArray("new\r\n"));
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
        // The mask drops the file type bits and keeps the permissions, which must still be the
        // 0600 set above and not the default for a new file.
        QCOMPARE(st.st_mode & 07777, 0600u);
        // Hidden files are listed as well, or a temporary file with a leading dot would go
        // unnoticed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.csv")});
        QVERIFY(!FileWriter::write(dir.path() + QStringLiteral("/no/such/out.csv"), "x", &error));
        QVERIFY2(error.endsWith(QStringLiteral("文件夹不存在")), qPrintable(error));
        QVERIFY(!FileWriter::write(dir.path(), "x", &error)); // a folder is not replaced by a file
        QVERIFY(QFileInfo(dir.path()).isDir());
    }

    // A recording is put in place under a free name only: never over another one, and the source stays on failure.
    void moveIntoPlaceNeverReplaces() {
        QTemporaryDir dir;
        const QString temp = dir.path() + QStringLiteral("/RecordWav.~tmp");
        const QString taken = dir.path() + QStringLiteral("/E1.wav");
        writeBytes(temp, "call");
        writeBytes(taken, "earlier call");
        QString error;
        QVERIFY(!FileWriter::moveIntoPlace(temp, taken, &error));
        QCOMPARE(error, QStringLiteral("文件已存在"));
        QCOMPARE(readAll(taken), QByteArray("earlier call"));
        QCOMPARE(readAll(temp), QByteArray("call"));
        // The same source that was just refused now goes to a free name, which shows the refusal
        // left it usable.
        QVERIFY(FileWriter::moveIntoPlace(temp, dir.path() + QStringLiteral("/E2.wav"), &error));
        QVERIFY(!QFile::exists(temp));
        QCOMPARE(readAll(dir.path() + QStringLiteral("/E2.wav")), QByteArray("call"));
    }

    void folderCheck() {
        QTemporaryDir dir;
        // An empty string means no problem. Neither level of this path exists yet, and the check
        // creates both.
        QCOMPARE(FolderCheck::writeProblem(dir.path() + QStringLiteral("/new/folder")), QString());
        QVERIFY(QFileInfo(dir.path() + QStringLiteral("/new/folder")).isDir());
        writeBytes(dir.path() + QStringLiteral("/file"), "x");
        QCOMPARE(FolderCheck::writeProblem(dir.path() + QStringLiteral("/file/sub")),
                 QStringLiteral("路径中有一项不是文件夹"));
        TinyDisk disk(dir.path() + QStringLiteral("/stick"));
        QVERIFY2(disk.ok(), qPrintable(disk.error()));
        // The disk is not filled here: its ordinary size is already too little for the check. The
        // amount left varies, so only the start of the message is compared.
        const QString full = FolderCheck::writeProblem(dir.path() + QStringLiteral("/stick"));
        QVERIFY2(full.startsWith(QStringLiteral("磁盘空间不足（只剩 ")), qPrintable(full));
        // Checking a folder must leave no trial file in it.
        QCOMPARE(disk.files(), QStringList());
    }

    // Whatever the reading does with blocks and line breaks, the lines are the ones the whole-file reading gives.
    void streamMatchesTheWholeFileReading_data() {
        QTest::addColumn<QByteArray>("bytes");
        // Mixes CR LF, a lone CR and a lone LF with a blank line and spaces around a number.
        const QString names = QStringLiteral("序号,姓名,身份证号\r\n1,张伟,1\r\n\r\n 2 ,王芳,2\r3,李娜,3\n");
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + names.toUtf8();
        QTest::newRow("UTF-8") << names.toUtf8();
        QTest::newRow("GBK") << CsvFile::encode(names);
        QTest::newRow("no final break") << QByteArray("h\n1,a\n2,b");
        QTest::newRow("lone header") << QByteArray("h\r\n");
        QTest::newRow("empty") << QByteArray();
        // A CR LF split across the 1 MB read block is one line break, not two.
        QByteArray split = "h\r\n";
        // Each turn adds 95 bytes, so stopping within 200 of the block size cannot overshoot it.
        // From 3 bytes, 11,036 turns give 1,048,423; the 152 bytes of 'b' added next put the CR at
        // offset 1,048,575 and its LF at 1,048,576, the first byte of the second block.
        while (split.size() + 200 < (1 << 20))
            split += QByteArray(93, 'a') + "\r\n";
        split += QByteArray((1 << 20) - 1 - split.size(), 'b') + "\r\n2,b\r\n"; // the CR ends the first block
        QTest::newRow("CR LF across blocks") << split;
        // The block boundary falls inside the run of 1,048,576 line breaks, and the x after them
        // must still get the right number.
        QTest::newRow("line across blocks") << "h\n" + QByteArray(60000, 'z') + "\n" + QByteArray(1 << 20, '\n') + "x";
    }
    void streamMatchesTheWholeFileReading() {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/in.csv");
        writeBytes(path, bytes);
        QString text, error;
        QVERIFY(CsvFile::decode(bytes, text, &error));
        const CsvFile::DataLines whole = CsvFile::dataLines(CsvFile::splitLines(text));
        QStringList expected;
        for (const CsvFile::DataLine& l : whole.lines)
            expected << QString::number(l.number) + QLatin1Char(':') + l.text;
        // Starts at -1 so that a total never filled in cannot pass for the 0 of an empty file. The
        // call to streamed() below sets it, so it is compared last.
        int total = -1;
        QCOMPARE(streamed(path, &error, &total), expected);
        QCOMPARE(error, QString());
        QCOMPARE(total, whole.total);
    }

    // What cannot be imported is refused before it is read, or at its line, with the reason and nothing held.
    void streamRefusals_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("line over 64 KB") << "h\r\n1,a,1\r\n" + QByteArray(64 * 1024 + 1, 'x') + "\r\n"
                                         << QStringLiteral("第 3 行超过 64 KB，太长，文件未导入。");
        // An empty refusal means the file must be read without error.
        QTest::newRow("line of 64 KB exactly is taken") << "h\n" + QByteArray(64 * 1024, 'x') << QString();
        // The byte FF occurs nowhere in UTF-8 and cannot start a GBK character.
        QTest::newRow("neither UTF-8 nor GBK")
            << QByteArray("h\r\n1,a\r\n2,\xFF\r\n")
            << QStringLiteral("第 3 行") + CsvFile::neitherRefusal() + QStringLiteral("，文件未导入。");
        // E6 9D is a three-byte UTF-8 character missing its last byte. The same two bytes form a
        // valid GBK pair, so it is the sound UTF-8 lines around them that decide which message is
        // given.
        const QByteArray damaged = QStringLiteral("序号,姓名\n1,张伟\n2,王芳\n").toUtf8() + "3,\xE6\x9D\n";
        QTest::newRow("UTF-8 with a damaged line")
            << damaged << QStringLiteral("第 4 行") + CsvFile::mostlyUtf8Refusal() + QStringLiteral("，文件未导入。");
    }
    void streamRefusals() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/in.csv");
        writeBytes(path, bytes);
        QString error;
        // The lines are ignored: streamed() puts a refusal from open() and one from next() into
        // the same string.
        streamed(path, &error);
        QCOMPARE(error, refusal);
    }

    void aFiftyMegabyteLineIsRefusedAtItsStart() {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/big.csv");
        {
            // The inner block closes the file, so its full length is on disk before the reader
            // opens it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("h\r\n");
            QVERIFY(f.resize(3 + 50LL * 1000 * 1000)); // its length alone is refused, before its bytes are looked at
        }
        QString error;
        CsvStream csv;
        QVERIFY(!csv.open(path, &error));
        QCOMPARE(error, QStringLiteral("第 2 行超过 64 KB，太长，文件未导入。"));
    }

    // A pipe would hang the program for good, a device never end: refused by what they are, before they are opened.
    void onlyRegularFiles_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("pipe") << "fifo"
                              << "\"%1\"是管道，不是普通文件，不能导入。";
        QTest::newRow("folder") << "folder"
                                << "\"%1\"是文件夹，不是普通文件，不能导入。";
        QTest::newRow("device") << "/dev/zero"
                                << "\"%1\"是设备，不是普通文件，不能导入。";
        QTest::newRow("missing") << "missing.csv"
                                 << "无法读取文件\"%1\"：文件不存在。";
    }
    void onlyRegularFiles() {
        QFETCH(QString, name);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        QVERIFY(::mkfifo(QFile::encodeName(dir.path() + QStringLiteral("/fifo")).constData(), 0600) == 0);
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        // A name with a leading slash, such as /dev/zero, is used as it stands; the others lie in
        // the temporary folder.
        const QString path = name.startsWith(QLatin1Char('/')) ? name : dir.path() + QLatin1Char('/') + name;
        QElapsedTimer clock;
        clock.start();
        QString error;
        CsvStream csv;
        QVERIFY(!csv.open(path, &error));
        QCOMPARE(error, refusal.arg(path));
        // Nobody opens the pipe for writing, so an ordinary blocking open for reading would wait.
        // A refusal based on the file's type needs nowhere near five seconds.
        QVERIFY(clock.elapsed() < 5000);
    }

    void nameMessagesSayTheLimit() {
        // U+56E2 takes three bytes in UTF-8, so 1000 characters make the 3000 bytes in the
        // message: the limit counts bytes, not characters.
        const QString longName(1000, QChar(0x56E2));
        const QString said = RecordingPaths::unsafeOrderMessage(longName);
        QVERIFY2(said.contains(QStringLiteral("有 3000 字节，最多 240 字节")), qPrintable(said));
        QVERIFY(said.size() < 200); // the name is shown by its start
        QVERIFY(RecordingPaths::unsafeGroupMessage(QStringLiteral("a/b")).contains(QStringLiteral("不能含有 / 或 \\")));
    }
};

QTEST_GUILESS_MAIN(TestFiles)
#include "test_files.moc"
