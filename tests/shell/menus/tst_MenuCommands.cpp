#include "RecordingOpener.h"

#include "common/AppInfo.h"
#include "common/Prompt.h"
#include "common/Settings.h"
#include "shell/Calculator.h"
#include "shell/MenuCommands.h"
#include "shell/TfrmAbout.h"
#include "shell/TfrmMain.h"
#include "support/TestFolder.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString Product = QStringLiteral("岚柏铁路电话订票助手");

// Notes every close request a window receives.
class CloseWatch : public QObject {
public:
    int closes = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Close) ++closes;
        // Returning false passes the event on, so the watched window still handles its close
        // request as usual.
        return false;
    }
};

} // namespace

class TestMenuCommands : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void calculator_data();
    void calculator();
    void calculatorThatDoesNotStart();
    void databaseIsBuiltIn();
    void boxLibraryInstaller_data();
    void boxLibraryInstaller();
    void addresses_data();
    void addresses();
    void openerThatFails_data();
    void openerThatFails();
    void onlineUpdate_data();
    void onlineUpdate();
    void onlineUpdateWhenPackaged();
    void onlineUpdateThatDoesNotStart();
    void aboutWindow();
    void aboutLines_data();
    void aboutLines();
    void aboutWindowKeys_data();
    void aboutWindowKeys();
    void aboutWindowClicks_data();
    void aboutWindowClicks();
    void aboutWindowIsReused();
    void mainWindowMenus();

private:
    // Opens the about window modally, runs inside while it is shown, then makes sure it is closed again.
    // Returns whether the window was still open after inside.
    bool whileAboutShown(const std::function<void(TfrmAbout&)>& inside);

    // Members are destroyed in reverse order, commands before window before folder, which is the
    // order cleanup also uses. Keep the declarations in this order when adding to them.
    std::unique_ptr<TestFolder> folder;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<MenuCommands> commands;
    // The recording openers and the end callback write here by reference, so it has to stay valid
    // as long as commands can still run.
    QStringList log;
    // PATH as it was before the test, because calculator replaces it for the whole process.
    QByteArray savedPath;
};

void TestMenuCommands::init() {
    folder = std::make_unique<TestFolder>(false);
    AppInfo::setVersionText(QStringLiteral("1.0.0.6"));
    log.clear();
    window = std::make_unique<QWidget>();
    // The end callback only leaves the mark "end" in the log. Nothing quits, and a test can see
    // whether the request came before or after a program start.
    commands = std::make_unique<MenuCommands>(window.get(), [this] { log.append(QStringLiteral("end")); });
    // Without a parent the commands belong to the unique_ptr alone. A parent window would delete
    // its children too, giving them two owners.
    commands->setParent(nullptr);
    // Replaced before any command runs, so no test starts a real program or browser on the machine
    // it runs on.
    commands->setOpener(std::make_unique<RecordingOpener>(log));
    savedPath = qgetenv("PATH");
}

void TestMenuCommands::cleanup() {
    // The environment belongs to the process, not to the fixture, so it is put back first. A
    // prompt check that leaves the function early then cannot pass a changed PATH on to the next
    // test.
    qputenv("PATH", savedPath);
    qunsetenv("PROVIDER_MARK");
    VERIFY_PROMPTS_USED();
    commands.reset();
    window.reset();
    folder.reset();
}

void TestMenuCommands::calculator_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QStringList>("onPath");
    QTest::addColumn<QString>("expected"); // program started; "" for none, "@name" for name inside the PATH folder
    // galculator is on PATH here as well, so the row shows that the setting is preferred and not
    // merely used when nothing else is found.
    QTest::newRow("setting wins") << "/opt/tools/calc" << QStringList{"galculator"} << "/opt/tools/calc";
    // The files are created with xcalc first, yet galculator is expected: the order of the known
    // programs decides, not the order of creation.
    QTest::newRow("first known on PATH") << "" << QStringList{"xcalc", "galculator"} << "@galculator";
    QTest::newRow("only one on PATH") << "" << QStringList{"xcalc"} << "@xcalc";
    QTest::newRow("none anywhere") << "" << QStringList{} << "";
}

void TestMenuCommands::calculator() {
    QFETCH(QString, setting);
    QFETCH(QStringList, onPath);
    QFETCH(QString, expected);
    QTemporaryDir bin;
    for (const QString& name : onPath) {
        QFile f(bin.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.close();
        // A PATH search looks for executable files, so a plain file of the right name would not
        // do.
        QVERIFY(f.setPermissions(f.permissions() | QFileDevice::ExeOwner));
    }
    // PATH holds the temporary folder and nothing else. A calculator installed on the test machine
    // would otherwise turn up in the row that expects none.
    qputenv("PATH", QFile::encodeName(bin.path()));
    if (!setting.isEmpty()) Settings().setValue(QStringLiteral("Tools/Calculator"), setting);
    // The expectation of the row with both programs rests on this order, so a reordered list shows
    // up here and not as a puzzling wrong path below.
    QVERIFY(Calculator::knownPrograms().indexOf(QStringLiteral("galculator")) <
            Calculator::knownPrograms().indexOf(QStringLiteral("xcalc")));

    commands->C1Click();

    // The folder's name is known only at run time. "@xcalc" loses its first character and becomes
    // the path of xcalc inside bin, so the log must read "program " followed by that path.
    if (expected.startsWith(QLatin1Char('@'))) expected = bin.filePath(expected.mid(1));
    const QStringList started = expected.isEmpty() ? QStringList() : QStringList{QStringLiteral("program ") + expected};
    QCOMPARE(log, started);
    if (expected.isEmpty()) {
        // No dead end: the operator learns that no calculator was found and where one is named.
        QCOMPARE(Prompt::Test::shown().size(), 1);
        QCOMPARE(Prompt::Test::shown().at(0).title, QStringLiteral("计算器"));
        QVERIFY(Prompt::Test::shown().at(0).text.contains(QStringLiteral("没有找到计算器")));
        QVERIFY(Prompt::Test::shown().at(0).text.contains(Settings().path()));
    } else {
        QVERIFY(Prompt::Test::shown().isEmpty());
    }
}

// A calculator that is named but does not start is said, with its name.
void TestMenuCommands::calculatorThatDoesNotStart() {
    Settings().setValue(QStringLiteral("Tools/Calculator"), QStringLiteral("/opt/tools/calc"));
    // The refusing opener logs the attempt and then returns false, which is how the command learns
    // that the start failed.
    commands->setOpener(std::make_unique<RecordingOpener>(log, true));
    commands->C1Click();
    QCOMPARE(Prompt::Test::shown().size(), 1);
    QCOMPARE(Prompt::Test::shown().at(0).icon, Prompt::Icon::Warning);
    QVERIFY(Prompt::Test::shown().at(0).text.contains(QStringLiteral("/opt/tools/calc")));
}

// The database engine is part of the program: the command says so and names the database, and loads nothing, not
// even a provider library lying beside the program.
void TestMenuCommands::databaseIsBuiltIn() {
    // Names are appended to the folder's path without a separator, here and in the other tests, so
    // that path has to end with a slash.
    const QString mark = folder->path() + QStringLiteral("mark");
    // The provider library writes its mark only when this variable is set and its
    // DllRegisterServer is called. A missing file afterwards therefore shows that the registration
    // did not run.
    qputenv("PROVIDER_MARK", QFile::encodeName(mark));
    QVERIFY(QFile::copy(PROVIDER_OK, folder->path() + QStringLiteral("sqlceoledb30.dll")));

    commands->SQLCE1Click();

    QVERIFY(!QFile::exists(mark));
    QCOMPARE(Prompt::Test::shown().size(), 1);
    const Prompt::Shown& said = Prompt::Test::shown().at(0);
    QCOMPARE(said.icon, Prompt::Icon::Information);
    QCOMPARE(said.owner.data(), window.get());
    QVERIFY(said.text.contains(QStringLiteral("已内置")));
    QVERIFY(said.text.contains(folder->path() + QStringLiteral("VoiceData/VoiceData.db")));
    QVERIFY(!said.text.contains(QStringLiteral(".dll")));
    QVERIFY(log.isEmpty());
}

void TestMenuCommands::boxLibraryInstaller_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("Yes") << int(Prompt::Yes);
    QTest::newRow("No") << int(Prompt::No);
}

// The box library comes with the program: the command points to the line settings and opens them on 是.
void TestMenuCommands::boxLibraryInstaller() {
    QFETCH(int, answer);
    int lineSetups = 0;
    // The callback counts in a local variable by reference. It is valid only during this test, and
    // cleanup drops the commands before another test can call it.
    commands->setLineSetup([&] { ++lineSetups; });
    // The question is asked inside N8Click, so its answer must be waiting before the click.
    Prompt::Test::answer(answer);

    commands->N8Click();

    QCOMPARE(Prompt::Test::shown().size(), 1);
    const Prompt::Shown& asked = Prompt::Test::shown().at(0);
    QVERIFY(asked.text.contains(QStringLiteral("工具 → 线路设置")));
    QVERIFY(!asked.text.contains(QStringLiteral(".dll")));
    QCOMPARE(asked.icon, Prompt::Icon::Question);
    QCOMPARE(lineSetups, answer == Prompt::Yes ? 1 : 0);
    QVERIFY(log.isEmpty());
}

void TestMenuCommands::addresses_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<bool>("refused"); // no handler took the address
    QTest::addColumn<QString>("byHand"); // what the message then shows
    QTest::newRow("help, set") << "N4" << "Help/Url" << "https://help.example.org/trelwick"
                               << "https://help.example.org/trelwick" << false << "";
    // GUIDE stands for the guide's place in the test folder, which a data row cannot know. The
    // test replaces it with a file address in the opened column and with a plain path in the
    // byHand column.
    QTest::newRow("help, default: the guide") << "N4" << "" << "" << "GUIDE" << false << "";
    // A value of blanks counts as not set, so the help command falls back to the guide instead of
    // opening an empty address.
    QTest::newRow("help, blank: the guide") << "N4" << "Help/Url" << "  " << "GUIDE" << false << "";
    QTest::newRow("web site, set") << "K1" << "Help/Site" << "https://www.example.org/" << "https://www.example.org/"
                                   << false << "";
    QTest::newRow("web site, default") << "K1" << "" << "" << "http://www.trelwick.example/" << false << "";
    // The setting holds a bare mail address and the command adds "mailto:" in front. When no mail
    // program takes it, the message shows the address without that prefix.
    QTest::newRow("feedback, set") << "N5" << "Help/Feedback" << "desk@example.org" << "mailto:desk@example.org"
                                   << false << "";
    QTest::newRow("feedback, default") << "N5" << "" << "" << "mailto:support@trelwick.example" << false << "";
    QTest::newRow("no handler: the guide's path") << "N4" << "" << "" << "GUIDE" << true << "GUIDE";
    QTest::newRow("no handler: the help address") << "N4" << "Help/Url" << "https://help.example.org/"
                                                  << "https://help.example.org/" << true << "https://help.example.org/";
    QTest::newRow("no handler: the web site") << "K1" << "" << "" << "http://www.trelwick.example/" << true
                                              << "http://www.trelwick.example/";
    QTest::newRow("no mail program: the address") << "N5" << "" << "" << "mailto:support@trelwick.example" << true
                                                  << "support@trelwick.example";
}

void TestMenuCommands::addresses() {
    QFETCH(QString, command);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, opened);
    QFETCH(bool, refused);
    QFETCH(QString, byHand);
    // Rows with an empty key write nothing, which leaves the setting absent and tests the built-in
    // default.
    if (!key.isEmpty()) Settings().setValue(key, value);
    commands->setOpener(std::make_unique<RecordingOpener>(log, refused));

    if (command == QStringLiteral("N4"))
        commands->N4Click();
    else if (command == QStringLiteral("K1"))
        commands->K1Click();
    else
        commands->N5Click();

    if (opened == QStringLiteral("GUIDE"))
        opened = QStringLiteral("file://") + folder->path() + QStringLiteral("guide/index.html");
    // The opener logs before it refuses, so exactly one entry is expected in the refused rows too.
    // A second attempt with another address would fail here.
    QCOMPARE(log, QStringList{QStringLiteral("address ") + opened});
    if (!refused) {
        QVERIFY(Prompt::Test::shown().isEmpty());
        return;
    }
    // Nothing took the address: the message says so and shows what to open by hand (the guide as a path).
    if (byHand == QStringLiteral("GUIDE")) byHand = folder->path() + QStringLiteral("guide/index.html");
    QCOMPARE(Prompt::Test::shown().size(), 1);
    QCOMPARE(Prompt::Test::shown().at(0).icon, Prompt::Icon::Warning);
    // The newline is part of the comparison: what to open by hand must stand alone on the last
    // line, where it can be copied whole.
    QVERIFY2(Prompt::Test::shown().at(0).text.endsWith(QLatin1Char('\n') + byHand),
             qPrintable(Prompt::Test::shown().at(0).text));
}

void TestMenuCommands::openerThatFails_data() {
    QTest::addColumn<QString>("opener"); // "xdg-open": the desktop's own, with nothing to open web pages or mail
    QTest::addColumn<QString>("command");
    QTest::newRow("help: the guide") << "xdg-open" << "N4";
    QTest::newRow("feedback") << "xdg-open" << "N5";
    QTest::newRow("no opener at all") << "" << "N4";
}

// The desktop's opener ends with a failure status when no program takes the address (xdg-open with no browser ends
// with 3): the operator is told exactly as when there is no opener.
void TestMenuCommands::openerThatFails() {
    QFETCH(QString, opener);
    QFETCH(QString, command);
    commands->setOpener(std::make_unique<ShellOpener>());
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    if (!opener.isEmpty()) {
        const QString real = QStandardPaths::findExecutable(opener);
        QVERIFY2(!real.isEmpty(), "xdg-open is installed by tools/install-deps");
        QVERIFY(QFile::link(real, bin.filePath(opener)));
    }
    // Only the opener and the shell's tools: no browser, mail program or desktop handler to find.
    qputenv("PATH", QFile::encodeName(bin.path()) + ":/usr/bin:/bin");
    const QByteArray browser = qgetenv("BROWSER"), dataHome = qgetenv("XDG_DATA_HOME"),
                     dataDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("BROWSER", "false");
    const QTemporaryDir noHandlers;
    qputenv("XDG_DATA_HOME", QFile::encodeName(noHandlers.path()));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(noHandlers.path()));
    if (opener.isEmpty()) qputenv("PATH", QFile::encodeName(bin.path()));

    if (command == QStringLiteral("N4"))
        commands->N4Click();
    else
        commands->N5Click();

    QTRY_COMPARE_WITH_TIMEOUT(Prompt::Test::shown().size(), 1, 20000);
    qputenv("BROWSER", browser);
    qputenv("XDG_DATA_HOME", dataHome);
    qputenv("XDG_DATA_DIRS", dataDirs);
    const QString byHand = command == QStringLiteral("N4") ? folder->path() + QStringLiteral("guide/index.html")
                                                            : QStringLiteral("support@trelwick.example");
    QCOMPARE(Prompt::Test::shown().at(0).icon, Prompt::Icon::Warning);
    QVERIFY2(Prompt::Test::shown().at(0).text.endsWith(QLatin1Char('\n') + byHand),
             qPrintable(Prompt::Test::shown().at(0).text));
}

// Installed by the package manager, the program is updated by it: the command says so, ends nothing and starts
// nothing.
void TestMenuCommands::onlineUpdateWhenPackaged() {
    InstallLayout packaged = AppInfo::layout();
    // Only this flag changes in the copied layout. The folders in it stay as they were.
    packaged.portable = false;
    AppInfo::setLayout(packaged);

    commands->U1Click();

    QCOMPARE(Prompt::Test::shown().size(), 1);
    const Prompt::Shown& said = Prompt::Test::shown().at(0);
    QCOMPARE(said.title, QStringLiteral("在线升级"));
    QCOMPARE(said.icon, Prompt::Icon::Information);
    QCOMPARE(said.text, PackagedUpdateText);
    QVERIFY(log.isEmpty());
}

void TestMenuCommands::onlineUpdate_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("Yes") << int(Prompt::Yes);
    QTest::newRow("No") << int(Prompt::No);
}

void TestMenuCommands::onlineUpdate() {
    QFETCH(int, answer);
    Prompt::Test::answer(answer);

    commands->U1Click();

    QCOMPARE(Prompt::Test::shown().size(), 1);
    const Prompt::Shown& q = Prompt::Test::shown().at(0);
    QCOMPARE(q.text, QStringLiteral("是否要执行在线升级?"));
    QCOMPARE(q.title, QStringLiteral("在线升级"));
    QCOMPARE(q.icon, Prompt::Icon::Question);
    QCOMPARE(q.buttons, Prompt::Yes | Prompt::No);
    // Update is started from the program folder, then the end of the program is requested.
    const QStringList expected =
        answer == Prompt::Yes
            ? QStringList{QStringLiteral("program ") + folder->path() + "Update", QStringLiteral("end")}
            : QStringList();
    // List comparison respects order, so with Yes the start of Update must come before "end". With
    // No the list must be empty.
    QCOMPARE(log, expected);
}

// An updater that does not start leaves the program running and says what could not be started.
void TestMenuCommands::onlineUpdateThatDoesNotStart() {
    commands->setOpener(std::make_unique<RecordingOpener>(log, true));
    Prompt::Test::answer(Prompt::Yes);
    commands->U1Click();
    // The refused start is logged, but no "end" may follow it even though the operator answered
    // Yes.
    QCOMPARE(log, QStringList{QStringLiteral("program ") + folder->path() + "Update"});
    // The question comes first, at index 0, and the warning about the failed start second, at
    // index 1.
    QCOMPARE(Prompt::Test::shown().size(), 2);
    QCOMPARE(Prompt::Test::shown().at(1).icon, Prompt::Icon::Warning);
    QVERIFY(Prompt::Test::shown().at(1).text.endsWith(folder->path() + "Update"));
}

// A failing QVERIFY or QCOMPARE inside the callback by default returns from that callback only.
// The window is still closed afterwards, and the calling test goes on with its own checks.
bool TestMenuCommands::whileAboutShown(const std::function<void(TfrmAbout&)>& inside) {
    bool stillOpen = false;
    // Queued before A1Click, because that call does not return while the modal window is open. The
    // timer fires in the window's own event loop, when the window is already shown.
    QTimer::singleShot(0, this, [&] {
        TfrmAbout* about = commands->about();
        // Without a window the callback is not run and the result is false, the same as for a
        // window that closed itself. Callers that must tell the two apart set a flag of their own
        // inside the callback.
        if (!about) return;
        inside(*about);
        if (about->isVisible()) {
            stillOpen = true;
            // Ends the modal loop so that A1Click returns. Without it, a window that inside left
            // open would hold up the test run.
            about->done(QDialog::Rejected);
        }
    });
    commands->A1Click();
    return stillOpen;
}

void TestMenuCommands::aboutWindow() {
    {
        // Written by hand, as an installer or an administrator would: a comma, no quotes.
        QFile ini(Settings().path());
        QVERIFY(ini.open(QIODevice::Append));
        // The leading newline ends a last line that may lack one. The file is closed at the end of
        // this block, so the text is on disk before the window reads it.
        ini.write("\n[About]\nLine2=邮箱：desk@example.org, help@example.org\n");
    }
    bool seen = false;
    const bool open = whileAboutShown([&](TfrmAbout& about) {
        seen = true;
        QVERIFY(about.isVisible());
        QVERIFY(about.isModal());
        QCOMPARE(about.parentWidget(), window.get());
        QVERIFY(!(about.windowFlags() & Qt::FramelessWindowHint)); // an ordinary frame, as every other window
        QCOMPARE(about.windowTitle(), QStringLiteral("关于"));
        QCOMPARE(about.size(), QSize(469, 309));
        QCOMPARE(about.Image2->size(), QSize(467, 307));
        QCOMPARE(about.Version->objectName(), QStringLiteral("_Version"));
        QCOMPARE(about.Version->text(), QStringLiteral("版本：1.0.0.6"));
        QCOMPARE(about.Version->pos(), QPoint(18, 12));
        QCOMPARE(about.Contact[0]->text(), QStringLiteral("网址：http://www.trelwick.example/"));
        // Line2 of the settings appears at index 1, comma included. INI readers such as QSettings
        // take an unquoted comma as a list separator, which could otherwise cost part of the text.
        QCOMPARE(about.Contact[1]->text(), QStringLiteral("邮箱：desk@example.org, help@example.org"));
        QCOMPARE(about.Contact[2]->pos(), QPoint(28, 252));
        QVERIFY(!about.Contact[2]->isVisible()); // no placeholder where nothing is set
    });
    QVERIFY(seen);
    QVERIFY(open); // nothing above closes it
}

void TestMenuCommands::aboutLines_data() {
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QStringList>("lines"); // the three lines' texts, "-" for a hidden one
    QTest::newRow("defaults: the help menu's addresses")
        << "" << QStringList{"网址：http://www.trelwick.example/", "邮箱：support@trelwick.example", "-"};
    // Site and Feedback in this section are the keys Help/Site and Help/Feedback that K1 and N5
    // use, so changing them once changes both the menu and the about window.
    QTest::newRow("the help menu's own addresses")
        << "[Help]\nSite=https://example.org/\nFeedback=desk@example.org\n"
        << QStringList{"网址：https://example.org/", "邮箱：desk@example.org", "-"};
    // A key that is present but empty or blank hides its line, whereas an absent key, as in the
    // rows above, brings the default.
    QTest::newRow("lines left empty are hidden")
        << "[About]\nLine1=\nLine2=  \nLine3=电话：010-12345678\n" << QStringList{"-", "-", "电话：010-12345678"};
}

void TestMenuCommands::aboutLines() {
    QFETCH(QString, ini);
    QFETCH(QStringList, lines);
    {
        QFile file(Settings().path());
        QVERIFY(file.open(QIODevice::Append));
        file.write("\n" + ini.toUtf8());
    }
    QStringList seen;
    whileAboutShown([&](TfrmAbout& about) {
        // Visibility has to be read while the window is open, since a label in a closed window
        // reports itself as not visible. If the callback did not run, seen stays empty and the
        // comparison fails.
        for (QLabel* line : about.Contact)
            seen << (line->isVisible() ? line->text() : QStringLiteral("-"));
    });
    QCOMPARE(seen, lines);
}

void TestMenuCommands::aboutWindowKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier) << true;
    QTest::newRow("Ctrl+Shift+W") << int(Qt::Key_W) << int(Qt::ControlModifier | Qt::ShiftModifier) << true;
    // Ctrl with W closes whatever other modifiers are held, while W alone or with Alt does not.
    QTest::newRow("Ctrl+Alt+W") << int(Qt::Key_W) << int(Qt::ControlModifier | Qt::AltModifier) << true;
    QTest::newRow("W") << int(Qt::Key_W) << int(Qt::NoModifier) << false;
    QTest::newRow("Alt+W") << int(Qt::Key_W) << int(Qt::AltModifier) << false;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << true;
    // Enter must leave the window open, both from the main keyboard and, in the next row, from the
    // keypad, which sends a different key code and its own modifier.
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << false;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false;
}

void TestMenuCommands::aboutWindowKeys() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, closes);
    const bool open = whileAboutShown(
        [&](TfrmAbout& about) { QTest::keyClick(&about, Qt::Key(key), Qt::KeyboardModifiers(modifiers)); });
    // The helper reports true when it had to close the window itself, so a key that closes it must
    // give false.
    QCOMPARE(open, !closes);
}

void TestMenuCommands::aboutWindowClicks_data() {
    QTest::addColumn<QString>("target");
    QTest::newRow("picture") << "Image2";
    QTest::newRow("version line") << "_Version";
    QTest::newRow("contact line") << "Label3";
}

void TestMenuCommands::aboutWindowClicks() {
    QFETCH(QString, target);
    bool found = false;
    const bool open = whileAboutShown([&](TfrmAbout& about) {
        // The targets are object names, not the names of the C++ members: the member Version, for
        // example, is found as "_Version".
        QWidget* w = about.findChild<QWidget*>(target);
        found = w != nullptr;
        if (w) QTest::mouseClick(w, Qt::LeftButton);
    });
    // A window that did not appear would also give false for open, so found shows that there was
    // something to click.
    QVERIFY(found);
    QVERIFY(!open);
}

void TestMenuCommands::aboutWindowIsReused() {
    TfrmAbout* first = nullptr;
    // Only the address is kept for the comparison below; the pointer is not used to reach the
    // window after it has closed.
    whileAboutShown([&](TfrmAbout& about) { first = &about; });
    // The version changes between the two openings. The reused window must therefore take its text
    // anew when it opens, not just once when it is built.
    AppInfo::setVersionText(QStringLiteral("1.0.0.7"));
    QString version;
    whileAboutShown([&](TfrmAbout& about) {
        QCOMPARE(&about, first);
        version = about.Version->text();
    });
    QCOMPARE(version, QStringLiteral("版本：1.0.0.7"));
}

void TestMenuCommands::mainWindowMenus() {
    // From here on the test uses the commands that the main window makes for itself, so the
    // fixture's own set is dropped.
    commands.reset();
    folder = std::make_unique<TestFolder>(true);
    Settings().setValue(QStringLiteral("Tools/Calculator"), QStringLiteral("/opt/tools/calc"));
    TfrmMain main;
    auto* wired = main.findChild<MenuCommands*>();
    QVERIFY(wired);
    wired->setOpener(std::make_unique<RecordingOpener>(log));
    CloseWatch watch;
    // The watch is declared after main and so is destroyed before it. Qt removes a destroyed event
    // filter from the objects it was installed on.
    main.installEventFilter(&watch);

    main.menu->C1->trigger();
    main.menu->N4->trigger();
    main.menu->K1->trigger();
    main.menu->N5->trigger();
    main.menu->SQLCE1->trigger();
    // SQLCE1 above only informs and takes no answer, so this one goes to the question of N8. No
    // keeps the line settings from opening.
    Prompt::Test::answer(Prompt::No);
    main.menu->N8->trigger();
    QCOMPARE(watch.closes, 0);
    Prompt::Test::answer(Prompt::Yes);
    main.menu->U1->trigger();
    // In the main window the request to end arrives as one close event. The log below has no "end"
    // entry, as that mark comes only from the fixture's callback.
    QCOMPARE(watch.closes, 1);

    const QString at = folder->path();
    QCOMPARE(log, QStringList({QStringLiteral("program /opt/tools/calc"),
                               QStringLiteral("address file://") + at + QStringLiteral("guide/index.html"),
                               QStringLiteral("address http://www.trelwick.example/"),
                               QStringLiteral("address mailto:support@trelwick.example"),
                               QStringLiteral("program ") + at + QStringLiteral("Update")}));
    // One prompt each from SQLCE1, N8 and U1. The other commands found a calculator or a taker for
    // their address and stayed silent.
    QCOMPARE(Prompt::Test::shown().size(), 3);
    QCOMPARE(Prompt::Test::shown().at(0).title, QStringLiteral("安装SQL CE动态库"));
    QCOMPARE(Prompt::Test::shown().at(1).title, QStringLiteral("安装语音盒动态库"));
    QCOMPARE(Prompt::Test::shown().at(2).text, QStringLiteral("是否要执行在线升级?"));

    bool shown = false;
    QTimer::singleShot(0, this, [&] {
        if (TfrmAbout* about = wired->about()) {
            shown = about->isVisible();
            // Clicking the picture closes the window and lets the trigger below return. Visibility
            // is noted before the click, because afterwards it would be false.
            about->Image2Click();
        }
    });
    main.menu->A1->trigger();
    QVERIFY(shown);
}

// QTEST_MAIN supplies the application object that widgets need. The moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestMenuCommands)
#include "tst_MenuCommands.moc"
