// Update in an installation the package manager owns: it says who updates the program, asks nothing more, fetches
// nothing and leaves every file as it was.
#include "ReleaseKit.h"

#include "common/AppInfo.h"
#include "common/Pause.h"
#include "common/Prompt.h"
#include "updater/TfrmUpdate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestPackagedUpdate : public QObject {
    Q_OBJECT
private slots:
    void saysThePackageManagerUpdatesAndReplacesNothing() {
        QTemporaryDir root;
        // The temporary root stands in for the file system root, so the path ends in
        // usr/lib/trelwick; the layout given to AppInfo below is worked out from this path, and
        // isPackaged() must answer true for it.
        const QString program = root.filePath(QStringLiteral("usr/lib/trelwick"));
        QVERIFY(QDir().mkpath(program));
        const QByteArray installed = ReleaseKit::standIn(QStringLiteral("1.0.0.5"));
        writeWhole(program + QStringLiteral("/Trelwick"), installed);
        // Set to a folder that does not exist yet, before the layout and the window: its absence
        // at the end shows that the run wrote no configuration either.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("config"))));
        AppInfo::setLayout(InstallLayout::forProgramFolder(program));
        QVERIFY(AppInfo::isPackaged());
        Prompt::Test::enable();
        Pause::setHandler([](int) {});

        TfrmUpdate w;
        QStringList started;
        w.startProgram = [&](const QString& path) { started << path; };
        w.show();
        // Runs the update step in this call, so the checks below need no event loop.
        w.TimerTimer();

        QCOMPARE(Prompt::Test::shown().size(), 1);
        const Prompt::Shown& said = Prompt::Test::shown().at(0);
        QCOMPARE(said.title, QStringLiteral("在线升级"));
        QCOMPARE(said.text, PackagedUpdateText);
        QCOMPARE(said.icon, Prompt::Icon::Information);
        QVERIFY(!w.isVisible());
        QVERIFY(started.isEmpty());
        QCOMPARE(readWhole(program + QStringLiteral("/Trelwick")), installed);
        // A single entry means no lock, settings or temporary file was put beside the program.
        QCOMPARE(QDir(program).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Trelwick"});
        QVERIFY(!QFile::exists(root.filePath(QStringLiteral("config"))));
        QVERIFY(Prompt::Test::problems().isEmpty());
        Pause::setHandler({});
    }
};

QTEST_MAIN(TestPackagedUpdate)
#include "tst_PackagedUpdate.moc"
