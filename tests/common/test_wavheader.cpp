// The sizes in a recording's header, put right from the bytes the file holds.
#include "common/WavHeader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Lowest byte first, as RIFF stores numbers: 1600 (0x640) becomes 40 06 00 00.
void u32(QByteArray& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

// RIFF, a fmt chunk of 8 kHz 16-bit mono, extra chunks, then data with the sizes given and bytes of sound.
QByteArray wav(uint32_t riff, uint32_t data, int soundBytes, const QByteArray& extra = {}) {
    // The sizes are written as given, never worked out from soundBytes, so a row can make the
    // header disagree with the file. Without extra chunks the sound starts at byte 44.
    QByteArray b("RIFF");
    u32(b, riff);
    b.append("WAVEfmt ");
    u32(b, 16);
    b.append(QByteArray::fromHex("01000100401f0000803e000002001000"));
    b.append(extra);
    b.append("data");
    u32(b, data);
    b.append(QByteArray(soundBytes, '\x11'));
    return b;
}

uint32_t le32At(const QByteArray& b, int at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | uint8_t(b[at + i]);
    return v;
}

} // namespace

class TestWavHeader : public QObject {
    Q_OBJECT
private slots:
    void check_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<int>("dataSize"); // after the fix
        QByteArray list("LIST");
        u32(list, 5);
        // The size says 5 without the padding byte, so the next chunk starts 8 + 5 + 1 = 14 bytes
        // on.
        list.append("INFOx").append('\0'); // an odd-sized chunk is padded
        QTest::newRow("finished") << wav(36 + 1600, 1600, 1600) << false << 1600;
        QTest::newRow("unfinished, killed") << wav(8, 0, 1600) << true << 1600;
        QTest::newRow("sizes of another length") << wav(36 + 3200, 3200, 1600) << true << 1600;
        // A frame is 2 bytes, so the data size is rounded down to 1600; the odd byte stays in the
        // file.
        QTest::newRow("half a frame at the end") << wav(8, 0, 1601) << true << 1600;
        QTest::newRow("empty recording") << wav(36, 0, 0) << false << 0;
        QTest::newRow("a chunk before the data") << wav(8, 0, 800, list) << true << 800;
        QTest::newRow("no RIFF") << QByteArray("RIFX").append(wav(8, 0, 100).mid(4)) << false << 0;
        QTest::newRow("no data chunk") << wav(8, 0, 0).left(36) << false << 0;
        // The length is given because the literal holds zero bytes, which would otherwise end it
        // early.
        QTest::newRow("chunk size past the end")
            << QByteArray("RIFF\x08\0\0\0WAVEfmt \xff\xff\xff\x7f", 20) << false << 0;
    }
    void check() {
        QFETCH(QByteArray, file);
        QFETCH(bool, fixed);
        QFETCH(int, dataSize);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r.wav"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
        f.close();
        const std::optional<WavHeader::Fix> fix = WavHeader::check(file, file.size());
        QCOMPARE(fix.has_value(), fixed);
        const bool wave = WavHeader::isWave(file);
        // repair() also returns true for a wave file that needed no change.
        QCOMPARE(WavHeader::repair(path), wave);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray after = f.readAll();
        QCOMPARE(after.size(), file.size());
        if (!fixed) {
            QCOMPARE(after, file);
            return;
        }
        // The RIFF size leaves out the first 8 bytes. The data size normally sits at byte 40, but
        // at 54 behind the LIST chunk, so its place is taken from the fix.
        QCOMPARE(le32At(after, 4), uint32_t(file.size() - 8));
        QCOMPARE(le32At(after, int(fix->dataSizeAt)), uint32_t(dataSize));
        // Put right once, it needs nothing more.
        QVERIFY(!WavHeader::check(after, after.size()));
    }
};

QTEST_MAIN(TestWavHeader)
#include "test_wavheader.moc"
