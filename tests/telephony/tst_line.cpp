// The telephone line: its settings window and the sealed password, the settings handed to the library, the line
// status beside the event lines, a library without the line extension, and hanging up.
#include "TelephonyRig.h"

#include "common/SecretSeal.h"
#include "common/Settings.h"
#include "telephony/LineSettings.h"
#include "telephony/LineTexts.h"
#include "telephony/TfrmLineSetup.h"
#include "telephony/UboxEventCallback.h"
#include "ubox/phonic_ubox_line.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTimer>

namespace {

// Holds "=", ";" and a character outside ASCII: the first splits key and value in the settings
// text, the second can start a comment in an ini file, the third needs UTF-8. A slip in quoting or
// encoding would change it on the way.
const QString Secret = QStringLiteral("Pa55=word;九");

// Reads the file from disk as raw bytes, past the settings class, so a test sees what is stored
// and not what would be decoded from it. If the file does not exist yet, the result is empty and a
// check that it lacks "[Line]" holds.
QByteArray iniBytes() {
    QFile f(Settings().path());
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The operator's SIP account as typed into the window.
void fillSipAccount(TfrmLineSetup& form) {
    // Index 1 is the SIP line; further down transport 1 is tcp and key mode 2 is inband, as
    // ExpectedText spells them. The blanks around the host are deliberate: the window has to trim
    // them before it saves.
    form.LineKind->setCurrentIndex(1);
    form.SipHost->setText(QStringLiteral(" pbx.office.example:5080 "));
    form.SipRegister->setChecked(true);
    form.SipUser->setText(QStringLiteral("8001"));
    form.SipAuthUser->setText(QStringLiteral("ops8001"));
    form.SipPassword->setText(Secret);
    form.SipTransport->setCurrentIndex(1);
    form.SipLocal->setText(QStringLiteral("127.0.0.1"));
    form.DtmfMode->setCurrentIndex(2);
}

// The text handed to the library for the account above, with %1 where the password goes. Tests
// compare it whole, so the order of the lines counts. Settings left at their defaults, such as
// srtp or sip_port, do not appear, and it ends with the local address so that tests can append
// what follows.
const QString ExpectedText = QStringLiteral("line=sip\nhost=pbx.office.example:5080\nregister=1\nuser=8001\n"
                                            "auth_user=ops8001\npassword=%1\ntransport=tcp\ndtmf=inband\n"
                                            "local=127.0.0.1\n");
// What the line does with a call that rings on or is redirected, as a new window sets it.
const QString CallDefaults = QStringLiteral("ring_timeout=60\nfollow_redirect=1\n");

} // namespace

// Each test gets a fake library, with the line extension unless it asks for one without. Settings
// go in through the window or straight into the settings file, and come out as the "check" and
// "configure" texts the fake records. Line events are raised by calling UboxEventCallback as the
// library would; their effect is looked at after deliverEvents.
class TestLine : public QObject {
    Q_OBJECT
    std::unique_ptr<TelephonyRig> rig;
    // Borrowed from the rig, which owns the fake. It is good from makeRig until the rig is
    // replaced or reset, so it must be fetched anew with each rig.
    FakeUbox* ubox = nullptr;

    void makeRig(bool extension) {
        // The old rig goes first. Assigning straight over it would build the new one while the old
        // one still lives, and the two would exist side by side.
        rig.reset();
        auto fake = std::make_unique<FakeUbox>();
        fake->lineExtension = extension;
        // Handle 5 is what open will return; the events raised in the tests carry the same 5 so
        // that they belong to the opened box.
        fake->handleOnOpen = 5;
        // Taken before the move below, after which fake is empty.
        ubox = fake.get();
        rig = std::make_unique<TelephonyRig>(std::move(fake));
    }
    // Saves the SIP account through the window's own OK, with no dialog on screen. Tests that need
    // a stored password start here, because it has to be sealed by the real code. A failed check
    // in here returns to the test, which then runs on.
    void saveAccount() {
        TfrmLineSetup form(*ubox);
        fillSipAccount(form);
        form.OKClick();
        // The check call is counted before the list is cleared: one with the extension, none
        // without it, since such a library has nothing to ask.
        QCOMPARE(form.result(), int(QDialog::Accepted));
        // The window's own check of what it saved is not what the tests after it look at.
        QCOMPARE(ubox->callsOf(QStringLiteral("check ")).size(), ubox->lineExtension ? 1 : 0);
        // Leaves the list empty, so that later tests can name the first call by index 0.
        ubox->calls.clear();
    }
    void openBox() {
        // The button toggles: pressed on a closed box it opens, pressed again it closes, which is
        // how tests make newly saved settings count.
        rig->panel->Connect->click();
        TelephonyRig::deliverEvents();
        QVERIFY(rig->ctl->connection.UboxOpened);
    }
    QString memoText() const { return rig->memoLines().join(QLatin1Char('\n')); }
    // 打开语音盒通讯 with a refused setting: the line stays closed, the box is handed no setting, and the refusal is
    // the second message shown.
    void connectRefusedUnconfigured() {
        // The caller must have caused exactly one message before, from the window's own refusal,
        // or the count of 2 fails. A failed check leaves only this helper, so callers look at
        // currentTestFailed before they read the last message.
        rig->panel->Connect->click();
        TelephonyRig::deliverEvents();
        QVERIFY(!rig->ctl->connection.UboxOpened);
        QVERIFY(ubox->callsOf(QStringLiteral("configure")).isEmpty());
        QCOMPARE(rig->shown().size(), 2);
    }

private slots:
    // The extension is there by default; libraryWithoutLineExtension swaps this rig for one
    // without it.
    void init() { makeRig(true); }
    void cleanup() {
        VERIFY_PROMPTS_USED();
        rig.reset();
    }

    // A sealed text opens only with the same key and the same purpose. Wrong key, wrong purpose,
    // altered bytes, foreign text and empty text all come back as nullopt, so the caller has one
    // case to handle, and it differs from an empty password.
    void sealedSecret() {
        const QString sealed = SecretSeal::seal(Secret, QStringLiteral("k1"), "purpose");
        QVERIFY(!sealed.contains(Secret));
        QCOMPARE(SecretSeal::open(sealed, QStringLiteral("k1"), "purpose"), std::optional<QString>(Secret));
        // A fresh salt and nonce each time: equal passwords do not give equal texts.
        QVERIFY(SecretSeal::seal(Secret, QStringLiteral("k1"), "purpose") != sealed);
        QCOMPARE(SecretSeal::open(sealed, QStringLiteral("k2"), "purpose"), std::nullopt);
        QCOMPARE(SecretSeal::open(sealed, QStringLiteral("k1"), "other"), std::nullopt);
        QByteArray raw = QByteArray::fromBase64(sealed.toLatin1());
        // Flips one bit in the decoded bytes and encodes them again. The text is still proper
        // base64, so the refusal has to come from the check on the content and not from the
        // decoding.
        raw[raw.size() - 20] = char(raw[raw.size() - 20] ^ 1);
        QCOMPARE(SecretSeal::open(QString::fromLatin1(raw.toBase64()), QStringLiteral("k1"), "purpose"), std::nullopt);
        QCOMPARE(SecretSeal::open(QStringLiteral("not base64 !"), QStringLiteral("k1"), "purpose"), std::nullopt);
        QCOMPARE(SecretSeal::open(QString(), QStringLiteral("k1"), "purpose"), std::nullopt);
    }

    // What the window saves comes back into it, the password only as a sealed value nobody sees.
    void settingsRoundTrip() {
        saveAccount();
        const QByteArray ini = iniBytes();
        QVERIFY(ini.contains("[Line]"));
        // The start "Pa55" is looked for on its own because an ini file may escape the other
        // characters; the whole password would then not be found even if it stood there readable.
        QVERIFY2(!ini.contains(Secret.toUtf8()) && !ini.contains("Pa55"), ini.constData());

        const LineSettings saved = LineSettings::load();
        // Dereferencing password() needs a value, which is there because the key has not changed
        // since saving. The saved host has lost its blanks, as ExpectedText shows.
        QCOMPARE(saved.configText(*saved.password()), (ExpectedText.arg(Secret) + CallDefaults).toUtf8());

        TfrmLineSetup again(*ubox);
        QCOMPARE(again.LineKind->currentIndex(), 1);
        QCOMPARE(again.SipHost->text(), QStringLiteral("pbx.office.example:5080"));
        QVERIFY(again.SipRegister->isChecked());
        QCOMPARE(again.SipUser->text(), QStringLiteral("8001"));
        QCOMPARE(again.SipAuthUser->text(), QStringLiteral("ops8001"));
        QCOMPARE(again.SipTransport->currentIndex(), 1);
        QCOMPARE(again.SipLocal->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(again.DtmfMode->currentIndex(), 2);
        QCOMPARE(again.SipPassword->echoMode(), QLineEdit::Password);
        // The stored password is not put back into the field, not even masked. An empty field must
        // therefore mean "unchanged", which passwordEdits relies on.
        QVERIFY(again.SipPassword->text().isEmpty());
        QVERIFY(again.LineHint->isHidden());
    }

    // An empty field keeps the stored password, so removing it takes the separate button. If both
    // are used, the typed text wins: cleared and then "new" gives "new".
    void passwordEdits_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("clear");
        QTest::addColumn<QString>("after");
        QTest::newRow("left empty keeps it") << QString() << false << Secret;
        QTest::newRow("typed replaces it") << QStringLiteral("new") << false << QStringLiteral("new");
        QTest::newRow("cleared") << QString() << true << QString();
        QTest::newRow("cleared then typed") << QStringLiteral("new") << true << QStringLiteral("new");
    }
    void passwordEdits() {
        QFETCH(QString, typed);
        QFETCH(bool, clear);
        QFETCH(QString, after);
        saveAccount();
        TfrmLineSetup form(*ubox);
        // Clearing comes before typing, in the order the last row names. For the cleared row
        // password() returns a value that is an empty string; nullopt is kept for a password that
        // cannot be opened.
        if (clear) form.ClearPassword->click();
        form.SipPassword->setText(typed);
        form.OKClick();
        // Loaded afresh from the settings file, so this is what was saved and not what the form
        // still holds.
        QCOMPARE(LineSettings::load().password(), std::optional<QString>(after));
    }

    // One field is bad in each row, so the message can be tied to it. 70000 lies above 65535, the
    // highest port there is; "50a" begins with digits but is no number. Without registration an
    // empty user name is accepted, as the last row gets past it to the local address.
    void refusesBadFields_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("registerOn");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("message");
        QTest::newRow("no host") << "" << false << "" << "" << "服务器地址填写有误，请检查。";
        QTest::newRow("blank in host") << "pbx office" << false << "" << "" << "服务器地址填写有误，请检查。";
        QTest::newRow("port too big") << "pbx:70000" << false << "" << "" << "服务器地址填写有误，请检查。";
        QTest::newRow("port not a number") << "pbx:50a" << false << "" << "" << "服务器地址填写有误，请检查。";
        QTest::newRow("register without user") << "pbx" << true << "" << "" << "用户名填写有误，请检查。";
        QTest::newRow("user with a blank") << "pbx" << true << "80 01" << "" << "用户名填写有误，请检查。";
        QTest::newRow("bad local address") << "pbx" << false << "" << "1.2.3.4:0" << "本机地址填写有误，请检查。";
    }
    // The window refuses settings the library could not take, and saves nothing.
    void refusesBadFields() {
        QFETCH(QString, host);
        QFETCH(bool, registerOn);
        QFETCH(QString, user);
        QFETCH(QString, local);
        QFETCH(QString, message);
        TfrmLineSetup form(*ubox);
        // The SIP line has to be chosen first: on the practice line these fields are not checked
        // and the window would save.
        form.LineKind->setCurrentIndex(1);
        form.SipHost->setText(host);
        form.SipRegister->setChecked(registerOn);
        form.SipUser->setText(user);
        form.SipLocal->setText(local);
        form.OKClick();
        QCOMPARE(rig->shown(), QStringList{message});
        QVERIFY(form.result() != QDialog::Accepted);
        // Not even the section is written, so a refused window leaves no half of its settings
        // behind.
        QVERIFY(!iniBytes().contains("[Line]"));
    }

    // The practice line needs no account: whatever the SIP fields hold, it is saved.
    void practiceLineSavesWithoutAccount() {
        TfrmLineSetup form(*ubox);
        form.OKClick();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        // The practice line is what a new window starts with. Its text is this one line; no
        // account, no ring time-out and no redirect are handed over with it.
        QCOMPARE(LineSettings::load().configText(QString()), QByteArray("line=sim\n"));
    }

    // The new keys as the window offers them, saved and handed over as the library names them.
    void secureAndFirewallSettings() {
        TfrmLineSetup form(*ubox);
        fillSipAccount(form);
        // Has to follow fillSipAccount, which chooses tcp. Index 2 is tls, and with it the field
        // for the CA file can be used.
        form.SipTransport->setCurrentIndex(2);
        QVERIFY(form.SipCaFile->isEnabled());
        // The blank in the path is deliberate: a value runs to the end of its line and needs no
        // quotes.
        form.SipCaFile->setText(QStringLiteral("/etc/office ca.pem"));
        form.SipSrtp->setCurrentIndex(2);
        form.SipPort->setValue(5070);
        form.RtpPorts->setText(QStringLiteral("40000-40099"));
        form.SymmetricRtp->setChecked(true);
        QCOMPARE(form.SipSrtp->currentText(), QStringLiteral("必须（对方不支持则不通话）"));
        form.OKClick();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        const LineSettings saved = LineSettings::load();
        // The optional keys stand at fixed places: ca_file and srtp between transport and dtmf,
        // the ports and symmetric_rtp after local, the ring and redirect settings last. A new key
        // has to be put in here at the place where configText writes it.
        QCOMPARE(
            saved.configText(*saved.password()),
            QStringLiteral("line=sip\nhost=pbx.office.example:5080\nregister=1\nuser=8001\nauth_user=ops8001\n"
                           "password=%1\ntransport=tls\nca_file=/etc/office ca.pem\nsrtp=required\ndtmf=inband\n"
                           "local=127.0.0.1\nsip_port=5070\nrtp_ports=40000-40099\nsymmetric_rtp=1\nring_timeout=60\n"
                           "follow_redirect=1\n")
                .arg(Secret)
                .toUtf8());
        // The window checks with the library what it is about to save, password and all.
        QCOMPARE(ubox->callsOf(QStringLiteral("check ")).size(), 1);
        TfrmLineSetup again(*ubox);
        QCOMPARE(again.SipTransport->currentIndex(), 2);
        QCOMPARE(again.SipCaFile->text(), QStringLiteral("/etc/office ca.pem"));
        QCOMPARE(again.SipSrtp->currentIndex(), 2);
        QCOMPARE(again.SipPort->value(), 5070);
        QCOMPARE(again.RtpPorts->text(), QStringLiteral("40000-40099"));
        QVERIFY(again.SymmetricRtp->isChecked());
    }

    // Zero is a choice of its own, no limit, and is shown in words instead of "0 秒". A stored 5000
    // is beyond the limit of 3600: the window shows 3600, says so in the hint, and 3600 is what it
    // saves and hands over.
    void ringAndRedirect_data() {
        QTest::addColumn<QString>("stored"); // Line/RingTimeout as the settings file holds it; empty: never set
        QTest::addColumn<int>("typed");      // -1: left as the window shows it
        QTest::addColumn<bool>("follow");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("hint");
        QTest::addColumn<QString>("handed");
        QTest::newRow("a new window") << "" << -1 << true << "60 秒" << false << "ring_timeout=60\nfollow_redirect=1\n";
        QTest::newRow("rings on, redirect ends it")
            << "" << 0 << false << "不限（一直等待应答）" << false << "ring_timeout=0\nfollow_redirect=0\n";
        QTest::newRow("the longest") << "" << 3600 << true << "3600 秒" << false
                                     << "ring_timeout=3600\nfollow_redirect=1\n";
        QTest::newRow("saved before") << "25" << -1 << true << "25 秒" << false
                                      << "ring_timeout=25\nfollow_redirect=1\n";
        QTest::newRow("edited by hand past the limit")
            << "5000" << -1 << true << "3600 秒" << true << "ring_timeout=3600\nfollow_redirect=1\n";
    }
    // How long a call rings and whether a redirect is followed: shown, saved, read back and handed to the library.
    void ringAndRedirect() {
        QFETCH(QString, stored);
        QFETCH(int, typed);
        QFETCH(bool, follow);
        QFETCH(QString, shown);
        QFETCH(bool, hint);
        QFETCH(QString, handed);
        // Written before the window is built, since the window reads the stored value when it is
        // made. An empty column writes nothing, which tests the default of 60.
        if (!stored.isEmpty()) Settings().setValue(QStringLiteral("Line/RingTimeout"), stored);
        TfrmLineSetup form(*ubox);
        QVERIFY(form.FollowRedirect->isChecked());
        QVERIFY(!form.RingTimeout->isEnabled()); // the practice line neither rings out nor is redirected
        // Switches to the SIP line, and that is what enables the two controls; the stored value
        // stays in the field, as the "25 秒" row shows.
        fillSipAccount(form);
        QVERIFY(form.RingTimeout->isEnabled() && form.FollowRedirect->isEnabled());
        if (typed >= 0) form.RingTimeout->setValue(typed);
        form.FollowRedirect->setChecked(follow);
        QCOMPARE(form.RingTimeout->text(), shown);
        // isHidden is asked rather than isVisible: the form is never put on screen, so isVisible
        // would be false whether there is a hint or not.
        QCOMPARE(!form.LineHint->isHidden(), hint);
        if (hint) QVERIFY(form.LineHint->text().contains(QStringLiteral("保存的振铃超时（5000秒）超出0-3600秒")));
        form.OKClick();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        const LineSettings saved = LineSettings::load();
        QVERIFY(saved.configText(*saved.password()).endsWith(("local=127.0.0.1\n" + handed).toUtf8()));
        // value(0) gives an empty text if no check was made, so the comparison fails instead of
        // reading past the end of the list.
        QCOMPARE(ubox->callsOf(QStringLiteral("check ")).value(0).endsWith(handed), true);
        TfrmLineSetup again(*ubox);
        QCOMPARE(again.RingTimeout->text(), shown);
        QCOMPARE(again.FollowRedirect->isChecked(), follow);
        // The hint is gone in every row, also after 5000: the value saved by OK was the corrected
        // 3600, which is within the limit.
        QVERIFY(again.LineHint->isHidden());
    }

    // What the library's check refuses, the window refuses in its own words, and saves nothing.
    void libraryCheckRefuses_data() {
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a name as local address")
            << "local: must be an IPv4 or IPv6 address, not a name"
            << "本机地址填写有误（local: must be an IPv4 or IPv6 address, not a name），请检查。";
        QTest::newRow("too long") << "user: longer than 1024 bytes"
                                  << "用户名填写有误（user: longer than 1024 bytes），请检查。";
        QTest::newRow("CA file") << "ca_file: must name a readable PEM file, or be empty for the system's CA store"
                                 << "CA证书文件填写有误（ca_file: must name a readable PEM file, or be empty for the "
                                    "system's CA store），请检查。";
        QTest::newRow("ring time-out") << "ring_timeout: must be 0-3600 seconds"
                                       << "振铃超时填写有误（ring_timeout: must be 0-3600 seconds），请检查。";
        QTest::newRow("practice menu's time-out")
            << "practice_answer_timeout: must be 1-600 seconds"
            << "等待按键填写有误（practice_answer_timeout: must be 1-600 seconds），请检查。";
        QTest::newRow("unnamed") << "line 3 is not key=value"
                                 << "线路设置有误（line 3 is not key=value），请检查。";
    }
    void libraryCheckRefuses() {
        QFETCH(QString, why);
        QFETCH(QString, shown);
        // From here on the fake's check answers -4 with this reason. The fields themselves are in
        // order, so the refusal comes from the library and not from the window's own rules.
        ubox->check = {-4, why};
        TfrmLineSetup form(*ubox);
        fillSipAccount(form);
        form.OKClick();
        QCOMPARE(rig->shown(), QStringList{shown});
        QVERIFY(form.result() != QDialog::Accepted);
        QVERIFY(!iniBytes().contains("[Line]"));
        // The registration test asks the same check first. A second message appears and
        // test_registration is not called, so no bad settings go out to a server.
        form.TestRegister->click();
        QCOMPARE(rig->shown().size(), 2);
        QCOMPARE(ubox->callsOf(QStringLiteral("test_registration")), QStringList{});
    }

    // The line in use is always in view: before opening, practice or SIP, and the registration as it goes.
    void lineInUseShown() {
        QCOMPARE(rig->panel->LineInUse->text(), QStringLiteral("线路：练习线路 （语音盒通讯未打开）"));
        openBox();
        QCOMPARE(rig->panel->LineInUse->text(), QStringLiteral("线路：练习线路"));
        // Closes the box. The account is saved while it is closed and takes effect with the next
        // open.
        rig->panel->Connect->click();
        saveAccount();
        openBox();
        LineControl& line = rig->ctl->line;
        QCOMPARE(rig->panel->LineInUse->text(), QStringLiteral("线路：SIP pbx.office.example:5080，正在注册…"));
        // The timer runs while the registration is pending. The test calls its handler by hand
        // after changing the fake's status, which saves waiting for it to fire.
        QVERIFY(line.RegistrationTimer.isActive());
        ubox->status = {200, "200 OK"};
        line.RegistrationTimerTimer();
        QCOMPARE(rig->panel->LineInUse->text(), QStringLiteral("线路：SIP pbx.office.example:5080，已注册"));
        // A lost registration is not taken as a final failure: event 13 with status 1005 puts the
        // line back to registering, and the next 200 read by the timer makes it registered again.
        // The 403 further down is a refusal, and it is shown with its reason.
        ubox->status = {1005, "registration lost: 408 Request Timeout"};
        UboxEventCallback(5, 13, 0, 0, 0, 0);
        TelephonyRig::deliverEvents();
        QCOMPARE(rig->panel->LineInUse->text(), QStringLiteral("线路：SIP pbx.office.example:5080，正在重新注册…"));
        ubox->status = {200, "200 OK"};
        line.RegistrationTimerTimer();
        QCOMPARE(rig->panel->LineInUse->text(), QStringLiteral("线路：SIP pbx.office.example:5080，已注册"));
        ubox->status = {403, "403 Forbidden"};
        UboxEventCallback(5, 13, 0, 0, 0, 0);
        TelephonyRig::deliverEvents();
        QCOMPARE(rig->panel->LineInUse->text(),
                 QStringLiteral(
                     "线路：SIP pbx.office.example:5080，注册失败：服务器拒绝，请检查用户名和密码（403 Forbidden）"));
    }

    // The practice line's words reach the memo and the line's status as text on the practice line only: the same
    // event codes from a SIP line (or a library that means something else by them) show nothing.
    void practiceWordsOnThePracticeLineOnly() {
        openBox();
        // These events carry their text as a pointer packed into an integer. String literals live
        // as long as the program, so the pointer still holds when the events are delivered later.
        UboxEventCallback(5, 101, reinterpret_cast<intptr_t>("请输入车次。"), reinterpret_cast<intptr_t>("1500"), 0, 0);
        UboxEventCallback(5, 100, reinterpret_cast<intptr_t>("E123456789"), 0, 0, 0);
        TelephonyRig::deliverEvents();
        QCOMPARE(rig->memoLines().filter(QStringLiteral("练习线路")),
                 (QStringList{"练习线路说：请输入车次。", "练习线路报出订单号：E123456789"}));
        QCOMPARE(rig->panel->LineInUse->text(), QStringLiteral("线路：练习线路，练习线路报出订单号：E123456789"));
        rig->panel->Connect->click();
        saveAccount();
        openBox();
        UboxEventCallback(5, 101, reinterpret_cast<intptr_t>("请输入车次。"), 0, 0, 0);
        TelephonyRig::deliverEvents();
        // Still the two lines from the practice call. The same event 101 on the SIP line has added
        // nothing.
        QCOMPARE(rig->memoLines().filter(QStringLiteral("练习线路")).size(), 2);
        QVERIFY(!rig->panel->LineInUse->text().contains(QStringLiteral("练习线路")));
    }

    // Each call says what it has encrypted, in the line's foot and the memo; the foot forgets it when the call ends.
    void encryptionShownPerCall_data() {
        // A refused optional SRTP is kept apart from audio that was not encrypted for another
        // reason, because there the far end is the cause. 0 means known to be plain and is said
        // aloud; -1 means the library gives no answer, and then nothing is claimed.
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("words");
        QTest::newRow("TLS and SRTP") << (UBOX_SECURE_SIGNALLING | UBOX_SECURE_AUDIO) << "加密：TLS+SRTP";
        QTest::newRow("TLS, optional SRTP refused")
            << (UBOX_SECURE_SIGNALLING | UBOX_SECURE_AUDIO_REFUSED)
            << "加密：仅TLS，语音未加密（对方不支持SRTP）";
        QTest::newRow("TLS alone") << int(UBOX_SECURE_SIGNALLING) << "加密：仅TLS，语音未加密";
        QTest::newRow("plain") << 0 << "未加密";
        QTest::newRow("a library that does not say") << -1 << "";
    }
    void encryptionShownPerCall() {
        QFETCH(int, flags);
        QFETCH(QString, words);
        saveAccount();
        openBox();
        // There must be a call for the words to belong to. Event 29 below reports it answered, and
        // by then the flags have to be set.
        rig->ctl->dialer.DialNumber("95105105");
        ubox->security = flags;
        ubox->status = {200, "200 OK"};
        UboxEventCallback(5, 29, 0, 0, 0, 0);
        TelephonyRig::deliverEvents();
        const QString foot = QStringLiteral("线路：SIP pbx.office.example:5080，正在注册…");
        QCOMPARE(rig->panel->LineInUse->text(), words.isEmpty() ? foot : foot + QStringLiteral("；") + words);
        // contains compares whole memo lines. For the row without words it asks for an empty line
        // and expects none.
        QCOMPARE(rig->memoLines().contains(words), !words.isEmpty());
        ubox->status = {1000, "far end hung up"};
        UboxEventCallback(5, 30, 0, 0, 0, 0);
        TelephonyRig::deliverEvents();
        // Only the encryption words go; the registration part of the foot is the line's and
        // outlasts the call.
        QCOMPARE(rig->panel->LineInUse->text(), foot);
        rig->shown(); // the ended call's message is not what this test looks at
    }

    // Every word of a list is read in any case and anything else is refused by name, never run as the default: the
    // window shows no choice for it and says so, and the box does not open on it.
    void listedSettingsAreStrict_data() {
        // "TLS" is taken and handed on in small letters, "TLS1.2" is refused. Falling back to a
        // default there could send a call unencrypted that was set to be encrypted, so the refusal
        // names the caption of the setting instead.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("refused"); // the caption named; empty: taken
        QTest::addColumn<QString>("handed");  // what the library is given when taken
        QTest::newRow("transport in capitals") << "Line/Transport" << "TLS" << "" << "transport=tls\n";
        QTest::newRow("transport with a version") << "Line/Transport" << "TLS1.2" << "传输方式" << "";
        QTest::newRow("SRTP in capitals") << "Line/Srtp" << "Required" << "" << "srtp=required\n";
        QTest::newRow("SRTP yes") << "Line/Srtp" << "yes" << "语音加密（SRTP）" << "";
        QTest::newRow("keys in capitals") << "Line/Dtmf" << "INFO" << "" << "dtmf=info\n";
        QTest::newRow("keys as pulses") << "Line/Dtmf" << "pulse" << "按键方式" << "";
        QTest::newRow("line kind in capitals") << "Line/Kind" << "SIP" << "" << "line=sip\n";
        QTest::newRow("line kind unknown") << "Line/Kind" << "isdn" << "线路类型" << "";
    }
    void listedSettingsAreStrict() {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, refused);
        QFETCH(QString, handed);
        saveAccount();
        // Transport is set to tls first and the row's key after it. The Transport rows overwrite
        // it, and the other rows run on a TLS line.
        Settings().setValue(QStringLiteral("Line/Transport"), QStringLiteral("tls"));
        Settings().setValue(key, stored);
        const LineSettings saved = LineSettings::load();
        // problem() returns the caption of the setting at fault, or an empty text if all can be
        // used.
        QCOMPARE(saved.problem(), refused);
        if (refused.isEmpty()) {
            // The password is left empty because only the row's own key is looked for in the text.
            QVERIFY2(saved.configText(QString()).contains(handed.toUtf8()), saved.configText(QString()).constData());
            return;
        }
        {
            // The window lives in a block of its own, so it is gone before the box is asked to
            // open.
            TfrmLineSetup form(*ubox);
            QVERIFY(!form.LineHint->isHidden());
            QVERIFY2(form.LineHint->text().contains(QStringLiteral("保存的") + refused + QStringLiteral("不是可选的值")),
                     qPrintable(form.LineHint->text()));
            const QComboBox* box = key == "Line/Transport" ? form.SipTransport
                                   : key == "Line/Srtp"    ? form.SipSrtp
                                   : key == "Line/Dtmf"    ? form.DtmfMode
                                                           : form.LineKind;
            // Index -1 is a box with nothing chosen. OK then has nothing valid to save and
            // refuses, so the operator has to choose before the bad value can be replaced.
            QCOMPARE(box->currentIndex(), -1);
            form.OKClick();
            QVERIFY(form.result() != QDialog::Accepted);
            QCOMPARE(rig->shown(), QStringList{refused + QStringLiteral("填写有误，请检查。")});
        }
        // Opening reads the settings file by itself, so the bad value is caught here too, for an
        // operator who does not go through the window. The message from the OK above is the first
        // of the two it counts.
        connectRefusedUnconfigured();
        if (QTest::currentTestFailed()) return;
        QVERIFY2(rig->shown().last().contains(QStringLiteral("线路设置有误(") + refused + QStringLiteral(")")),
                 qPrintable(rig->shown().last()));
    }

    // The practice menu as the settings file holds it: its words in any case, anything else refused on the practice
    // line (never run as the open menu) and of no concern to a SIP line, which is handed none of it.
    void practiceMenuIsStrict_data() {
        // The open menu adds no key, so a file from before this setting and one with "OPEN" both
        // give just "line=sim", even with a time-out of 30 stored. Strict adds both keys, with 10
        // seconds if none is stored.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("timeout"); // Line/PracticeAnswerTimeout; empty: never set
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QString>("handed");
        const QString open = QStringLiteral("line=sim\n");
        QTest::newRow("an older file") << "sim" << "" << "" << "" << open;
        QTest::newRow("open in capitals") << "sim" << "OPEN" << "30" << "" << open;
        QTest::newRow("strict, default time-out")
            << "sim" << "strict" << "" << "" << "line=sim\npractice_menu=strict\npractice_answer_timeout=10\n";
        QTest::newRow("strict in capitals")
            << "sim" << "Strict" << "25" << "" << "line=sim\npractice_menu=strict\npractice_answer_timeout=25\n";
        QTest::newRow("endless is for tests only") << "sim" << "endless" << "" << "练习菜单" << "";
        QTest::newRow("other words") << "sim" << "strict menu" << "" << "练习菜单" << "";
        QTest::newRow("left to a SIP line") << "sip" << "endless" << "" << "" << "line=sip\n";
    }
    void practiceMenuIsStrict() {
        QFETCH(QString, kind);
        QFETCH(QString, menu);
        QFETCH(QString, timeout);
        QFETCH(QString, refused);
        QFETCH(QString, handed);
        // Nothing is stored for the practice line, as it is the default kind. For SIP the account
        // has to be saved first, and the menu value is then written beside it.
        if (kind == "sip") saveAccount();
        if (!menu.isEmpty()) Settings().setValue(QStringLiteral("Line/PracticeMenu"), menu);
        if (!timeout.isEmpty()) Settings().setValue(QStringLiteral("Line/PracticeAnswerTimeout"), timeout);
        const LineSettings saved = LineSettings::load();
        QCOMPARE(saved.problem(), refused);
        TfrmLineSetup form(*ubox);
        if (refused.isEmpty()) {
            // Only the start is compared, because on a SIP line the account follows after
            // "line=sip".
            QVERIFY2(saved.configText(QString()).startsWith(handed.toUtf8()), saved.configText(QString()).constData());
            // A SIP line may carry a menu word the box cannot show, since it plays no part there.
            // On the practice line a valid word must select an entry.
            QVERIFY(form.PracticeMenu->currentIndex() >= 0 || kind == "sip");
            return;
        }
        QCOMPARE(form.PracticeMenu->currentIndex(), -1);
        QVERIFY2(form.LineHint->text().contains(QStringLiteral("保存的练习菜单不是可选的值")),
                 qPrintable(form.LineHint->text()));
        form.OKClick();
        QVERIFY(form.result() != QDialog::Accepted);
        QCOMPARE(rig->shown(), QStringList{refused + QStringLiteral("填写有误，请检查。")});
        connectRefusedUnconfigured();
        if (QTest::currentTestFailed()) return;
    }

    // The practice menu as the window offers it: the time-out only for the strict menu, both only for the practice
    // line; chosen, saved, read back and handed to the library.
    void practiceMenuChosenInTheWindow() {
        // Stored past the limit of 600 seconds on purpose, and before the window is made. It is
        // shown as 600 with a hint, though the field is still disabled under the open menu.
        Settings().setValue(QStringLiteral("Line/PracticeAnswerTimeout"), QStringLiteral("900"));
        TfrmLineSetup form(*ubox);
        QCOMPARE(form.PracticeMenu->currentText(), QStringLiteral("宽松（任何时候都收按键）"));
        QVERIFY(form.PracticeMenu->isEnabled());
        QVERIFY(!form.PracticeAnswerTimeout->isEnabled());
        // Edited by hand past the library's limit: shown as it will be saved, and said so.
        QCOMPARE(form.PracticeAnswerTimeout->text(), QStringLiteral("600 秒"));
        QVERIFY2(form.LineHint->text().contains(QStringLiteral("保存的等待按键时间（900秒）超出1-600秒")),
                 qPrintable(form.LineHint->text()));
        // Index 1 is the strict menu; choosing it is what enables the time-out.
        form.PracticeMenu->setCurrentIndex(1);
        QCOMPARE(form.PracticeMenu->currentText(), QStringLiteral("严格（播报时按键无效）"));
        QVERIFY(form.PracticeAnswerTimeout->isEnabled());
        form.PracticeAnswerTimeout->setValue(25);
        // Over to SIP and back again: both controls are switched off in between, but the strict
        // menu and the 25 seconds must survive, as the saved text shows.
        form.LineKind->setCurrentIndex(1);
        QVERIFY(!form.PracticeMenu->isEnabled() && !form.PracticeAnswerTimeout->isEnabled());
        form.LineKind->setCurrentIndex(0);
        form.OKClick();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        const QByteArray strict("line=sim\npractice_menu=strict\npractice_answer_timeout=25\n");
        // One check and no more, with the same text that is stored below and handed over on
        // opening.
        QCOMPARE(ubox->callsOf(QStringLiteral("check ")), QStringList{"check " + QString::fromUtf8(strict)});
        QVERIFY2(iniBytes().contains("PracticeMenu=strict") && iniBytes().contains("PracticeAnswerTimeout=25"),
                 iniBytes().constData());
        QCOMPARE(LineSettings::load().configText(QString()), strict);
        TfrmLineSetup again(*ubox);
        QCOMPARE(again.PracticeMenu->currentIndex(), 1);
        QCOMPARE(again.PracticeAnswerTimeout->text(), QStringLiteral("25 秒"));
        QVERIFY(again.LineHint->isHidden());
        // Clears away the check from saving, so that what follows comes from opening the box.
        ubox->calls.clear();
        openBox();
        QCOMPARE(ubox->callsOf(QStringLiteral("configure")), QStringList{"configure " + QString::fromUtf8(strict)});
    }

    // The settings reach the library before it opens; the memo says which line, never the password.
    void configuredBeforeOpen() {
        saveAccount();
        // Written straight into the settings file, not through the window. Its line comes after
        // the local address and before the ring settings.
        Settings().setValue(QStringLiteral("Line/MediaTimeout"), QStringLiteral("7"));
        openBox();
        // Index 0 and index 1 fix the order: a library configured after opening would already be
        // running on other settings.
        QCOMPARE(ubox->calls.value(0), QStringLiteral("configure ") + ExpectedText.arg(Secret) +
                                           QStringLiteral("media_timeout=7\n") + CallDefaults);
        QCOMPARE(ubox->calls.value(1), QStringLiteral("open"));
        QCOMPARE(rig->memoLines().mid(0, 2),
                 (QStringList{"打开硬件", "线路设置：SIP线路 pbx.office.example:5080 TCP 注册用户：8001"}));
        // The library is given the password in plain text in the call above, so the memo is
        // searched for it separately.
        QVERIFY(!memoText().contains(Secret));
    }

    // Settings the library refuses at open: the operator is told why and the box stays closed, rather than
    // running the practice line in place of the SIP line that was set.
    void refusedSettingsOpenNothing() {
        saveAccount();
        // Queued after saveAccount, whose OK needs a check that passes. The settings are good when
        // saved and refused only when handed over. The -4 from configure carries no text, so the
        // reason is taken from the check set below.
        ubox->next("configure", -4);
        ubox->check = {-4, QStringLiteral("local: must be an IPv4 or IPv6 address, not a name")};
        rig->panel->Connect->click();
        TelephonyRig::deliverEvents();
        QVERIFY(!rig->ctl->connection.UboxOpened);
        QCOMPARE(ubox->callsOf(QStringLiteral("open")), QStringList{});
        const QString why =
            QStringLiteral("语音盒未接受线路设置：本机地址填写有误（local: must be an IPv4 or IPv6 address, "
                           "not a name），请检查。");
        QVERIFY(rig->memoLines().contains(why));
        // The message repeats the memo line and adds that the box is not open and where to put it
        // right.
        QCOMPARE(rig->shown(), QStringList{why + QStringLiteral("\n语音盒通讯没有打开，请在 工具→线路设置 中改正。")});
        QVERIFY(!memoText().contains(Secret));
    }

    // A changed database key: the stored password cannot be opened. The window says so, the line is configured
    // without it (the registrar will refuse, visibly), nothing breaks.
    void changedDatabaseKey() {
        saveAccount();
        // The line's password is sealed under the database password. Changing that leaves the
        // sealed text in place but makes it impossible to open, and password() has nothing to
        // give.
        Settings().setValue(QStringLiteral("Database/Password"), QStringLiteral("another key"));
        TfrmLineSetup form(*ubox);
        QVERIFY(!form.LineHint->isHidden());
        QVERIFY(form.LineHint->text().contains(QStringLiteral("保存的线路密码无法解开（数据库密码已更改），请重新输入密码。")));
        // Testing the registration is refused with the hint's own words. Sending an empty password
        // would only bring a refusal from the server that says nothing about the cause.
        form.TestRegister->click();
        QCOMPARE(rig->shown(), QStringList{"保存的线路密码无法解开（数据库密码已更改），请重新输入密码。"});

        openBox();
        QVERIFY(rig->memoLines().contains(
            QStringLiteral("保存的线路密码无法解开（数据库密码已更改），请在线路设置中重新输入密码")));
        // The key stays in the text with an empty value; the rest of the account is handed over as
        // saved.
        QVERIFY(ubox->calls.value(0).contains(QStringLiteral("\npassword=\n")));

        // Typing the password again seals it under the new key.
        TfrmLineSetup retyped(*ubox);
        // Only the password is typed again; the other fields are filled from the file.
        retyped.SipPassword->setText(Secret);
        retyped.OKClick();
        QCOMPARE(LineSettings::load().password(), std::optional<QString>(Secret));
    }

    // A library without the extension: the box opens and works as before; the window and the memo say so and
    // hang-up is not offered.
    void libraryWithoutLineExtension() {
        // Replaces the rig from init(), and with it the ubox pointer.
        makeRig(false);
        saveAccount();
        openBox();
        QCOMPARE(ubox->callsOf(QStringLiteral("configure")), QStringList());
        // No configure and no check, just the open: the extension's functions must not be called
        // in a library that lacks them. The saved SIP account is left unused.
        QCOMPARE(ubox->calls, QStringList{"open"});
        QVERIFY(rig->memoLines().contains(QStringLiteral("当前安装的语音盒动态库不支持SIP线路，使用语音盒自带的线路")));
        QVERIFY(!rig->panel->HangUp->isEnabled());
        TfrmLineSetup form(*ubox);
        QVERIFY(!form.LineHint->isHidden());
        QVERIFY(form.LineHint->text().startsWith(QStringLiteral("当前安装的语音盒动态库不支持SIP线路")));
        QVERIFY(!form.TestRegister->isEnabled());
        // Events still read as before, with no status to add.
        UboxEventCallback(5, 27, 0, 0, 0, 0);
        TelephonyRig::deliverEvents();
        // The busy tone's own words with nothing after them, where statusBesideEvent would show
        // the reason in brackets.
        QCOMPARE(rig->memoLines().last(), QStringLiteral("检测到忙音"));
    }

    void statusBesideEvent_data() {
        // A memo line is the event's words, a blank, the status in plain words, and the library's
        // text in brackets. Code 0 needs its text: with "no answer from ..." it means nobody
        // answered, and without any text there is no status and only the event is shown.
        QTest::addColumn<int>("event");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::newRow("busy") << 27 << 486 << "486 Busy Here" << "检测到忙音 对方忙（486 Busy Here）";
        QTest::newRow("declined") << 27 << 603 << "603 Decline" << "检测到忙音 对方拒绝（603 Decline）";
        QTest::newRow("no such number") << 27 << 404 << "404 Not Found" << "检测到忙音 号码或用户不存在（404 Not Found）";
        QTest::newRow("server error") << 27 << 502 << "502 Bad Gateway" << "检测到忙音 服务器故障（502 Bad Gateway）";
        QTest::newRow("unreachable") << 27 << 0 << "no answer from 10.0.0.9:5060"
                                     << "检测到忙音 无应答，请检查服务器地址和网络（no answer from 10.0.0.9:5060）";
        QTest::newRow("answered") << 29 << 200 << "200 OK" << "线路反极 成功（200 OK）";
        QTest::newRow("far end hung up") << 30 << 200 << "BYE" << "挂机 成功（BYE）";
        QTest::newRow("registration lost") << 13 << 408 << "registration lost: 408 Request Timeout"
                                           << "线路悬空 请求超时，服务器无应答（registration lost: 408 Request Timeout）";
        QTest::newRow("no status") << 30 << 0 << "" << "挂机";
    }
    // The one table of the line's words, with the statuses the library gives: SIP codes, its own codes, code 0
    // with the text of whom nothing answered, and system errors. How a call ended reads from the same table.
    void lineWords_data() {
        // Column status is what stands beside an event; column ended is the reason a call is
        // given, without the bracketed text. Where the status can be a reason, the two agree up to
        // the bracket.
        QTest::addColumn<int>("event");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("ended");
        QTest::newRow("far end hung up") << 30 << 1000 << "far end hung up"
                                         << "对方已挂机（far end hung up）"
                                         << "对方已挂机";
        QTest::newRow("no audio") << 30 << 1001 << "no audio for 15 s"
                                  << "对方15秒没有声音（no audio for 15 s）"
                                  << "对方15秒没有声音";
        QTest::newRow("hung up here") << 30 << 1002 << "hung up"
                                      << "本机已挂机（hung up）"
                                      << "本机已挂机";
        QTest::newRow("cancelled") << 27 << 1003 << "cancelled"
                                   << "呼叫已取消（cancelled）"
                                   << "呼叫已取消";
        QTest::newRow("487") << 27 << 487 << "487 Request Terminated"
                             << "呼叫已取消（487 Request Terminated）"
                             << "呼叫已取消";
        QTest::newRow("connection lost") << 30 << 1004 << "connection lost: Connection reset by peer"
                                         << "与对方或服务器的连接中断（connection lost: Connection reset by peer）"
                                         << "与对方或服务器的连接中断";
        QTest::newRow("registration lost") << 13 << 1005 << "registration lost: 408 Request Timeout"
                                           << "注册已丢失（registration lost: 408 Request Timeout）"
                                           << "注册已丢失";
        QTest::newRow("re-registering") << 13 << 1006 << "registering again"
                                        << "正在重新注册…（registering again）"
                                        << "线路断开或注册已丢失";
        QTest::newRow("TLS") << 27 << 1007 << "certificate verify failed"
                             << "加密连接（TLS）失败，服务器证书未通过验证（certificate verify failed）"
                             << "加密连接（TLS）失败，服务器证书未通过验证";
        QTest::newRow("SRTP required") << 27 << 1008 << "488 Not Acceptable Here; SRTP is required"
                                       << "对方不支持语音加密（SRTP），未通话（488 Not Acceptable Here; SRTP is required）"
                                       << "对方不支持语音加密（SRTP），未通话";
        QTest::newRow("steered off TLS") << 27 << 1013 << "the far end asked to go on without TLS"
                                         << "对方要求改用不加密的连接，已挂断（the far end asked to go on without TLS）"
                                         << "对方要求改用不加密的连接，已挂断";
        QTest::newRow("held with keys waiting") << 30 << 1014 << "held for 10 s"
                                                << "对方保持通话，按键无法发出（held for 10 s）"
                                                << "对方保持通话，按键无法发出";
        QTest::newRow("no codec") << 27 << 488 << "488 Not Acceptable Here"
                                  << "与对方没有共同的语音编码（488 Not Acceptable Here）"
                                  << "与对方没有共同的语音编码";
        QTest::newRow("ring time-out") << 27 << 1012 << "no answer in 60 s"
                                       << "无人接听（no answer in 60 s）"
                                       << "无人接听";
        QTest::newRow("busy") << 27 << 486 << "486 Busy Here"
                              << "对方忙（486 Busy Here）"
                              << "对方忙";
        QTest::newRow("nothing answered") << 27 << 0 << "no answer from 10.0.0.9:5060"
                                          << "无应答，请检查服务器地址和网络（no answer from 10.0.0.9:5060）"
                                          << "无应答，请检查服务器地址和网络";
        // A stale status is no reason: the event says how the call ended, never "success" or "check the network".
        QTest::newRow("stale answer at hang-up") << 30 << 200 << "200 OK"
                                                 << "成功（200 OK）"
                                                 << "对方已挂机";
        QTest::newRow("ringing at busy tone") << 27 << 180 << "180 Ringing"
                                              << "正在接通（180 Ringing）"
                                              << "对方忙或呼叫失败";
        QTest::newRow("no status at all") << 13 << 0 << ""
                                          << "无"
                                          << "线路断开或注册已丢失";
        QTest::newRow("system error") << 27 << -4 << ""
                                      << "-4.不合法的输入参数"
                                      << "对方忙或呼叫失败";
    }
    // Each row goes through both functions, so a new code in the table needs its words in both
    // columns.
    void lineWords() {
        QFETCH(int, event);
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(QString, status);
        QFETCH(QString, ended);
        QCOMPARE(LineTexts::statusWords({code, text}), status);
        // The event counts only if the status explains nothing. A 200 left over from the answer
        // gives 对方已挂机 on event 30, a 180 gives 对方忙或呼叫失败 on event 27.
        QCOMPARE(LineTexts::endReason(uint32_t(event), {code, text}), ended);
        // Asked again with event 30 whatever the row's event: a call that was up and ended must
        // not blame the network. The row "nothing answered" does say so for event 27, and must not
        // here.
        QVERIFY(!LineTexts::endReason(30, {code, text}).contains(QStringLiteral("网络")));
    }

    void statusBesideEvent() {
        QFETCH(int, event);
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(QString, line);
        // The status is fetched from the library when the event is handled, so it has to be in
        // place before the callback.
        ubox->status = {code, text};
        UboxEventCallback(5, event, 0, 0, 0, 0);
        TelephonyRig::deliverEvents();
        QCOMPARE(rig->memoLines(), QStringList{line});
        // The status is kept for later questions about the line. With neither code nor text there
        // is nothing to keep, so that row is left out.
        if (code != 0 || !text.isEmpty()) QCOMPARE(rig->ctl->line.lastStatus().text, text);
    }

    void testRegistration_data() {
        // 200 is success. A negative code comes from the library itself and is put down to the
        // settings, as -4 shows; 0 means no server answered; other codes are the server's refusals
        // in the words of the status table.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("registered") << 200 << "200 OK" << "注册成功（200 OK）";
        QTest::newRow("wrong password")
            << 403 << "403 Forbidden" << "注册失败：服务器拒绝，请检查用户名和密码（403 Forbidden）";
        QTest::newRow("challenge not met")
            << 401 << "401 Unauthorized" << "注册失败：认证失败，请检查用户名和密码（401 Unauthorized）";
        QTest::newRow("nothing answered") << 0 << "" << "注册失败：服务器无应答";
        QTest::newRow("bad settings") << -4 << "" << "线路设置有误：-4.不合法的输入参数";
    }
    // The test registers with what the window holds now (typed password included), not with what was saved.
    void testRegistration() {
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        ubox->registration = {code, text};
        TfrmLineSetup form(*ubox);
        fillSipAccount(form);
        // Registration is switched off in the window, yet the expected text says register=1. The
        // test has to register in order to find anything out, so it overrides the box for this one
        // attempt.
        form.SipRegister->setChecked(false);
        form.TestRegister->click();
        // The result does not come back within the click, so the label is polled, with events
        // running, for up to 5 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(form.TestResult->text(), shown, 5000);
        QVERIFY(form.TestRegister->isEnabled());
        QString expected = ExpectedText.arg(Secret) + CallDefaults;
        QCOMPARE(ubox->callsOf(QStringLiteral("test_registration")),
                 QStringList{QStringLiteral("test_registration ") + expected});
        // Trying out an account leaves the settings file alone; only OK saves.
        QVERIFY(!iniBytes().contains("[Line]"));
    }

    // Hanging up ends the call and a running batch; the next passengers are not keyed into a dead line.
    void hangUpStopsBatch() {
        // Two passengers, so that there is one left who must not be dialed after the hang-up.
        rig->storePassengers({{7, 0, "甲", "110101199001011237", {}, true}, {9, 0, "乙", "110101199001015676", {}, true}});
        openBox();
        QVERIFY(rig->panel->HangUp->isEnabled());
        // The batch keys into a call that is up, so the booking line is dialed first; the button
        // below then starts the batch.
        rig->ctl->dialer.DialNumber(QStringLiteral("95105105"));
        rig->panel->RzToolButton4->click();
        BatchDialer& batch = rig->ctl->batch;
        // The steps are driven by hand instead of waiting for the timer. Six of them bring the
        // batch to step 1, well inside the first passenger and short of the second.
        for (int i = 0; i < 6; ++i)
            batch.TimerTimer();
        QCOMPARE(batch.DialStep, 1);
        ubox->calls.clear();
        rig->panel->HangUp->click();
        // Exactly one call: the line goes on hook, and no send slips in from the batch on its way
        // out.
        QCOMPARE(ubox->calls, QStringList{"hook_on 5"});
        QVERIFY(!batch.Timer.isActive());
        // The passenger being dialed is told why it stopped; the one not yet begun keeps a blank
        // cell.
        QCOMPARE(rig->monitor(0), QStringLiteral("已挂机，停止拨号"));
        QCOMPARE(rig->monitor(1), QString());
        UboxEventCallback(5, 30, 0, 0, 0, 0);
        TelephonyRig::deliverEvents();
        QCOMPARE(rig->memoLines().last(), QStringLiteral("挂机"));

        // A hang-up the library refuses is reported in the memo with its code and words.
        ubox->next("hook_on", -7);
        rig->panel->HangUp->click();
        QCOMPARE(rig->memoLines().last(), QStringLiteral("挂机失败：-7.ubox设备尚未打开"));
    }

    // A change made in the window reaches the open library at once, unless a call runs.
    void changeAppliedWhenNoCallRuns() {
        openBox();
        auto changeInWindow = [] {
            // LineSetupClick opens a modal window and does not return until it closes, so the
            // input has to be queued before it. The timer of 0 ms fires inside the window's own
            // event loop, where the form can be found as the active modal widget. A failed check
            // in there leaves only the inner function.
            QTimer::singleShot(0, [] {
                auto* form = qobject_cast<TfrmLineSetup*>(QApplication::activeModalWidget());
                QVERIFY(form);
                form->LineKind->setCurrentIndex(1);
                form->SipHost->setText(QStringLiteral("127.0.0.1:5062"));
                form->SipRegister->setChecked(false);
                form->OKClick();
            });
        };
        // Event 12 makes the line count a call as running; event 30 further down ends it.
        UboxEventCallback(5, 12, 0, 0, 0, 0);
        TelephonyRig::deliverEvents();
        QVERIFY(rig->ctl->line.callRunning());
        ubox->calls.clear();
        changeInWindow();
        rig->ctl->line.LineSetupClick();
        // The change is saved but held back, since new settings would reach the library in the
        // middle of the call. The memo says when they take effect.
        QCOMPARE(ubox->callsOf(QStringLiteral("configure")), QStringList());
        QCOMPARE(rig->memoLines().last(), QStringLiteral("线路设置已保存，将在下次打开语音盒通讯时生效"));

        UboxEventCallback(5, 30, 0, 0, 0, 0);
        TelephonyRig::deliverEvents();
        // Queued again, because a single-shot timer fires just once. With no call running, the
        // same change is now handed over at once.
        changeInWindow();
        rig->ctl->line.LineSetupClick();
        QCOMPARE(ubox->callsOf(QStringLiteral("configure")).size(), 1);
        // Only the beginning is compared: the kind, the host with its port, and register=0 from
        // the unchecked box.
        QVERIFY(ubox->callsOf(QStringLiteral("configure")).value(0).startsWith(
            QStringLiteral("configure line=sip\nhost=127.0.0.1:5062\nregister=0\n")));
        QCOMPARE(rig->memoLines().last(), QStringLiteral("线路设置：SIP线路 127.0.0.1:5062 UDP 不注册"));
    }
};

// As the test class stands in this source file, its moc output is included below it; the build
// needs both.
QTEST_MAIN(TestLine)
#include "tst_line.moc"
