#include "updater/TfrmUpdate.h"

#include "common/AppInfo.h"
#include "common/Icons.h"
#include "common/Pause.h"
#include "common/Prompt.h"
#include "common/VersionNote.h"
#include "updater/HttpTransfer.h"
#include "updater/ReleaseSignature.h"
#include "updater/Replacement.h"
#include "updater/SizeText.h"
#include "updater/UpdateSettings.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QProcess>
#include <QScreen>

#include <algorithm>
#include <limits>

namespace {

const QString VersionPath = QStringLiteral("/Trelwick/versioninfo.asp");
const QString ProgramPath = QStringLiteral("/Trelwick/Trelwick.exe");
// The version page holds one version text; anything longer is not one.
constexpr qint64 VersionPageLimit = 1024;

const QString UpdateTitle = QStringLiteral("在线升级");
const QString Quoted = QStringLiteral("\"") + AppInfo::ProductTitle + QStringLiteral("\"");
const QString Done = QStringLiteral("完成");
const QString Finished = QStringLiteral("执行在线升级完毕.");
const QString NetworkFailed = QStringLiteral("失败-HTTP 网络出错或源文件不存在.");
const QString WriteFailed = QStringLiteral("失败-无法写入新的主程序，原程序未改动。");

// Timer intervals are ints of milliseconds; a setting of many years is simply very long.
int milliseconds(int seconds) {
    // The product is formed in 64 bits before it is capped: 3000000 seconds would be 3000000000
    // ms, which does not fit an int, and becomes 2147483647.
    return int(std::min<qint64>(qint64(seconds) * 1000, std::numeric_limits<int>::max()));
}

int clampToInt(qint64 v) {
    // Progress bars count in ints. A negative size becomes 0 and a size of 3 GiB becomes
    // 2147483647.
    return int(std::clamp<qint64>(v, 0, std::numeric_limits<int>::max()));
}

} // namespace

TfrmUpdate::TfrmUpdate(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmUpdate"));
    setWindowTitle(AppInfo::ProductTitle + QStringLiteral("-在线升级"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowIcon(Icons::tool(QStringLiteral("升"), QColor(48, 93, 184)));
    setFixedSize(481, 386);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, 481, 57);
    Panel1->setAutoFillBackground(true);
    QPalette white = Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel1->setPalette(white);
    Label1 = new QLabel(AppInfo::ProductTitle + QStringLiteral("在线升级"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->setGeometry(12, 9, 361, 18);
    Title = new QLabel(QStringLiteral("正在等待执行更新"), Panel1);
    Title->setObjectName(QStringLiteral("_Title"));
    Title->setGeometry(28, 32, 361, 18);
    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(428, 8, 41, 41);
    Image1->setPixmap(windowIcon().pixmap(41, 41));

    StringGrid = new QTableWidget(2, 2, this);
    StringGrid->setObjectName(QStringLiteral("_StringGrid"));
    StringGrid->setGeometry(8, 66, 465, 60);
    StringGrid->setColumnWidth(0, 259);
    StringGrid->setColumnWidth(1, 194);
    StringGrid->verticalHeader()->hide();
    StringGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid->verticalHeader()->setDefaultSectionSize(18);
    StringGrid->horizontalHeader()->setFixedHeight(18);
    StringGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    StringGrid->setShowGrid(true);
    StringGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // SetCell() uses the item of a cell without a null test, so the cells are filled here, before
    // the first text is set.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            StringGrid->setItem(r, c, new QTableWidgetItem);

    GroupBox1 = new QGroupBox(QStringLiteral("状态"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(8, 136, 465, 200);
    MsgCaption = new QLabel(QStringLiteral("正在更新"), GroupBox1);
    MsgCaption->setObjectName(QStringLiteral("_MsgCaption"));
    MsgCaption->setGeometry(16, 40, 433, 60);
    MsgCaption->setWordWrap(true);
    MsgCaption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ProgressBar = new QProgressBar(GroupBox1);
    ProgressBar->setObjectName(QStringLiteral("_ProgressBar"));
    ProgressBar->setGeometry(16, 130, 433, 20);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);

    Cancel = new QPushButton(QStringLiteral("取消"), this);
    Cancel->setObjectName(QStringLiteral("_Cancel"));
    Cancel->setGeometry(390, 349, 83, 27);
    connect(Cancel, &QPushButton::clicked, this, &TfrmUpdate::CancelClick);

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(100);
    // Single-shot, because the handler is the entire run and must not be entered again by a second
    // tick.
    Timer->setSingleShot(true);
    connect(Timer, &QTimer::timeout, this, &TfrmUpdate::TimerTimer);

    // Detached, so the started program lives on after this one exits. It is a replaceable member,
    // read only when the user agrees to the start.
    startProgram = [](const QString& path) { QProcess::startDetached(path, {}); };
    // Comes last because it writes the headings into the grid built above.
    FormCreate();
}

void TfrmUpdate::FormCreate() {
    StringGrid->setHorizontalHeaderLabels({QStringLiteral("下载内容"), QStringLiteral("状态")});
    m_folder = AppInfo::programFolder();
    // This path is used for reading the installed version, for the replacement and for starting
    // the program afterwards.
    m_mainPath = m_folder + QStringLiteral("Trelwick");
}

QString TfrmUpdate::cell(int column, int row) const {
    if (row == 0) {
        const QTableWidgetItem* h = StringGrid->horizontalHeaderItem(column);
        return h ? h->text() : QString();
    }
    // Row 0 is the heading, so grid row 1 is item row 0.
    const QTableWidgetItem* item = StringGrid->item(row - 1, column);
    return item ? item->text() : QString();
}

// Rows count from 1 here, as in cell(), but the heading row cannot be set: row 0 would look up
// item row -1, which has no item. The tooltip shows text too long for the column.
void TfrmUpdate::SetCell(int column, int row, const QString& text) {
    QTableWidgetItem* item = StringGrid->item(row - 1, column);
    item->setText(text);
    item->setToolTip(text);
}

// repaint() draws at once. A plain update would wait for the event loop, which the run does not
// return to between its steps.
void TfrmUpdate::SetStep(const QString& title, const QString& message) {
    Title->setText(title);
    Title->repaint();
    MsgCaption->setText(message);
    MsgCaption->repaint();
}

void TfrmUpdate::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A window can be shown again after being hidden or minimised; only the first time may centre
    // it and start the run.
    if (!m_started) {
        m_started = true;
        if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
        Timer->start();
    }
}

QString TfrmUpdate::GetBuildInfo() const {
    return VersionNote::readFromFile(m_mainPath);
}

// Each early exit sets m_cancelled before close(), so that FormCloseQuery() does not offer to
// start the program. From the moment m_running is set, the exits have to clear it and release the
// lock before closing, since a close during a run is refused.
void TfrmUpdate::TimerTimer() {
    Timer->stop();
    if (m_ran) return; // the run happens once
    m_ran = true;
    if (AppInfo::isPackaged()) {
        // The package manager owns these files: replacing one would break its record of the installation.
        Title->setText(QStringLiteral("感谢使用") + AppInfo::ProductTitle + QStringLiteral("-在线升级．"));
        MsgCaption->setText(PackagedUpdateText);
        ProgressBar->hide();
        Cancel->setText(Done);
        Prompt::message(this, UpdateTitle, PackagedUpdateText, Prompt::Icon::Information);
        // Needed because the button already reads as finished, which alone would bring up the
        // offer to start the program.
        m_cancelled = true;
        close();
        return;
    }
    if (!QFileInfo(m_mainPath).isFile()) {
        Prompt::message(this, QStringLiteral("错误"), QStringLiteral("未找到主程序,无法运行升级程序"),
                        Prompt::Icon::Warning);
        m_cancelled = true;
        close();
        return;
    }
    QString lockError;
    // Taken before anything in the folder is touched. Busy and Failed both end the run, but only
    // Failed has a system text to show.
    const UpdateLock::State lock = m_lock.acquire(m_folder, &lockError);
    if (lock != UpdateLock::State::Held) {
        Prompt::message(this, UpdateTitle,
                        lock == UpdateLock::State::Busy
                            ? QStringLiteral("另一个升级程序正在运行，请等它结束后再试．")
                            : QStringLiteral("无法在程序文件夹中建立升级锁文件，未能升级：") + lockError,
                        Prompt::Icon::Warning);
        m_cancelled = true;
        close();
        return;
    }
    Replacement::removeLeftovers(m_mainPath);
    // From here on a close request cancels the run instead of closing the window.
    m_running = true;
    SetStep(QStringLiteral("正在获取服务器更新资料..."), QStringLiteral("正在获取服务器更新资料"));
    ProgressBar->setValue(1);
    StringGrid->repaint();
    ProgressBar->setValue(100);
    Pause::wait(500);

    // Read at the start of the run, so the check and the download work with the same values.
    const UpdateSettings settings = UpdateSettings::load();
    delete IdHTTP;
    IdHTTP = new HttpTransfer(settings.host, milliseconds(settings.timeoutSeconds),
                              milliseconds(settings.deadlineSeconds), this);
    // Connected before the first request, so that progress is shown from the start.
    connect(IdHTTP, &HttpTransfer::workBegin, this, &TfrmUpdate::IdHTTPWorkBegin);
    connect(IdHTTP, &HttpTransfer::work, this, &TfrmUpdate::IdHTTPWork);

    // Read once, before any replacement, and used twice: against the version page and later
    // against the downloaded release itself.
    const VersionText::Numbers installed = VersionText::installed(GetBuildInfo());
    QByteArray answer;
    // Stays -1, which SizeText() shows as unknown, unless the server check fills it in.
    qint64 size = -1;
    const Check check = CheckServer(settings, installed, answer, size);
    // A cancelled run skips this branch and the next one and goes straight to the clean-up at the
    // end, so no result message appears for it.
    if (!m_cancelled && check != Check::Newer) {
        // Cleared before the message and the close below; otherwise FormCloseQuery() would take
        // the close for a cancellation and refuse it.
        m_running = false;
        m_lock.release();
        ShowCheckResult(check);
        close();
        return;
    }
    if (!m_cancelled) {
        SetCell(0, 1,
                AppInfo::ProductTitle + QStringLiteral(" ") + QString::fromLatin1(answer) +
                    QStringLiteral(" 文件大小:") + SizeText(size));
        const QString state = Download(settings, installed);
        SetCell(1, 1, state);
        StringGrid->repaint();
        if (!m_cancelled) {
            // Any other text is a failure or a cancellation. The state cell keeps the exact
            // reason, while the message below stays general.
            m_succeeded = state == Done;
            SetStep(Finished, m_succeeded ? Finished : QStringLiteral("升级未完成，原主程序未改动．"));
            ProgressBar->hide();
            Cancel->setText(Done);
        }
    }
    m_running = false;
    m_lock.release();
    // Carries out the close that was refused during the run. After an uncancelled run the window
    // stays open with its result until the user closes it.
    if (m_cancelled || m_closeWhenDone) close();
}

// answer and size are meaningful to the caller only with Newer. Cancellation is reported as
// Unreachable, which is never shown because the caller tests m_cancelled first.
TfrmUpdate::Check TfrmUpdate::CheckServer(const UpdateSettings& settings, const VersionText::Numbers& installed,
                                          QByteArray& answer, qint64& size) {
    if (m_cancelled) return Check::Unreachable;
    if (settings.host.isEmpty()) return Check::NoHost;
    const HttpTransfer::Result page = IdHTTP->get(VersionPath, VersionPageLimit);
    // Tested before ok, so that an oversized page counts as a bad answer and not as a server out
    // of reach.
    if (page.overLimit) return Check::BadAnswer;
    if (!page.ok || m_cancelled) return Check::Unreachable;
    answer = VersionText::withoutLineBreak(page.body);
    const std::optional<VersionText::Numbers> newest = VersionText::parse(answer);
    if (!newest) return Check::BadAnswer;
    // An equal or older version on the server ends the check here, without asking about the
    // program file.
    if (!VersionText::isNewer(*newest, installed)) return Check::Current;
    // Confirms that the program file can be fetched and learns its size before an update is
    // announced.
    const HttpTransfer::Result head = IdHTTP->head(ProgramPath);
    if (!head.ok || m_cancelled) return Check::Unreachable;
    size = head.contentLength;
    return Check::Newer;
}

void TfrmUpdate::ShowCheckResult(Check check) {
    QString text;
    switch (check) {
    case Check::Current:
        text = QStringLiteral("您的计算机的") + Quoted + QStringLiteral("软件及组件都是最新的，没有可升级文件．");
        break;
    case Check::Unreachable:
        text = QStringLiteral("无法连接升级服务器或服务器出错，未能检查更新，请稍后再试．");
        break;
    case Check::BadAnswer:
        text = QStringLiteral("升级服务器返回的版本信息无效，未能检查更新．");
        break;
    case Check::NoHost:
    // The caller never passes Newer; it is listed so that the switch names each value of Check.
    case Check::Newer:
        text = QStringLiteral("未设置升级服务器地址，未能检查更新．");
        break;
    }
    Title->setText(QStringLiteral("感谢使用") + AppInfo::ProductTitle + QStringLiteral("-在线升级．"));
    MsgCaption->setText(text);
    ProgressBar->hide();
    Cancel->setText(Done);
    // Being up to date counts as success; it chooses the icon here and the wording of the question
    // on closing.
    m_succeeded = check == Check::Current;
    Prompt::message(this, UpdateTitle, text, m_succeeded ? Prompt::Icon::Information : Prompt::Icon::Warning);
}

QString TfrmUpdate::Download(const UpdateSettings& settings, const VersionText::Numbers& installed) {
    SetStep(QStringLiteral("正在下载更新文件..."), QStringLiteral("正在下载更新文件..."));
    // Without the publisher's key nothing could be trusted, so nothing is fetched.
    if (!ReleaseSignature::isUsableKey(settings.publicKey))
        return QStringLiteral("失败-未设置或无法读取发布者公钥，无法校验更新文件。");
    // The release goes to disk as it arrives, into a file of its own beside the one it is to replace.
    Replacement file(m_mainPath);
    if (!file.open()) return WriteFailed;
    SetCell(1, 1, QStringLiteral("下载中(HTTP)..."));
    StringGrid->repaint();
    const HttpTransfer::Result got =
        IdHTTP->get(ProgramPath, settings.maxSizeBytes(),
                    [&file](const char* data, qint64 size) { return file.write(data, size); });
    if (m_cancelled) return QStringLiteral("已取消");
    switch (got.failure) {
    case HttpTransfer::Failure::None:
        break;
    case HttpTransfer::Failure::OverLimit:
        return QStringLiteral("失败-更新文件超过大小上限（%1MB），未替换主程序。").arg(settings.maxSizeMegabytes);
    case HttpTransfer::Failure::Deadline:
        return QStringLiteral("失败-下载超时，未替换主程序。");
    case HttpTransfer::Failure::Write:
        return WriteFailed;
    case HttpTransfer::Failure::Network:
    case HttpTransfer::Failure::Status:
        return NetworkFailed;
    }
    SetCell(1, 1, QStringLiteral("下载完成,后续处理..."));
    StringGrid->repaint();

    const QByteArrayView release = file.written();
    if (ReleaseSignature::verify(release, settings.publicKey) != ReleaseSignature::Result::Valid)
        return QStringLiteral("失败-更新文件签名无效，未替换主程序。");
    const qint64 executableSize = release.size() - ReleaseSignature::TrailerSize;
    // A genuine but older release replayed by the server must not take the place of a newer program.
    const QByteArray executable = QByteArray::fromRawData(release.data(), executableSize);
    if (!VersionText::isNewer(VersionText::installed(VersionNote::readFromBytes(executable)), installed))
        return QStringLiteral("失败-更新文件的版本不比现有程序新，未替换主程序。");
    if (m_cancelled) return QStringLiteral("已取消");
    if (!file.commit(executableSize)) return WriteFailed;
    return Done;
}

void TfrmUpdate::IdHTTPWorkBegin(qint64 expected) {
    // An unknown size of -1 gives the range 0 to 0, which Qt draws as a busy bar.
    ProgressBar->setRange(0, clampToInt(expected));
    ProgressBar->setValue(0);
}

void TfrmUpdate::IdHTTPWork(qint64 count) {
    // A maximum of 0 means the busy bar, which has no value to set. Otherwise the value is capped,
    // because QProgressBar ignores values outside its range.
    if (ProgressBar->maximum() > 0) ProgressBar->setValue(qMin(clampToInt(count), ProgressBar->maximum()));
}

void TfrmUpdate::CancelClick() {
    // Goes through closeEvent(), so the button and the window's own close box behave alike, during
    // a run and after it.
    close();
}

bool TfrmUpdate::FormCloseQuery() {
    if (m_running) {
        m_cancelled = true;
        m_closeWhenDone = true;
        // Ends a transfer in progress. The flags are set first, so the run finds them when the
        // transfer returns. IdHTTP is still null while the run has not yet created it.
        if (IdHTTP) IdHTTP->abort();
        return false;
    }
    // The question is asked once; a further close is simply accepted.
    if (m_closed) return true;
    m_closed = true;
    // Without the finished label no run came to an end, for example when the window is closed
    // before the timer fires, and nothing is offered.
    if (Cancel->text() == Done && !m_cancelled) {
        const QString text = (m_succeeded ? QStringLiteral("在线升级完成，是否现在运行")
                                          : QStringLiteral("在线升级未完成，是否现在运行")) +
                             Quoted + QStringLiteral("?");
        if (Prompt::message(this, UpdateTitle, text, Prompt::Icon::Question, Prompt::Yes | Prompt::No) == Prompt::Yes)
            startProgram(m_mainPath);
    }
    return true;
}

void TfrmUpdate::closeEvent(QCloseEvent* e) {
    if (FormCloseQuery())
        e->accept();
    else
        e->ignore();
}
