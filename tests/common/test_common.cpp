/*
 * Checks the program's shared helpers through Qt Test: number text, the version note, CSV
 * decoding, cell tooltips, file dialogs, recording paths, scripted prompts, the Enter key and the
 * install layout. A slot whose name ends in _data fills a table, and the slot of the same name
 * without the ending runs once per row, reading its columns by name with QFETCH. AppInfo and the
 * Prompt script are state shared by the whole process, so a test that depends on them sets them
 * first. Temporary folders stand in for the program and home folders.
 */
#include "sheets/CsvFile.h"
#include "common/CutOffTips.h"
#include "common/Prompt.h"
#include "common/RecordingPaths.h"
#include "common/AppInfo.h"
#include "common/Settings.h"
#include "common/TextHelpers.h"
#include "common/VersionNote.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QToolTip>
#include <QTreeView>
#include <QLineEdit>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <sys/stat.h>
#include <unistd.h>

// The tests must be private slots, since Qt Test finds them through the meta-object and runs them
// in the order they are declared. A failed QCOMPARE or QVERIFY returns from the slot at once, so
// process-wide settings such as HOME or the umask are best put back before the checks that depend
// on them.
class TestCommon : public QObject {
    Q_OBJECT
private slots:
    // The table fixes the accepted form: digits with at most one point, and digits on both sides
    // of it. Leading zeros pass in a whole number (0010) but 00.5 is refused, and 100.5 is refused
    // although 100 and 10.5 both pass. Signs and spaces are refused too.
    void isNumericText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("numeric");
        const std::pair<const char*, bool> cases[] = {
            {"", false},     {"0", true},     {"010", true},     {"1.5", true},    {"1.2.3", false},
            {".5", false},   {"5.", false},   {"12a", false},    {"100.5", false}, {"10.5", true},
            {"0.5", true},   {"00.5", false}, {"100", true},     {"0010", true},   {" 10", false},
            {"-1", false}};
        // The text doubles as the row's name in the test report, so the empty text needs a name of
        // its own.
        for (const auto& [t, n] : cases)
            QTest::newRow(t[0] ? t : "(empty)") << QString::fromUtf8(t) << n;
    }
    void isNumericText() {
        QFETCH(QString, text);
        QFETCH(bool, numeric);
        QCOMPARE(IsNumericText(text), numeric);
    }

    // Reading a note has no separate error result: bytes that are no executable and a file that
    // does not exist both give "0", the same as a program without a note.
    void versionNoteOfThisProgramAndOfAFileWithout() {
        // The tests carry no note: they read as "0", like any executable without one.
        QCOMPARE(GetVersionText(), QStringLiteral("0"));
        // Needs the built program in the folder that the build passes in as TRELWICK_APP_DIR. The
        // expected number has to change together with the program's version.
        QCOMPARE(VersionNote::readFromFile(QStringLiteral(TRELWICK_APP_DIR "/Trelwick")), QStringLiteral("1.0.0.6"));
        QCOMPARE(VersionNote::readFromBytes(QByteArray("not an executable")), QStringLiteral("0"));
        QCOMPARE(VersionNote::readFromFile(QStringLiteral("/nonexistent/file")), QStringLiteral("0"));
    }

    void csvDecoding_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");   // expected text when read
        QTest::addColumn<int>("refusedLine"); // 0 when read; else the line the refusal names
        const QString names = QStringLiteral("序号,姓名\r\n1,张伟\r\n");
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + names.toUtf8() << names << 0;
        QTest::newRow("UTF-8 without BOM") << names.toUtf8() << names << 0;
        // Just one BOM is a marker. The second EF BB BF is data and must come back as U+FEFF at
        // the start of the first field.
        QTest::newRow("BOM, then a field starting with U+FEFF")
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF") + names.toUtf8() << QChar(0xFEFF) + names << 0;
        QTest::newRow("pure ASCII") << QByteArray("Seq,Name\n1,Li\n") << QStringLiteral("Seq,Name\n1,Li\n") << 0;
        // The bytes come from CsvFile::encode, so this row also checks that decode gives back what
        // encode wrote, line ends included.
        QTest::newRow("GBK") << CsvFile::encode(names) << names << 0;
        // U+20000 has no two-byte GBK code: GB18030 writes it in four bytes.
        QTest::newRow("GB18030 four-byte") << QByteArray("1,\x95\x32\x82\x36\n") << QStringLiteral("1,\U00020000\n")
                                           << 0;
        // E4 BD A0 E5 A5 BD is GBK for "浣犲ソ" and UTF-8 for "你好". UTF-8 wins: real GBK text almost never forms
        // valid UTF-8 by chance, while "浣犲ソ" is just what UTF-8 text looks like when read as GBK.
        QTest::newRow("GBK bytes that are valid UTF-8")
            << QByteArray("h\r\n\xE4\xBD\xA0\xE5\xA5\xBD") << QStringLiteral("h\r\n你好") << 0;
        QTest::newRow("neither, on line 3") << QByteArray("h\r\n1,a\r\n2,\xFF\r\n3,\xD5\xC5") << QString() << 3;
        QTest::newRow("lead byte cut off at line end") << QByteArray("h\n1,\xD5\n") << QString() << 2;
        // The length is given because QByteArray would otherwise stop at the first NUL and the row
        // would hold nothing to refuse.
        QTest::newRow("NUL byte") << QByteArray("h\n1,a\0b\n", 9) << QString() << 2;
        // D5 C5 is valid GBK, and without the BOM these bytes could be read that way. The BOM
        // settles the encoding as UTF-8, so there is no second try.
        QTest::newRow("BOM, then not UTF-8") << QByteArray("\xEF\xBB\xBFh\n1,\xD5\xC5\n") << QString() << 2;
        // One damaged line in a UTF-8 file must not turn the whole file into GBK garble.
        const QByteArray damaged = QStringLiteral("序号,姓名\n1,张伟\n2,王芳\n").toUtf8() + "3,\xE6\x9D\n";
        QTest::newRow("UTF-8 with a damaged line") << damaged << QString() << 4;
    }
    // Success and refusal share one table: refusedLine 0 means decode must return true with the
    // exact text, and another value means false with an error that begins by naming that line.
    // Only the start of the message is compared, so its remaining words may change.
    void csvDecoding() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(int, refusedLine);
        QString decoded, error;
        const bool ok = CsvFile::decode(bytes, decoded, &error);
        QCOMPARE(ok, refusedLine == 0);
        if (ok)
            QCOMPARE(decoded, text);
        else
            QVERIFY2(error.startsWith(QStringLiteral("第 %1 行").arg(refusedLine)), qPrintable(error));
    }

    // Splitting into lines and into fields are separate steps, and neither trims or drops anything
    // that a later column count would depend on.
    void csvLinesAndFields() {
        // CR LF, a lone LF and a lone CR all end a line, even mixed within one text.
        QCOMPARE(CsvFile::splitLines(QStringLiteral("序号,姓名\r\n1,张伟\n2,王芳\r3,李娜")),
                 QStringList({QStringLiteral("序号,姓名"), QStringLiteral("1,张伟"), QStringLiteral("2,王芳"),
                              QStringLiteral("3,李娜")}));
        // The second CR LF ends an empty line, which is kept, but the end of the text adds no
        // further one: two line ends give two lines, not three.
        QCOMPARE(CsvFile::splitLines(QStringLiteral("名,\r\n\r\n")), QStringList({QStringLiteral("名,"), QString()}));
        // Spaces around a field stay, and a comma at the end opens one more, empty field, so two
        // commas give three fields.
        QCOMPARE(CsvFile::fields(QStringLiteral(" a ,b,")), QStringList({QStringLiteral(" a "), QStringLiteral("b"),
                                                                        QString()}));
    }

    // A cell shows its whole text as a tooltip when it is cut off; the model's own tooltip wins over that.
    void listCellTooltips() {
        const QString remark = QStringLiteral("一段很长很长的备注文字,列宽放不下");
        QStandardItemModel model(1, 3);
        model.setItem(0, 0, new QStandardItem(QStringLiteral("短")));
        model.setItem(0, 1, new QStandardItem(remark));
        auto* card = new QStandardItem(QStringLiteral("11010119900101567Y 很长很长很长"));
        card->setToolTip(QStringLiteral("身份证号校验位不对"));
        model.setItem(0, 2, card);
        QTreeView view;
        view.setModel(&model);
        // A view does not take ownership of its delegate; the parent given here is what deletes
        // it.
        view.setItemDelegate(new CutOffTips(&view));
        // Otherwise the last column would stretch over the rest of the 400 pixels and ignore the
        // 80 set below.
        view.header()->setStretchLastSection(false);
        for (int c = 0; c < 3; ++c)
            view.setColumnWidth(c, 80);
        view.resize(400, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Sends a tooltip event straight to the viewport and returns the text then showing, or an
        // empty string for no tip. The old tip is hidden and waited for first, because QToolTip
        // hides with a delay and a leftover tip would be taken for the new answer.
        const auto tipAt = [&](int column) {
            QToolTip::hideText();
            (void)QTest::qWaitFor([] { return !QToolTip::isVisible(); });
            const QPoint at = view.visualRect(model.index(0, column)).center();
            QHelpEvent e(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
            // sendEvent returns after the event is handled, so the tip can be read at once. It
            // also reaches a cell outside the visible part: after the widening below, column 2
            // starts at 80 + 380 = 460 in a view 400 wide.
            QApplication::sendEvent(view.viewport(), &e);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        QCOMPARE(tipAt(0), QString());
        QCOMPARE(tipAt(1), remark);
        QCOMPARE(tipAt(2), QStringLiteral("身份证号校验位不对"));
        // At 380 pixels the remark fits, so its tip must go, while the model's own tip on column 2
        // stays at either width.
        view.setColumnWidth(1, 380);
        QCOMPARE(tipAt(1), QString());
        view.setColumnWidth(2, 380);
        QCOMPARE(tipAt(2), QStringLiteral("身份证号校验位不对"));
    }

    // File dialogs open in the folder of the last file chosen, else in the home folder.
    void fileDialogsOpenInTheLastFolder() {
        QTemporaryDir dir;
        AppInfo::setProgramFolder(dir.path());
        QDir(dir.path()).mkdir(QStringLiteral("work"));
        const QString work = dir.path() + QStringLiteral("/work");
        Prompt::Test::enable();
        // Answers are queued ahead and used in the order of the dialogs: a path for the first, an
        // empty text for the second, a cancel for the third. The last two both come back as an
        // empty path.
        Prompt::Test::answerText(work + QStringLiteral("/乘客.csv"));
        Prompt::Test::answerText(QString());
        Prompt::Test::cancel();
        QCOMPARE(Prompt::openFile(nullptr, QStringLiteral("导入"), QStringLiteral("*.csv")), work + "/乘客.csv");
        QVERIFY(Prompt::saveFile(nullptr, QString(), QStringLiteral("*.csv"), QStringLiteral("Order.csv")).isEmpty());
        QVERIFY(Prompt::openFile(nullptr, QStringLiteral("导入"), QStringLiteral("*.csv")).isEmpty());
        const QList<Prompt::Shown> shown = Prompt::Test::shown();
        // Entry 0 shows the folder before anything was chosen; the choice made there first appears
        // in entry 1, and a save dialog shares it with the open dialogs.
        QCOMPARE(shown.at(0).folder, QDir::homePath());
        QCOMPARE(shown.at(1).folder, work);
        QCOMPARE(shown.at(1).suggested, QStringLiteral("Order.csv"));
        QCOMPARE(shown.at(2).folder, work); // a cancelled dialog changes nothing
        QVERIFY(QDir(work).removeRecursively());
        QCOMPARE(Prompt::lastFolder(), QDir::homePath()); // a folder that is gone
        QVERIFY(Prompt::Test::problems().isEmpty());
        Prompt::Test::disable();
    }

    void recordingPathsStayInsideTheirFolder_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << QStringLiteral("春运团") << true;
        QTest::newRow("slash") << QStringLiteral("a/b") << false;
        QTest::newRow("backslash") << QStringLiteral("a\\b") << false;
        QTest::newRow("dot") << QStringLiteral(".") << false;
        QTest::newRow("dotdot") << QStringLiteral("..") << false;
        // Built from QChar(0) and not from a literal, so that the NUL is plainly part of the
        // string and counted in its length.
        QTest::newRow("nul") << QString(QStringLiteral("a") + QChar(0)) << false;
        QTest::newRow("dots inside") << QStringLiteral("a..b") << true;
        // A file name holds 255 bytes; the limit keeps room for "(n).wav". Chinese takes 3 bytes a character.
        QTest::newRow("80 Chinese (240 bytes)") << QString(80, QChar(0x56E2)) << true;
        // The limit counts UTF-8 bytes, not characters: 240 pass and 243 do not.
        QTest::newRow("81 Chinese (243 bytes)") << QString(81, QChar(0x56E2)) << false;
        QTest::newRow("10,000 characters") << QString(10000, QLatin1Char('a')) << false;
        QTest::newRow("line break") << QStringLiteral("a\nb") << false;
        QTest::newRow("unpaired surrogate") << QString(QStringLiteral("a") + QChar(0xD800)) << false;
        // U+20000 is two UTF-16 units, so the check must look at them as a pair and refuse a
        // surrogate only when its partner is absent.
        QTest::newRow("paired surrogates") << QStringLiteral("\U00020000团") << true;
    }
    // An empty path is how both functions refuse a name, so callers must test for it before using
    // the result. The same names are tried as a group folder and as a recording inside one.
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
        // An information box needs no answer: nothing is queued for it, and problems() stays empty
        // below.
        Prompt::information(nullptr, QStringLiteral("完成"));
        QCOMPARE(Prompt::Test::texts(), QStringList({QStringLiteral("删除?"), QStringLiteral("完成")}));
        QCOMPARE(Prompt::Test::shown().at(0).icon, Prompt::Icon::Question);
        QCOMPARE(Prompt::Test::shown().at(0).title, QStringLiteral("提示"));
        QVERIFY(Prompt::Test::problems().isEmpty());
        // An answer that no prompt used up counts as a problem, which catches a test whose
        // expected dialog did not appear.
        Prompt::Test::answerText(QStringLiteral("left over"));
        QCOMPARE(Prompt::Test::problems().size(), 1);
        // Enabling again starts a fresh script. The leftover is forgotten, so the single problem
        // counted below is the unanswered question, which returns false instead of waiting for a
        // user.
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
        // Passes key presses to EnterToTab and returns its result: true stops the event there,
        // false lets the field handle it. The cast to QWidget holds because the filter is
        // installed on the two line edits alone.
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
        // Keyboard focus needs an active window; without this wait the focus checks could run too
        // early.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        last->setFocus();
        QTest::keyClick(last, Qt::Key_5);
        QCOMPARE(last->text(), QStringLiteral("5"));
        QTest::keyClick(last, Qt::Key_Return);
        // Retries for a while, as the focus may move only after further events are handled. The
        // text must still be "5", since Enter moves on without editing.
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
        // P/ and H/ stand for the temporary program and home folders, whose paths are not known
        // until the test runs. The XDG values are set here too, to show that a portable program
        // ignores them.
        QTest::newRow("portable folder") << true << "/x/data" << "/x/config" << true << "P/" << "P/";
        // One value ends in a slash and the other does not; both must give a path with single
        // slashes.
        QTest::newRow("installed, XDG set") << false << "/x/data" << "/x/config/" << false << "/x/data/trelwick/"
                                            << "/x/config/trelwick/";
        // The variables are set to empty text here, which has to count the same as not set.
        QTest::newRow("installed, XDG unset") << false << "" << "" << false << "H/.local/share/trelwick/"
                                              << "H/.config/trelwick/";
        QTest::newRow("installed, XDG relative") << false << "data" << "rel/config" << false
                                                 << "H/.local/share/trelwick/" << "H/.config/trelwick/";
    }
    // Builds a layout from a made-up environment and follows it through AppInfo, RecordingPaths
    // and Settings, which must all agree on the folders. An installed program in /a/b/c, for
    // example, is expected to have its guide at /a/share/trelwick/guide/index.html.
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
        // An empty file is enough, since its presence and not its content makes the folder
        // portable.
        if (iniBeside) {
            QFile ini(program.filePath(QStringLiteral("Trelwick.ini")));
            QVERIFY(ini.open(QIODevice::WriteOnly));
        }
        // Takes the path by value because QString::replace changes the string it is called on.
        const auto resolve = [&](QString path) {
            return path.replace(QStringLiteral("P/"), program.path() + QLatin1Char('/'))
                .replace(QStringLiteral("H/"), home.path() + QLatin1Char('/'));
        };
        AppInfo::setLayout(InstallLayout::forProgramFolder(program.path()));
        // HOME can go back already: the layout worked out its folders when it was made, and the
        // checks below still expect the temporary home.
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
        // Permission bits do not hold root back, so the folder would count as writable and the
        // test would mean nothing.
        if (::geteuid() == 0)
            QSKIP("root writes into any folder");
        QTemporaryDir program;
        QFile ini(program.filePath(QStringLiteral("Trelwick.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The settings file has to be created before this, as nothing can be added once write
        // permission is gone.
        QFile::setPermissions(program.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const bool portable = InstallLayout::forProgramFolder(program.path()).portable;
        // Write permission returns before the check, because a failed QVERIFY leaves the function
        // and QTemporaryDir could not then delete the file inside.
        QFile::setPermissions(program.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(!portable);
    }

    void privateFoldersAreMadeForTheOwnerOnly() {
        QTemporaryDir base;
        // Gives the permission bits alone, without the file type, or -1 when the path cannot be
        // read, which matches no expected mode.
        const auto modeOf = [](const QString& path) {
            struct stat st {};
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
        };
        ::chmod(QFile::encodeName(base.path()).constData(), 0755);
        // Under umask 022 a plainly made folder gets 0755, so the 0700 found below must come from
        // makePrivateFolder itself, for the parents a and a/b as well as for c. The umask belongs
        // to the whole process and is restored before any check can return.
        const mode_t saved = ::umask(022);
        const bool made = InstallLayout::makePrivateFolder(base.filePath(QStringLiteral("a/b/c")));
        ::umask(saved);
        QVERIFY(made);
        for (const QString& sub : {QStringLiteral("a"), QStringLiteral("a/b"), QStringLiteral("a/b/c")})
            QCOMPARE(modeOf(base.filePath(sub)), 0700);
        // A folder that was there keeps its mode.
        QCOMPARE(modeOf(base.path()), 0755);
        // A folder that already exists counts as success, so callers may ask for it on each start.
        QVERIFY(InstallLayout::makePrivateFolder(base.filePath(QStringLiteral("a"))));
        // A plain file in the middle of the path cannot hold a folder, and the failure must come
        // back as false.
        QFile blocker(base.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        QVERIFY(!InstallLayout::makePrivateFolder(base.filePath(QStringLiteral("file/sub"))));
    }
};

// Supplies main with a QApplication, which the widget tests need. The moc include after it is
// required because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestCommon)
#include "test_common.moc"
