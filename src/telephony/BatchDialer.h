#pragma once
#include "telephony/DialSteps.h"

#include <QString>
#include <QTimer>

class Dialer;
class PassengerList;
class SelectedGroup;
class TelephonyPanel;
class UboxApi;
class UboxConnection;

// Keys the ID numbers of the ticked passengers one after another ("1", ID number + "#", "1"), paced by a one-second
// timer, with each passenger's progress in its monitor cell; then starts recording the rest of the call.
// The passenger being dialed is followed by its Uniqid, so a reload of the list never sends a sequence to the wrong
// row: when the passenger has left the list the sequence stops.
class BatchDialer : public DialSteps {
public:
    BatchDialer(UboxApi& api, UboxConnection& connection, Dialer& dialer, TelephonyPanel& panel, SelectedGroup& group,
                PassengerList& list);

    void RzToolButton4Click();
    QString GetCardID();
    void TimerTimer();
    void DialStepDone(int mode) override;
    int DialRow() const override;

    QTimer Timer;     // "_Timer": 1000 ms, off until a sequence runs
    int Tag = 0;      // ticks counted in the current pause
    int DialStep = 0; // 0: before the first "1"; 1: before the ID number; 2: before the second "1"

private:
    void setMonitor(int row, const QString& text);
    void stopRun();
    void startRecording(qint64 finished);

    UboxApi& m_api;
    UboxConnection& m_connection;
    Dialer& m_dialer;
    TelephonyPanel& m_panel;
    SelectedGroup& m_group;
    PassengerList& m_list;
    bool m_hasRow = false; // GetCardID found a passenger
    qint64 m_uniqid = 0;   // and this is it
};
