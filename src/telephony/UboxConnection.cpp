#include "telephony/UboxConnection.h"

#include "common/DebugMemo.h"
#include "common/Prompt.h"
#include "telephony/PanelLook.h"
#include "telephony/TelephonyPanel.h"
#include "telephony/UboxApi.h"
#include "telephony/UboxEventCallback.h"
#include "telephony/LineTexts.h"
#include "telephony/UboxTexts.h"

UboxConnection::UboxConnection(UboxApi& api, TelephonyPanel& panel, DebugMemo& memo, QObject* parent)
    : QObject(parent), m_api(api), m_panel(panel), m_memo(memo) {
    PanelLook::showConnection(m_panel, false);
    UboxEvents::setReceiver(this);
}

UboxConnection::~UboxConnection() {
    // Closed whatever the flag says: an open that reported failure may still have left the library's thread running,
    // and once ubox_close has returned no callback runs, so nothing can still be on its way to this object.
    m_api.close();
    UboxEvents::releaseReceiver(this);
}

QWidget* UboxConnection::owner() const {
    return m_panel.window();
}

void UboxConnection::OpenUbox() {
    m_memo.addLine(QStringLiteral("打开硬件"));
    if (beforeOpen && !beforeOpen()) return;
    const int32_t rc = m_api.open();
    const QString text = UboxTexts::ConvertToMsgText(rc);
    m_memo.addLine(text);
    if (rc != 0) {
        Prompt::warning(owner(), text);
        return;
    }
    UboxOpened = true;
    DtmfCount = 0;
    CallState = Call::OnHook;
    PanelLook::showConnection(m_panel, true);
    emit openedChanged();
    Prompt::information(owner(), QStringLiteral("成功打开语音盒通讯."));
}

void UboxConnection::AskOpenUbox() {
    if (Prompt::question(owner(), QStringLiteral("尚未打开语音盒通讯,是否马上打开?"))) OpenUbox();
}

void UboxConnection::ConnectClick() {
    if (!UboxOpened) {
        OpenUbox();
        return;
    }
    m_api.close();
    UboxOpened = false;
    CallState = Call::OnHook;
    emit callChanged();
    PanelLook::showConnection(m_panel, false);
    emit openedChanged();
    Prompt::information(owner(), QStringLiteral("成功关闭语音盒通讯."));
}

void UboxConnection::callStarted(const QString& number) {
    CallState = Call::Running;
    CallEnd.clear();
    CallNumber = number;
    Answered = false;
    emit callChanged();
}

void UboxConnection::hungUpHere() {
    const bool wasCall = CallState != Call::OnHook;
    CallState = Call::OnHook;
    if (wasCall && CallEnd.isEmpty()) CallEnd = QStringLiteral("本机已挂机");
    emit callChanged();
}

void UboxConnection::keysSent() {
    if (Answered || CallState != Call::Running) return;
    Answered = true;
    emit callChanged();
}

void UboxConnection::callEnded(const QString& reason) {
    if (CallState == Call::Ended) return; // the first reason stands: later events only echo it
    CallState = Call::Ended;
    CallEnd = reason;
    emit callChanged();
}

void UboxConnection::N30Click() {
    const int32_t mode = m_api.workMode();
    Prompt::information(owner(), QStringLiteral("语音盒当前工作模式为:") + UboxTexts::workModeText(mode));
}

void UboxConnection::N31Click() {
    const int32_t state = m_api.lineState(UboxHandle);
    Prompt::information(owner(), QStringLiteral("语音盒当前线路状态为:") + QString::number(state));
}

void UboxConnection::FormClose() {
    m_api.close();
}

void UboxConnection::handleEvent(const UboxEvent& e) {
    try {
        if (e.code == 1)
            UboxHandle = e.handle;
        else if (e.code == 22)
            ++DtmfCount;
        const bool lineChange = e.code == 12 || e.code == 13 || e.code == 27 || e.code == 29 || e.code == 30;
        // The SIP status behind a line change is read when the event is shown: the library keeps the last one.
        const LineStatus status = lineChange && e.code != 12 ? m_api.lineStatus() : LineStatus{};
        if (auto line = UboxTexts::eventLine(e.code, e.key, e.first, e.second, DtmfCount)) {
            if (status.code != 0 || !status.text.isEmpty()) *line += QLatin1Char(' ') + LineTexts::statusWords(status);
            m_memo.addLine(*line);
        }
        if (e.code == 28) emit keysOut();
        if (e.code == 100 || e.code == 101) emit practiceSaid(e.code, e.first);
        if (e.code == 12 && CallState != Call::Ended) {
            CallState = Call::Running;
            emit callChanged();
        } else if (e.code == 29 && CallState == Call::Running && !Answered) {
            Answered = true;
            emit callChanged();
        } else if (e.code == 13 || e.code == 27 || e.code == 30) {
            const bool unanswered = CallState == Call::Running && !Answered && !CallNumber.isEmpty();
            callEnded(LineTexts::endReason(e.code, status));
            if (unanswered) emit callNotAnswered(CallEnd);
        }
        if (lineChange) emit lineEvent(e.code, status);
        // The line went on hook: the recording ends with the call, so the button no longer offers to stop it.
        if (e.code == 30) PanelLook::showRecordIdle(m_panel);
    } catch (...) {
        // An event that cannot be shown is dropped; the connection goes on.
    }
}
