// The line extensions on the simulated line: settings are checked before they are taken, the line goes back on hook
// at the program's word, and the simulated line keeps working whatever settings came before.
#include "EventLog.h"
#include "phonic_ubox.h"
#include "phonic_ubox_line.h"
#include "phonic_ubox_sim.h"

#include <QtTest>

// Drives the library's C interface for settings, hook and keys, and checks return codes, the line
// state and the events the log has collected. A table of settings rows runs through the check and
// configure calls without opening anything; the other tests open a box, take it off hook, send
// keys and see what is reported. Settings belong to no handle and the log is shared, so init() and
// cleanup() around each test and each row keep one from leaking into the next.
class TestUboxLine : public QObject {
    Q_OBJECT

private:
    // ubox_open() gets EventLog::callback as a plain function, so the events of successive tests
    // land in this one object.
    EventLog& log = EventLog::shared();

private slots:
    void init() {
        log.freshStart();
        // Set before any test body opens a box, so it is in place by the time the simulated line
        // starts.
        qputenv("UBOX_SIM_TRAINING", "0");
    }
    // Runs even after a failed check has returned early from a test, so a body may leave its box
    // open or its settings changed.
    void cleanup() {
        ubox_close();
        // Tests such as hookOnEndsTheCallAndItsKeys open without configuring first. Left-over SIP
        // settings would give them the wrong line, and refused ones would make their open fail.
        ubox_line_configure("line=sim");
    }

    // The check and the configure answer alike; a refusal names the key at fault and never repeats the password.
    void settingsAreCheckedWhole_data() {
        QTest::addColumn<QByteArray>("settings");
        // Empty means the settings must be accepted; otherwise it is what the refusal text must
        // begin with.
        QTest::addColumn<QByteArray>("faultyKey");
        const QByteArray caFile = QFINDTESTDATA("TestUboxLine.cpp").toUtf8(); // any readable file
        const QByteArray ok;
        QTest::newRow("simulated") << QByteArray("line=sim") << ok;
        QTest::newRow("empty") << QByteArray("") << ok;
        QTest::newRow("full SIP account") << QByteArray("line=sip\nhost=pbx.example:5080\nregister=1\nuser=+86-201\n"
                                                        "auth_user=201a\npassword= s3 cret \ntransport=tcp\n"
                                                        "dtmf=info\nlocal=127.0.0.1\nmedia_timeout=5\n")
                                          << ok;
        // srtp=required passes here because the transport is tls; the same word over udp or tcp is
        // refused further down.
        QTest::newRow("secure office line")
            << QByteArray("line=sip\nhost=pbx.office.example\ntransport=tls\nca_file=" + caFile +
                          "\nsrtp=required\nsip_port=5061\nrtp_ports=20000-20099\nsymmetric_rtp=1\n")
            << ok;
        // An empty value or 0 is accepted for these keys, but not for every key: practice_menu= is
        // refused below.
        QTest::newRow("defaults written out") << QByteArray("ca_file=\nrtp_ports=\nsip_port=0\nsrtp=off") << ok;
        // The brackets keep the colons of the address apart from the one before the port.
        QTest::newRow("IPv6 host, CRLF lines") << QByteArray("line=sip\r\nhost=[::1]:5060\r\nregister=0\r\n") << ok;
        QTest::newRow("unknown keys skipped") << QByteArray("line=sim\ncolour=blue\n") << ok;
        QTest::newRow("unknown line kind") << QByteArray("line=isdn") << QByteArray("line");
        QTest::newRow("SIP without host") << QByteArray("line=sip\nuser=201") << QByteArray("host");
        QTest::newRow("port out of range") << QByteArray("line=sip\nhost=a:70000") << QByteArray("host");
        QTest::newRow("host with a path") << QByteArray("line=sip\nhost=a/b") << QByteArray("host");
        // A DNS label holds at most 63 bytes, so 64 is the first length too long. The host is
        // checked even though no line=sip is given.
        QTest::newRow("host label too long")
            << QByteArray("host=" + QByteArray(64, 'a') + ".example") << QByteArray("host");
        // In a SIP address the @ ends the user part, so the rest would be read as the host.
        QTest::newRow("user bends the address") << QByteArray("line=sip\nhost=a\nuser=201@evil") << QByteArray("user");
        QTest::newRow("user with an escape") << QByteArray("user=20%31") << QByteArray("user");
        QTest::newRow("user not ASCII") << QByteArray("auth_user=张三") << QByteArray("auth_user");
        QTest::newRow("user of 100 kB") << QByteArray("user=" + QByteArray(100 * 1024, '2')) << QByteArray("user");
        // Unknown keys are skipped, but the length limit still holds for their values: 1025 is one
        // past 1024.
        QTest::newRow("value of 1 kB and one") << QByteArray("colour=" + QByteArray(1025, 'b')) << QByteArray("colour");
        QTest::newRow("password with a control") << QByteArray("password=s3\x01cret") << QByteArray("password");
        QTest::newRow("register yes") << QByteArray("register=yes") << QByteArray("register");
        QTest::newRow("transport sctp") << QByteArray("transport=sctp") << QByteArray("transport");
        QTest::newRow("CA file missing") << QByteArray("ca_file=/nonexistent/ca.pem") << QByteArray("ca_file");
        // The path exists, so a test for existence alone would let it through.
        QTest::newRow("CA file a folder") << QByteArray("ca_file=/") << QByteArray("ca_file");
        QTest::newRow("srtp yes") << QByteArray("srtp=yes") << QByteArray("srtp");
        // Words of a list in any case; anything else is refused, never read as the default.
        QTest::newRow("listed words in capitals")
            << QByteArray("line=SIP\nhost=a\ntransport=TLS\nsrtp=Required\ndtmf=INFO\n") << ok;
        // Matching only the start of the word would take this for tls.
        QTest::newRow("transport with a version") << QByteArray("transport=TLS1.2") << QByteArray("transport");
        QTest::newRow("srtp required in other words") << QByteArray("srtp=mandatory") << QByteArray("srtp");
        QTest::newRow("line kind in other words") << QByteArray("line=SIP-TLS") << QByteArray("line");
        // The SDES key travels in the SDP: only TLS keeps it from onlookers.
        QTest::newRow("SRTP over udp") << QByteArray("line=sip\nhost=a\nsrtp=optional") << QByteArray("srtp");
        QTest::newRow("SRTP over tcp") << QByteArray("line=sip\nhost=a\ntransport=tcp\nsrtp=required")
                                       << QByteArray("srtp");
        QTest::newRow("key mode") << QByteArray("dtmf=pulse") << QByteArray("dtmf");
        QTest::newRow("local not an address") << QByteArray("local=lo") << QByteArray("local");
        QTest::newRow("local a host name") << QByteArray("local=localhost") << QByteArray("local");
        QTest::newRow("SIP port out of range") << QByteArray("sip_port=65536") << QByteArray("sip_port");
        QTest::newRow("RTP ports backwards") << QByteArray("rtp_ports=20010-20000") << QByteArray("rtp_ports");
        // RTP by custom takes an even port and RTCP the odd one above it. Here 20002 is the only
        // even port and 20003 lies outside the range, so two ports still make no pair.
        QTest::newRow("RTP ports without a pair") << QByteArray("rtp_ports=20001-20002") << QByteArray("rtp_ports");
        QTest::newRow("RTP ports privileged") << QByteArray("rtp_ports=80-90") << QByteArray("rtp_ports");
        QTest::newRow("RTP ports one number") << QByteArray("rtp_ports=20000") << QByteArray("rtp_ports");
        QTest::newRow("symmetric yes") << QByteArray("symmetric_rtp=yes") << QByteArray("symmetric_rtp");
        QTest::newRow("zero time-out") << QByteArray("media_timeout=0") << QByteArray("media_timeout");
        // Without = there is no key to name, so the refusal gives the line's number, counted from
        // 1.
        QTest::newRow("line without =") << QByteArray("line=sim\nhost") << QByteArray("line 2");
        // 600 is the largest time-out accepted, as 601 below is refused. Giving practice_menu
        // twice is no fault either.
        QTest::newRow("practice menus in any case")
            << QByteArray("line=sim\npractice_menu=STRICT\npractice_answer_timeout=600\npractice_menu=Open") << ok;
        QTest::newRow("practice menu endless") << QByteArray("practice_menu=endless") << QByteArray("practice_menu");
        QTest::newRow("practice menu in other words")
            << QByteArray("practice_menu=strict-ish") << QByteArray("practice_menu");
        QTest::newRow("practice menu empty") << QByteArray("practice_menu=") << QByteArray("practice_menu");
        QTest::newRow("answer time-out zero")
            << QByteArray("practice_answer_timeout=0") << QByteArray("practice_answer_timeout");
        QTest::newRow("answer time-out past the limit")
            << QByteArray("practice_answer_timeout=601") << QByteArray("practice_answer_timeout");
        // The whole value must be a number; reading just the leading digits would accept this as
        // 10.
        QTest::newRow("answer time-out with its unit")
            << QByteArray("practice_answer_timeout=10s") << QByteArray("practice_answer_timeout");
    }
    void settingsAreCheckedWhole() {
        QFETCH(QByteArray, settings);
        QFETCH(QByteArray, faultyKey);
        const int result = faultyKey.isEmpty() ? 0 : int(UBOX_ERR_INVALID_ARGUMENT);
        // Filled beforehand so that an accepted check which left the buffer untouched would show:
        // it has to empty the text.
        char text[256] = "stale";
        QCOMPARE(ubox_line_check(settings.constData(), text, sizeof text), result);
        // The colon or space after the key is part of the match, so a longer word that merely
        // begins with the key does not pass.
        if (faultyKey.isEmpty())
            QCOMPARE(QByteArray(text), QByteArray());
        else
            QVERIFY2(QByteArray(text).startsWith(faultyKey + ": ") || QByteArray(text).startsWith(faultyKey + " "),
                     text);
        QVERIFY(!QByteArray(text).contains("cret"));
        QCOMPARE(ubox_line_configure(settings.constData()), result);
    }

    // Refused settings keep the line that runs, but the next open starts no line in their place: a refused SIP
    // line must never run as the simulated one.
    void refusedSettingsOpenNoLine() {
        QCOMPARE(ubox_line_check(nullptr, nullptr, 0), UBOX_ERR_INVALID_ARGUMENT);
        QCOMPARE(ubox_line_configure("line=sim"), 0);
        const int32_t handle = log.openBox();
        QVERIFY(handle != 0);
        // Port 0 is refused in host, while sip_port=0 is accepted. The box is open at this point
        // and must carry on, as the hook off below shows.
        QCOMPARE(ubox_line_configure("line=sip\nhost=a:0"), UBOX_ERR_INVALID_ARGUMENT);
        QCOMPARE(ubox_soft_hook_off(handle), 0);
        QCOMPARE(ubox_get_line_state(handle), int32_t(UBOX_LINE_OFF_HOOK));
        ubox_close();

        // Called directly, not through the log's helper, because the error code itself is what
        // counts.
        QCOMPARE(ubox_open(&EventLog::callback, 0), UBOX_ERR_INVALID_ARGUMENT);
        char text[256] = "";
        ubox_line_status(text, sizeof text);
        QVERIFY2(QByteArray(text).contains("host"), text);
        QCOMPARE(ubox_line_configure(nullptr), UBOX_ERR_INVALID_ARGUMENT);
        QCOMPARE(ubox_open(&EventLog::callback, 0), UBOX_ERR_INVALID_ARGUMENT);
        // One accepted configure is enough to lift the refusal; the next open succeeds.
        QCOMPARE(ubox_line_configure("line=sim"), 0);
        QVERIFY(log.openBox() != 0);
    }

    void hookOnEndsTheCallAndItsKeys() {
        const int32_t handle = log.openBox();
        QCOMPARE(ubox_soft_hook_on(handle + 1), UBOX_ERR_INVALID_HANDLE);
        QCOMPARE(ubox_soft_hook_off(handle), 0);
        QCOMPARE(ubox_send_dtmf(handle, "123456789"), 0);
        // Hanging up before a key was out would not show that a string under way is cut.
        QVERIFY(log.waitFor(UBOX_EVENT_DTMF_KEY));
        QCOMPARE(ubox_soft_hook_on(handle), 0);
        QCOMPARE(ubox_get_line_state(handle), int32_t(UBOX_LINE_ON_HOOK));
        QTest::qWait(500); // several keys' time: the rest of the string must not go out
        // One or two are allowed, since another key may be reported between the wait's end and the
        // hook on. All nine would mean the string ran on.
        QVERIFY(log.ofCode(UBOX_EVENT_DTMF_KEY).size() < 3);
        QVERIFY(log.ofCode(UBOX_EVENT_DIAL_DONE).empty());
        // A new call starts with a fresh hook off.
        QCOMPARE(ubox_soft_hook_off(handle), 0);
        // Counts from the start of the test: the first hook off gave one event, so the second
        // proves the new one.
        QVERIFY(log.waitFor(UBOX_EVENT_HOOK_OFF, 2));
        ubox_close();
        // After the close the old handle gets a different error from the one a wrong handle got
        // while the box was open.
        QCOMPARE(ubox_soft_hook_on(handle), UBOX_ERR_NOT_OPENED);
    }

    // However the call ends, keys that follow are refused until the program takes the line off hook again: had they
    // gone out, they would be dialled as the number of a new call.
    void keysAfterTheCallEndedAreRefused_data() {
        // 0 means the program hangs up itself; any other value is the event code to raise on the
        // simulated line.
        QTest::addColumn<int>("ending");
        QTest::newRow("hung up here") << 0;
        QTest::newRow("far end hung up") << int(UBOX_EVENT_HANG_UP);
        QTest::newRow("busy tone") << int(UBOX_EVENT_BUSY_TONE);
        QTest::newRow("line lost") << int(UBOX_EVENT_LINE_IDLE);
    }
    void keysAfterTheCallEndedAreRefused() {
        QFETCH(int, ending);
        const int32_t handle = log.openBox();
        // The same refusal holds before the first hook off, not just after a call.
        QCOMPARE(ubox_send_dtmf(handle, "1"), UBOX_ERR_WRONG_WORK_MODE);
        QCOMPARE(ubox_soft_hook_off(handle), 0);
        QCOMPARE(ubox_send_dtmf(handle, "95105105"), 0);
        // Lets all eight keys go out first, so that the count below has a fixed starting point.
        QVERIFY(log.waitFor(UBOX_EVENT_DIAL_DONE));
        if (ending == 0) {
            QCOMPARE(ubox_soft_hook_on(handle), 0);
        } else {
            QCOMPARE(ubox_sim_raise_event(ending, 0, 0), 0);
            QVERIFY(log.waitFor(ending));
        }
        // In the raised-event rows nobody called ubox_soft_hook_on(): the event alone must have
        // put the line on hook.
        QCOMPARE(ubox_get_line_state(handle), int32_t(UBOX_LINE_ON_HOOK));
        QCOMPARE(ubox_send_dtmf(handle, "110101199001011234"), UBOX_ERR_WRONG_WORK_MODE);
        QTest::qWait(200);
        // Eight is the length of 95105105. Any key from the refused string would raise it.
        QCOMPARE(log.ofCode(UBOX_EVENT_DTMF_KEY).size(), size_t(8));
        QCOMPARE(ubox_soft_hook_off(handle), 0);
        QCOMPARE(ubox_send_dtmf(handle, "2"), 0);
        // The first DIAL_DONE came from the eight keys, so the second one belongs to this call.
        QVERIFY(log.waitFor(UBOX_EVENT_DIAL_DONE, 2));
    }

    // Settings given while a connection is open wait for the next open: the call the program places next goes out
    // on the line it opened.
    void settingsTakeEffectAtTheNextOpen() {
        const int32_t handle = log.openBox();
        QCOMPARE(ubox_line_configure("line=sip\nhost=127.0.0.1:9\nregister=0\nlocal=127.0.0.1"), 0);
        QCOMPARE(ubox_soft_hook_off(handle), 0);
        QCOMPARE(ubox_send_dtmf(handle, "5"), 0);
        QVERIFY(log.waitFor(UBOX_EVENT_DIAL_DONE)); // still the simulated line: no call was placed
        char text[128] = "";
        QCOMPARE(ubox_line_status(text, sizeof text), 0);
        QCOMPARE(QByteArray(text), QByteArray());
        ubox_close();
        const int32_t again = log.openOffHook();
        QVERIFY(again != 0);
        QCOMPARE(ubox_send_dtmf(again, "5"), 0);
        // The order matters: the status call on the left fills text before the right side reads
        // it, afresh on each try. Either a failure code or a text starting with "calling" shows
        // the SIP line is in use, as the simulated one gives 0 and an empty text, so no far end
        // has to answer.
        QTRY_VERIFY_WITH_TIMEOUT(ubox_line_status(text, sizeof text) != 0 || QByteArray(text).startsWith("calling"),
                                 5000);
    }

    void simulatedLineHasNoStatus() {
        QVERIFY(log.openBox() != 0);
        char text[64] = "stale";
        QCOMPARE(ubox_line_status(text, sizeof text), 0);
        QCOMPARE(QByteArray(text), QByteArray());
        // A null buffer of size 0 is allowed, for a caller that wants just the code.
        QCOMPARE(ubox_line_status(nullptr, 0), 0);
    }
};

QTEST_GUILESS_MAIN(TestUboxLine)
#include "TestUboxLine.moc"
