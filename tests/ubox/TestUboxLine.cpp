// The line extensions on the simulated line: settings are checked before they are taken, the line goes back on hook
// at the program's word, and the simulated line keeps working whatever settings came before.
#include "EventLog.h"
#include "phonic_ubox.h"
#include "phonic_ubox_line.h"
#include "phonic_ubox_sim.h"

#include <QtTest>

class TestUboxLine : public QObject {
    Q_OBJECT

private:
    EventLog& log = EventLog::shared();

private slots:
    void init() {
        log.freshStart();
        qputenv("UBOX_SIM_TRAINING", "0");
    }
    void cleanup() {
        ubox_close();
        ubox_line_configure("line=sim");
    }

    void settingsAreCheckedWhole_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<int>("result");
        QTest::newRow("simulated") << QByteArray("line=sim") << 0;
        QTest::newRow("empty") << QByteArray("") << 0;
        QTest::newRow("full SIP account") << QByteArray("line=sip\nhost=pbx.example:5080\nregister=1\nuser=201\n"
                                                        "auth_user=201a\npassword= s3 cret \ntransport=tcp\n"
                                                        "dtmf=info\nlocal=127.0.0.1\nmedia_timeout=5\n")
                                         << 0;
        QTest::newRow("IPv6 host, CRLF lines") << QByteArray("line=sip\r\nhost=[::1]:5060\r\nregister=0\r\n") << 0;
        QTest::newRow("unknown keys skipped") << QByteArray("line=sim\ncolour=blue\n") << 0;
        QTest::newRow("unknown line kind") << QByteArray("line=isdn") << int(UBOX_ERR_INVALID_ARGUMENT);
        QTest::newRow("SIP without host") << QByteArray("line=sip\nuser=201") << int(UBOX_ERR_INVALID_ARGUMENT);
        QTest::newRow("port out of range") << QByteArray("line=sip\nhost=a:70000") << int(UBOX_ERR_INVALID_ARGUMENT);
        QTest::newRow("user bends the address")
            << QByteArray("line=sip\nhost=a\nuser=201@evil") << int(UBOX_ERR_INVALID_ARGUMENT);
        QTest::newRow("register yes") << QByteArray("register=yes") << int(UBOX_ERR_INVALID_ARGUMENT);
        QTest::newRow("key mode") << QByteArray("dtmf=pulse") << int(UBOX_ERR_INVALID_ARGUMENT);
        QTest::newRow("local not an address") << QByteArray("local=lo") << int(UBOX_ERR_INVALID_ARGUMENT);
        QTest::newRow("zero time-out") << QByteArray("media_timeout=0") << int(UBOX_ERR_INVALID_ARGUMENT);
        QTest::newRow("line without =") << QByteArray("line=sim\nhost") << int(UBOX_ERR_INVALID_ARGUMENT);
    }
    void settingsAreCheckedWhole() {
        QFETCH(QByteArray, settings);
        QFETCH(int, result);
        QCOMPARE(ubox_line_configure(settings.constData()), result);
    }

    void refusedSettingsLeaveTheLineAsItWas() {
        QCOMPARE(ubox_line_configure("line=sim"), 0);
        QCOMPARE(ubox_line_configure("line=sip\nhost=a:0"), UBOX_ERR_INVALID_ARGUMENT);
        QCOMPARE(ubox_line_configure(nullptr), UBOX_ERR_INVALID_ARGUMENT);
        const int32_t handle = log.openBox();
        QVERIFY(handle != 0);
        QCOMPARE(ubox_soft_hook_off(handle), 0);
        QCOMPARE(ubox_get_line_state(handle), int32_t(UBOX_LINE_OFF_HOOK));
    }

    void hookOnEndsTheCallAndItsKeys() {
        const int32_t handle = log.openBox();
        QCOMPARE(ubox_soft_hook_on(handle + 1), UBOX_ERR_INVALID_HANDLE);
        QCOMPARE(ubox_soft_hook_off(handle), 0);
        QCOMPARE(ubox_send_dtmf(handle, "123456789"), 0);
        QVERIFY(log.waitFor(UBOX_EVENT_DTMF_KEY));
        QCOMPARE(ubox_soft_hook_on(handle), 0);
        QCOMPARE(ubox_get_line_state(handle), int32_t(UBOX_LINE_ON_HOOK));
        QTest::qWait(500); // several keys' time: the rest of the string must not go out
        QVERIFY(log.ofCode(UBOX_EVENT_DTMF_KEY).size() < 3);
        QVERIFY(log.ofCode(UBOX_EVENT_DIAL_DONE).empty());
        // A new call starts with a fresh hook off.
        QCOMPARE(ubox_soft_hook_off(handle), 0);
        QVERIFY(log.waitFor(UBOX_EVENT_HOOK_OFF, 2));
        ubox_close();
        QCOMPARE(ubox_soft_hook_on(handle), UBOX_ERR_NOT_OPENED);
    }

    void simulatedLineHasNoStatus() {
        QVERIFY(log.openBox() != 0);
        char text[64] = "stale";
        QCOMPARE(ubox_line_status(text, sizeof text), 0);
        QCOMPARE(QByteArray(text), QByteArray());
        QCOMPARE(ubox_line_status(nullptr, 0), 0);
    }
};

QTEST_GUILESS_MAIN(TestUboxLine)
#include "TestUboxLine.moc"
