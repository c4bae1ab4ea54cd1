#include "telephony/BatchDialer.h"

#include "common/Guard.h"
#include "common/Prompt.h"
#include "datastore/DbError.h"
#include "datastore/SeatClaims.h"
#include "passengers/CardId.h"
#include "passengers/PassengerModel.h"
#include "telephony/BatchClaims.h"
#include "telephony/CallRecording.h"
#include "telephony/Dialer.h"
#include "telephony/LineTexts.h"
#include "telephony/PanelLook.h"
#include "telephony/PassengerList.h"
#include "telephony/RecordingCheck.h"
#include "telephony/TelephonyPanel.h"
#include "telephony/UboxApi.h"
#include "telephony/UboxConnection.h"

#include <QDateTime>
#include <QFile>
#include <QUuid>

namespace {

// The last passenger's cell once its keys are out and the call's recording runs.
const QString RecordingRunsText = QStringLiteral("完成拨号,并开始录音中...");

} // namespace

BatchDialer::BatchDialer(UboxApi& api, UboxConnection& connection, Dialer& dialer, TelephonyPanel& panel,
                         CallRecording& recording, PassengerList& list)
    : Pacing(api), m_api(api), m_connection(connection), m_dialer(dialer), m_panel(panel), m_recording(recording),
      m_list(list) {
    Timer.setObjectName(QStringLiteral("_Timer"));
    Timer.setInterval(1000);
}

int BatchDialer::DialRow() const {
    return m_hasRow ? m_list.model().rowOfUniqid(m_uniqid) : -1;
}

void BatchDialer::setMonitor(int row, const QString& text) {
    if (row >= 0) m_list.model().setSubItem(row, PassengerRow::Monitor, text);
}

QString BatchDialer::GetCardID() {
    m_hasRow = false;
    PassengerModel& rows = m_list.model();
    for (int i = 0; i < rows.count(); ++i) {
        if (!rows.isTicked(i) || !rows.subItem(i, PassengerRow::Monitor).isEmpty()) continue;
        m_list.setSelected(i, true);
        m_hasRow = true;
        m_uniqid = rows.uniqid(i);
        return CardId::read(rows.subItem(i, PassengerRow::CardID));
    }
    return {};
}

void BatchDialer::RzToolButton4Click() {
    PassengerModel& rows = m_list.model();
    // A keyed passenger's cell says when and where it was keyed; the question below names it.
    for (int i : rows.tickedRows())
        if (!rows.isKeyed(i)) rows.setSubItem(i, PassengerRow::Monitor, QString());
    if (!m_connection.UboxOpened) {
        if (GetCardID().isEmpty())
            Prompt::warning(m_panel.window(), QStringLiteral("请勾选要拨号的乘客"));
        else
            m_connection.AskOpenUbox();
        return;
    }
    if (!callReady()) return;
    if (!leaveOutFailingNumbers()) return;
    if (!leaveOutKeyed()) return;
    // Checked before anything is claimed: a batch that does not start holds no passenger from other seats.
    if (!recordingFolderReady()) return;
    // An earlier call's recording still in the temporary file is kept now, and said now: at the end of the batch
    // the operator is typing the order number.
    if (m_panel.chkRecord->isChecked() && !m_recording.running()) {
        const QString keptAs = m_recording.setAside();
        if (!keptAs.isEmpty())
            Prompt::information(m_panel.window(),
                                QStringLiteral("上一次通话的录音没有确认订单号，已另存为\"%1\"。").arg(keptAs));
    }
    // Nobody is dialled whose claim could not be made (the office server out of reach): the batch does not start.
    if (!guarded(m_panel.window(), [&] { BatchClaims::claimTicked(rows, m_panel.window()); })) return;
    if (GetCardID().isEmpty()) {
        Prompt::warning(m_panel.window(), QStringLiteral("请勾选要拨号的乘客"));
        return;
    }
    m_keyed.clear();
    m_broken.clear();
    m_batch.clear();
    for (int i : rows.tickedRows())
        m_batch.append(rows.uniqid(i));
    m_told.clear();
    m_callKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_callAt = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    m_marked = false;
    m_running = true;
    m_recording.newCall();
    Pacing.setSettings(PacingSettings::load());
    PanelLook::showNotice(m_panel, QString());
    DialStep = 0;
    startPause(false);
}

void BatchDialer::startPause(bool keysPending) {
    if (Pacing.following()) {
        // Often enough that a step follows the prompt's end by a few frames, not by a second.
        Pacing.begin(keysPending, (DialStep == 0 ? 6 : 3) * 1000);
        Timer.setInterval(40);
    } else {
        Timer.setInterval(1000);
    }
    Timer.start();
}

bool BatchDialer::leaveOutKeyed() {
    PassengerModel& rows = m_list.model();
    std::vector<int> keyed;
    QString list;
    for (int i : rows.tickedRows()) {
        const SeatClaims::Keyed* mark = rows.keyedMark(i);
        if (!mark) continue;
        keyed.push_back(i);
        list += QStringLiteral("\n%1  %2").arg(rows.subItem(i, PassengerRow::Name), PassengerModel::keyedText(*mark));
    }
    if (keyed.empty()) return true;
    // Keyed in full on a call whose order number nobody confirmed: keyed again, the railway may book them twice.
    const QString question = QStringLiteral("以下乘客已在一次没有确认订单号的通话中拨号，可能已订票，请先听录音核实：") +
                             list +
                             QStringLiteral("\n\n是否不拨这些乘客，继续拨其他乘客？（选“否”不开始拨号）");
    if (!Prompt::question(m_panel.window(), question)) return false;
    for (int row : keyed)
        rows.setTicked(row, false);
    return true;
}

bool BatchDialer::markBeforeKeys(int row) {
    PassengerModel& rows = m_list.model();
    const qint64 id = m_uniqid;
    bool marked = false;
    QString problem;
    try {
        marked = SeatClaims::program().markKeyed(id, m_callKey, m_callAt);
    } catch (const DbError& e) {
        problem = e.text();
    }
    if (marked) {
        m_marked = true;
        m_markedId = id;
        rows.setKeyedRow(id, SeatClaims::Keyed{SeatClaims::program().seat(), m_callAt, {}});
        return true;
    }
    stopRun();
    stopped();
    m_hasRow = false;
    const QString name = rows.subItem(row, PassengerRow::Name);
    if (!problem.isEmpty()) {
        setMonitor(row, QStringLiteral("无法记下拨号，未拨号"));
        m_broken = QStringLiteral("数据库无法记下拨号");
        Prompt::warning(m_panel.window(),
                        QStringLiteral("无法在数据库中记下乘客 %1 将被拨号，为免重复订票，批量拨号已停止，这位乘客没有拨号。\n")
                                .arg(name) +
                            problem);
    } else {
        setMonitor(row, QStringLiteral("已被其他座席接手或已订票，未拨号"));
        m_broken = QStringLiteral("乘客已被其他座席接手");
        m_told.insert(id);
        QString more;
        const QList<qint64> others = takenUntold();
        if (!others.isEmpty()) more = QLatin1Char('\n') + BatchClaims::takenMessage(rows, others);
        Prompt::warning(m_panel.window(),
                        QStringLiteral("乘客 %1 已不由本座席拨打（被其他座席接手或已订票），没有拨号，批量拨号已停止。")
                                .arg(name) +
                            more);
    }
    BatchClaims::releaseUnkeyed(rows, m_keyed);
    return false;
}

void BatchDialer::unmarkPartial() {
    if (!std::exchange(m_marked, false)) return;
    // None or only some of its keys went out: the railway has not booked it. Out of reach, it stays keyed: an
    // operator then says so after listening, which errs on the safe side.
    try {
        SeatClaims::program().unmarkKeyed(m_markedId, m_callKey);
        m_list.model().setKeyedRow(m_markedId, std::nullopt);
    } catch (const DbError&) {
    }
}

void BatchDialer::stopped() { m_running = false; }

QList<qint64> BatchDialer::takenUntold() {
    const PassengerModel& rows = m_list.model();
    QList<qint64> out;
    for (qint64 id : m_batch) {
        if (m_told.contains(id)) continue;
        const int r = rows.rowOfUniqid(id);
        if (r < 0 || !(rows.isHeldElsewhere(r) || rows.statusIcon(r) == 2)) continue;
        m_told.insert(id);
        out.append(id);
    }
    return out;
}

void BatchDialer::NewCall() {
    if (m_running) return;
    m_keyed.clear();
    m_batch.clear();
}

void BatchDialer::Settled(const QList<qint64>& ids) {
    const QSet<qint64> done(ids.cbegin(), ids.cend());
    const auto booked = [&](qint64 id) { return done.contains(id); };
    m_keyed.removeIf(booked);
    m_batch.removeIf(booked);
}

bool BatchDialer::leaveOutFailingNumbers() {
    PassengerModel& rows = m_list.model();
    std::vector<std::pair<int, QString>> failing;
    QString list;
    for (int i : rows.tickedRows()) {
        const QString id = rows.subItem(i, PassengerRow::CardID);
        const QString why = CardId::problem(id);
        if (why.isEmpty()) continue;
        failing.emplace_back(i, why);
        list += QStringLiteral("\n%1  %2  %3").arg(rows.subItem(i, PassengerRow::Name), CardId::read(id), why);
    }
    if (failing.empty()) return true;
    // A number the line cannot key would stop the call half-way; ask while nobody is on the line yet.
    const QString question = QStringLiteral("以下乘客的身份证号无法拨号或不正确：") + list +
                             QStringLiteral("\n\n是否不拨这些乘客，继续拨其他乘客？（选\"否\"不开始拨号）");
    if (!Prompt::question(m_panel.window(), question)) return false;
    // Unticked, so that the order confirmation does not book a passenger who was never keyed.
    for (const auto& [row, why] : failing) {
        rows.setTicked(row, false);
        rows.setSubItem(row, PassengerRow::Monitor, QStringLiteral("未拨号：") + why);
    }
    return true;
}

void BatchDialer::stopRun() {
    Timer.stop();
    Tag = 0;
}

void BatchDialer::Stop() {
    if (!Timer.isActive()) return;
    stopRun();
    stopped();
    unmarkPartial();
    setMonitor(DialRow(), QStringLiteral("已挂机，停止拨号"));
    m_broken = QStringLiteral("已挂机");
    m_hasRow = false;
    BatchClaims::releaseUnkeyed(m_list.model(), m_keyed);
}

void BatchDialer::CallEnded(const QString& reason) {
    // Between two keys the timer runs; a stopped timer means no sequence is under way (or it already stopped).
    if (!Timer.isActive()) return;
    stopRun();
    stopped();
    unmarkPartial();
    // A passenger of whom no key went out is left as it was read: only the passenger half keyed is said to be.
    setMonitor(DialRow(), DialStep == 0 ? QStringLiteral("通话已结束，未拨号") : QStringLiteral("通话已结束，未完成"));
    m_broken = reason;
    m_hasRow = false;
    Prompt::warning(m_panel.window(), LineTexts::callEndedMessage(reason));
}

void BatchDialer::CallOver() {
    // No recording outlives its call, so every cell that still says one runs is wrong now, whichever call it was.
    recordingNoLonger(QStringLiteral("完成拨号，通话已结束"));
}

void BatchDialer::RecordingStopped() { recordingNoLonger(QStringLiteral("完成拨号，录音已停止")); }

void BatchDialer::recordingNoLonger(const QString& text) {
    PassengerModel& rows = m_list.model();
    for (int i = 0; i < rows.count(); ++i)
        if (rows.subItem(i, PassengerRow::Monitor) == RecordingRunsText)
            rows.setSubItem(i, PassengerRow::Monitor, text);
}

void BatchDialer::DatabaseLost() {
    // Between two keys the timer runs; while keys go out it rests and the passenger being keyed is still held.
    if (!Timer.isActive() && !m_hasRow) return;
    stopRun();
    // The passenger being keyed stays keyed: the database cannot be told otherwise now.
    stopped();
    m_marked = false;
    setMonitor(DialRow(), QStringLiteral("数据库连接已断开，停止拨号"));
    m_broken = QStringLiteral("与办公室数据库的连接已断开");
    m_hasRow = false;
    BatchClaims::releaseUnkeyed(m_list.model(), m_keyed);
    Prompt::warning(m_panel.window(), QStringLiteral("与办公室数据库的连接已断开，批量拨号已停止。\n"
                                                     "连接恢复后，请重新拨打订票电话并重新批量拨号。"));
}

void BatchDialer::DialStepFailed(const QString& message) {
    m_broken = message;
    m_hasRow = false;
    stopped();
    unmarkPartial();
}

QString BatchDialer::confirmRefusal() const {
    if (m_running)
        return QStringLiteral("批量拨号尚未结束，订票电话还没有收到全部乘客。请等最后一位乘客拨完、听到订单号后再确认。");
    if (m_broken.isEmpty()) return {};
    return QStringLiteral("上一次批量拨号在最后一个身份证号拨出前已中断(") + m_broken +
           QStringLiteral(")，订票电话没有收到全部乘客，不能确认订单号。请重新拨打订票电话并重新批量拨号。");
}

void BatchDialer::TimerTimer() {
    ++Tag;
    const int row = DialRow();
    if (row < 0) {
        // The passenger left the list (a reload): nobody to key for.
        stopRun();
        stopped();
        unmarkPartial();
        return;
    }
    if (Pacing.following()) {
        followMenu(row);
        return;
    }
    switch (DialStep) {
    case 0:
        setMonitor(row, QStringLiteral("等待拨1(4s):") + QString::number(Tag));
        if (Tag >= 6) sendStep(row);
        break;
    case 1:
        setMonitor(row, QStringLiteral("等待拨身份证号(1s):") + QString::number(Tag));
        if (Tag >= 3) sendStep(row);
        break;
    case 2:
        setMonitor(row, QStringLiteral("等待拨1(1s)::") + QString::number(Tag));
        if (Tag >= 3) sendStep(row);
        break;
    default:
        break;
    }
}

void BatchDialer::followMenu(int row) {
    switch (Pacing.verdict()) {
    case MenuPacing::Verdict::Wait:
        setMonitor(row, Pacing.waitingText());
        break;
    case MenuPacing::Verdict::Stuck:
        menuStuck(Pacing.stuckReason());
        break;
    case MenuPacing::Verdict::Go:
        sendStep(row);
        break;
    }
}

void BatchDialer::sendStep(int row) {
    stopRun();
    switch (DialStep) {
    case 0:
        // Kept in the store before the railway can hear any of the passenger's keys.
        if (!markBeforeKeys(row)) return;
        setMonitor(row, QStringLiteral("正在拨 1 "));
        m_dialer.SendKeys(QStringLiteral("1"), Dialer::FirstOne);
        break;
    case 1: {
        const QString keys = CardId::keys(m_list.model().subItem(row, PassengerRow::CardID)) + QStringLiteral("#");
        m_dialer.SendKeys(keys, Dialer::CardNumber);
        break;
    }
    case 2:
        m_dialer.SendKeys(QStringLiteral("1"), Dialer::SecondOne);
        break;
    default:
        break;
    }
}

void BatchDialer::menuStuck(const QString& reason) {
    stopRun();
    stopped();
    unmarkPartial();
    setMonitor(DialRow(), QStringLiteral("语音提示未结束，停止拨号"));
    m_broken = reason;
    m_hasRow = false;
    BatchClaims::releaseUnkeyed(m_list.model(), m_keyed);
    Prompt::warning(m_panel.window(), QStringLiteral("批量拨号已停止：") + reason +
                                          QStringLiteral("。请听一下线路，挂机后重新拨打订票电话并重新批量拨号。"));
}

void BatchDialer::DialStepDone(int mode) {
    // Keys that finished going out after the sequence was stopped start nothing more.
    if (!m_broken.isEmpty()) return;
    switch (mode) {
    case Dialer::FirstOne:
        DialStep = 1;
        startPause(true);
        break;
    case Dialer::CardNumber:
        DialStep = 2;
        startPause(true);
        break;
    case Dialer::SecondOne: {
        Timer.stop();
        setMonitor(DialRow(), QStringLiteral("完成拨号"));
        const qint64 finished = m_hasRow ? m_uniqid : -1;
        if (m_hasRow) m_keyed.append(m_uniqid);
        m_marked = false; // keyed in full: it stays keyed until its order number is confirmed
        if (!GetCardID().isEmpty()) {
            DialStep = 0;
            startPause(true);
            return;
        }
        stopped();
        if (m_panel.chkRecord->isChecked()) startRecording(finished);
        m_panel.InputOrderID->setFocus();
        break;
    }
    default:
        break;
    }
}

bool BatchDialer::callReady() {
    switch (m_connection.CallState) {
    case UboxConnection::Call::Running:
        return true;
    case UboxConnection::Call::Ended:
        Prompt::warning(
            m_panel.window(),
            QStringLiteral("通话已结束（%1），没有拨号。请重新拨打订票电话后再批量拨号。").arg(m_connection.CallEnd));
        return false;
    case UboxConnection::Call::OnHook:
        break;
    }
    Prompt::warning(m_panel.window(), QStringLiteral("没有正在进行的通话，没有拨号。请先拨打订票电话。"));
    return false;
}

bool BatchDialer::recordingFolderReady() {
    if (!m_panel.chkRecord->isChecked()) return true;
    const QString problem = RecordingCheck::problem(m_recording.group());
    if (problem.isEmpty()) return true;
    Prompt::warning(m_panel.window(), problem + QStringLiteral("\n请先处理，或取消\"录音\"后再拨号。"));
    return false;
}

void BatchDialer::startRecording(qint64 finished) {
    QString keptAs;
    const QString temp = m_recording.prepare(keptAs);
    int32_t r = -1;
    if (!temp.isEmpty()) {
        r = m_api.recordFile(m_connection.UboxHandle, temp);
        if (r >= 0) {
            m_recording.started(m_keyed);
            // Kept unconfirmed, the recording is found from its passengers.
            try {
                SeatClaims::program().recordingRuns(m_keyed);
            } catch (const DbError&) {
            }
        }
    }
    // Any result from 0 up means the box records, as for the record button.
    setMonitor(m_list.model().rowOfUniqid(finished),
               r >= 0 ? RecordingRunsText : QStringLiteral("完成拨号,开始录音出现错误"));
    // Said while the call goes on, not found out at the confirmation, and without taking the keyboard: the operator
    // is typing the order number.
    QString notice;
    if (!keptAs.isEmpty()) notice = QStringLiteral("上一次通话的录音没有确认订单号，已另存为\"%1\"。").arg(keptAs);
    if (r < 0)
        notice = RecordingCheck::notStarted(m_recording.group(), temp) +
                 (notice.isEmpty() ? QString() : QStringLiteral("\n") + notice);
    PanelLook::showNotice(m_panel, notice);
}
