#pragma once
#include "telephony/UboxApi.h"

#include <QObject>

class BatchDialer;
class DebugMemo;
class TelephonyPanel;
class UboxConnection;

// The telephone line beyond the box's own operations: hands the line settings to the library before every open
// (and after a change while no call runs), keeps the last line status, ends a call with "挂机" and opens the
// settings window.
class LineControl : public QObject {
    Q_OBJECT
public:
    LineControl(UboxApi& api, UboxConnection& connection, BatchDialer& batch, TelephonyPanel& panel, DebugMemo& memo,
                QObject* parent = nullptr);

    // Hands the saved settings to the library; says in the memo what it did (never the password).
    void configure();
    void HangUpClick();
    void LineSetupClick();

    bool callRunning() const { return m_callRunning; }
    const LineStatus& lastStatus() const { return m_status; }

signals:
    void statusChanged(const LineStatus& status);

private:
    void lineEvent(uint32_t code, const LineStatus& status);

    UboxApi& m_api;
    UboxConnection& m_connection;
    BatchDialer& m_batch;
    TelephonyPanel& m_panel;
    DebugMemo& m_memo;
    bool m_callRunning = false; // off hook since the last hang-up, busy or lost line
    LineStatus m_status;
};
