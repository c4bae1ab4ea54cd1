#pragma once
#include "telephony/UboxApi.h"

#include <QObject>
#include <QTimer>

class BatchDialer;
class DebugMemo;
class TelephonyPanel;
class UboxConnection;

// The telephone line beyond the box's own operations: hands the line settings to the library before every open
// (and after a change while no call runs), keeps the last line status, shows the line in use, ends a call with
// "挂机", stops a batch when its call ends, and opens the settings window.
class LineControl : public QObject {
    Q_OBJECT
public:
    LineControl(UboxApi& api, UboxConnection& connection, BatchDialer& batch, TelephonyPanel& panel, DebugMemo& memo,
                QObject* parent = nullptr);

    // Hands the saved settings to the library; says in the memo what it did (never the password). False when the
    // settings cannot run (the operator has been told why): the box is then not opened on another line instead.
    bool configure();
    void HangUpClick();
    void LineSetupClick();

    bool callRunning() const;
    // Reads the registration from the line's status while the box is open (the line tells a success by its status
    // only); the handler of RegistrationTimer.
    void RegistrationTimerTimer();
    QTimer RegistrationTimer;
    const LineStatus& lastStatus() const { return m_status; }

signals:
    void statusChanged(const LineStatus& status);

private:
    void lineEvent(uint32_t code, const LineStatus& status);
    // The line in use and its registration, always in view: "练习线路", "SIP 主机:端口, 已注册".
    void showLine();
    bool refuse(const QString& why);
    // What the practice line said, as text for a clerk without headphones; only while the practice line is in use.
    void practiceSaid(uint32_t code, const QString& text);

    UboxApi& m_api;
    UboxConnection& m_connection;
    BatchDialer& m_batch;
    TelephonyPanel& m_panel;
    DebugMemo& m_memo;
    LineStatus m_status;
    QString m_line;         // the line configured, as shown
    QString m_registration; // its registration as last heard; empty for a line that does not register
    bool m_practice = false; // the line configured is the simulated one with its practice booking line
    QString m_said;          // what the practice line said last
    QString m_security;     // what the running call has encrypted; empty outside a call
};
