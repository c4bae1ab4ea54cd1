#include "telephony/LineTexts.h"

#include "telephony/UboxTexts.h"

namespace LineTexts {

namespace {

QString words(int32_t code) {
    switch (code) {
    case 401:
    case 407:
        return QStringLiteral("认证失败,请检查用户名和密码");
    case 403:
        return QStringLiteral("服务器拒绝,请检查用户名和密码");
    case 404:
        return QStringLiteral("号码或用户不存在");
    case 408:
        return QStringLiteral("请求超时,服务器无应答");
    case 480:
        return QStringLiteral("对方暂时无法接通");
    case 486:
    case 600:
        return QStringLiteral("对方忙");
    case 487:
        return QStringLiteral("呼叫已取消");
    case 488:
        return QStringLiteral("对方不支持本机的语音编码");
    case 503:
        return QStringLiteral("服务器暂时不可用");
    case 603:
        return QStringLiteral("对方拒绝");
    default:
        break;
    }
    if (code >= 100 && code < 200) return QStringLiteral("正在接通");
    if (code >= 200 && code < 300) return QStringLiteral("成功");
    if (code >= 300 && code < 400) return QStringLiteral("呼叫被转移");
    if (code >= 400 && code < 500) return QStringLiteral("请求被拒绝");
    if (code >= 500 && code < 600) return QStringLiteral("服务器故障");
    if (code >= 600) return QStringLiteral("呼叫失败");
    return QStringLiteral("无应答,请检查服务器地址和网络");
}

QString bracketed(const QString& text) {
    return text.isEmpty() ? QString() : QStringLiteral("（") + text + QStringLiteral("）");
}

} // namespace

QString statusWords(const LineStatus& status) {
    if (status.code == 0 && status.text.isEmpty()) return QStringLiteral("无");
    if (status.code < 0) return UboxTexts::ConvertToMsgText(status.code) + bracketed(status.text);
    return words(status.code) + bracketed(status.text);
}

QString registrationResult(const LineStatus& status) {
    if (status.code >= 200 && status.code < 300) return QStringLiteral("注册成功") + bracketed(status.text);
    if (status.code < 0) return QStringLiteral("线路设置有误:") + statusWords(status);
    if (status.code == 0 && status.text.isEmpty()) return QStringLiteral("注册失败:服务器无应答");
    return QStringLiteral("注册失败:") + statusWords(status);
}

} // namespace LineTexts
