#include "telephony/CallRecorder.h"
#include "telephony/CallRecording.h"

#include <QFileInfo>

#include "common/AppInfo.h"
#include "common/FolderCheck.h"
#include "common/Prompt.h"
#include "groups/SelectedGroup.h"
#include "telephony/PanelLook.h"
#include "telephony/RecordingCheck.h"
#include "telephony/TelephonyPanel.h"
#include "telephony/UboxApi.h"
#include "telephony/UboxConnection.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

CallRecorder::CallRecorder(UboxApi& api, UboxConnection& connection, TelephonyPanel& panel, SelectedGroup& group,
                           CallRecording& recording)
    : m_api(api), m_connection(connection), m_panel(panel), m_group(group), m_recording(recording) {
    PanelLook::showRecordIdle(m_panel);
}

void CallRecorder::RecordVoiceClick() {
    if (PanelLook::isRecording(m_panel)) {
        m_api.stopRecord(m_connection.UboxHandle);
        PanelLook::showRecordIdle(m_panel);
        return;
    }
    // Opens in the group's recording folder, beside the calls filed there; the operator is told at once when that
    // folder cannot take a recording.
    const QString folder = m_group.recordFolder();
    const QString problem = RecordingCheck::problem(m_group);
    if (!problem.isEmpty()) Prompt::warning(m_panel.window(), problem + QStringLiteral("\n请另选一个文件夹保存录音。"));
    const QString start = problem.isEmpty() ? folder : QDir::homePath();
    const QString path = Prompt::saveFile(m_panel.window(), QString(), QStringLiteral("录音文件(*.wav)"),
                                          QStringLiteral("电话录音文件"), QStringLiteral("wav"), start);
    if (path.isEmpty()) return;
    const QString chosenFolder = QFileInfo(path).absolutePath();
    const QString why = FolderCheck::writeProblem(chosenFolder);
    if (!why.isEmpty()) {
        Prompt::error(m_panel.window(),
                      QStringLiteral("无法在文件夹\"%1\"中录音：%2。").arg(QDir::toNativeSeparators(chosenFolder), why));
        return;
    }
    // The library decides whether the box can record; the connection flag is not consulted.
    if (m_api.recordFile(m_connection.UboxHandle, path) < 0) {
        Prompt::error(
            m_panel.window(),
            QStringLiteral("电话盒没有开始录音到\"%1\"，请检查通讯是否启动。").arg(QDir::toNativeSeparators(path)));
        return;
    }
    // Recorded by hand into the group's temporary recording, it is the call going on now: the next confirmation
    // files it under its order number.
    if (QFileInfo(path) == QFileInfo(m_group.tempRecordFile()))
        m_recording.startedByHand();
    else if (QDir::cleanPath(path).startsWith(QDir::cleanPath(AppInfo::recordBaseFolder()) + QLatin1Char('/')))
        // Beside the calls' recordings, private as they are.
        ::chmod(QFile::encodeName(path).constData(), 0600);
    PanelLook::showRecording(m_panel);
}
