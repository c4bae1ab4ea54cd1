// 工具 → 数据库设置 against a real server: the connection test's plain words, and what OK keeps.
#include "common/Prompt.h"
#include "common/RecordingPaths.h"
#include "common/Settings.h"
#include "datastore/DatabaseSettings.h"
#include "datastore/DbError.h"
#include "datastore/ServerLink.h"
#include "datastore/TADOMain.h"
#include "dbsetup/TfrmDatabaseSetup.h"
#include "support/PgServer.h"
#include "support/TestFolder.h"

#include <QFile>
#include <QSpinBox>
#include <QTest>

#include <algorithm>

class TestDatabaseSetup : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { VERIFY_PROMPTS_USED(); }

    void testConnectionSaysWhatIsWrong_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("said");
        QTest::newRow("ready") << QString() << QStringLiteral("连接成功，数据库已就绪。");
        QTest::newRow("wrong password") << QStringLiteral("password") << QStringLiteral("登录名或密码不对");
        QTest::newRow("server down") << QStringLiteral("port") << QStringLiteral("服务器没有运行或网络不通");
        QTest::newRow("missing tables") << QStringLiteral("tables") << QStringLiteral("还没有建表");
        QTest::newRow("TLS demanded") << QStringLiteral("tls") << QStringLiteral("加密连接（TLS）");
    }
    void testConnectionSaysWhatIsWrong() {
        QFETCH(QString, change);
        QFETCH(QString, said);
        TestFolder folder(false);
        PgServer& server = PgServer::shared();
        static int logins = 0;
        const QString login = QStringLiteral("operator_%1").arg(++logins);
        const ServerAddress a = server.makeLogin(server.createDatabase(change != QStringLiteral("tables")), login,
                                                 QStringLiteral("secret"));
        TfrmDatabaseSetup form;
        form.OfficeServer->setChecked(true);
        form.Host->setText(a.host);
        form.Port->setValue(change == QStringLiteral("port") ? 1 : a.port);
        form.Database->setText(a.database);
        form.Login->setText(login);
        form.Password->setText(change == QStringLiteral("password") ? QStringLiteral("wrong") : a.password);
        form.SslMode->setCurrentIndex(change == QStringLiteral("tls") ? 0 : 3);
        form.TestConnectionClick();
        QTRY_VERIFY_WITH_TIMEOUT(form.TestConnection->isEnabled(), 20000);
        QVERIFY2(form.TestResult->text().contains(said), qPrintable(form.TestResult->text()));
    }

    // The office server is off by default; OK keeps the choice with the password sealed, never in clear.
    void okKeepsTheSettingsWithTheSealedPassword() {
        TestFolder folder(false);
        TfrmDatabaseSetup form;
        QVERIFY(form.LocalFile->isChecked());
        QVERIFY(!form.Server->isEnabled());
        QCOMPARE(form.SslMode->currentIndex(), 0); // verify-full
        form.OfficeServer->setChecked(true);
        form.OKClick();
        QCOMPARE(Prompt::Test::shown().size(), 1); // host, database and login are needed
        QVERIFY(form.result() != QDialog::Accepted);
        form.Host->setText(QStringLiteral("db.office.example"));
        form.Login->setText(QStringLiteral("zhang"));
        form.Password->setText(QStringLiteral("pa55-word"));
        form.Lease->setValue(30);
        QSpinBox* statement = form.findChild<QSpinBox*>(QStringLiteral("_StatementTimeout"));
        QVERIFY(statement && statement->isEnabled());
        QCOMPARE(statement->text(), QStringLiteral("30 秒")); // the default
        statement->setValue(45);
        form.OKClick();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        const DatabaseSettings s = DatabaseSettings::load();
        QCOMPARE(Settings().value(QStringLiteral("Database/StatementTimeout")), QStringLiteral("45"));
        QCOMPARE(s.limits.statementSeconds, 45);
        QCOMPARE(s.address().limits.answerMs(), qint64(45 + ServerLimits::MarginSeconds) * 1000);
        QCOMPARE(Settings().value(QStringLiteral("Database/KeepaliveCount")), QStringLiteral("3"));
        QVERIFY(s.server);
        QCOMPARE(s.host, QStringLiteral("db.office.example"));
        QCOMPARE(s.database, QStringLiteral("trelwick"));
        QCOMPARE(s.sslMode, QStringLiteral("verify-full"));
        QCOMPARE(s.leaseSeconds, 30);
        QCOMPARE(s.password(), QStringLiteral("pa55-word"));
        QFile ini(Settings().path());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(!ini.readAll().contains("pa55-word"));
        // Opened again, the window shows no password and keeps the stored one when left empty.
        TfrmDatabaseSetup again;
        QVERIFY(again.Password->text().isEmpty());
        QCOMPARE(again.findChild<QSpinBox*>(QStringLiteral("_StatementTimeout"))->value(), 45);
        QVERIFY(again.LimitsHint->isHidden());
        again.OKClick();
        QCOMPARE(DatabaseSettings::load().password(), QStringLiteral("pa55-word"));
    }

    // A time limit is a whole number in its range: one edited by hand into something else keeps its default (not a
    // number) or the nearest end of its range, and the window says so until OK saves what it shows.
    void limitsAsStored_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("used"); // by the program, and shown
        QTest::addColumn<QString>("said"); // empty: no hint
        QTest::newRow("as saved") << "ConnectTimeout" << "12" << 12 << "";
        QTest::newRow("spaces round it") << "KeepaliveIdle" << " 40 " << 40 << "";
        QTest::newRow("the most") << "TcpUserTimeout" << "3600" << 3600 << "";
        QTest::newRow("no number") << "ConnectTimeout" << "5s" << 5
                                   << "保存的连接时限（5s）不是 1-300 之间的整数，已改为5 秒，确认后保存。";
        QTest::newRow("none at all") << "KeepaliveCount" << "0" << 1
                                     << "保存的探测次数（0）不是 1-60 之间的整数，已改为1 次，确认后保存。";
        QTest::newRow("past the most") << "StatementTimeout" << "99999" << 3600
                                       << "保存的语句时限（99999）不是 1-3600 之间的整数，已改为3600 秒，确认后保存。";
    }
    void limitsAsStored() {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(int, used);
        QFETCH(QString, said);
        TestFolder folder(false);
        QVERIFY(Settings().setValue(QStringLiteral("Database/") + key, stored));
        const auto it = std::find_if(DatabaseSettings::limitSettings().cbegin(),
                                     DatabaseSettings::limitSettings().cend(),
                                     [&](const DatabaseSettings::Limit& l) { return key == QLatin1String(l.key); });
        QVERIFY(it != DatabaseSettings::limitSettings().cend());
        QCOMPARE(DatabaseSettings::load().limits.*it->value, used);
        TfrmDatabaseSetup form;
        QCOMPARE(form.findChild<QSpinBox*>(QLatin1Char('_') + key)->value(), used);
        QCOMPARE(form.LimitsHint->isHidden(), said.isEmpty());
        QCOMPARE(form.LimitsHint->text(), said);
        form.OKClick();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(Settings().value(QStringLiteral("Database/") + key), QString::number(used));
        const DatabaseSettings saved = DatabaseSettings::load();
        QVERIFY(saved.misreadLimits.isEmpty());
    }

    // The TLS mode is read from the settings in any case; one of no list (a hand-edited "prefer", which would fall
    // back to clear text) shows as no choice, is not saved by OK and is refused at open, by name.
    void sslModeAsStored_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("shown"); // the window's index; -1: none
        QTest::newRow("as the window writes it") << "verify-ca" << 1;
        QTest::newRow("in capitals") << "REQUIRE" << 2;
        QTest::newRow("prefer") << "prefer" << -1;
        QTest::newRow("allow") << "allow" << -1;
    }
    void sslModeAsStored() {
        QFETCH(QString, stored);
        QFETCH(int, shown);
        TestFolder folder(false);
        Settings().setValue(QStringLiteral("Database/Engine"), QStringLiteral("server"));
        Settings().setValue(QStringLiteral("Database/SslMode"), stored);
        const DatabaseSettings s = DatabaseSettings::load();
        TfrmDatabaseSetup form;
        QCOMPARE(form.SslMode->currentIndex(), shown);
        form.Host->setText(QStringLiteral("127.0.0.1"));
        form.Login->setText(QStringLiteral("zhang"));
        form.OKClick();
        QCOMPARE(form.result() == QDialog::Accepted, shown >= 0);
        QCOMPARE(Prompt::Test::shown().size(), shown >= 0 ? 0 : 1);
        if (shown >= 0) {
            QCOMPARE(s.sslMode, ServerAddress::sslModes().at(shown));
            return;
        }
        QVERIFY(Prompt::Test::shown().at(0).text.contains(stored));
        QCOMPARE(Settings().value(QStringLiteral("Database/SslMode")), stored);
        PgServer& server = PgServer::shared();
        ServerAddress a = server.makeLogin(server.createDatabase(true), QStringLiteral("mode_%1").arg(stored),
                                           QStringLiteral("secret"));
        a.sslMode = s.address().sslMode;
        try {
            ServerLink::open(a);
            QFAIL("a connection opened with an unlisted TLS mode");
        } catch (const DbError& e) {
            QVERIFY2(e.text().contains(QStringLiteral("SslMode")) && e.text().contains(stored), qPrintable(e.text()));
        }
    }

    // Where the data lives is read in any case; a word on no list opens nothing (never the local file in its place),
    // and the window shows no choice until the operator makes one.
    void engineAsStored_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("shown"); // 0 the local file, 1 the server, -1 none
        QTest::newRow("file") << "file" << 0;
        QTest::newRow("server in capitals") << "SERVER" << 1;
        QTest::newRow("never set") << "" << 0;
        QTest::newRow("postgres") << "postgres" << -1;
    }
    void engineAsStored() {
        QFETCH(QString, stored);
        QFETCH(int, shown);
        TestFolder folder(false);
        Settings().setValue(QStringLiteral("Database/Engine"), stored);
        const DatabaseSettings s = DatabaseSettings::load();
        TfrmDatabaseSetup form;
        QCOMPARE(form.LocalFile->isChecked(), shown == 0);
        QCOMPARE(form.OfficeServer->isChecked(), shown == 1);
        if (shown >= 0) {
            QCOMPARE(s.server, shown == 1);
            s.checkEngine();
            return;
        }
        TADOMain::instance().close();
        const std::optional<QString> failure = TADOMain::instance().openFromSettings();
        QVERIFY(failure && failure->contains(QStringLiteral("Engine")) && failure->contains(stored));
        QVERIFY(!TADOMain::instance().isOpen());
        form.OKClick();
        QVERIFY(form.result() != QDialog::Accepted);
        QCOMPARE(Prompt::Test::shown().size(), 1);
        QCOMPARE(Settings().value(QStringLiteral("Database/Engine")), stored);
        form.LocalFile->setChecked(true);
        form.OKClick();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(Settings().value(QStringLiteral("Database/Engine")), QStringLiteral("file"));
    }

    // The shared recording folder, with either engine: a full path is kept; a relative one is refused; one that is
    // out of reach now is kept only when the operator says so. "@" stands for the test's program folder.
    void sharedRecordingFolder_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("answer"); // to the question about a folder out of reach; 0: no question
        QTest::addColumn<bool>("kept");
        QTest::newRow("none") << QString() << 0 << true;
        QTest::newRow("reachable") << QStringLiteral("@") << 0 << true;
        QTest::newRow("relative") << QStringLiteral("office/录音") << 0 << false;
        QTest::newRow("out of reach, kept") << QStringLiteral("@gone/录音") << int(Prompt::Yes) << true;
        QTest::newRow("out of reach, taken back") << QStringLiteral("@gone/录音") << int(Prompt::No) << false;
    }
    void sharedRecordingFolder() {
        QFETCH(QString, typed);
        QFETCH(int, answer);
        QFETCH(bool, kept);
        TestFolder folder(false);
        typed.replace(QLatin1Char('@'), folder.path());
        QVERIFY(Settings().setValue(RecordingPaths::SharedFolderKey, QStringLiteral("/mnt/before")));
        TfrmDatabaseSetup form;
        QCOMPARE(form.SharedRecordings->text(), QStringLiteral("/mnt/before"));
        form.SharedRecordings->setText(typed);
        if (answer != 0) Prompt::Test::answer(answer);
        form.OKClick();
        QCOMPARE(form.result() == QDialog::Accepted, kept);
        // Said once: the relative path refused, or the question about a folder out of reach.
        QCOMPARE(Prompt::Test::shown().size(),
                 (typed.isEmpty() || typed.startsWith(QLatin1Char('/'))) && answer == 0 ? 0 : 1);
        QCOMPARE(Settings().value(RecordingPaths::SharedFolderKey), kept ? typed : QStringLiteral("/mnt/before"));
    }
};

QTEST_MAIN(TestDatabaseSetup)
#include "tst_database_setup.moc"
