#include "telephony/LineControl.h"

#include "common/DebugMemo.h"
#include "telephony/BatchDialer.h"
#include "telephony/LineSettings.h"
#include "telephony/TelephonyPanel.h"
#include "telephony/TfrmLineSetup.h"
#include "telephony/UboxConnection.h"
#include "telephony/UboxTexts.h"

LineControl::LineControl(UboxApi& api, UboxConnection& connection, BatchDialer& batch, TelephonyPanel& panel,
                         DebugMemo& memo, QObject* parent)
    : QObject(parent), m_api(api), m_connection(connection), m_batch(batch), m_panel(panel), m_memo(memo) {
    m_panel.HangUp->setEnabled(m_api.offersHookOn());
    if (!m_api.offersHookOn()) m_panel.HangUp->setToolTip(QStringLiteral("当前安装的语音盒动态库不支持挂机"));
    m_connection.beforeOpen = [this] { configure(); };
    connect(&m_connection, &UboxConnection::lineEvent, this, &LineControl::lineEvent);
}

void LineControl::configure() {
    // Called before every open too: a fresh connection starts on hook.
    if (!m_connection.UboxOpened) m_callRunning = false;
    const LineSettings settings = LineSettings::load();
    if (!m_api.offersLineSettings()) {
        if (settings.kind == LineSettings::Kind::Sip)
            m_memo.addLine(QStringLiteral("当前安装的语音盒动态库不支持SIP线路,使用语音盒自带的线路"));
        return;
    }
    if (const QString field = settings.problem(); !field.isEmpty()) {
        m_memo.addLine(QStringLiteral("线路设置有误(") + field + QStringLiteral("),请在线路设置中改正"));
        return;
    }
    std::optional<QString> password = settings.password();
    if (!password) {
        m_memo.addLine(QStringLiteral("保存的线路密码无法解开(数据库密码已更改),请在线路设置中重新输入密码"));
        password = QString();
    }
    const int32_t rc = m_api.lineConfigure(settings.configText(*password));
    password->fill(QLatin1Char(' '));
    // The practice line is the library's own default: only a SIP line is worth a line in the memo.
    if (rc == 0) {
        if (settings.kind == LineSettings::Kind::Sip) m_memo.addLine(QStringLiteral("线路设置:") + settings.summary());
    } else
        m_memo.addLine(QStringLiteral("语音盒未接受线路设置:") + UboxTexts::ConvertToMsgText(rc));
}

void LineControl::HangUpClick() {
    m_batch.Stop();
    if (!m_connection.UboxOpened || !m_api.offersHookOn()) return;
    const int32_t rc = m_api.softHookOn(m_connection.UboxHandle);
    if (rc == 0)
        m_callRunning = false;
    else
        m_memo.addLine(QStringLiteral("挂机失败:") + UboxTexts::ConvertToMsgText(rc));
}

void LineControl::LineSetupClick() {
    TfrmLineSetup form(m_api, m_panel.window());
    form.showStatus(m_api.offersLineSettings() ? m_api.lineStatus() : m_status);
    connect(this, &LineControl::statusChanged, &form, &TfrmLineSetup::showStatus);
    if (form.exec() != QDialog::Accepted) return;
    if (m_callRunning)
        m_memo.addLine(QStringLiteral("线路设置已保存,将在下次打开语音盒通讯时生效"));
    else if (m_connection.UboxOpened)
        configure();
}

void LineControl::lineEvent(uint32_t code, const LineStatus& status) {
    if (code == 12)
        m_callRunning = true;
    else if (code == 13 || code == 27 || code == 30)
        m_callRunning = false;
    if (status.code != 0 || !status.text.isEmpty()) {
        m_status = status;
        emit statusChanged(m_status);
    }
}
