/*
 * Stops a recording when its call ends and checks once a second that it still grows. A callChanged
 * with any state but Running leads to CallEnded, which stops the box, resets the watch and has an
 * automatic recording kept. The timer itself never stops: each tick starts or invalidates the
 * clock as recordings come and go, and hands a running call's automatic recording to follow().
 */
#include "telephony/RecordingFollow.h"

#include "common/DebugMemo.h"
#include "common/FolderCheck.h"
#include "groups/SelectedGroup.h"
#include "telephony/CallRecording.h"
#include "telephony/PanelLook.h"
#include "telephony/TelephonyPanel.h"
#include "telephony/UboxApi.h"
#include "telephony/UboxConnection.h"

#include <QDir>
#include <QFileInfo>

RecordingFollow::RecordingFollow(UboxApi& api, UboxConnection& connection, TelephonyPanel& panel, DebugMemo& memo,
                                 CallRecording& recording, QObject* parent)
    : QObject(parent), m_api(api), m_connection(connection), m_panel(panel), m_memo(memo), m_recording(recording) {
    WatchTimer.setObjectName(QStringLiteral("_RecordWatch"));
    WatchTimer.setInterval(1000);
    connect(&WatchTimer, &QTimer::timeout, this, &RecordingFollow::WatchTimerTimer);
    WatchTimer.start();
    connect(&m_connection, &UboxConnection::callChanged, this, [this] {
        if (m_connection.CallState != UboxConnection::Call::Running) CallEnded();
    });
}

bool RecordingFollow::recording() const {
    // Either source is enough: CallRecording for the automatic one, the button's tag for one made
    // by hand.
    return m_recording.running() || PanelLook::isRecording(m_panel);
}

qint64 RecordingFollow::recordingSeconds() const {
    // Whole seconds, rounded down. The clock starts at the first tick that sees the recording, so
    // this can lag by about a second.
    return m_since.isValid() ? m_since.elapsed() / 1000 : 0;
}

void RecordingFollow::CallEnded() {
    if (!recording()) return;
    // The line keeps recording whatever it hears, a line on hook included, until it is told to stop.
    m_api.stopRecord(m_connection.UboxHandle);
    PanelLook::showRecordIdle(m_panel);
    m_since.invalidate();
    m_size = -1;
    m_still = 0;
    m_trouble.clear();
    // A recording made by hand is finished here, without filing or notice.
    if (!m_recording.running()) return;
    // Path and cause are taken before callEnded(), so the notice describes this recording whatever
    // that call resets.
    const QString temp = m_recording.group().tempRecordFile();
    const QString cause = m_recording.incompleteCause();
    const QString keptAs = m_recording.callEnded();
    // What was said about a recording cut short stays said.
    const QString incomplete = cause.isEmpty() ? QString() : QStringLiteral("（录音不完整：%1）").arg(cause);
    if (!keptAs.isEmpty())
        PanelLook::showNotice(m_panel,
                              QStringLiteral("通话已结束，录音已停止并保存为“%1”%2；确认订单号后将存为该订单号的录音。")
                                  .arg(keptAs, incomplete));
    else if (QFileInfo::exists(temp))
        PanelLook::showNotice(
            m_panel,
            QStringLiteral("通话已结束，录音已停止，但无法另存，仍保留在“%1”。").arg(QDir::toNativeSeparators(temp)));
}

void RecordingFollow::WatchTimerTimer() {
    if (!recording()) {
        m_since.invalidate();
        return;
    }
    if (!m_since.isValid()) {
        m_since.start();
        // Below any real size, so even a new file of 0 bytes counts as growth at the first look.
        m_size = -1;
        m_still = 0;
        m_trouble.clear();
    }
    if (m_recording.running() && m_connection.CallState == UboxConnection::Call::Running) follow();
}

void RecordingFollow::follow() {
    if (!m_trouble.isEmpty()) return; // said once
    const QString temp = m_recording.group().tempRecordFile();
    const QFileInfo info(temp);
    const qint64 size = info.exists() ? info.size() : -1;
    if (size > m_size) {
        m_size = size;
        m_still = 0;
        return;
    }
    // With the size stuck at 8000, the first two ticks return here and the third reports. A
    // missing file (size -1) is reported at once, without the wait.
    if (++m_still < StillTicks && size >= 0) return;
    const QString folder = QDir::toNativeSeparators(m_recording.group().recordFolder());
    QString cause =
        size < 0 ? QStringLiteral("录音文件已被删除或移走") : FolderCheck::writeProblem(info.path(), 64 * 1024);
    // The folder check found nothing wrong, so only the standstill itself can be told.
    if (cause.isEmpty()) cause = QStringLiteral("录音文件不再写入");
    // From here follow() returns at its first line, until CallEnded or a newly started clock
    // clears the text.
    m_trouble = cause;
    m_recording.markIncomplete(cause);
    const QString text = QStringLiteral("录音在文件夹“%1”中停止了（%2），本次通话的录音不完整。").arg(folder, cause);
    m_memo.addLine(text);
    PanelLook::showNotice(m_panel, text);
}
