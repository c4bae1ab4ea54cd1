#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class CallRecording;
class DebugMemo;
class TelephonyPanel;
class UboxApi;
class UboxConnection;

// Follows the call's recording: it ends with its call (the library stops it, and an automatic one is kept at once
// as an unconfirmed recording), and a recording that stops growing while the call goes on (a full disk, a write
// error) is said at once, naming the folder and the cause, and is filed as incomplete. What it says goes into the
// panel's notice line, never into a box that would take the keyboard from the order-number box.
class RecordingFollow : public QObject {
    Q_OBJECT
public:
    // Seconds a running recording may stay the same size before it counts as stopped.
    static constexpr int StillTicks = 3;

    RecordingFollow(UboxApi& api, UboxConnection& connection, TelephonyPanel& panel, DebugMemo& memo,
                    CallRecording& recording, QObject* parent = nullptr);

    // The call is over (the line ended it, the operator hung up, the box was closed, the program ends): a recording
    // still running is stopped and kept.
    void CallEnded();
    // One second's look at the recording: the handler of WatchTimer.
    void WatchTimerTimer();
    QTimer WatchTimer;

    // A recording runs (automatic or by hand); for how long.
    bool recording() const;
    qint64 recordingSeconds() const;
    // Why the running recording stopped growing; empty while it grows.
    QString trouble() const { return m_trouble; }

private:
    void follow();

    UboxApi& m_api;
    UboxConnection& m_connection;
    TelephonyPanel& m_panel;
    DebugMemo& m_memo;
    CallRecording& m_recording;
    QElapsedTimer m_since; // valid while a recording is followed
    qint64 m_size = -1;
    int m_still = 0;
    QString m_trouble;
};
