#include "telephony/UboxTexts.h"

namespace UboxTexts {

QString ConvertToMsgText(int32_t code) {
    const char* text = ".未知错误";
    switch (code) {
    case 0:
        text = ".操作成功";
        break;
    case -1:
        text = ".系统错误,调用操作系统(windows)的方法";
        break;
    case -2:
        text = ".找不到设备,可能设备已被拔出,请重试";
        break;
    case -3:
        text = ".不合法的UBOX_HANDLE";
        break;
    case -4:
        text = ".不合法的输入参数";
        break;
    case -5:
        text = ".发生异常";
        break;
    case -6:
        text = ".错误的工作模式";
        break;
    case -7:
        text = ".ubox设备尚未打开";
        break;
    case -10:
        text = ".未能创建目录,当指定录音时,如果文件名包含目录路径,则ubox将试图建立相应的目录树";
        break;
    case -11:
        text = ".未能创建录音文件";
        break;
    case -12:
        text = ".不支持的语音编码";
        break;
    case -13:
        text = ".设备忙.";
        break;
    case -14:
        text = ".对方保持通话，按键无法发出";
        break;
    default:
        break;
    }
    return QString::number(code) + QString::fromUtf8(text);
}

std::optional<QString> eventLine(uint32_t code, char key, const QString& first, const QString& second,
                                 int32_t dtmfCount) {
    // Shared by events 3 and 24, which therefore read the same in the memo.
    const QString failure = QStringLiteral("设备故障：故障代码：退出软件，重插拨硬件，再启动软件");
    switch (code) {
    case 1:
        return QStringLiteral("设备找到");
    case 2:
        return QStringLiteral("设备已拔出");
    case 3:
        return failure;
    case 10:
        return QStringLiteral("复位");
    case 11:
        return QStringLiteral("振铃");
    case 12:
        return QStringLiteral("摘机");
    case 13:
        return QStringLiteral("线路悬空");
    case 15:
        return QStringLiteral("振铃取消");
    case 20:
        return QStringLiteral("正在录音");
    case 21:
        return QStringLiteral("来电号码：") + first + QStringLiteral(" 来电时间：") + second;
    case 22:
        // handleEvent raises the count before calling, so the first key after opening, say 5,
        // reads "拨了 5键,Count:1".
        return QStringLiteral("拨了 ") + QString(QLatin1Char(key)) + QStringLiteral("键,Count:") +
               QString::number(dtmfCount);
    case 24:
        return failure;
    case 25:
        return QStringLiteral("放音结束");
    case 26:
        return QStringLiteral("放音文件错误");
    case 27:
        return QStringLiteral("检测到忙音");
    case 28:
        return QStringLiteral("拨号完成");
    case 29:
        return QStringLiteral("线路反极");
    case 30:
        return QStringLiteral("挂机");
    case 31:
        return QStringLiteral("停振");
    default:
        // The caller then adds no memo line, but its call state and signals do not depend on this
        // result.
        return std::nullopt;
    }
}

QString workModeText(int32_t mode) {
    switch (mode) {
    case 0:
        return QStringLiteral("录音模式");
    case 1:
        return QStringLiteral("诊断模式");
    case 2:
        return QStringLiteral("配置模式");
    default:
        // N30Click passes the library's result unchecked, so a negative error code also ends up
        // here and is shown as a bare number.
        return QString::number(mode);
    }
}

} // namespace UboxTexts
