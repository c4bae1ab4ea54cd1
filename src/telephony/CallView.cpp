/*
 * Turns the connection's call state into one line of text and refreshes it on two paths: at once
 * when the connection signals a change, and every second so that the running times advance. Both
 * paths end in ClockTimerTimer, which rebuilds the whole text from the current state. Between
 * refreshes only the answer time and the ringing flag are remembered, and callChanged resets both.
 */
#include "telephony/CallView.h"

#include "telephony/RecordingFollow.h"
#include "telephony/TelephonyPanel.h"
#include "telephony/UboxApi.h"
#include "telephony/UboxConnection.h"

CallView::CallView(UboxApi& api, UboxConnection& connection, TelephonyPanel& panel, RecordingFollow& follow,
                   QObject* parent)
    : QObject(parent), m_api(api), m_connection(connection), m_panel(panel), m_follow(follow) {
    ClockTimer.setObjectName(QStringLiteral("_CallClock"));
    ClockTimer.setInterval(1000);
    connect(&ClockTimer, &QTimer::timeout, this, &CallView::ClockTimerTimer);
    ClockTimer.start();
    connect(&m_connection, &UboxConnection::callChanged, this, &CallView::callChanged);
    connect(&m_connection, &UboxConnection::openedChanged, this, &CallView::callChanged);
    ClockTimerTimer();
}

QString CallView::minutesSeconds(qint64 seconds) {
    // Minutes are not folded into hours: 75 gives "01:15", 3725 gives "62:05".
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void CallView::callChanged() {
    const bool talking = m_connection.CallState == UboxConnection::Call::Running && m_connection.Answered;
    // The signal can arrive again during a conversation; the validity check keeps the count from
    // restarting.
    if (talking && !m_answered.isValid()) m_answered.start();
    if (!talking) m_answered.invalidate();
    if (m_connection.CallState != UboxConnection::Call::Running || m_connection.Answered) m_ringing = false;
    ClockTimerTimer();
}

QString CallView::words() const {
    QString call;
    const bool open = m_connection.UboxOpened;
    // A closed box counts as on hook whatever call state is still stored, and the end reason is
    // then left out too.
    switch (open ? m_connection.CallState : UboxConnection::Call::OnHook) {
    case UboxConnection::Call::Running:
        if (m_connection.Answered)
            call = QStringLiteral("通话中 ") + minutesSeconds(m_answered.isValid() ? m_answered.elapsed() / 1000 : 0);
        else if (m_ringing)
            call = QStringLiteral("振铃");
        else
            call = (QStringLiteral("正在呼叫 ") + m_connection.CallNumber).trimmed();
        break;
    case UboxConnection::Call::Ended:
        call = QStringLiteral("已挂机（") + m_connection.CallEnd + QStringLiteral("）");
        break;
    case UboxConnection::Call::OnHook:
        call = open && !m_connection.CallEnd.isEmpty()
                   ? QStringLiteral("已挂机（") + m_connection.CallEnd + QStringLiteral("）")
                   : QStringLiteral("未通话");
        break;
    }
    // Appended whatever the call state, since a recording can run without a call.
    if (m_follow.recording()) {
        call += QStringLiteral("　录音中 ") + minutesSeconds(m_follow.recordingSeconds());
        if (!m_follow.trouble().isEmpty()) call += QStringLiteral("（已中断）");
    }
    return call;
}

void CallView::ClockTimerTimer() {
    // A line that tells its progress (a SIP line's "180 Ringing") rings before it is answered.
    if (m_connection.UboxOpened && m_connection.CallState == UboxConnection::Call::Running && !m_connection.Answered &&
        !m_ringing && m_api.offersLineSettings()) {
        // Polled only until ringing is seen; the flag then holds until callChanged clears it.
        const int32_t code = m_api.lineStatus().code;
        m_ringing = code == 180 || code == 183;
    }
    m_panel.CallWords->setText(words());
}
