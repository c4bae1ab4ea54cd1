/*
 * Finds out why a recording cannot be made and words it for the operator. The causes are tried in
 * a fixed order and the first found is told: the group's folder, then the temporary file, and last
 * the box itself. notStarted begins with problem(), so both give the same text for a folder fault.
 */
#include "telephony/RecordingCheck.h"

#include "common/FolderCheck.h"
#include "common/RecordingPaths.h"
#include "groups/SelectedGroup.h"

#include <QDir>

namespace RecordingCheck {

QString problem(const SelectedGroup& group) {
    const QString folder = group.recordFolder();
    if (folder.isEmpty()) return RecordingPaths::unsafeGroupMessage(group.name());
    const QString why = FolderCheck::writeProblem(folder);
    if (why.isEmpty()) return {};
    return QStringLiteral("录音文件夹\"%1\"无法保存录音：%2。").arg(QDir::toNativeSeparators(folder), why);
}

QString notStarted(const SelectedGroup& group, const QString& temp) {
    const QString none = QStringLiteral("本次通话没有录音。");
    const QString folderProblem = problem(group);
    if (!folderProblem.isEmpty()) return QStringLiteral("无法开始录音：") + folderProblem + none;
    // Tested after the folder, so a folder fault is the one named even when temp is empty too.
    if (temp.isEmpty())
        return QStringLiteral("临时录音\"%1\"中是较早一次通话的录音，无法另存，为免覆盖没有开始录音。")
                   .arg(QDir::toNativeSeparators(group.tempRecordFile())) +
               none;
    return QStringLiteral("电话盒没有开始录音到\"%1\"，请检查通讯是否启动。").arg(QDir::toNativeSeparators(temp)) + none;
}

} // namespace RecordingCheck
