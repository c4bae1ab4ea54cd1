// What the SIP line reads off the network before it trusts it: telephone-event payloads, SIP INFO key bodies, and
// audio packets arriving out of order, twice, late or across the wrap of their sequence numbers.
#include "JitterBuffer.h"
#include "KeySignals.h"

#include <QtTest>

#include <algorithm>
#include <vector>

using namespace ubox;

class TestUboxWire : public QObject {
    Q_OBJECT

private slots:
    void toneEventsRoundTripAndShortPayloadsAreRefused() {
        for (char key : QByteArray("0123456789*#ABCD")) {
            const auto bytes = encodeToneEvent(keyToEventCode(key), true, 10, 800);
            const std::optional<ToneEvent> e = parseToneEvent(bytes.data(), bytes.size());
            QVERIFY(e);
            QCOMPARE(e->key, key);
            QVERIFY(e->end);
            QCOMPARE(e->volume, 10);
            QCOMPARE(e->duration, uint16_t(800));
        }
        const uint8_t flash[4] = {16, 0, 0, 160}; // an event that is no key
        QCOMPARE(parseToneEvent(flash, 4)->key, '\0');
        QVERIFY(!parseToneEvent(flash, 3));
        QVERIFY(!parseToneEvent(nullptr, 4));
        QCOMPARE(keyToEventCode('E'), -1);
        QCOMPARE(keyToEventCode('\0'), -1);
    }

    void infoBodies_data() {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<char>("key");
        QTest::newRow("relay") << QByteArray("application/dtmf-relay") << QByteArray("Signal=5\r\nDuration=160\r\n")
                               << '5';
        QTest::newRow("relay, blanks and case") << QByteArray("Application/DTMF-Relay; x=1")
                                                << QByteArray("duration=100\r\n signal = #\r\n") << '#';
        QTest::newRow("relay, star as number") << QByteArray("application/dtmf-relay") << QByteArray("Signal=10")
                                               << '*';
        QTest::newRow("plain dtmf") << QByteArray("application/dtmf") << QByteArray("a\r\n") << 'A';
        QTest::newRow("no signal line") << QByteArray("application/dtmf-relay") << QByteArray("Duration=160") << '\0';
        QTest::newRow("two characters") << QByteArray("application/dtmf-relay") << QByteArray("Signal=55") << '\0';
        QTest::newRow("not a key") << QByteArray("application/dtmf-relay") << QByteArray("Signal=x") << '\0';
        QTest::newRow("event number out of range") << QByteArray("application/dtmf") << QByteArray("16") << '\0';
        QTest::newRow("other type") << QByteArray("text/plain") << QByteArray("Signal=5") << '\0';
        QTest::newRow("empty") << QByteArray("application/dtmf-relay") << QByteArray() << '\0';
    }
    void infoBodies() {
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, body);
        QFETCH(char, key);
        QCOMPARE(parseInfoKey(type.toStdString(), std::string_view(body.constData(), body.size())), key);
    }

    // Packets numbered across the 16-bit wrap arrive shuffled, one twice and one far too late: what plays is every
    // packet once, in order, after the 40 ms the buffer keeps in hand.
    void packetsPlayInOrderOnce() {
        JitterBuffer buffer;
        const std::vector<uint16_t> arrival{65533, 65535, 65534, 0, 1, 1, 3, 2, 4, 65530};
        for (uint16_t seq : arrival) {
            const std::vector<int16_t> frame(160, static_cast<int16_t>(seq % 1000 + 1));
            buffer.put(seq, frame.data(), frame.size());
        }
        std::vector<int16_t> played;
        int16_t block[160];
        for (int i = 0; i < 12; ++i)
            if (buffer.take(block, 160)) played.push_back(block[0]);
        const std::vector<int16_t> expected{534, 535, 536, 1, 2, 3, 4, 5};
        QCOMPARE(played, expected);
        QVERIFY(!buffer.take(block, 160));
        QCOMPARE(block[0], int16_t(0));
    }

    void aMissingPacketDoesNotStallPlayback() {
        JitterBuffer buffer;
        std::vector<int16_t> frame(160, 7);
        for (uint16_t seq : {10, 11, 13, 14, 15, 16})
            buffer.put(seq, frame.data(), frame.size());
        int16_t block[160];
        int played = 0;
        for (int i = 0; i < 10; ++i)
            played += buffer.take(block, 160);
        QCOMPARE(played, 6);
    }

    // A second stream takes over mid-call, as when a voice menu hands the call to another media server: its packets
    // play from the first one on, right after what was in hand, with no more silence between than the buffer holds.
    void aNewStreamIsFollowedAtOnce_data() {
        QTest::addColumn<uint32_t>("ssrc");
        QTest::addColumn<int>("seqStep"); // from the old stream's last number to the new stream's first
        QTest::addColumn<int>("tsStep");
        QTest::newRow("other source, numbers far behind") << 0x2222u << -20000 << 160;
        QTest::newRow("other source, numbers just behind") << 0x2222u << -2 << -480;
        QTest::newRow("other source, numbers far ahead") << 0x2222u << 30000 << 800000;
        QTest::newRow("same source, numbers far behind") << 0x1111u << -1000 << -160000;
        QTest::newRow("same source, clock jumps alone") << 0x1111u << 1 << 2000000;
    }
    void aNewStreamIsFollowedAtOnce() {
        QFETCH(uint32_t, ssrc);
        QFETCH(int, seqStep);
        QFETCH(int, tsStep);
        JitterBuffer buffer;
        const std::vector<int16_t> before(160, 1), after(160, 2);
        int16_t block[160];
        std::vector<int16_t> played;
        uint16_t seq = 5000;
        uint32_t ts = 123456;
        // Packet and take alternate, as on the line: one 20 ms frame each.
        for (int i = 0; i < 10; ++i, ++seq, ts += 160) {
            buffer.put(0x1111u, seq, ts, before.data(), before.size());
            played.push_back(buffer.take(block, 160) ? block[0] : 0);
        }
        seq = static_cast<uint16_t>(seq - 1 + seqStep);
        ts = ts - 160 + static_cast<uint32_t>(tsStep);
        for (int i = 0; i < 10; ++i, ++seq, ts += 160) {
            buffer.put(ssrc, seq, ts, after.data(), after.size());
            played.push_back(buffer.take(block, 160) ? block[0] : 0);
        }
        const auto firstNew = std::find(played.begin(), played.end(), int16_t(2));
        QVERIFY2(firstNew != played.end(), "the new stream is never heard");
        // Nothing of the old stream is lost and at most the buffer's 40 ms of silence come between.
        QCOMPARE(std::count(played.begin(), played.end(), int16_t(1)), std::ptrdiff_t(10));
        const auto lastOld = std::find(played.rbegin(), played.rend(), int16_t(1)).base();
        QVERIFY(firstNew - lastOld <= 2);
        QCOMPARE(std::count(firstNew, played.end(), int16_t(0)), std::ptrdiff_t(0));
    }
};

QTEST_GUILESS_MAIN(TestUboxWire)
#include "TestUboxWire.moc"
