#include "telephony/LineTexts.h"

#include "telephony/UboxTexts.h"
#include "ubox/phonic_ubox_line.h"

#include <QRegularExpression>

namespace LineTexts {

namespace {

// "no audio for 20 s": the seconds the library waited.
QString quietSeconds(const QString& text) {
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("(\\d+)")).match(text);
    // Only the first run of digits is used; a text without digits gets the wording that names no
    // time.
    return m.hasMatch() ? QStringLiteral("对方%1秒没有声音").arg(m.captured(1)) : QStringLiteral("对方长时间没有声音");
}

QString words(int32_t code, const QString& text) {
    switch (code) {
    case 401:
    case 407:
        return QStringLiteral("认证失败，请检查用户名和密码");
    case 403:
        return QStringLiteral("服务器拒绝，请检查用户名和密码");
    case 404:
        return QStringLiteral("号码或用户不存在");
    case 408:
        return QStringLiteral("请求超时，服务器无应答");
    case 480:
        return QStringLiteral("对方暂时无法接通");
    case 486:
    case 600:
        return QStringLiteral("对方忙");
    case 487:
    case UBOX_LINE_CANCELLED:
        return QStringLiteral("呼叫已取消");
    case 488:
    case 606:
        return QStringLiteral("与对方没有共同的语音编码");
    case 503:
        return QStringLiteral("服务器暂时不可用");
    case 603:
        return QStringLiteral("对方拒绝");
    case UBOX_LINE_FAR_END_HUNG_UP:
        return QStringLiteral("对方已挂机");
    case UBOX_LINE_MEDIA_TIMEOUT:
        return quietSeconds(text);
    case UBOX_LINE_HUNG_UP_HERE:
        return QStringLiteral("本机已挂机");
    case UBOX_LINE_CONNECTION_LOST:
        return QStringLiteral("与对方或服务器的连接中断");
    case UBOX_LINE_REGISTRATION_LOST:
        return QStringLiteral("注册已丢失");
    case UBOX_LINE_REREGISTERING:
        return QStringLiteral("正在重新注册…");
    case UBOX_LINE_TLS_FAILED:
        return QStringLiteral("加密连接（TLS）失败，服务器证书未通过验证");
    case UBOX_LINE_SRTP_REQUIRED:
        return QStringLiteral("对方不支持语音加密（SRTP），未通话");
    case UBOX_LINE_TLS_DOWNGRADE:
        return QStringLiteral("对方要求改用不加密的连接，已挂断");
    case UBOX_LINE_FAR_END_HOLDS:
        return QStringLiteral("对方保持通话，按键无法发出");
    case UBOX_LINE_NO_SDP:
        return QStringLiteral("对方应答中没有语音描述");
    case UBOX_LINE_AUDIO_REFUSED:
        return QStringLiteral("对方拒绝了语音");
    case UBOX_LINE_NO_MEDIA_ADDRESS:
        return QStringLiteral("对方没有给出语音地址");
    case UBOX_LINE_RING_TIMEOUT:
        return QStringLiteral("无人接听");
    default:
        break;
    }
    if (code >= 100 && code < 200) return QStringLiteral("正在接通");
    if (code >= 200 && code < 300) return QStringLiteral("成功");
    if (code >= 300 && code < 400) return QStringLiteral("呼叫被转移");
    if (code >= 400 && code < 500) return QStringLiteral("请求被拒绝");
    if (code >= 500 && code < 600) return QStringLiteral("服务器故障");
    if (code >= 600 && code < 700) return QStringLiteral("呼叫失败");
    if (code >= 1000) return QStringLiteral("线路状态");
    // Code 0 with a text: nothing answered, and the text says whom.
    return QStringLiteral("无应答，请检查服务器地址和网络");
}

// Empty text gives no brackets at all, so callers can append the result without a test.
QString bracketed(const QString& text) {
    return text.isEmpty() ? QString() : QStringLiteral("（") + text + QStringLiteral("）");
}

// Statuses that say how a call ended; anything else (progress, an answer, nothing) is not a reason.
bool endsACall(int32_t code) {
    // From 300 up, redirects count too: 302 and 486 are reasons, 180 and 200 are not.
    return code >= 300 && code != UBOX_LINE_REREGISTERING;
}

} // namespace

QString statusWords(const LineStatus& status) {
    // Code 0 counts as nothing only without a text; with one it goes on to words() and reads as no
    // answer.
    if (status.code == 0 && status.text.isEmpty()) return QStringLiteral("无");
    if (status.code < 0) return UboxTexts::ConvertToMsgText(status.code) + bracketed(status.text);
    return words(status.code, status.text) + bracketed(status.text);
}

QString registrationResult(const LineStatus& status) {
    if (status.code >= 200 && status.code < 300) return QStringLiteral("注册成功") + bracketed(status.text);
    if (status.code < 0) return QStringLiteral("线路设置有误：") + statusWords(status);
    if (status.code == 0 && status.text.isEmpty()) return QStringLiteral("注册失败：服务器无应答");
    return QStringLiteral("注册失败：") + statusWords(status);
}

QString endReason(uint32_t event, const LineStatus& status) {
    // A status that explains the end is more exact than the event, so it is tried first. Example:
    // event 27 with 486 gives "对方忙", but with 180 it falls to the switch and gives "对方忙或呼叫失败".
    if (endsACall(status.code)) return words(status.code, status.text);
    // A call that never got an answer ends with code 0 and the text naming whom nothing answered.
    if (status.code == 0 && !status.text.isEmpty() && event == 27) return words(0, status.text);
    switch (event) {
    case 27:
        return QStringLiteral("对方忙或呼叫失败");
    case 13:
        return QStringLiteral("线路断开或注册已丢失");
    // Event 30, on which LineControl::lineEvent() also ends a batch, is worded here.
    default:
        return QStringLiteral("对方已挂机");
    }
}

QString callEndedMessage(const QString& reason) {
    return QStringLiteral("通话已结束(") + reason +
           QStringLiteral(")，按键没有发出，没有拨完的乘客不能确认订单号。请重新拨打订票电话。");
}

QString keysHeldMessage() {
    return QStringLiteral("对方保持通话，按键无法发出。没有拨完的乘客不能确认订单号；"
                          "请等对方恢复通话后重新拨号，或挂机后重新拨打订票电话。");
}

QString securityWords(int32_t flags) {
    if (flags < 0) return {};
    QString words;
    if ((flags & UBOX_SECURE_SIGNALLING) && (flags & UBOX_SECURE_AUDIO))
        words = QStringLiteral("加密：TLS+SRTP");
    else if (flags & UBOX_SECURE_SIGNALLING)
        words = QStringLiteral("加密：仅TLS，语音未加密");
    else if (flags & UBOX_SECURE_AUDIO)
        words = QStringLiteral("加密：仅SRTP，信令未加密");
    else
        words = QStringLiteral("未加密");
    if (flags & UBOX_SECURE_AUDIO_REFUSED) words += QStringLiteral("（对方不支持SRTP）");
    return words;
}

QString settingsRefusal(const QString& libraryText) {
    struct Field {
        const char* key;
        const char* caption;
    };
    static const Field fields[] = {
        {"host", "服务器地址"},        {"user", "用户名"},           {"auth_user", "认证用户名"},
        {"password", "密码"},          {"transport", "传输方式"},    {"ca_file", "CA证书文件"},
        {"srtp", "语音加密（SRTP）"},    {"dtmf", "按键方式"},         {"local", "本机地址"},
        {"sip_port", "本机SIP端口"},   {"rtp_ports", "RTP端口范围"}, {"symmetric_rtp", "对称RTP"},
        {"media_timeout", "无声超时"}, {"ring_timeout", "振铃超时"}, {"follow_redirect", "跟随转接"},
        {"line", "线路类型"},          {"practice_menu", "练习菜单"}, {"practice_answer_timeout", "等待按键"}};
    const QString key = libraryText.section(QLatin1Char(':'), 0, 0).trimmed();
    if (key == QLatin1String("srtp") && libraryText.contains(QLatin1String("transport=tls")))
        return QStringLiteral("语音加密（SRTP）只能与传输方式TLS一起使用：用UDP或TCP时，语音密钥会在网络上明文传送。"
                              "请把传输方式改为TLS，或关闭语音加密。") +
               bracketed(libraryText);
    for (const Field& f : fields)
        if (key == QLatin1String(f.key))
            return QString::fromUtf8(f.caption) + QStringLiteral("填写有误") + bracketed(libraryText) +
                   QStringLiteral("，请检查。");
    return QStringLiteral("线路设置有误") + bracketed(libraryText) + QStringLiteral("，请检查。");
}

} // namespace LineTexts
