/*
 * Joins the box connection, the line library, the batch dialer and the panel's line label.
 * Settings are loaded, checked by problem(), turned into text by configText() and handed over by
 * configure(), which the connection calls before opening and the settings window calls again on an
 * open box with no call running. Line events and a one-second poll then update the registration,
 * encryption and status members. showLine() rebuilds the label from those members, so a change to
 * one of them shows only after it is called.
 */
#include "telephony/LineControl.h"

#include "common/DebugMemo.h"
#include "common/Prompt.h"
#include "telephony/BatchDialer.h"
#include "telephony/LineSettings.h"
#include "telephony/LineTexts.h"
#include "telephony/TelephonyPanel.h"
#include "telephony/TfrmLineSetup.h"
#include "telephony/UboxConnection.h"
#include "telephony/UboxTexts.h"
#include "ubox/phonic_ubox_line.h"

LineControl::LineControl(UboxApi& api, UboxConnection& connection, BatchDialer& batch, TelephonyPanel& panel,
                         DebugMemo& memo, QObject* parent)
    : QObject(parent), m_api(api), m_connection(connection), m_batch(batch), m_panel(panel), m_memo(memo) {
    m_panel.HangUp->setEnabled(m_api.offersHookOn());
    if (!m_api.offersHookOn()) m_panel.HangUp->setToolTip(QStringLiteral("当前安装的语音盒动态库不支持挂机"));
    // The hook captures this object, so it must exist whenever the connection opens the box; a
    // false result from configure() means the settings were refused.
    m_connection.beforeOpen = [this] { return configure(); };
    connect(&m_connection, &UboxConnection::lineEvent, this, &LineControl::lineEvent);
    connect(&m_connection, &UboxConnection::openedChanged, this, &LineControl::showLine);
    connect(&m_connection, &UboxConnection::practiceSaid, this, &LineControl::practiceSaid);
    RegistrationTimer.setObjectName(QStringLiteral("_RegistrationTimer"));
    RegistrationTimer.setInterval(1000);
    connect(&RegistrationTimer, &QTimer::timeout, this, &LineControl::RegistrationTimerTimer);
    const LineSettings settings = LineSettings::load();
    m_line = m_api.offersLineSettings() ? settings.display() : QStringLiteral("语音盒自带线路");
    showLine();
}

bool LineControl::callRunning() const {
    return m_connection.CallState == UboxConnection::Call::Running;
}

// A closed box hides everything but the line's name. On an open one the registration text takes
// precedence over the practice line's words, and encryption is appended last: host "pbx:5061" over
// TLS, once registered, reads "线路：SIP pbx:5061 (TLS)，已注册".
void LineControl::showLine() {
    QString text = QStringLiteral("线路：") + m_line;
    if (!m_connection.UboxOpened)
        text += QStringLiteral(" （语音盒通讯未打开）");
    else if (!m_registration.isEmpty())
        text += QStringLiteral("，") + m_registration;
    else if (m_practice && !m_said.isEmpty())
        text += QStringLiteral("，") + m_said;
    if (m_connection.UboxOpened && !m_security.isEmpty()) text += QStringLiteral("；") + m_security;
    m_panel.LineInUse->setText(text);
}

// Returns false so that configure() can report and fail in one statement. Only for the opening
// path, since the message says that the box was not opened.
bool LineControl::refuse(const QString& why) {
    m_memo.addLine(why);
    Prompt::warning(m_panel.window(), why + QStringLiteral("\n语音盒通讯没有打开，请在 工具→线路设置 中改正。"));
    return false;
}

bool LineControl::configure() {
    const LineSettings settings = LineSettings::load();
    if (!m_api.offersLineSettings()) {
        m_line = QStringLiteral("语音盒自带线路");
        m_registration.clear();
        m_practice = false;
        showLine();
        if (settings.kind == LineSettings::Kind::Sip)
            m_memo.addLine(QStringLiteral("当前安装的语音盒动态库不支持SIP线路，使用语音盒自带的线路"));
        return true;
    }
    // With the box already open, a failure goes to the memo alone and m_line keeps naming the line
    // configured before.
    const bool opening = !m_connection.UboxOpened;
    // The caption names the field: a SIP host of "pbx:0" fails the port range 1 to 65535 and gives
    // "线路设置有误(服务器地址)".
    if (const QString field = settings.problem(); !field.isEmpty()) {
        const QString why = QStringLiteral("线路设置有误(") + field + QStringLiteral(")，请在线路设置中改正");
        if (opening) return refuse(why);
        m_memo.addLine(why);
        return false;
    }
    const PasswordStore::Found stored = PasswordStore::read(LineSettings::passwordSlot());
    std::optional<QString> password = stored.password;
    if (!password) {
        m_memo.addLine(LineSettings::passwordTrouble(stored.trouble, false));
        // A password that cannot be read does not stop the configuration; the line is handed an
        // empty one after the memo has said why.
        password = QString();
    }
    QByteArray text = settings.configText(*password);
    password->fill(QLatin1Char(' '));
    const int32_t rc = m_api.lineConfigure(text);
    if (rc != 0) {
        // The library names what it refused; the operator reads it in the window's words.
        const LineStatus check = m_api.lineCheck(text);
        // Cleared only after lineCheck() has been given the same text to explain the refusal.
        text.fill('\0');
        const QString why = QStringLiteral("语音盒未接受线路设置：") + (check.code != 0 && !check.text.isEmpty()
                                                                           ? LineTexts::settingsRefusal(check.text)
                                                                           : UboxTexts::ConvertToMsgText(rc));
        if (opening) return refuse(why);
        m_memo.addLine(why);
        return false;
    }
    text.fill('\0');
    m_line = settings.display();
    m_practice = settings.kind == LineSettings::Kind::Practice;
    m_said.clear();
    // "不注册" is also a marker that lineEvent() compares against, so both places must use the same
    // words. The practice line's empty string lets showLine() fall through to m_said.
    m_registration = settings.kind == LineSettings::Kind::Sip
                         ? (settings.registerOn ? QStringLiteral("正在注册…") : QStringLiteral("不注册"))
                         : QString();
    showLine();
    if (settings.kind == LineSettings::Kind::Sip && settings.registerOn)
        RegistrationTimer.start();
    else
        RegistrationTimer.stop();
    // The practice line is the library's own default: only a SIP line is worth a line in the memo.
    if (settings.kind == LineSettings::Kind::Sip) m_memo.addLine(QStringLiteral("线路设置：") + settings.summary());
    return true;
}

void LineControl::practiceSaid(uint32_t code, const QString& text) {
    if (!m_practice) return;
    m_said = (code == 100 ? QStringLiteral("练习线路报出订单号：") : QStringLiteral("练习线路说：")) + text;
    m_memo.addLine(m_said);
    showLine();
}

void LineControl::HangUpClick() {
    // Comes before the checks, so a batch is stopped even when the box is closed or the library
    // cannot hang up.
    m_batch.Stop();
    if (!m_connection.UboxOpened || !m_api.offersHookOn()) return;
    const int32_t rc = m_api.softHookOn(m_connection.UboxHandle);
    if (rc == 0) {
        // Hung up by the operator: the line is free for the next number.
        m_connection.hungUpHere();
        m_security.clear();
        showLine();
    } else
        m_memo.addLine(QStringLiteral("挂机失败：") + UboxTexts::ConvertToMsgText(rc));
}

void LineControl::LineSetupClick() {
    TfrmLineSetup form(m_api, m_panel.window());
    form.showStatus(m_api.offersLineSettings() ? m_api.lineStatus() : m_status);
    connect(this, &LineControl::statusChanged, &form, &TfrmLineSetup::showStatus);
    if (form.exec() != QDialog::Accepted) return;
    // A running call keeps its line. With the box closed only the label changes here, because the
    // beforeOpen hook configures the line at the next opening.
    if (callRunning())
        m_memo.addLine(QStringLiteral("线路设置已保存，将在下次打开语音盒通讯时生效"));
    else if (m_connection.UboxOpened)
        configure();
    else {
        m_line = m_api.offersLineSettings() ? LineSettings::load().display() : m_line;
        showLine();
    }
}

void LineControl::RegistrationTimerTimer() {
    if (!m_connection.UboxOpened) {
        RegistrationTimer.stop();
        showLine();
        return;
    }
    // Events report a failed registration, while success is found only by this poll. A 200 outside
    // a call gives "已注册", even after "注册失败"; the same 200 during a call is ignored, and codes not
    // tested here leave the text as it was.
    const LineStatus status = m_api.lineStatus();
    // During a call the status is the call's; a success outside one is the registrar's.
    if (status.code >= 200 && status.code < 300 && !callRunning())
        m_registration = QStringLiteral("已注册");
    else if (status.code == UBOX_LINE_REREGISTERING || status.code == UBOX_LINE_REGISTRATION_LOST)
        m_registration = QStringLiteral("正在重新注册…");
    showLine();
}

void LineControl::lineEvent(uint32_t code, const LineStatus& status) {
    if (code == 13 || code == 27 || code == 30) m_batch.CallEnded(m_connection.CallEnd);
    // Each call says for itself what is encrypted: the settings ask, the far end decides.
    if (code == 29 && m_connection.CallState == UboxConnection::Call::Running) {
        m_security = LineTexts::securityWords(m_api.lineSecurity());
        if (!m_security.isEmpty()) m_memo.addLine(m_security);
    } else if (code != 29) {
        m_security.clear();
    }
    if (code == 13 || code == 27 || code == 29 || code == 30) showLine();
    // An event without code or text keeps the last status, so the settings window does not lose
    // the reason it is showing.
    if (status.code != 0 || !status.text.isEmpty()) {
        m_status = status;
        emit statusChanged(m_status);
    }
    // Lines that do not register leave here; otherwise code 13 would label them as a failed
    // registration.
    if (m_registration.isEmpty() || m_registration == QStringLiteral("不注册")) return;
    if (code == 13)
        m_registration = status.code == UBOX_LINE_REGISTRATION_LOST || status.code == UBOX_LINE_REREGISTERING
                             ? QStringLiteral("正在重新注册…")
                             : QStringLiteral("注册失败：") + LineTexts::statusWords(status);
    showLine();
}
