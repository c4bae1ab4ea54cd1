// The telephone line: its settings window and the sealed password, the settings handed to the library, the line
// status beside the event lines, a library without the line extension, and hanging up.
#include "TelephonyRig.h"

#include "common/SecretSeal.h"
#include "common/Settings.h"
#include "telephony/LineSettings.h"
#include "telephony/TfrmLineSetup.h"
#include "telephony/UboxEventCallback.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTimer>

namespace {

const QString Secret = QStringLiteral("Pa55=word;九");

QByteArray iniBytes() {
    QFile f(Settings().path());
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The operator's SIP account as typed into the window.
void fillSipAccount(TfrmLineSetup& form) {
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

const QString ExpectedText = QStringLiteral("line=sip\nhost=pbx.office.example:5080\nregister=1\nuser=8001\n"
                                            "auth_user=ops8001\npassword=%1\ntransport=tcp\ndtmf=inband\n"
                                            "local=127.0.0.1\n");

} // namespace

class TestLine : public QObject {
    Q_OBJECT
    std::unique_ptr<TelephonyRig> rig;
    FakeUbox* ubox = nullptr;

    void makeRig(bool extension) {
        rig.reset();
        auto fake = std::make_unique<FakeUbox>();
        fake->lineExtension = extension;
        fake->handleOnOpen = 5;
        ubox = fake.get();
        rig = std::make_unique<TelephonyRig>(std::move(fake));
    }
    void saveAccount() {
        TfrmLineSetup form(*ubox);
        fillSipAccount(form);
        form.OKClick();
        QCOMPARE(form.result(), int(QDialog::Accepted));
    }
    void openBox() {
        rig->panel->Connect->click();
        TelephonyRig::deliverEvents();
        QVERIFY(rig->ctl->connection.UboxOpened);
    }
    QString memoText() const { return rig->memoLines().join(QLatin1Char('\n')); }

private slots:
    void init() { makeRig(true); }
    void cleanup() {
        VERIFY_PROMPTS_USED();
        rig.reset();
    }

    void sealedSecret() {
        const QString sealed = SecretSeal::seal(Secret, QStringLiteral("k1"), "purpose");
        QVERIFY(!sealed.contains(Secret));
        QCOMPARE(SecretSeal::open(sealed, QStringLiteral("k1"), "purpose"), std::optional<QString>(Secret));
        // A fresh salt and nonce each time: equal passwords do not give equal texts.
        QVERIFY(SecretSeal::seal(Secret, QStringLiteral("k1"), "purpose") != sealed);
        QCOMPARE(SecretSeal::open(sealed, QStringLiteral("k2"), "purpose"), std::nullopt);
        QCOMPARE(SecretSeal::open(sealed, QStringLiteral("k1"), "other"), std::nullopt);
        QByteArray raw = QByteArray::fromBase64(sealed.toLatin1());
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
        QVERIFY2(!ini.contains(Secret.toUtf8()) && !ini.contains("Pa55"), ini.constData());

        const LineSettings saved = LineSettings::load();
        QCOMPARE(saved.configText(*saved.password()), ExpectedText.arg(Secret).toUtf8());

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
        QVERIFY(again.SipPassword->text().isEmpty());
        QVERIFY(again.LineHint->isHidden());
    }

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
        if (clear) form.ClearPassword->click();
        form.SipPassword->setText(typed);
        form.OKClick();
        QCOMPARE(LineSettings::load().password(), std::optional<QString>(after));
    }

    void refusesBadFields_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("registerOn");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("message");
        QTest::newRow("no host") << "" << false << "" << "" << "服务器地址填写有误,请检查.";
        QTest::newRow("blank in host") << "pbx office" << false << "" << "" << "服务器地址填写有误,请检查.";
        QTest::newRow("port too big") << "pbx:70000" << false << "" << "" << "服务器地址填写有误,请检查.";
        QTest::newRow("port not a number") << "pbx:50a" << false << "" << "" << "服务器地址填写有误,请检查.";
        QTest::newRow("register without user") << "pbx" << true << "" << "" << "用户名填写有误,请检查.";
        QTest::newRow("user with a blank") << "pbx" << true << "80 01" << "" << "用户名填写有误,请检查.";
        QTest::newRow("bad local address") << "pbx" << false << "" << "1.2.3.4:0" << "本机地址填写有误,请检查.";
    }
    // The window refuses settings the library could not take, and saves nothing.
    void refusesBadFields() {
        QFETCH(QString, host);
        QFETCH(bool, registerOn);
        QFETCH(QString, user);
        QFETCH(QString, local);
        QFETCH(QString, message);
        TfrmLineSetup form(*ubox);
        form.LineKind->setCurrentIndex(1);
        form.SipHost->setText(host);
        form.SipRegister->setChecked(registerOn);
        form.SipUser->setText(user);
        form.SipLocal->setText(local);
        form.OKClick();
        QCOMPARE(rig->shown(), QStringList{message});
        QVERIFY(form.result() != QDialog::Accepted);
        QVERIFY(!iniBytes().contains("[Line]"));
    }

    // The practice line needs no account: whatever the SIP fields hold, it is saved.
    void practiceLineSavesWithoutAccount() {
        TfrmLineSetup form(*ubox);
        form.OKClick();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(LineSettings::load().configText(QString()),
                 QByteArray("line=sim\nhost=\nregister=1\nuser=\nauth_user=\npassword=\ntransport=udp\ndtmf=rfc4733\n"));
    }

    // The settings reach the library before it opens; the memo says which line, never the password.
    void configuredBeforeOpen() {
        saveAccount();
        Settings().setValue(QStringLiteral("Line/MediaTimeout"), QStringLiteral("7"));
        openBox();
        QCOMPARE(ubox->calls.value(0),
                 QStringLiteral("configure ") + ExpectedText.arg(Secret) + QStringLiteral("media_timeout=7\n"));
        QCOMPARE(ubox->calls.value(1), QStringLiteral("open"));
        QCOMPARE(rig->memoLines().mid(0, 2),
                 (QStringList{"打开硬件", "线路设置:SIP线路 pbx.office.example:5080 TCP 注册用户:8001"}));
        QVERIFY(!memoText().contains(Secret));
    }

    void refusedSettingsAreSaid() {
        saveAccount();
        ubox->next("configure", -4);
        openBox();
        QVERIFY(rig->memoLines().contains(QStringLiteral("语音盒未接受线路设置:-4.不合法的输入参数")));
    }

    // A changed database key: the stored password cannot be opened. The window says so, the line is configured
    // without it (the registrar will refuse, visibly), nothing breaks.
    void changedDatabaseKey() {
        saveAccount();
        Settings().setValue(QStringLiteral("Database/Password"), QStringLiteral("another key"));
        TfrmLineSetup form(*ubox);
        QVERIFY(!form.LineHint->isHidden());
        QVERIFY(form.LineHint->text().contains(QStringLiteral("保存的线路密码无法解开(数据库密码已更改),请重新输入密码.")));
        form.TestRegister->click();
        QCOMPARE(rig->shown(), QStringList{"保存的线路密码无法解开(数据库密码已更改),请重新输入密码."});

        openBox();
        QVERIFY(rig->memoLines().contains(
            QStringLiteral("保存的线路密码无法解开(数据库密码已更改),请在线路设置中重新输入密码")));
        QVERIFY(ubox->calls.value(0).contains(QStringLiteral("\npassword=\n")));

        // Typing the password again seals it under the new key.
        TfrmLineSetup retyped(*ubox);
        retyped.SipPassword->setText(Secret);
        retyped.OKClick();
        QCOMPARE(LineSettings::load().password(), std::optional<QString>(Secret));
    }

    // A library without the extension: the box opens and works as before; the window and the memo say so and
    // hang-up is not offered.
    void libraryWithoutLineExtension() {
        makeRig(false);
        saveAccount();
        openBox();
        QCOMPARE(ubox->callsOf(QStringLiteral("configure")), QStringList());
        QCOMPARE(ubox->calls, QStringList{"open"});
        QVERIFY(rig->memoLines().contains(QStringLiteral("当前安装的语音盒动态库不支持SIP线路,使用语音盒自带的线路")));
        QVERIFY(!rig->panel->HangUp->isEnabled());
        TfrmLineSetup form(*ubox);
        QVERIFY(!form.LineHint->isHidden());
        QVERIFY(form.LineHint->text().startsWith(QStringLiteral("当前安装的语音盒动态库不支持SIP线路")));
        QVERIFY(!form.TestRegister->isEnabled());
        // Events still read as before, with no status to add.
        UboxEventCallback(5, 27, 0, 0, 0, 0);
        TelephonyRig::deliverEvents();
        QCOMPARE(rig->memoLines().last(), QStringLiteral("检测到忙音"));
    }

    void statusBesideEvent_data() {
        QTest::addColumn<int>("event");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::newRow("busy") << 27 << 486 << "486 Busy Here" << "检测到忙音 对方忙（486 Busy Here）";
        QTest::newRow("declined") << 27 << 603 << "603 Decline" << "检测到忙音 对方拒绝（603 Decline）";
        QTest::newRow("no such number") << 27 << 404 << "404 Not Found" << "检测到忙音 号码或用户不存在（404 Not Found）";
        QTest::newRow("server error") << 27 << 502 << "502 Bad Gateway" << "检测到忙音 服务器故障（502 Bad Gateway）";
        QTest::newRow("unreachable") << 27 << 0 << "no answer from 10.0.0.9:5060"
                                     << "检测到忙音 无应答,请检查服务器地址和网络（no answer from 10.0.0.9:5060）";
        QTest::newRow("answered") << 29 << 200 << "200 OK" << "线路反极 成功（200 OK）";
        QTest::newRow("far end hung up") << 30 << 200 << "BYE" << "挂机 成功（BYE）";
        QTest::newRow("registration lost") << 13 << 408 << "registration lost: 408 Request Timeout"
                                           << "线路悬空 请求超时,服务器无应答（registration lost: 408 Request Timeout）";
        QTest::newRow("no status") << 30 << 0 << "" << "挂机";
    }
    void statusBesideEvent() {
        QFETCH(int, event);
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(QString, line);
        ubox->status = {code, text};
        UboxEventCallback(5, event, 0, 0, 0, 0);
        TelephonyRig::deliverEvents();
        QCOMPARE(rig->memoLines(), QStringList{line});
        if (code != 0 || !text.isEmpty()) QCOMPARE(rig->ctl->line.lastStatus().text, text);
    }

    void testRegistration_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("registered") << 200 << "200 OK" << "注册成功（200 OK）";
        QTest::newRow("wrong password")
            << 403 << "403 Forbidden" << "注册失败:服务器拒绝,请检查用户名和密码（403 Forbidden）";
        QTest::newRow("challenge not met")
            << 401 << "401 Unauthorized" << "注册失败:认证失败,请检查用户名和密码（401 Unauthorized）";
        QTest::newRow("nothing answered") << 0 << "" << "注册失败:服务器无应答";
        QTest::newRow("bad settings") << -4 << "" << "线路设置有误:-4.不合法的输入参数";
    }
    // The test registers with what the window holds now (typed password included), not with what was saved.
    void testRegistration() {
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        ubox->registration = {code, text};
        TfrmLineSetup form(*ubox);
        fillSipAccount(form);
        form.SipRegister->setChecked(false);
        form.TestRegister->click();
        QTRY_COMPARE_WITH_TIMEOUT(form.TestResult->text(), shown, 5000);
        QVERIFY(form.TestRegister->isEnabled());
        QString expected = ExpectedText.arg(Secret);
        QCOMPARE(ubox->callsOf(QStringLiteral("test_registration")),
                 QStringList{QStringLiteral("test_registration ") + expected});
        QVERIFY(!iniBytes().contains("[Line]"));
    }

    // Hanging up ends the call and a running batch; the next passengers are not keyed into a dead line.
    void hangUpStopsBatch() {
        rig->setPassengers({{7, 0, "甲", "110101199001011237", {}, true}, {9, 0, "乙", "110101199001015676", {}, true}});
        openBox();
        QVERIFY(rig->panel->HangUp->isEnabled());
        rig->panel->RzToolButton4->click();
        BatchDialer& batch = rig->ctl->batch;
        for (int i = 0; i < 6; ++i)
            batch.TimerTimer();
        QCOMPARE(batch.DialStep, 1);
        ubox->calls.clear();
        rig->panel->HangUp->click();
        QCOMPARE(ubox->calls, QStringList{"hook_on 5"});
        QVERIFY(!batch.Timer.isActive());
        QCOMPARE(rig->monitor(0), QStringLiteral("已挂机,停止拨号"));
        QCOMPARE(rig->monitor(1), QString());
        UboxEventCallback(5, 30, 0, 0, 0, 0);
        TelephonyRig::deliverEvents();
        QCOMPARE(rig->memoLines().last(), QStringLiteral("挂机"));

        ubox->next("hook_on", -7);
        rig->panel->HangUp->click();
        QCOMPARE(rig->memoLines().last(), QStringLiteral("挂机失败:-7.ubox设备尚未打开"));
    }

    // A change made in the window reaches the open library at once, unless a call runs.
    void changeAppliedWhenNoCallRuns() {
        openBox();
        auto changeInWindow = [] {
            QTimer::singleShot(0, [] {
                auto* form = qobject_cast<TfrmLineSetup*>(QApplication::activeModalWidget());
                QVERIFY(form);
                form->LineKind->setCurrentIndex(1);
                form->SipHost->setText(QStringLiteral("127.0.0.1:5062"));
                form->SipRegister->setChecked(false);
                form->OKClick();
            });
        };
        UboxEventCallback(5, 12, 0, 0, 0, 0);
        TelephonyRig::deliverEvents();
        QVERIFY(rig->ctl->line.callRunning());
        ubox->calls.clear();
        changeInWindow();
        rig->ctl->line.LineSetupClick();
        QCOMPARE(ubox->callsOf(QStringLiteral("configure")), QStringList());
        QCOMPARE(rig->memoLines().last(), QStringLiteral("线路设置已保存,将在下次打开语音盒通讯时生效"));

        UboxEventCallback(5, 30, 0, 0, 0, 0);
        TelephonyRig::deliverEvents();
        changeInWindow();
        rig->ctl->line.LineSetupClick();
        QCOMPARE(ubox->callsOf(QStringLiteral("configure")).size(), 1);
        QVERIFY(ubox->callsOf(QStringLiteral("configure")).value(0).startsWith(
            QStringLiteral("configure line=sip\nhost=127.0.0.1:5062\nregister=0\n")));
        QCOMPARE(rig->memoLines().last(), QStringLiteral("线路设置:SIP线路 127.0.0.1:5062 UDP 不注册"));
    }
};

QTEST_MAIN(TestLine)
#include "tst_line.moc"
