#include "ReleaseKit.h"
#include "UpdateServer.h"

#include "common/AppInfo.h"
#include "common/Pause.h"
#include "common/Prompt.h"
#include "common/Settings.h"
#include "common/VersionNote.h"
#include "support/TestFolder.h"
#include "updater/ReleaseSignature.h"
#include "updater/SizeText.h"
#include "updater/TfrmUpdate.h"
#include "updater/UpdateLock.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Expected texts are spelled out here rather than taken from the updater, so a change of wording
// there shows up as a failed comparison.
const QString Product = QStringLiteral("岚柏铁路电话订票助手");
const QString Quoted = QStringLiteral("\"岚柏铁路电话订票助手\"");
const QString UpToDate =
    QStringLiteral("您的计算机的") + Quoted + QStringLiteral("软件及组件都是最新的，没有可升级文件．");
const QString Unreachable = QStringLiteral("无法连接升级服务器或服务器出错，未能检查更新，请稍后再试．");
const QString BadAnswer = QStringLiteral("升级服务器返回的版本信息无效，未能检查更新．");
const QString NoHost = QStringLiteral("未设置升级服务器地址，未能检查更新．");
const QString AskDone = QStringLiteral("在线升级完成，是否现在运行") + Quoted + QStringLiteral("?");
const QString AskNotDone = QStringLiteral("在线升级未完成，是否现在运行") + Quoted + QStringLiteral("?");
// From here to TimedOut the texts are download results, compared with the state cell of the grid's
// first row; Unreachable, BadAnswer and NoHost above come up in a message box instead.
const QString NetworkFailed = QStringLiteral("失败-HTTP 网络出错或源文件不存在.");
const QString SignatureFailed = QStringLiteral("失败-更新文件签名无效，未替换主程序。");
const QString NotNewer = QStringLiteral("失败-更新文件的版本不比现有程序新，未替换主程序。");
const QString NoKey = QStringLiteral("失败-未设置或无法读取发布者公钥，无法校验更新文件。");
const QString WriteFailed = QStringLiteral("失败-无法写入新的主程序，原程序未改动。");
const QString TimedOut = QStringLiteral("失败-下载超时，未替换主程序。");
const QString Busy = QStringLiteral("另一个升级程序正在运行，请等它结束后再试．");
// Written as method, blank and path, the form requestLines() returns. The same strings also tell
// setMode() which request to answer differently, so both uses have to keep this form.
const QString GetVersion = QStringLiteral("GET /Trelwick/versioninfo.asp");
const QString HeadProgram = QStringLiteral("HEAD /Trelwick/Trelwick.exe");
const QString GetProgram = QStringLiteral("GET /Trelwick/Trelwick.exe");

// How a version answer should end: the program is swapped, nothing newer is on offer, or the
// answer cannot be used. Test tables store it as int, matching their column type.
enum Outcome { Replaced, Current, CheckFailed };

// Lowers this process's file size limit for a while; writes past it fail with EFBIG instead of a signal.
class FileSizeLimit {
public:
    // Applies to the whole process, so everything written while the object lives is affected; the
    // update server runs as a separate process and is not.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        // The default action of SIGXFSZ ends the process, so the signal is ignored before the
        // limit drops; in the other order a write in between could kill the test.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_old;
        // Only the soft limit is lowered. An unprivileged process may raise that again up to the
        // hard limit, but could not bring back a lowered hard limit, and the destructor depends on
        // doing so.
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        // Undone in reverse order: the limit goes up first, so the signal gets its old handling
        // back only when writes are no longer cut short.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with this macro, Clang through __has_feature. The check is nested
// below because a preprocessor without __has_feature could not parse the call in a combined
// condition.
constexpr bool AddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool AddressSanitizer = true;
#else
constexpr bool AddressSanitizer = false;
#endif
#else
constexpr bool AddressSanitizer = false;
#endif

// Peak resident memory since the last resetPeak(), in KiB (VmHWM); -1 when it cannot be read.
long peakKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    // A line such as "VmHWM:   12345 kB" loses its six-character label and the padding, and the
    // part before the next blank, 12345, is the result.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Brings the peak down to what is resident now, so that each case is measured on its own: the process's high-water
// mark would hide a case that grows less than an earlier one did.
bool resetPeak() {
    // Writing 5 to clear_refs makes the kernel set the peak resident size back to the current one.
    // It needs a Linux /proc, as peakKiB() does.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace

// QtTest runs the private slots in order of declaration, with init() and cleanup() around each
// data row as well as each plain test, so no row sees the folder of the one before.
class TestTfrmUpdate : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowAtStart();
    void closingWhileWaitingAsksNothing();
    void getBuildInfo_data();
    void getBuildInfo();
    void newerReleaseReplacesProgram_data();
    void newerReleaseReplacesProgram();
    void versionAnswers_data();
    void versionAnswers();
    void failedCheck_data();
    void failedCheck();
    void failedDownload_data();
    void failedDownload();
    void releaseWithoutLength();
    void hostileServer_data();
    void hostileServer();
    void secondRunLeavesEverythingAlone();
    void linkedProgramUpdatedWhereItPoints();
    void progress();
    void mainProgramMissing();
    void cancelStopsRun_data();
    void cancelStopsRun();

private:
    // Installs the stand-in in the given version as the program folder's Trelwick.
    void install(const QString& version, QFileDevice::Permissions permissions = QFileDevice::Permissions(0x7750));
    // Every call writes all five settings, so an argument left out returns to its default:
    // configure(host, key, 1) shortens the timeout and clears any size limit or deadline set
    // before.
    void configure(const QString& host, const QString& key, int timeout = 30, int maxSize = 0, int deadline = 0);
    // The window after its run; prompts were queued by the caller.
    void run(TfrmUpdate& w);
    void verifyInstalledUntouched();
    // Files of the program folder besides the program, its settings and the lock (half-written downloads).
    QStringList leftovers() const;
    QString mainPath() const { return folder->path() + QStringLiteral("/Trelwick"); }

    // The kit and the server are created once in initTestCase(); init() only resets the server.
    // Releases signed in any test therefore match the public key that configure() is given.
    std::unique_ptr<ReleaseKit> kit;
    std::unique_ptr<UpdateServer> server;
    std::unique_ptr<QTemporaryDir> folder;
    // The bytes install() wrote last, which verifyInstalledUntouched() compares with the file. A
    // test that puts another program in place has to go through install() to keep the two in step.
    QByteArray installed;
    // Paths handed to the window's startProgram hook. run() sets that hook, so accepting the offer
    // to start the program adds an entry here and launches nothing.
    QStringList started;
};

void TestTfrmUpdate::initTestCase() {
    kit = std::make_unique<ReleaseKit>();
    server = std::make_unique<UpdateServer>();
    // A failure here makes QtTest skip every test function. The server also has to exist before
    // failedCheck_data() runs, because that table builds one of its hosts from the server's
    // address.
    QVERIFY2(server->started(), "the test update server did not start");
}

void TestTfrmUpdate::init() {
    folder = std::make_unique<QTemporaryDir>();
    // Comes before install() and configure(): the settings are opened as plain "Update.ini",
    // without a path, and the updater looks for its program and lock in this folder.
    AppInfo::setProgramFolder(folder->path());
    Prompt::Test::enable();
    Pause::setHandler([](int) {});
    server->reset();
    started.clear();
    install(QStringLiteral("1.0.0.5"));
    configure(server->host(), kit->publicKeyPem());
}

void TestTfrmUpdate::cleanup() {
    VERIFY_PROMPTS_USED();
    Pause::setHandler({});
    folder.reset();
}

// The permission value has one hex digit each for owner, current user, group and others, with 4, 2
// and 1 for read, write and execute. 0x7750 is thus mode 0750: the group may read and run the
// program, others nothing.
void TestTfrmUpdate::install(const QString& version, QFileDevice::Permissions permissions) {
    installed = ReleaseKit::standIn(version);
    writeWhole(mainPath(), installed);
    QVERIFY(QFile::setPermissions(mainPath(), permissions));
}

void TestTfrmUpdate::configure(const QString& host, const QString& key, int timeout, int maxSize, int deadline) {
    Settings ini(QStringLiteral("Update.ini"));
    // An empty host or key is written as it is; this is how the tests express a setting nobody has
    // filled in.
    ini.setValue(QStringLiteral("Update/Host"), host);
    ini.setValue(QStringLiteral("Update/PublicKey"), key);
    ini.setValue(QStringLiteral("Update/Timeout"), QString::number(timeout));
    // 0 writes nothing the program would take, so the defaults apply.
    ini.setValue(QStringLiteral("Update/MaxSize"), maxSize ? QString::number(maxSize) : QString());
    ini.setValue(QStringLiteral("Update/Deadline"), deadline ? QString::number(deadline) : QString());
}

void TestTfrmUpdate::run(TfrmUpdate& w) {
    // The hook stays on the window after this returns, so a later press of Cancel that leads to a
    // start is recorded too. It has to be set before the run, as some runs close the window and
    // offer the start by themselves.
    w.startProgram = [this](const QString& path) { started.append(path); };
    w.show();
    // Calls the timer's slot directly instead of waiting for its 100 ms. It returns when the
    // update is over, yet signals are delivered meanwhile: cancelStopsRun() presses the button
    // from inside this call.
    w.TimerTimer();
    QVERIFY(!w.running());
}

// Untouched means the same bytes in the program file and no extra entry beside it, so a download
// abandoned halfway must also have been deleted.
void TestTfrmUpdate::verifyInstalledUntouched() {
    QCOMPARE(readWhole(mainPath()), installed);
    QCOMPARE(leftovers(), QStringList());
}

QStringList TestTfrmUpdate::leftovers() const {
    // Hidden and system entries are listed as well, so a temporary file cannot escape by its name
    // or kind. Folders count too, which is why linkedProgramUpdatedWhereItPoints() lists its
    // builds folder itself.
    QStringList out =
        QDir(folder->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const char* ours : {"Trelwick", "Update.ini", "Update.lock"})
        out.removeAll(QString::fromLatin1(ours));
    return out;
}

void TestTfrmUpdate::windowAtStart() {
    TfrmUpdate w;
    QCOMPARE(w.windowTitle(), Product + QStringLiteral("-在线升级"));
    QCOMPARE(w.size(), QSize(481, 386));
    QCOMPARE(w.Title->text(), QStringLiteral("正在等待执行更新"));
    QCOMPARE(w.Label1->text(), Product + QStringLiteral("在线升级"));
    QCOMPARE(w.MsgCaption->text(), QStringLiteral("正在更新"));
    QCOMPARE(w.GroupBox1->title(), QStringLiteral("状态"));
    QCOMPARE(w.Cancel->text(), QStringLiteral("取消"));
    QCOMPARE(w.cell(0, 0), QStringLiteral("下载内容"));
    QCOMPARE(w.cell(1, 0), QStringLiteral("状态"));
    QCOMPARE(w.cell(0, 1), QString());
    QCOMPARE(w.StringGrid->columnWidth(0), 259);
    QCOMPARE(w.StringGrid->columnWidth(1), 194);
    QCOMPARE(w.ProgressBar->maximum(), 100);
    QCOMPARE(w.Timer->interval(), 100);
    // The name is appended without a slash, so programFolder() has to end with one, unlike the
    // path of the temporary folder used in mainPath().
    QCOMPARE(w.mainProgramPath(), AppInfo::programFolder() + QStringLiteral("Trelwick"));
    QCOMPARE(w.lockPath(), AppInfo::programFolder() + QStringLiteral("Update.lock"));
    // Creating the window starts nothing; showing it arms the timer. Tests can therefore build a
    // window and connect to it before the run begins.
    QVERIFY(!w.Timer->isActive());
    w.show();
    QVERIFY(w.Timer->isActive());
    QVERIFY(w.findChild<QLabel*>(QStringLiteral("_Title")));
    QVERIFY(w.findChild<QTableWidget*>(QStringLiteral("_StringGrid")));
}

void TestTfrmUpdate::closingWhileWaitingAsksNothing() {
    TfrmUpdate w;
    w.show();
    // The click follows show() directly, with no event loop in between, so the 100 ms timer has no
    // chance to fire and no request goes out.
    w.Cancel->click();
    QVERIFY(!w.isVisible());
    QVERIFY(Prompt::Test::shown().isEmpty());
    QVERIFY(server->requests().isEmpty());
}

void TestTfrmUpdate::getBuildInfo_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("expected");
    QTest::newRow("noted") << QStringLiteral("1.0.3.12") << QStringLiteral("1.0.3.12");
    QTest::newRow("without a note") << QString() << QStringLiteral("0");
}

void TestTfrmUpdate::getBuildInfo() {
    QFETCH(QString, version);
    QFETCH(QString, expected);
    install(version);
    TfrmUpdate w;
    QCOMPARE(w.GetBuildInfo(), expected);
}

void TestTfrmUpdate::newerReleaseReplacesProgram_data() {
    QTest::addColumn<bool>("rawKey");
    QTest::addColumn<int>("permissions");
    // The two rows vary two things at once: the form of the public key in the settings and the
    // file mode that has to survive the replacement.
    QTest::newRow("PEM key, 0750") << false << 0x7750;
    QTest::newRow("raw key, 0755") << true << 0x7755;
}

void TestTfrmUpdate::newerReleaseReplacesProgram() {
    QFETCH(bool, rawKey);
    QFETCH(int, permissions);
    install(QStringLiteral("1.0.0.5"), QFileDevice::Permissions(permissions));
    // Read back from the disk rather than taken from the table, so the later comparison is between
    // two values reported by the same call.
    const auto before = QFile::permissions(mainPath());
    configure(server->host(), rawKey ? kit->publicKeyRaw() : kit->publicKeyPem());
    const QByteArray executable = ReleaseKit::standIn(QStringLiteral("1.0.0.6"));
    const QByteArray release = kit->sign(executable);
    server->setVersionPage("1.0.0.6");
    server->setRelease(release);
    // What a run killed in the middle of its download left behind.
    writeWhole(folder->path() + QStringLiteral("/Trelwick.tmp~k1lled"), "half a release");

    TfrmUpdate w;
    int largestProgress = 0;
    // Keeps the highest value seen during the run, because the bar is already hidden when run()
    // returns and its last value need not be the peak.
    connect(w.ProgressBar, &QProgressBar::valueChanged, this,
            [&](int v) { largestProgress = qMax(largestProgress, v); });
    run(w);

    // The order is fixed: the version page first, then HEAD for the size, then GET for the file
    // itself. The loop below expects the same headers on all three.
    QCOMPARE(server->requestLines(), QStringList({GetVersion, HeadProgram, GetProgram}));
    for (const UpdateServer::Request& r : server->requests()) {
        QCOMPARE(r.headers.value(QStringLiteral("user-agent")).toString(),
                 QStringLiteral("Mozilla/3.0 (compatible; Indy Library)"));
        QCOMPARE(r.headers.value(QStringLiteral("accept")).toString(), QStringLiteral("text/html, */*"));
        QCOMPARE(r.headers.value(QStringLiteral("content-type")).toString(), QStringLiteral("text/html"));
    }
    // The size shown is that of the signed file, as is the final progress value; the installed
    // program is compared with the executable before signing, so the signature must not end up in
    // it.
    QCOMPARE(w.cell(0, 1), Product + QStringLiteral(" 1.0.0.6 文件大小:") + SizeText(release.size()));
    QCOMPARE(w.cell(1, 1), QStringLiteral("完成"));
    QCOMPARE(w.Title->text(), QStringLiteral("执行在线升级完毕."));
    QCOMPARE(w.MsgCaption->text(), QStringLiteral("执行在线升级完毕."));
    QCOMPARE(w.Cancel->text(), QStringLiteral("完成"));
    QVERIFY(w.ProgressBar->isHidden());
    QVERIFY(w.isVisible()); // stays open until the operator closes it
    QCOMPARE(largestProgress, int(release.size()));
    QVERIFY(Prompt::Test::shown().isEmpty());

    QCOMPARE(readWhole(mainPath()), executable);
    QCOMPARE(VersionNote::readFromFile(mainPath()), QStringLiteral("1.0.0.6"));
    QCOMPARE(QFile::permissions(mainPath()), before);
    // An empty list also means the half-finished download planted above was cleared away by this
    // run, although an earlier one left it.
    QCOMPARE(leftovers(), QStringList());
    QProcess p;
    // Starting the new file shows that it is complete and still executable, which comparing bytes
    // and permissions alone would not.
    p.start(mainPath(), {});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(p.readAllStandardOutput().trimmed(), QByteArray("Trelwick stand-in"));

    // Queued only now, after the check that the run itself asked nothing; the question belongs to
    // closing the window.
    Prompt::Test::answer(Prompt::Yes);
    w.Cancel->click();
    QVERIFY(!w.isVisible());
    QCOMPARE(Prompt::Test::shown().size(), 1);
    const Prompt::Shown& q = Prompt::Test::shown().at(0);
    QCOMPARE(q.title, QStringLiteral("在线升级"));
    QCOMPARE(q.text, AskDone);
    QCOMPARE(q.icon, Prompt::Icon::Question);
    QCOMPARE(q.buttons, Prompt::Yes | Prompt::No);
    QCOMPARE(started, QStringList({mainPath()}));
}

void TestTfrmUpdate::versionAnswers_data() {
    QTest::addColumn<QString>("installedVersion");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("outcome");
    QTest::newRow("newer") << "1.0.0.5" << QByteArray("1.0.0.6") << int(Replaced);
    QTest::newRow("same") << "1.0.0.6" << QByteArray("1.0.0.6") << int(Current);
    QTest::newRow("older on the server") << "1.0.0.6" << QByteArray("1.0.0.5") << int(Current);
    QTest::newRow("1.0.0.10 after 1.0.0.9") << "1.0.0.9" << QByteArray("1.0.0.10") << int(Replaced);
    QTest::newRow("1.0.0.9 before 1.0.0.10") << "1.0.0.10" << QByteArray("1.0.0.9") << int(Current);
    // One line break at the end is accepted, as LF or CR LF, while two make the answer invalid, as
    // a row below shows.
    QTest::newRow("trailing LF, newer") << "1.0.0.5" << QByteArray("1.0.0.6\n") << int(Replaced);
    QTest::newRow("trailing CR LF, same") << "1.0.0.6" << QByteArray("1.0.0.6\r\n") << int(Current);
    QTest::newRow("no version note") << "" << QByteArray("1.0.0.6") << int(Replaced);
    QTest::newRow("garbage") << "1.0.0.5" << QByteArray("<html><body>Error</body></html>") << int(CheckFailed);
    QTest::newRow("two line breaks") << "1.0.0.5" << QByteArray("1.0.0.6\n\n") << int(CheckFailed);
    QTest::newRow("three numbers") << "1.0.0.5" << QByteArray("1.0.6") << int(CheckFailed);
    QTest::newRow("empty") << "1.0.0.5" << QByteArray() << int(CheckFailed);
    // Each part has to fit in 16 bits, so 65535 is the largest and 65536 is refused rather than
    // wrapped to 0.
    QTest::newRow("out of range") << "1.0.0.5" << QByteArray("1.0.0.65536") << int(CheckFailed);
    QTest::newRow("longer than a version page") << "1.0.0.5" << QByteArray(5000, '9') << int(CheckFailed);
}

void TestTfrmUpdate::versionAnswers() {
    QFETCH(QString, installedVersion);
    QFETCH(QByteArray, answer);
    QFETCH(int, outcome);
    install(installedVersion);
    const QString newest = QString::fromLatin1(answer.trimmed());
    const QByteArray executable = ReleaseKit::standIn(outcome == Replaced ? newest : QStringLiteral("1.0.0.6"));
    server->setVersionPage(answer);
    server->setRelease(kit->sign(executable));
    // In these cases the window closes itself within run() and asks whether to start the program,
    // so the answer has to be waiting. After a replacement the window stays open and asks nothing
    // yet.
    if (outcome != Replaced) Prompt::Test::answer(Prompt::No);

    TfrmUpdate w;
    run(w);

    if (outcome == Replaced) {
        // The cell reads product, version and size with blanks between them, and the product name
        // has none, so field 1 is the version.
        QCOMPARE(w.cell(0, 1).section(QLatin1Char(' '), 1, 1), newest);
        QCOMPARE(w.cell(1, 1), QStringLiteral("完成"));
        QCOMPARE(readWhole(mainPath()), executable);
        return;
    }
    verifyInstalledUntouched();
    QCOMPARE(server->requestLines(), QStringList({GetVersion}));
    // Two prompts appear though one answer was queued: the first is a plain message, and only the
    // offer to start the program takes the answer.
    QCOMPARE(Prompt::Test::shown().size(), 2);
    const Prompt::Shown& said = Prompt::Test::shown().at(0);
    QCOMPARE(said.title, QStringLiteral("在线升级"));
    QCOMPARE(said.text, outcome == Current ? UpToDate : BadAnswer);
    QCOMPARE(said.icon, outcome == Current ? Prompt::Icon::Information : Prompt::Icon::Warning);
    QCOMPARE(w.MsgCaption->text(), said.text);
    QCOMPARE(w.Title->text(), QStringLiteral("感谢使用岚柏铁路电话订票助手-在线升级．"));
    QCOMPARE(w.Cancel->text(), QStringLiteral("完成"));
    QVERIFY(w.ProgressBar->isHidden());
    // The window closes itself after the message and offers to start the program.
    QVERIFY(!w.isVisible());
    QCOMPARE(Prompt::Test::shown().at(1).text, outcome == Current ? AskDone : AskNotDone);
    QVERIFY(started.isEmpty());
}

// An empty request leaves the server answering normally, an empty host keeps the one from init(),
// and "-" stands for no host at all. The last column tells how far the run may get.
void TestTfrmUpdate::failedCheck_data() {
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("requests");
    const QStringList versionOnly{GetVersion};
    const QStringList upToHead{GetVersion, HeadProgram};
    QTest::newRow("version page 500") << GetVersion << "500"
                                      << "" << Unreachable << versionOnly;
    QTest::newRow("version page 404") << GetVersion << "404"
                                      << "" << Unreachable << versionOnly;
    // A redirect counts as a failure and is not followed; the request log would otherwise show a
    // further line.
    QTest::newRow("version page redirected") << GetVersion << "redirect"
                                             << "" << Unreachable << versionOnly;
    QTest::newRow("version page dropped") << GetVersion << "drop"
                                          << "" << Unreachable << versionOnly;
    QTest::newRow("program 404 on HEAD") << HeadProgram << "404"
                                         << "" << Unreachable << upToHead;
    QTest::newRow("program redirected on HEAD") << HeadProgram << "redirect"
                                                << "" << Unreachable << upToHead;
    QTest::newRow("nothing listening") << ""
                                       << "" << QStringLiteral("127.0.0.1:%1").arg(closedPort()) << Unreachable
                                       << QStringList();
    QTest::newRow("no host set") << ""
                                 << ""
                                 << "-" << NoHost << QStringList();
    QTest::newRow("host with a path") << ""
                                      << "" << QStringLiteral("%1/elsewhere").arg(server->host()) << Unreachable
                                      << QStringList();
}

void TestTfrmUpdate::failedCheck() {
    QFETCH(QString, request);
    QFETCH(QString, mode);
    QFETCH(QString, host);
    QFETCH(QString, message);
    QFETCH(QStringList, requests);
    if (!request.isEmpty()) server->setMode(request, mode);
    if (!host.isEmpty()) configure(host == QStringLiteral("-") ? QString() : host, kit->publicKeyPem());
    server->setVersionPage("1.0.0.6");
    server->setRelease(kit->sign(ReleaseKit::standIn(QStringLiteral("1.0.0.6"))));
    Prompt::Test::answer(Prompt::Yes);

    TfrmUpdate w;
    run(w);

    verifyInstalledUntouched();
    QCOMPARE(server->requestLines(), requests);
    QCOMPARE(Prompt::Test::shown().size(), 2);
    QCOMPARE(Prompt::Test::shown().at(0).text, message);
    QCOMPARE(Prompt::Test::shown().at(0).icon, Prompt::Icon::Warning);
    QCOMPARE(w.MsgCaption->text(), message);
    QCOMPARE(w.Cancel->text(), QStringLiteral("完成"));
    // The state cell is still empty because it reports on a download, and none was begun.
    QCOMPARE(w.cell(1, 1), QString());
    QVERIFY(!w.isVisible());
    // Starting the unchanged program is still offered, without calling the update finished.
    QCOMPARE(Prompt::Test::shown().at(1).text, AskNotDone);
    QCOMPARE(started, QStringList({mainPath()}));
}

// Faults that begin with "GET " are passed to the server as the mode for the program request; the
// others are names that failedDownload() turns into a changed release, key or disk limit.
void TestTfrmUpdate::failedDownload_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("state");
    QTest::newRow("404 on GET") << "GET 404" << NetworkFailed;
    QTest::newRow("500 on GET") << "GET 500" << NetworkFailed;
    QTest::newRow("redirect on GET") << "GET redirect" << NetworkFailed;
    QTest::newRow("dropped mid-body") << "GET drop" << NetworkFailed;
    QTest::newRow("stalled mid-body") << "GET stall" << NetworkFailed;
    QTest::newRow("unsigned") << "unsigned" << SignatureFailed;
    QTest::newRow("signed by another key") << "other key" << SignatureFailed;
    QTest::newRow("changed after signing") << "tampered" << SignatureFailed;
    QTest::newRow("old release replayed") << "older" << NotNewer;
    QTest::newRow("installed release replayed") << "same" << NotNewer;
    QTest::newRow("no public key") << "no key" << NoKey;
    QTest::newRow("unreadable public key") << "bad key" << NoKey;
    QTest::newRow("cannot write beside the program") << "blocked" << WriteFailed;
    // The client reads only as many bytes as announced, so the file arrives cut short without a
    // network error, and the signature check has to notice.
    QTest::newRow("shorter length announced") << "GET shortlength" << SignatureFailed;
}

void TestTfrmUpdate::failedDownload() {
    QFETCH(QString, fault);
    QFETCH(QString, state);
    server->setVersionPage("1.0.0.6");
    QByteArray release = kit->sign(ReleaseKit::standIn(QStringLiteral("1.0.0.6")));
    if (fault.startsWith(QStringLiteral("GET "))) server->setMode(GetProgram, fault.mid(4));
    // A timeout of 1 instead of 30 lets the stalled transfer be given up quickly.
    if (fault == QStringLiteral("GET stall")) configure(server->host(), kit->publicKeyPem(), 1);
    if (fault == QStringLiteral("unsigned")) release = ReleaseKit::standIn(QStringLiteral("1.0.0.6"));
    if (fault == QStringLiteral("other key"))
        release = ReleaseKit().sign(ReleaseKit::standIn(QStringLiteral("1.0.0.6")));
    // Flips a single bit after signing and leaves the length as it was, so nothing but the
    // signature check can tell.
    if (fault == QStringLiteral("tampered")) release[64] = char(release.at(64) ^ 0x20);
    if (fault == QStringLiteral("older")) release = kit->sign(ReleaseKit::standIn(QStringLiteral("1.0.0.4")));
    if (fault == QStringLiteral("same")) release = kit->sign(ReleaseKit::standIn(QStringLiteral("1.0.0.5")));
    if (fault == QStringLiteral("no key")) configure(server->host(), QString());
    if (fault == QStringLiteral("bad key")) configure(server->host(), QStringLiteral("publisher key goes here"));
    server->setRelease(release);

    TfrmUpdate w;
    if (fault == QStringLiteral("blocked")) {
        // The disk takes only the first few bytes (as a full one would); root cannot be kept out by permissions.
        const FileSizeLimit limit(4096);
        run(w);
    } else {
        run(w);
    }

    // Holds for all rows, the failed write included: the partial file has to be gone although the
    // disk refused more data. The size limit has been lifted by now.
    verifyInstalledUntouched();
    QCOMPARE(w.cell(1, 1), state);
    QCOMPARE(w.Title->text(), QStringLiteral("执行在线升级完毕."));
    QCOMPARE(w.MsgCaption->text(), QStringLiteral("升级未完成，原主程序未改动．"));
    QCOMPARE(w.Cancel->text(), QStringLiteral("完成"));
    QVERIFY(w.ProgressBar->isHidden());
    // After a failed download the window stays open to show the state, whereas a failed check
    // closes it, as failedCheck() expects.
    QVERIFY(w.isVisible());
    QVERIFY(Prompt::Test::shown().isEmpty());
    // The key is examined after HEAD and before GET, so with a missing or unreadable one the
    // program is never downloaded.
    const bool fetched = fault != QStringLiteral("no key") && fault != QStringLiteral("bad key");
    QCOMPARE(server->requestLines(),
             fetched ? QStringList({GetVersion, HeadProgram, GetProgram}) : QStringList({GetVersion, HeadProgram}));

    Prompt::Test::answer(Prompt::No);
    w.CancelClick();
    QVERIFY(!w.isVisible());
    QCOMPARE(Prompt::Test::shown().at(0).text, AskNotDone);
    QVERIFY(started.isEmpty());
}

void TestTfrmUpdate::releaseWithoutLength() {
    const QByteArray executable = ReleaseKit::standIn(QStringLiteral("1.0.0.6"));
    server->setVersionPage("1.0.0.6");
    server->setRelease(kit->sign(executable));
    // Both answers leave out the length, so the updater can neither show a size nor rely on one to
    // know that the download is complete.
    server->setMode(HeadProgram, QStringLiteral("nolength"));
    server->setMode(GetProgram, QStringLiteral("nolength"));

    TfrmUpdate w;
    run(w);

    QCOMPARE(w.cell(0, 1), Product + QStringLiteral(" 1.0.0.6 文件大小:（未知）"));
    QCOMPARE(w.cell(1, 1), QStringLiteral("完成"));
    QCOMPARE(readWhole(mainPath()), executable);
}

void TestTfrmUpdate::hostileServer_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("maxSize");
    QTest::addColumn<int>("deadline");
    QTest::addColumn<QString>("state");
    QTest::addColumn<qint64>("sentBelow");
    const QString tooLarge = QStringLiteral("失败-更新文件超过大小上限（96MB），未替换主程序。");
    // Being a qint64 it gives the products the exact type of the sentBelow column, and keeps 1024
    // * 1024 * MiB, which is 2 to the power of 40, from overflowing an int.
    constexpr qint64 MiB = 1024 * 1024;
    // Stopped near the limit, not left to run on (what the server sent also fills socket buffers and the reading
    // thread's buffer on a busy machine, hence the slack).
    QTest::newRow("endless body") << "endless" << 96 << 0 << tooLarge << 192 * MiB;
    // Refused on the announcement alone, before the body could fill anything.
    QTest::newRow("announces 1 TB") << "hugelength" << 96 << 0 << tooLarge << 16 * MiB;
    // One byte every 0.2 s never trips the inactivity timer; the deadline ends it.
    QTest::newRow("drip-feed") << "drip" << 0 << 2 << TimedOut << 1024 * 1024 * MiB;
}

void TestTfrmUpdate::hostileServer() {
    QFETCH(QString, mode);
    QFETCH(int, maxSize);
    QFETCH(int, deadline);
    QFETCH(QString, state);
    QFETCH(qint64, sentBelow);
    configure(server->host(), kit->publicKeyPem(), 30, maxSize, deadline);
    server->setVersionPage("1.0.0.6");
    server->setRelease(kit->sign(ReleaseKit::standIn(QStringLiteral("1.0.0.6"))));
    server->setMode(GetProgram, mode);

    TfrmUpdate w;
    // Reset after the window is built, so its own memory is not counted. The order of reset, first
    // reading, run and second reading is what makes the difference the growth of this run alone.
    QVERIFY(resetPeak());
    const long peakBefore = peakKiB();
    QVERIFY(peakBefore > 0);
    QElapsedTimer clock;
    clock.start();
    run(w);
    const qint64 seconds = clock.elapsed() / 1000;
    const long grownKiB = peakKiB() - peakBefore;

    QCOMPARE(w.cell(1, 1), state);
    verifyInstalledUntouched();
    // Asked after the clock was read, because the server may take a few seconds to notice that the
    // client has gone; that wait must not count as part of the run.
    const qint64 sent = server->bytesSent(mode);
    // Printed before the limits are checked, so the measured figures are in the log even when one
    // of them fails.
    qInfo("%s: server sent %lld bytes, peak memory grew by %ld KiB, %lld s", qPrintable(mode), sent, grownKiB, seconds);
    QVERIFY(sent >= 0);
    QVERIFY2(sent < sentBelow, qPrintable(QString::number(sent)));
    // The body goes to disk as it arrives: memory stays far below the 96 MiB the server pushed. (The address
    // sanitizer keeps freed memory in quarantine, so its builds say nothing about this.)
    if (!AddressSanitizer) QVERIFY2(grownKiB < 24 * 1024, qPrintable(QString::number(grownKiB)));
    QVERIFY2(seconds < 60, qPrintable(QString::number(seconds)));

    Prompt::Test::answer(Prompt::No);
    w.CancelClick();
}

void TestTfrmUpdate::secondRunLeavesEverythingAlone() {
    server->setVersionPage("1.0.0.6");
    server->setRelease(kit->sign(ReleaseKit::standIn(QStringLiteral("1.0.0.6"))));
    UpdateLock other;
    // The lock is held by a second object in this same process, so the updater has to be turned
    // away even by a holder that is not another process.
    QCOMPARE(int(other.acquire(AppInfo::programFolder())), int(UpdateLock::State::Held));

    TfrmUpdate w;
    run(w);

    // Only the message appears. The start of the program is not offered, as the other run may be
    // replacing it at that moment.
    QCOMPARE(Prompt::Test::shown().size(), 1);
    QCOMPARE(Prompt::Test::shown().at(0).title, QStringLiteral("在线升级"));
    QCOMPARE(Prompt::Test::shown().at(0).text, Busy);
    QCOMPARE(Prompt::Test::shown().at(0).icon, Prompt::Icon::Warning);
    QVERIFY(!w.isVisible());
    QVERIFY(server->requests().isEmpty());
    QVERIFY(started.isEmpty());
    verifyInstalledUntouched();

    // Once the first run has ended, the next one goes ahead.
    other.release();
    TfrmUpdate again;
    run(again);
    QCOMPARE(again.cell(1, 1), QStringLiteral("完成"));
    Prompt::Test::answer(Prompt::No);
    again.CancelClick();
}

void TestTfrmUpdate::linkedProgramUpdatedWhereItPoints() {
    // A program folder whose Trelwick is a link to a build kept elsewhere.
    const QString real = folder->path() + QStringLiteral("/builds/Trelwick-1.0.0.5");
    QVERIFY(QDir(folder->path()).mkpath(QStringLiteral("builds")));
    QVERIFY(QFile::rename(mainPath(), real));
    // The target is relative and is resolved from the folder that holds the link, so the updater
    // cannot take it as a path from its own working directory.
    QVERIFY(::symlink("builds/Trelwick-1.0.0.5", QFile::encodeName(mainPath()).constData()) == 0);
    const QByteArray executable = ReleaseKit::standIn(QStringLiteral("1.0.0.6"));
    server->setVersionPage("1.0.0.6");
    server->setRelease(kit->sign(executable));
    const auto permissions = QFile::permissions(real);

    TfrmUpdate w;
    run(w);

    QCOMPARE(w.cell(1, 1), QStringLiteral("完成"));
    QVERIFY(QFileInfo(mainPath()).isSymLink());
    QCOMPARE(QFile::symLinkTarget(mainPath()), QFileInfo(real).canonicalFilePath());
    QCOMPARE(readWhole(real), executable);
    QCOMPARE(VersionNote::readFromFile(mainPath()), QStringLiteral("1.0.0.6"));
    QCOMPARE(QFile::permissions(real), permissions);
    QCOMPARE(QDir(folder->path() + QStringLiteral("/builds")).entryList(QDir::Files | QDir::Hidden),
             QStringList({QStringLiteral("Trelwick-1.0.0.5")}));
    Prompt::Test::answer(Prompt::No);
    w.CancelClick();
}

void TestTfrmUpdate::progress() {
    TfrmUpdate w;
    w.IdHTTPWorkBegin(1000);
    QCOMPARE(w.ProgressBar->minimum(), 0);
    QCOMPARE(w.ProgressBar->maximum(), 1000);
    QCOMPARE(w.ProgressBar->value(), 0);
    w.IdHTTPWork(400);
    QCOMPARE(w.ProgressBar->value(), 400);
    // Unknown size: a busy bar, whatever arrives.
    w.IdHTTPWorkBegin(-1);
    // In a QProgressBar a minimum and maximum of 0 mean a busy indicator, so later progress must
    // not set a maximum again.
    QCOMPARE(w.ProgressBar->maximum(), 0);
    w.IdHTTPWork(123456);
    QCOMPARE(w.ProgressBar->maximum(), 0);
    w.IdHTTPWorkBegin(10);
    w.IdHTTPWork(11);
    // 11 bytes of an announced 10 show as 10. QProgressBar ignores values outside its range, so
    // without limiting the number first the bar would stay at 0.
    QCOMPARE(w.ProgressBar->value(), 10);
}

void TestTfrmUpdate::mainProgramMissing() {
    QVERIFY(QFile::remove(mainPath()));
    server->setVersionPage("1.0.0.6");

    TfrmUpdate w;
    run(w);

    QCOMPARE(Prompt::Test::shown().size(), 1);
    const Prompt::Shown& said = Prompt::Test::shown().at(0);
    QCOMPARE(said.title, QStringLiteral("错误"));
    QCOMPARE(said.text, QStringLiteral("未找到主程序,无法运行升级程序"));
    QCOMPARE(said.icon, Prompt::Icon::Warning);
    QVERIFY(!w.isVisible());
    // The missing program is noticed before anything is asked of the server, and with nothing to
    // start, the usual offer is left out as well.
    QVERIFY(server->requests().isEmpty());
    QVERIFY(!QFile::exists(mainPath()));
    QVERIFY(started.isEmpty());
}

void TestTfrmUpdate::cancelStopsRun_data() {
    QTest::addColumn<QString>("stalled");
    QTest::newRow("while checking") << GetVersion;
    QTest::newRow("while downloading") << GetProgram;
}

void TestTfrmUpdate::cancelStopsRun() {
    QFETCH(QString, stalled);
    server->setVersionPage("1.0.0.6");
    server->setRelease(kit->sign(ReleaseKit::standIn(QStringLiteral("1.0.0.6"))));
    server->setMode(stalled, QStringLiteral("stall"));

    TfrmUpdate w;
    bool pressed = false;
    // The operator presses the button once the stalled transfer has shown some progress.
    connect(w.ProgressBar, &QProgressBar::valueChanged, this, [&](int v) {
        // value(0) yields an empty string while the log is empty, so the comparison stops there
        // and last() is never called on an empty list. Checking the last request keeps progress of
        // an earlier transfer from triggering the click.
        if (!pressed && w.running() && v > 0 && server->requestLines().value(0) == GetVersion &&
            server->requestLines().last() == stalled) {
            // Set before the click, because cancelling may move the bar and bring this handler in
            // again.
            pressed = true;
            w.Cancel->click();
        }
    });
    run(w);

    QVERIFY(pressed);
    QVERIFY(!w.isVisible());
    // Cancelling a run closes the window without a question, unlike pressing the same button once
    // the run is over.
    QVERIFY(Prompt::Test::shown().isEmpty());
    QVERIFY(started.isEmpty());
    verifyInstalledUntouched();
    QCOMPARE(server->requestLines().last(), stalled);
}

// Creates a QApplication, which the widgets need, and runs the slots above. The moc output is
// included below because the class with Q_OBJECT is declared in a source file, not a header.
QTEST_MAIN(TestTfrmUpdate)
#include "tst_TfrmUpdate.moc"
