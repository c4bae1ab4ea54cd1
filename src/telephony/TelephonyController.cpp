#include "telephony/TelephonyController.h"

#include "common/Guard.h"
#include "common/Prompt.h"
#include "passengers/PassengerPanel.h"
#include "telephony/BatchClaims.h"
#include "telephony/TelephonyPanel.h"
#include "telephony/UboxApi.h"

#include <QKeyEvent>

TelephonyController::TelephonyController(std::unique_ptr<UboxApi> api, TelephonyPanel& panel, DebugMemo& memo,
                                         PassengerPanel& passengers, SelectedGroup& group, QObject* parent)
    : QObject(parent), m_api(std::move(api)), m_panel(panel), m_passengers(passengers), m_list(passengers),
      connection(*m_api, panel, memo), recording(group), dialer(*m_api, connection, panel, memo, passengers.model()),
      composer(panel, group, m_list), batch(*m_api, connection, dialer, panel, recording, m_list),
      recorder(*m_api, connection, panel, group, recording), confirmation(*m_api, connection, panel, group, recording, m_list),
      line(*m_api, connection, batch, panel, memo) {
    setObjectName(QStringLiteral("telephonyController"));
    dialer.setSteps(&batch);
    confirmation.setRefusal([this] { return batch.confirmRefusal(); });
    confirmation.setBatch(&batch);
    wire();
}

// Members end in reverse order: the library binding, declared first, outlives every part that calls it.
TelephonyController::~TelephonyController() = default;

void TelephonyController::FormClose() {
    connection.FormClose();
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
    // Confirmation reaches the database: its errors are shown and the program goes on.
    click(m_panel.ComfirmOrderID,
          [this] { guarded(m_panel.window(), [this] { confirmation.ComfirmOrderIDClick(); }); });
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
        bool taken = false;
        guarded(m_panel.window(), [&] { taken = confirmation.InputOrderIDKeyPress(key); });
        return taken;
    }
    return QObject::eventFilter(watched, e);
}
