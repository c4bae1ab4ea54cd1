#include "common/CsvFile.h"
#include "common/Prompt.h"
#include "common/RecordingPaths.h"
#include "common/AppInfo.h"
#include "common/Settings.h"
#include "common/TextHelpers.h"
#include "common/VersionNote.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <sys/stat.h>
#include <unistd.h>

class TestCommon : public QObject {
    Q_OBJECT
private slots:
    void isNumericText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("numeric");
        const std::pair<const char*, bool> cases[] = {
            {"", false},     {"0", true},     {"010", true},     {"1.5", true},    {"1.2.3", false},
            {".5", false},   {"5.", false},   {"12a", false},    {"100.5", false}, {"10.5", true},
            {"0.5", true},   {"00.5", false}, {"100", true},     {"0010", true},   {" 10", false},
            {"-1", false}};
        for (const auto& [t, n] : cases)
            QTest::newRow(t[0] ? t : "(empty)") << QString::fromUtf8(t) << n;
    }
    void isNumericText() {
        QFETCH(QString, text);
        QFETCH(bool, numeric);
        QCOMPARE(IsNumericText(text), numeric);
    }

    void versionNoteOfThisProgramAndOfAFileWithout() {
        // The tests carry no note: they read as "0", like any executable without one.
        QCOMPARE(GetVersionText(), QStringLiteral("0"));
        QCOMPARE(VersionNote::readFromFile(QStringLiteral(TRELWICK_APP_DIR "/Trelwick")), QStringLiteral("1.0.0.6"));
        QCOMPARE(VersionNote::readFromBytes(QByteArray("not an executable")), QStringLiteral("0"));
        QCOMPARE(VersionNote::readFromFile(QStringLiteral("/nonexistent/file")), QStringLiteral("0"));
    }

    void csvDecodingAndLineEnds() {
        const QByteArray gbk = CsvFile::encode(QStringLiteral("序号,姓名\r\n1,张伟\n2,王芳\r3,李娜"));
        QCOMPARE(CsvFile::splitLines(CsvFile::decode(gbk)),
                 QStringList({QStringLiteral("序号,姓名"), QStringLiteral("1,张伟"), QStringLiteral("2,王芳"),
                              QStringLiteral("3,李娜")}));
        const QByteArray utf8 = QByteArray("\xEF\xBB\xBF") + QStringLiteral("名,\r\n\r\n").toUtf8();
        QCOMPARE(CsvFile::splitLines(CsvFile::decode(utf8)), QStringList({QStringLiteral("名,"), QString()}));
        QCOMPARE(CsvFile::fields(QStringLiteral(" a ,b,")), QStringList({QStringLiteral(" a "), QStringLiteral("b"),
                                                                        QString()}));
    }

    void recordingPathsStayInsideTheirFolder_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << QStringLiteral("春运团") << true;
        QTest::newRow("slash") << QStringLiteral("a/b") << false;
        QTest::newRow("backslash") << QStringLiteral("a\\b") << false;
        QTest::newRow("dot") << QStringLiteral(".") << false;
        QTest::newRow("dotdot") << QStringLiteral("..") << false;
        QTest::newRow("nul") << QString(QStringLiteral("a") + QChar(0)) << false;
        QTest::newRow("dots inside") << QStringLiteral("a..b") << true;
    }
    void recordingPathsStayInsideTheirFolder() {
        QFETCH(QString, name);
        QFETCH(bool, safe);
        AppInfo::setProgramFolder(QStringLiteral("/opt/t"));
        QCOMPARE(RecordingPaths::groupFolder(name).isEmpty(), !safe);
        QCOMPARE(RecordingPaths::recording(QStringLiteral("/opt/t/RecordSave/g/"), name).isEmpty(), !safe);
        if (safe)
            QCOMPARE(RecordingPaths::groupFolder(name), QStringLiteral("/opt/t/RecordSave/") + name + "/");
    }

    void promptScriptRecordsAndReportsLeftovers() {
        Prompt::Test::enable();
        Prompt::Test::answer(Prompt::Yes);
        QVERIFY(Prompt::question(nullptr, QStringLiteral("删除?")));
        Prompt::information(nullptr, QStringLiteral("完成"));
        QCOMPARE(Prompt::Test::texts(), QStringList({QStringLiteral("删除?"), QStringLiteral("完成")}));
        QCOMPARE(Prompt::Test::shown().at(0).icon, Prompt::Icon::Question);
        QCOMPARE(Prompt::Test::shown().at(0).title, QStringLiteral("提示"));
        QVERIFY(Prompt::Test::problems().isEmpty());
        Prompt::Test::answerText(QStringLiteral("left over"));
        QCOMPARE(Prompt::Test::problems().size(), 1);
        Prompt::Test::enable();
        QVERIFY(!Prompt::question(nullptr, QStringLiteral("no answer queued")));
        QCOMPARE(Prompt::Test::problems().size(), 1);
        Prompt::Test::disable();
    }

    void enterMovesToTheNextFieldAndOtherKeysPass() {
        QWidget dialog;
        auto* layout = new QVBoxLayout(&dialog);
        auto* first = new QLineEdit(&dialog);
        auto* last = new QLineEdit(&dialog);
        auto* ok = new QPushButton(QStringLiteral("确定"), &dialog);
        layout->addWidget(first);
        layout->addWidget(last);
        layout->addWidget(ok);
        struct Filter : QObject {
            bool eventFilter(QObject* o, QEvent* e) override {
                if (e->type() == QEvent::KeyPress)
                    return EnterToTab(static_cast<QWidget*>(o), static_cast<QKeyEvent*>(e));
                return false;
            }
        } filter;
        first->installEventFilter(&filter);
        last->installEventFilter(&filter);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        last->setFocus();
        QTest::keyClick(last, Qt::Key_5);
        QCOMPARE(last->text(), QStringLiteral("5"));
        QTest::keyClick(last, Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), ok);
        QCOMPARE(last->text(), QStringLiteral("5"));
    }
    // Where a program keeps its data: beside itself in a writable folder with Trelwick.ini (portable), else in the
    // user's XDG folders, whose variables count only when they hold absolute paths.
    void installLayout_data() {
        QTest::addColumn<bool>("iniBeside");
        QTest::addColumn<QString>("xdgData");
        QTest::addColumn<QString>("xdgConfig");
        QTest::addColumn<bool>("portable");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("settings");
        QTest::newRow("portable folder") << true << "/x/data" << "/x/config" << true << "P/" << "P/";
        QTest::newRow("installed, XDG set") << false << "/x/data" << "/x/config/" << false << "/x/data/trelwick/"
                                            << "/x/config/trelwick/";
        QTest::newRow("installed, XDG unset") << false << "" << "" << false << "H/.local/share/trelwick/"
                                              << "H/.config/trelwick/";
        QTest::newRow("installed, XDG relative") << false << "data" << "rel/config" << false
                                                 << "H/.local/share/trelwick/" << "H/.config/trelwick/";
    }
    void installLayout() {
        QFETCH(bool, iniBeside);
        QFETCH(QString, xdgData);
        QFETCH(QString, xdgConfig);
        QFETCH(bool, portable);
        QFETCH(QString, data);
        QFETCH(QString, settings);
        QTemporaryDir home, program;
        const QByteArray savedHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_DATA_HOME", xdgData.toUtf8());
        qputenv("XDG_CONFIG_HOME", xdgConfig.toUtf8());
        if (iniBeside) {
            QFile ini(program.filePath(QStringLiteral("Trelwick.ini")));
            QVERIFY(ini.open(QIODevice::WriteOnly));
        }
        const auto resolve = [&](QString path) {
            return path.replace(QStringLiteral("P/"), program.path() + QLatin1Char('/'))
                .replace(QStringLiteral("H/"), home.path() + QLatin1Char('/'));
        };
        AppInfo::setLayout(InstallLayout::forProgramFolder(program.path()));
        qputenv("HOME", savedHome);
        QCOMPARE(AppInfo::isPackaged(), !portable);
        QCOMPARE(AppInfo::programFolder(), program.path() + QLatin1Char('/'));
        QCOMPARE(AppInfo::dataFolder(), resolve(data));
        QCOMPARE(AppInfo::settingsFolder(), resolve(settings));
        QCOMPARE(AppInfo::recordBaseFolder(), resolve(data) + QStringLiteral("RecordSave/"));
        QCOMPARE(RecordingPaths::groupFolder(QStringLiteral("春运团")), resolve(data) + QStringLiteral("RecordSave/春运团/"));
        QCOMPARE(Settings().path(), resolve(settings) + QStringLiteral("Trelwick.ini"));
        // The guide sits beside a portable program and in the package's shared files of an installed one.
        QCOMPARE(AppInfo::guideFile(), portable ? program.path() + QStringLiteral("/guide/index.html")
                                                : QDir::cleanPath(program.path() + QStringLiteral(
                                                                      "/../../share/trelwick/guide/index.html")));
    }

    void readOnlyFolderWithSettingsIsNotPortable() {
        if (::geteuid() == 0)
            QSKIP("root writes into any folder");
        QTemporaryDir program;
        QFile ini(program.filePath(QStringLiteral("Trelwick.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        QFile::setPermissions(program.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const bool portable = InstallLayout::forProgramFolder(program.path()).portable;
        QFile::setPermissions(program.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(!portable);
    }

    void privateFoldersAreMadeForTheOwnerOnly() {
        QTemporaryDir base;
        const auto modeOf = [](const QString& path) {
            struct stat st {};
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
        };
        ::chmod(QFile::encodeName(base.path()).constData(), 0755);
        const mode_t saved = ::umask(022);
        const bool made = InstallLayout::makePrivateFolder(base.filePath(QStringLiteral("a/b/c")));
        ::umask(saved);
        QVERIFY(made);
        for (const QString& sub : {QStringLiteral("a"), QStringLiteral("a/b"), QStringLiteral("a/b/c")})
            QCOMPARE(modeOf(base.filePath(sub)), 0700);
        // A folder that was there keeps its mode.
        QCOMPARE(modeOf(base.path()), 0755);
        QVERIFY(InstallLayout::makePrivateFolder(base.filePath(QStringLiteral("a"))));
        QFile blocker(base.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        QVERIFY(!InstallLayout::makePrivateFolder(base.filePath(QStringLiteral("file/sub"))));
    }
};

QTEST_MAIN(TestCommon)
#include "test_common.moc"
