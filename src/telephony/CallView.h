#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class RecordingFollow;
class TelephonyPanel;
class UboxApi;
class UboxConnection;

// The call in words under the panel, at all times: "未通话", "正在呼叫 <number>", "振铃", "通话中 mm:ss",
// "已挂机（<reason>）", and "录音中 mm:ss" while a recording runs; from the events the box reports.
class CallView : public QObject {
    Q_OBJECT
public:
    CallView(UboxApi& api, UboxConnection& connection, TelephonyPanel& panel, RecordingFollow& follow,
             QObject* parent = nullptr);

    // The words for the call as it stands; the handler of ClockTimer shows them.
    QString words() const;
    void ClockTimerTimer();
    QTimer ClockTimer;

    static QString minutesSeconds(qint64 seconds);

private:
    void callChanged();

    UboxApi& m_api;
    UboxConnection& m_connection;
    TelephonyPanel& m_panel;
    RecordingFollow& m_follow;
    QElapsedTimer m_answered; // valid from the answer to the end of the call
    bool m_ringing = false;
};
