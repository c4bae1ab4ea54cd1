#include "telephony/TelephonyController.h"

#include "common/AppInfo.h"
#include "common/Guard.h"
#include "common/Prompt.h"
#include "passengers/PassengerPanel.h"
#include "telephony/BatchClaims.h"
#include "telephony/RecordingPrivacy.h"
#include "telephony/TelephonyPanel.h"
#include "telephony/UboxApi.h"

#include <QDir>
#include <QKeyEvent>

TelephonyController::TelephonyController(std::unique_ptr<UboxApi> api, TelephonyPanel& panel, DebugMemo& memo,
                                         PassengerPanel& passengers, SelectedGroup& group, QObject* parent)
    : QObject(parent), m_api(std::move(api)), m_panel(panel), m_passengers(passengers), m_list(passengers),
      connection(*m_api, panel, memo), recording(group), dialer(*m_api, connection, panel, memo, passengers.model()),
      composer(panel, group, m_list), batch(*m_api, connection, dialer, panel, recording, m_list),
      recorder(*m_api, connection, panel, group, recording),
      confirmation(*m_api, connection, panel, group, recording, m_list), line(*m_api, connection, batch, panel, memo),
      follow(*m_api, connection, panel, memo, recording), view(*m_api, connection, panel, follow) {
    setObjectName(QStringLiteral("telephonyController"));
    dialer.setSteps(&batch);
    confirmation.setRefusal([this] { return batch.confirmRefusal(); });
    confirmation.setBatch(&batch);
    wire();
}

// Members end in reverse order: the library binding, declared first, outlives every part that calls it.
TelephonyController::~TelephonyController() = default;

bool TelephonyController::FormCloseQuery() {
    const bool batchRuns = batch.running();
    const bool inCall = connection.UboxOpened && connection.CallState == UboxConnection::Call::Running;
    if (!batchRuns && !inCall) return true;
    const QString what = batchRuns ? QStringLiteral("批量拨号尚未结束") : QStringLiteral("电话正在通话中");
    if (!Prompt::question(m_panel.window(), what + QStringLiteral("，退出将挂断电话。确定要退出吗？"))) return false;
    // Hung up as by "挂机": the batch stops where it stands and the call's recording is kept.
    line.HangUpClick();
    follow.CallEnded();
    return true;
}

void TelephonyController::FormClose() {
    follow.CallEnded();
    connection.FormClose();
}

void TelephonyController::KeepLeftoverRecordings() {
    RecordingPrivacy::narrow(AppInfo::recordBaseFolder());
    const QStringList kept = CallRecording::keepLeftovers(AppInfo::recordBaseFolder());
    if (kept.isEmpty()) return;
    QStringList shown;
    for (const QString& path : kept)
        shown.append(QDir::toNativeSeparators(path));
    Prompt::information(m_panel.window(), QStringLiteral("上次退出时有通话录音没有确认订单号，已另存为：\n") +
                                              shown.join(QLatin1Char('\n')));
}

void TelephonyController::confirm(const std::function<void()>& step) {
    guarded(m_panel.window(), step);
    // A confirmation files the call's recording, which stops with it; the call itself may go on.
    if (!follow.recording()) batch.RecordingStopped();
    // A number that was not booked stays in the box selected: the next one typed replaces it.
    if (!m_panel.InputOrderID->text().isEmpty()) {
        m_panel.InputOrderID->setFocus();
        m_panel.InputOrderID->selectAll();
    }
}

void TelephonyController::wire() {
    auto click = [this](QAbstractButton* b, auto handler) { connect(b, &QAbstractButton::clicked, this, handler); };
    click(m_panel.Connect, [this] { connection.ConnectClick(); });
    connect(m_panel.N30, &QAction::triggered, this, [this] { connection.N30Click(); });
    connect(m_panel.N31, &QAction::triggered, this, [this] { connection.N31Click(); });
    click(m_panel.HangUp, [this] { line.HangUpClick(); });
    click(m_panel.RecordVoice, [this] { recorder.RecordVoiceClick(); });
    click(m_panel.CALLNUMBER, [this] {
        batch.NewCall();
        dialer.CALLNUMBERClick();
    });
    click(m_panel.RzToolButton1, [this] { dialer.RzToolButton1Click(); });
    click(m_panel.RzToolButton2, [this] { dialer.RzToolButton2Click(); });
    click(m_panel.RzToolButton3, [this] { dialer.RzToolButton3Click(); });
    click(m_panel.RzToolButton31, [this] { dialer.RzToolButton31Click(); });
    for (QToolButton* key : m_panel.keypad)
        click(key, [this, key] { dialer.Num1Click(key); });
    click(m_panel.TB0, [this] { composer.TB0Click(); });
    click(m_panel.TB1, [this] { composer.TB1Click(); });
    click(m_panel.TB2, [this] { composer.TB2Click(); });
    click(m_panel.RzToolButton29, [this] { composer.RzToolButton29Click(); });
    click(m_panel.RzToolButton30, [this] { composer.RzToolButton30Click(); });
    connect(&m_passengers, &PassengerPanel::rowDoubleClicked, this, [this](int) { composer.RzListViewDblClick(); });
    click(m_panel.RzToolButton4, [this] { batch.RzToolButton4Click(); });
    connect(&batch.Timer, &QTimer::timeout, this, [this] { batch.TimerTimer(); });
    connect(&connection, &UboxConnection::callChanged, this, [this] {
        if (connection.CallState != UboxConnection::Call::Running) batch.CallOver();
    });
    connect(&connection, &UboxConnection::keysOut, this, [this] { batch.Pacing.keysOut(); });
    // Confirmation reaches the database: its errors are shown and the program goes on.
    click(m_panel.ComfirmOrderID, [this] { confirm([this] { confirmation.ComfirmOrderIDClick(); }); });
    // A dial that fails is said when it fails; a batch that was running says so itself.
    connect(&connection, &UboxConnection::callNotAnswered, this, [this](const QString& reason) {
        if (batch.running()) return;
        Prompt::warning(m_panel.window(), QStringLiteral("呼叫%1没有接通：%2。").arg(connection.CallNumber, reason));
    });
    m_panel.InputOrderID->installEventFilter(this);
    // A list read again after this seat was away (frozen, cut off) may show passengers of its batch taken by another
    // seat: said at once, not first at the confirmation.
    m_takenCheck.setSingleShot(true);
    connect(&m_passengers.model(), &QAbstractItemModel::modelReset, this, [this] { m_takenCheck.start(0); });
    connect(&m_takenCheck, &QTimer::timeout, this, [this] {
        const QList<qint64> taken = batch.takenUntold();
        if (!taken.isEmpty()) Prompt::warning(m_panel.window(), BatchClaims::takenMessage(m_passengers.model(), taken));
    });
}

bool TelephonyController::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_panel.InputOrderID && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        confirm([&] { confirmation.InputOrderIDKeyPress(key); });
        return true;
    }
    return QObject::eventFilter(watched, e);
}
