// What the SIP line reads off the network before it trusts it: telephone-event payloads, SIP INFO key bodies, and
// audio packets arriving out of order, twice, late or across the wrap of their sequence numbers.
#include "JitterBuffer.h"
#include "KeySignals.h"

#include <QtTest>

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
};

QTEST_GUILESS_MAIN(TestUboxWire)
#include "TestUboxWire.moc"
