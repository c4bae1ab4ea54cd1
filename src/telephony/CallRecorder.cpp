#include "telephony/CallRecorder.h"

#include "common/Prompt.h"
#include "telephony/PanelLook.h"
#include "telephony/TelephonyPanel.h"
#include "telephony/UboxApi.h"
#include "telephony/UboxConnection.h"

#include <QFileInfo>

CallRecorder::CallRecorder(UboxApi& api, UboxConnection& connection, TelephonyPanel& panel)
    : m_api(api), m_connection(connection), m_panel(panel) {
    PanelLook::showRecordIdle(m_panel);
}

void CallRecorder::RecordVoiceClick() {
    if (PanelLook::isRecording(m_panel)) {
        m_api.stopRecord(m_connection.UboxHandle);
        PanelLook::showRecordIdle(m_panel);
        return;
    }
    QString path = Prompt::saveFile(m_panel.window(), QString(), QStringLiteral("录音文件(*.wav)"),
                                    QStringLiteral("电话录音文件"));
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".wav");
    // The library decides whether the box can record; the connection flag is not consulted.
    if (m_api.recordFile(m_connection.UboxHandle, path) < 0) {
        Prompt::error(m_panel.window(), QStringLiteral("无法启动录音,请检查通讯是否启动"));
        return;
    }
    PanelLook::showRecording(m_panel);
}
