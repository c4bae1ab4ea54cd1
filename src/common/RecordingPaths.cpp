#include "common/RecordingPaths.h"

#include "common/AppInfo.h"

#include <QFileInfo>

namespace RecordingPaths {

bool isSafeName(const QString& text) { return isSafeName(QByteArrayView(text.toUtf8())); }

bool isSafeName(QByteArrayView utf8) {
    for (const char c : utf8)
        if (c == '/' || c == '\\' || c == '\0')
            return false;
    return !(utf8.size() == 1 && utf8[0] == '.') && !(utf8.size() == 2 && utf8[0] == '.' && utf8[1] == '.');
}

QString groupFolder(const QString& groupName) {
    if (!isSafeName(groupName))
        return {};
    if (groupName.isEmpty())
        return AppInfo::recordBaseFolder();
    return AppInfo::recordBaseFolder() + groupName + QLatin1Char('/');
}

QString tempFile(const QString& folder) {
    return folder.isEmpty() ? QString() : folder + QStringLiteral("RecordWav.~tmp");
}

QString recording(const QString& folder, const QString& orderId) {
    if (folder.isEmpty() || orderId.isEmpty() || !isSafeName(orderId))
        return {};
    return folder + orderId + QStringLiteral(".wav");
}

QString unusedRecording(const QString& folder, const QString& orderId) {
    const QString first = recording(folder, orderId);
    if (first.isEmpty() || !QFileInfo::exists(first))
        return first;
    for (int n = 2;; ++n) {
        const QString next = folder + orderId + QStringLiteral("(%1).wav").arg(n);
        if (!QFileInfo::exists(next))
            return next;
    }
}

QString unsafeGroupMessage(const QString& groupName) {
    return QStringLiteral("分组名称\"%1\"不能用作录音文件夹名(不能含有 / 或 \\,也不能是 . 或 ..),此分组无法保存或读取录音.")
        .arg(groupName);
}

QString unsafeOrderMessage(const QString& orderId) {
    return QStringLiteral("订单号\"%1\"不能用作录音文件名(不能含有 / 或 \\,也不能是 . 或 ..).").arg(orderId);
}

} // namespace RecordingPaths
