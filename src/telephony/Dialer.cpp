#include "telephony/Dialer.h"

#include "common/DebugMemo.h"
#include "common/Pause.h"
#include "common/Prompt.h"
#include "passengers/PassengerModel.h"
#include "telephony/DialSteps.h"
#include "telephony/LineTexts.h"
#include "telephony/PanelLook.h"
#include "telephony/TelephonyPanel.h"
#include "telephony/UboxApi.h"
#include "telephony/UboxConnection.h"
#include "telephony/UboxTexts.h"
#include "ubox/phonic_ubox_line.h"

Dialer::Dialer(UboxApi& api, UboxConnection& connection, TelephonyPanel& panel, DebugMemo& memo, PassengerModel& rows)
    : m_api(api), m_connection(connection), m_panel(panel), m_memo(memo), m_rows(rows) {}

QWidget* Dialer::owner() const {
    return m_panel.window();
}

void Dialer::DialNumber(const QString& number) {
    const int32_t handle = m_connection.UboxHandle;
    m_api.softHookOff(handle);
    const int32_t product = m_api.productId(handle);
    if (product == 1 || product == 4) {
        // These models need the line taken again and time to settle before they accept the number.
        m_api.softHookOff(handle);
        Pause::wait(2000);
    }
    const int32_t rc = m_api.sendDtmf(handle, number);
    if (rc == 0) m_connection.callStarted(number);
    sent(rc, Single);
}

void Dialer::SendKeys(const QString& keys, int mode) {
    if (m_connection.CallState == UboxConnection::Call::Ended) {
        // The line is on hook: keys handed to it now would be taken as a number to call.
        const QString message = LineTexts::callEndedMessage(m_connection.CallEnd);
        sendFailed(mode, endedText(mode), message);
        return;
    }
    const int32_t rc = m_api.sendDtmf(m_connection.UboxHandle, keys);
    if (rc == 0) m_connection.keysSent();
    sent(rc, mode);
}

QString Dialer::endedText(int mode) {
    // Before a passenger's first "1" none of its keys went out; after it, the passenger is keyed in part.
    return mode == FirstOne ? QStringLiteral("通话已结束，未拨号") : QStringLiteral("通话已结束，未完成");
}

void Dialer::sent(int32_t rc, int mode) {
    switch (rc) {
    case 0:
        m_memo.addLine(QStringLiteral("0.成功拨号"));
        if (mode != Single && m_steps) m_steps->DialStepDone(mode);
        break;
    case -12:
        sendFailed(mode, QStringLiteral("不支持的语音编码"), QStringLiteral("不支持的语音编码"));
        break;
    case -7:
        sendFailed(mode, QStringLiteral("设备尚未打开通讯"), QStringLiteral("设备尚未打开通讯"));
        break;
    case -2:
        sendFailed(mode, QStringLiteral("设备尚未打开通讯"), QStringLiteral("找不到设备，可能设备已经被拔出,请重试."));
        break;
    case UBOX_ERR_FAR_END_HOLDS:
        // Nothing was queued: the far end could not have heard it. A batch stops here as on an ended call.
        sendFailed(mode, QStringLiteral("对方保持通话，按键无法发出"), LineTexts::keysHeldMessage());
        break;
    case -6: {
        // The line refuses keys on hook: the call ended (its event may still be on the way), or none was dialed.
        if (m_connection.CallState == UboxConnection::Call::OnHook) {
            sendFailed(mode, QStringLiteral("线路未接通，未拨号"),
                       QStringLiteral("线路处于挂机状态，按键没有发出。请先拨打订票电话。"));
            break;
        }
        m_connection.callEnded(QStringLiteral("线路已挂机"));
        sendFailed(mode, endedText(mode), LineTexts::callEndedMessage(m_connection.CallEnd));
        break;
    }
    default: {
        // Whatever the library refused, the operator hears of it: a batch left waiting without a word strands the
        // caller on a live line.
        const QString text = QStringLiteral("拨号失败：") + UboxTexts::ConvertToMsgText(rc);
        sendFailed(mode, text, text);
        break;
    }
    }
}

void Dialer::sendFailed(int mode, const QString& monitorText, const QString& message) {
    // Every batch step names its failure in the passenger's monitor cell, never leaving a "等待…" text behind.
    if (mode != Single && m_steps) {
        const int row = m_steps->DialRow();
        if (row >= 0 && row < m_rows.count()) m_rows.setSubItem(row, PassengerRow::Monitor, monitorText);
        m_steps->DialStepFailed(message);
    }
    Prompt::error(owner(), message);
}

int Dialer::keyIndex(const QString& tag) {
    if (tag == QStringLiteral("*")) return 10;
    if (tag == QStringLiteral("#")) return 11;
    return tag.toInt(); // "0".."9"; a button without a tag counts as 0
}

void Dialer::Dial_Single(int key) {
    const QString text = key == 10 ? QStringLiteral("*") : key == 11 ? QStringLiteral("#") : QString::number(key);
    m_panel.VShowDigit->setText(m_panel.VShowDigit->text() + text);
    m_panel.VShowDigit->setCursorPosition(int(m_panel.VShowDigit->text().size()));
    SendKeys(text, Single);
}

void Dialer::Num1Click(QObject* sender) {
    if (!m_connection.UboxOpened) {
        m_connection.AskOpenUbox();
        return;
    }
    Dial_Single(keyIndex(sender ? sender->property("tag").toString() : QString()));
}

void Dialer::RzToolButton2Click() {
    m_panel.VShowDigit->clear();
}

void Dialer::RzToolButton1Click() {
    QString number = m_panel.ShowDigit->text();
    if (!Prompt::input(owner(), QStringLiteral("请输入号码"), QStringLiteral("请输入号码:"), number)) return;
    PanelLook::layoutDigits(m_panel, Qt::AlignLeft, number.size() <= 7 ? 48 : 22);
    m_panel.Title->setText(QStringLiteral("手动输入号码"));
    PanelLook::setDigits(m_panel, number);
}

void Dialer::RzToolButton3Click() {
    m_panel.Title->clear();
    m_panel.ShowDigit->clear();
}

void Dialer::RzToolButton31Click() {
    const QString number = m_panel.ShowDigit->text();
    if (number.isEmpty())
        Prompt::warning(owner(), QStringLiteral("没有可拨号的号码."));
    else if (!m_connection.UboxOpened)
        m_connection.AskOpenUbox();
    else if (m_connection.CallState == UboxConnection::Call::Running)
        SendKeys(number, Single);
    else if (m_connection.CallState == UboxConnection::Call::OnHook)
        DialNumber(number);
    else
        // After an ended call the digits shown are most likely keys meant for it (a date, a train): they are not
        // dialed as a number unless the operator hangs up first.
        Prompt::warning(owner(), LineTexts::callEndedMessage(m_connection.CallEnd) +
                                     QStringLiteral("\n要拨打显示的号码，请先按\"挂机\"。"));
}

void Dialer::CALLNUMBERClick() {
    if (m_beforeBookingLine && !m_beforeBookingLine()) return;
    QString number = m_panel.dialCaption();
    number.remove(QStringLiteral("直拨")).remove(QLatin1Char('-'));
    if (m_connection.UboxOpened)
        DialNumber(number);
    else
        m_connection.AskOpenUbox();
}
