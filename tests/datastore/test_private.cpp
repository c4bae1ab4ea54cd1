// The settings and the database are their owner's alone, and the database key shows nowhere.
#include "common/AppInfo.h"
#include "common/Prompt.h"
#include "common/Settings.h"
#include "datastore/TADOMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Checks that the settings files and the database end up readable by their owner alone, and that
// the database key stays out of program output and error prompts. init() clears the umask before
// each test, so a file gets tight permissions only if the code under test sets them. Tests that
// need a database run the maker program on a temporary folder, point AppInfo at that folder, and
// only then read the key through Settings, which depends on it. Modes are compared as octal text,
// so a failure prints 644 rather than 420.
int modeOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return int(st.st_mode & 07777);
}

QString octal(int mode) {
    return QString::number(mode, 8);
}

} // namespace

class TestPrivate : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // The most open umask a desktop session has: everything below must not rely on it.
        ::umask(0);
    }
    void cleanup() { ::umask(022); }

    void databaseMakerNeverSaysTheKey() {
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        for (const QStringList& args : {QStringList{folder}, QStringList{folder, QStringLiteral("--demo")}}) {
            QProcess maker;
            // Error output is merged in, so the search for the key below covers both streams.
            maker.setProcessChannelMode(QProcess::MergedChannels);
            maker.start(QStringLiteral(TRELWICK_MAKE_DATABASE), args);
            QVERIFY(maker.waitForFinished(60000));
            QCOMPARE(maker.exitCode(), 0);
            AppInfo::setProgramFolder(folder);
            const QString key = Settings().value(QStringLiteral("Database/Password"));
            // Guards the next check: a missing or very short key would make the search of the
            // output meaningless.
            QVERIFY(key.size() >= 16);
            QVERIFY(!maker.readAll().contains(key.toUtf8()));
        }
    }

    void theBuildsProgramFolderIsPrivate() {
        const QString app = QStringLiteral(TRELWICK_APP_DIR "/");
        // A missing file gives mode -1 and so fails too.
        for (const char* file : {"Trelwick.ini", "Update.ini", "VoiceData/VoiceData.db"})
            QCOMPARE(octal(modeOf(app + QLatin1String(file))), QStringLiteral("600"));
        QCOMPARE(octal(modeOf(app + QStringLiteral("VoiceData"))), QStringLiteral("700"));
    }

    void settingsWrittenStayPrivate_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("before"); // -1: no file yet
        QTest::newRow("new Trelwick.ini") << "Trelwick.ini" << -1;
        QTest::newRow("Trelwick.ini left readable by all") << "Trelwick.ini" << 0644;
        QTest::newRow("Update.ini left readable by all") << "Update.ini" << 0666;
    }
    void settingsWrittenStayPrivate() {
        QFETCH(QString, file);
        QFETCH(int, before);
        QTemporaryDir dir;
        AppInfo::setProgramFolder(dir.path());
        const QString path = dir.filePath(file);
        // With -1 the file stays absent, so Settings has to create it; otherwise an empty file is
        // given exactly the listed mode by chmod.
        if (before >= 0) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(before)) == 0);
        }
        // The temporary Settings is destroyed at the end of this statement, so the mode is checked
        // after its destructor has run.
        Settings(file).setValue(QStringLiteral("Database/Password"), QStringLiteral("s3cret-key"));
        QCOMPARE(octal(modeOf(path)), QStringLiteral("600"));
        QCOMPARE(Settings(file).value(QStringLiteral("Database/Password")), QStringLiteral("s3cret-key"));
    }

    void openFailuresNeverShowTheKey_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("wrong key") << "wrong";
        QTest::newRow("not a database") << "corrupt";
    }
    void openFailuresNeverShowTheKey() {
        QFETCH(QString, how);
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        QProcess maker;
        maker.start(QStringLiteral(TRELWICK_MAKE_DATABASE), {folder});
        QVERIFY(maker.waitForFinished(60000));
        QCOMPARE(maker.exitCode(), 0);
        AppInfo::setProgramFolder(folder);
        const QString key = Settings().value(QStringLiteral("Database/Password"));
        const QString db = folder + QStringLiteral("VoiceData/VoiceData.db");
        if (how == QStringLiteral("wrong")) {
            // The wrong key is one that differs in its last letter only.
            QString wrong = key;
            // A key ending in 7 now ends in x, and one ending in x ends in y, so the two always
            // differ.
            wrong[wrong.size() - 1] = wrong.back() == QLatin1Char('x') ? QLatin1Char('y') : QLatin1Char('x');
            Settings().setValue(QStringLiteral("Database/Password"), wrong);
        } else {
            QFile f(db);
            // WriteOnly truncates, leaving 4096 letters x as the whole file; f closes with this
            // block, before the open is tried.
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        }
        Prompt::Test::enable();
        QVERIFY(!TADOMain::instance().DataModuleCreate());
        QCOMPARE(Prompt::Test::shown().size(), 1);
        const QString text = Prompt::Test::shown().at(0).text + Prompt::Test::shown().at(0).title;
        // Right and wrong key share all but the last letter, so searching for that common part
        // catches either one.
        QVERIFY(!text.contains(key.left(key.size() - 1)));
    }
};

QTEST_MAIN(TestPrivate)
#include "test_private.moc"
