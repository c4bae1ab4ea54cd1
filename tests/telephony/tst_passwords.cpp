// Where the SIP and office-server passwords are kept: a real Secret Service keyring (gnome-keyring in a session bus
// of the test's own, see with_keyring.sh) looked at from outside with secret-tool, and the sealed file value when no
// keyring answers. The same program runs in both sessions; each case runs in the one it is about.
#include "FakeUbox.h"

#include "common/Keyring.h"
#include "common/Prompt.h"
#include "common/SecretSeal.h"
#include "common/Settings.h"
#include "datastore/DatabaseSettings.h"
#include "dbsetup/TfrmDatabaseSetup.h"
#include "support/TestFolder.h"
#include "telephony/LineSettings.h"
#include "telephony/TfrmLineSetup.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <memory>

namespace {

const QString Secret = QStringLiteral("Pa55=word;九");
const QString ServerSecret = QStringLiteral("pa55-word");

bool inKeyringSession() {
    return qEnvironmentVariableIsSet("TRELWICK_TEST_KEYRING");
}

QByteArray iniBytes() {
    QFile f(Settings().path());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// secret-tool's answer for the entry: the password, or nullopt when the keyring has none.
std::optional<QString> lookedUp(const PasswordStore::Slot& slot) {
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("server"), Keyring::Service,
                                               QStringLiteral("user"), PasswordStore::keyringKey(slot)});
    if (!tool.waitForFinished(20000) || tool.exitCode() != 0) return std::nullopt;
    return QString::fromUtf8(tool.readAllStandardOutput());
}

void clearFromOutside(const PasswordStore::Slot& slot) {
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), {QStringLiteral("clear"), QStringLiteral("server"), Keyring::Service,
                                               QStringLiteral("user"), PasswordStore::keyringKey(slot)});
    QVERIFY(tool.waitForFinished(20000));
    QCOMPARE(tool.exitCode(), 0);
}

// The value of one setting as the file holds it (empty when absent).
QString fileValue(const QString& key) {
    return Settings().value(key);
}

void saveLineAccount(FakeUbox& ubox, const QString& password, bool clear = false) {
    TfrmLineSetup form(ubox);
    form.LineKind->setCurrentIndex(1);
    form.SipHost->setText(QStringLiteral("127.0.0.1:5060"));
    form.SipUser->setText(QStringLiteral("8001"));
    if (clear) form.ClearPassword->click();
    form.SipPassword->setText(password);
    form.OKClick();
    QCOMPARE(form.result(), int(QDialog::Accepted));
}

void saveServerAccount(const QString& password) {
    TfrmDatabaseSetup form;
    form.OfficeServer->setChecked(true);
    form.Host->setText(QStringLiteral("db.office.example"));
    form.Login->setText(QStringLiteral("zhang"));
    form.Password->setText(password);
    form.OKClick();
    QCOMPARE(form.result(), int(QDialog::Accepted));
}

// Sets an environment variable for the scope, as it was afterwards.
struct EnvFor {
    QByteArray name, before;
    bool was;
    EnvFor(const char* n, const QByteArray& value) : name(n), before(qgetenv(n)), was(qEnvironmentVariableIsSet(n)) {
        qputenv(n, value);
    }
    ~EnvFor() {
        if (was)
            qputenv(name.constData(), before);
        else
            qunsetenv(name.constData());
    }
};

} // namespace

class TestPasswords : public QObject {
    Q_OBJECT
    std::unique_ptr<TestFolder> folder;
    FakeUbox ubox;

    const PasswordStore::Slot& line() { return LineSettings::passwordSlot(); }
    const PasswordStore::Slot& server() { return DatabaseSettings::passwordSlot(); }

private slots:
    void init() {
        folder = std::make_unique<TestFolder>(false);
        ubox.lineExtension = true;
    }
    void cleanup() {
        VERIFY_PROMPTS_USED();
        if (inKeyringSession()) {
            // The keyring outlives the folder: its entries go with it.
            PasswordStore::write(line(), QString());
            PasswordStore::write(server(), QString());
        }
        folder.reset();
    }

    // Passwords sealed in the file by an earlier version move into the keyring the first time they are read and
    // leave the file; both windows then say where they are.
    void sealedPasswordsMoveToTheKeyring() {
        if (!inKeyringSession()) QSKIP("runs in the keyring session (test_passwords_keyring)");
        const QString key = folder->password();
        const QString sealedLine = SecretSeal::seal(Secret, key, line().purpose);
        const QString sealedServer = SecretSeal::seal(ServerSecret, key, server().purpose);
        QVERIFY(Settings().setValue(line().setting, sealedLine));
        QVERIFY(Settings().setValue(server().setting, sealedServer));
        QCOMPARE(lookedUp(line()), std::nullopt);

        QCOMPARE(LineSettings::password(), std::optional<QString>(Secret));
        QCOMPARE(DatabaseSettings::password(), ServerSecret);
        QCOMPARE(lookedUp(line()), std::optional<QString>(Secret));
        QCOMPARE(lookedUp(server()), std::optional<QString>(ServerSecret));
        const QByteArray ini = iniBytes();
        QVERIFY2(!ini.contains(sealedLine.toLatin1()) && !ini.contains(sealedServer.toLatin1()), ini.constData());
        QCOMPARE(fileValue(line().setting), QString());
        QCOMPARE(fileValue(server().setting), QString());

        TfrmLineSetup lineForm(ubox);
        QCOMPARE(lineForm.PasswordPlace->text(), PasswordStore::placeText(PasswordStore::Place::Keyring));
        QVERIFY(lineForm.LineHint->isHidden());
        TfrmDatabaseSetup serverForm;
        QCOMPARE(serverForm.PasswordPlace->text(), PasswordStore::placeText(PasswordStore::Place::Keyring));
        QCOMPARE(serverForm.Password->placeholderText(), QStringLiteral("已保存，不修改请留空"));
    }

    // What the windows are given goes to the keyring only; cleared, it leaves the keyring too.
    void typedPasswordsGoToTheKeyring() {
        if (!inKeyringSession()) QSKIP("runs in the keyring session (test_passwords_keyring)");
        saveLineAccount(ubox, Secret);
        saveServerAccount(ServerSecret);
        QCOMPARE(lookedUp(line()), std::optional<QString>(Secret));
        QCOMPARE(lookedUp(server()), std::optional<QString>(ServerSecret));
        QCOMPARE(fileValue(line().setting), QString());
        QCOMPARE(fileValue(server().setting), QString());
        QCOMPARE(LineSettings::password(), std::optional<QString>(Secret));
        QCOMPARE(DatabaseSettings::load().address().password, ServerSecret);

        // A new password replaces the old one in the keyring; the window left empty keeps it.
        saveLineAccount(ubox, QStringLiteral("new"));
        saveLineAccount(ubox, QString());
        QCOMPARE(lookedUp(line()), std::optional<QString>(QStringLiteral("new")));
        saveLineAccount(ubox, QString(), true);
        QCOMPARE(lookedUp(line()), std::nullopt);
        QCOMPARE(LineSettings::password(), std::optional<QString>(QString()));
        TfrmLineSetup again(ubox);
        QCOMPARE(again.PasswordPlace->text(), PasswordStore::placeText(PasswordStore::Place::None));
    }

    // The keyring that keeps a password may be away (not running) or may have lost it: the window says which, the
    // line gets no password, and nothing of it turns up in the file. A password typed meanwhile is sealed in the file
    // and moves into the keyring when it is back.
    void keyringAwayOrLost() {
        if (!inKeyringSession()) QSKIP("runs in the keyring session (test_passwords_keyring)");
        saveLineAccount(ubox, Secret);
        {
            EnvFor away("DBUS_SESSION_BUS_ADDRESS", QByteArray());
            QCOMPARE(LineSettings::password(), std::nullopt);
            TfrmLineSetup form(ubox);
            QCOMPARE(form.PasswordPlace->text(), PasswordStore::placeText(PasswordStore::Place::Keyring));
            QVERIFY(!form.LineHint->isHidden());
            QVERIFY2(form.LineHint->text().contains(
                         LineSettings::passwordTrouble(PasswordStore::Trouble::KeyringAway, true)),
                     qPrintable(form.LineHint->text()));
            QCOMPARE(fileValue(line().setting), QString());

            saveLineAccount(ubox, QStringLiteral("typed while away"));
            QVERIFY(!fileValue(line().setting).isEmpty());
            QVERIFY(!iniBytes().contains("typed while away"));
            TfrmLineSetup sealed(ubox);
            QCOMPARE(sealed.PasswordPlace->text(), PasswordStore::placeText(PasswordStore::Place::File));
        }
        QCOMPARE(LineSettings::password(), std::optional<QString>(QStringLiteral("typed while away")));
        QCOMPARE(lookedUp(line()), std::optional<QString>(QStringLiteral("typed while away")));
        QCOMPARE(fileValue(line().setting), QString());

        clearFromOutside(line());
        TfrmLineSetup lost(ubox);
        QVERIFY2(lost.LineHint->text().contains(LineSettings::passwordTrouble(PasswordStore::Trouble::KeyringLost, true)),
                 qPrintable(lost.LineHint->text()));
    }

    // Without a keyring the windows seal the passwords into the file under the database key and say so.
    void withoutKeyringTheFileKeepsThemSealed() {
        if (inKeyringSession()) QSKIP("runs without a keyring (test_passwords)");
        saveLineAccount(ubox, Secret);
        saveServerAccount(ServerSecret);
        const QByteArray ini = iniBytes();
        QVERIFY2(!ini.contains(Secret.toUtf8()) && !ini.contains(ServerSecret.toUtf8()), ini.constData());
        QCOMPARE(SecretSeal::open(fileValue(line().setting), folder->password(), line().purpose),
                 std::optional<QString>(Secret));
        QCOMPARE(LineSettings::password(), std::optional<QString>(Secret));
        QCOMPARE(DatabaseSettings::password(), ServerSecret);
        TfrmLineSetup lineForm(ubox);
        QCOMPARE(lineForm.PasswordPlace->text(), PasswordStore::placeText(PasswordStore::Place::File));
        TfrmDatabaseSetup serverForm;
        QCOMPARE(serverForm.PasswordPlace->text(), PasswordStore::placeText(PasswordStore::Place::File));
    }

    // No keyring and no database key: nothing is sealed under a key anybody could know; the windows stay open and
    // say why, and nothing is stored.
    void withoutAnyKeyNothingIsStored() {
        if (inKeyringSession()) QSKIP("runs without a keyring (test_passwords)");
        QVERIFY(Settings().setValue(QStringLiteral("Database/Password"), QString()));
        QCOMPARE(SecretSeal::seal(Secret, QString(), line().purpose), QString());
        QCOMPARE(SecretSeal::open(SecretSeal::seal(Secret, QStringLiteral("k"), line().purpose), QString(),
                                  line().purpose),
                 std::nullopt);
        TfrmLineSetup lineForm(ubox);
        lineForm.LineKind->setCurrentIndex(1);
        lineForm.SipHost->setText(QStringLiteral("127.0.0.1:5060"));
        lineForm.SipUser->setText(QStringLiteral("8001"));
        lineForm.SipPassword->setText(Secret);
        lineForm.OKClick();
        TfrmDatabaseSetup serverForm;
        serverForm.OfficeServer->setChecked(true);
        serverForm.Host->setText(QStringLiteral("db.office.example"));
        serverForm.Login->setText(QStringLiteral("zhang"));
        serverForm.Password->setText(ServerSecret);
        serverForm.OKClick();
        QVERIFY(lineForm.result() != QDialog::Accepted && serverForm.result() != QDialog::Accepted);
        const QString refusal = QStringLiteral("没有可用的桌面密钥环，设置文件中也没有数据库密钥（Database/Password），"
                                               "密码无法加密保存，没有保存。请在桌面密钥环可用时再保存密码。");
        QCOMPARE(Prompt::Test::texts(), (QStringList{refusal, refusal}));
        QCOMPARE(fileValue(line().setting), QString());
        QCOMPARE(fileValue(server().setting), QString());
        QVERIFY(!DatabaseSettings::load().server); // the window stayed open: nothing of it was saved
    }
};

QTEST_MAIN(TestPasswords)
#include "tst_passwords.moc"
