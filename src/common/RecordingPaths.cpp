#include "common/RecordingPaths.h"

#include "common/AppInfo.h"
#include "common/Settings.h"

#include <QDir>
#include <QFileInfo>

namespace RecordingPaths {

namespace {

// A file name holds at most NAME_MAX (255) bytes; a recording's name adds up to "(99999).wav" to an order number,
// so one limit with that room to spare serves group folders and order numbers alike.
constexpr qsizetype MaxNameBytes = 240;

bool isControl(char16_t c) {
    return c < 0x20 || c == 0x7F;
}

// A separator, "." or "..": the name would lead out of its folder.
bool leavesFolder(QByteArrayView utf8) {
    for (const char c : utf8)
        if (c == '/' || c == '\\') return true;
    return (utf8.size() == 1 && utf8[0] == '.') || (utf8.size() == 2 && utf8[0] == '.' && utf8[1] == '.');
}

// Why text cannot name a folder or file; empty when it can.
QString problem(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // An unpaired surrogate has no UTF-8 form: the file name would not be the name shown.
        const bool paired = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        if (paired) {
            ++i;
            continue;
        }
        if (c.isSurrogate() || isControl(c.unicode())) return QStringLiteral("不能含有控制字符或无效字符");
    }
    const QByteArray utf8 = text.toUtf8();
    if (leavesFolder(utf8)) return QStringLiteral("不能含有 / 或 \\，也不能是 . 或 ..");
    if (utf8.size() > MaxNameBytes)
        return QStringLiteral("太长：有 %1 字节，最多 %2 字节，一个汉字占 3 字节").arg(utf8.size()).arg(MaxNameBytes);
    return {};
}

// Long names are shown by their start: the message must fit on the screen.
QString shown(const QString& text) {
    constexpr qsizetype Shown = 40;
    return text.size() <= Shown ? text : text.left(Shown) + QStringLiteral("...");
}

} // namespace

qsizetype maxNameBytes() {
    return MaxNameBytes;
}

bool isSafeName(const QString& text) {
    return problem(text).isEmpty();
}

bool isSafeName(QByteArrayView utf8) {
    if (utf8.size() > MaxNameBytes || leavesFolder(utf8)) return false;
    for (const char c : utf8)
        if (isControl(static_cast<unsigned char>(c))) return false;
    return true;
}

namespace {
// The one layout of group folders, under the local base and under the share alike.
QString folderIn(const QString& base, const QString& groupName) {
    if (base.isEmpty() || !isSafeName(groupName)) return {};
    if (groupName.isEmpty()) return base;
    return base + groupName + QLatin1Char('/');
}
} // namespace

QString groupFolder(const QString& groupName) {
    return folderIn(AppInfo::recordBaseFolder(), groupName);
}

QString sharedBase() {
    const QString set = Settings().value(SharedFolderKey).trimmed();
    if (set.isEmpty()) return {};
    const QString clean = QDir::cleanPath(set);
    return clean.endsWith(QLatin1Char('/')) ? clean : clean + QLatin1Char('/');
}

QString sharedGroupFolder(const QString& groupName) {
    return folderIn(sharedBase(), groupName);
}

QString existingRecording(const QString& folder, const QString& sharedFolder, const QString& orderId) {
    for (const QString& in : {folder, sharedFolder}) {
        const QString path = recording(in, orderId);
        if (!path.isEmpty() && QFileInfo(path).isFile()) return path;
    }
    return {};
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
    return QStringLiteral("分组名称\"%1\"不能用作录音文件夹名（%2），此分组无法保存或读取录音。")
        .arg(shown(groupName), problem(groupName));
}

QString unsafeOrderMessage(const QString& orderId) {
    return QStringLiteral("订单号\"%1\"不能用作录音文件名（%2）。").arg(shown(orderId), problem(orderId));
}

QString incompleteMarker(const QString& recording) {
    return recording.isEmpty() ? QString() : recording + QStringLiteral(".不完整");
}

} // namespace RecordingPaths
