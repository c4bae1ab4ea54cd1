#pragma once
#include "telephony/DialSteps.h"
#include "telephony/MenuPacing.h"

#include <QList>
#include <QString>
#include <QTimer>

class CallRecording;
class Dialer;
class PassengerList;
class TelephonyPanel;
class UboxApi;
class UboxConnection;

// Keys the ID numbers of the ticked passengers one after another ("1", ID number + "#", "1"), paced by a one-second
// timer, with each passenger's progress in its monitor cell; then starts recording the rest of the call.
// The passenger being dialed is followed by its Uniqid, so a reload of the list never sends a sequence to the wrong
// row: when the passenger has left the list the sequence stops. When the call ends before the last key went out
// (the line's end, a refused send, the operator hanging up) the sequence stops at once and no order number is taken
// for it: the railway has not booked what was not keyed.
class BatchDialer : public DialSteps {
public:
    BatchDialer(UboxApi& api, UboxConnection& connection, Dialer& dialer, TelephonyPanel& panel,
                CallRecording& recording, PassengerList& list);

    void RzToolButton4Click();
    // The operator hung up: a running sequence ends where it stands.
    void Stop();
    // The line ended the call (event 27, 30 or 13); reason in the operator's words.
    void CallEnded(const QString& reason);
    // The office database went out of reach: this seat can no longer keep its passengers from other seats, so a
    // sequence under way stops where it stands, as at a call's end.
    void DatabaseLost();
    // A sequence is under way: pausing between keys, or keys going out.
    bool running() const { return Timer.isActive() || m_hasRow; }
    // Why an order number cannot be confirmed for the last sequence; empty when it may.
    QString confirmRefusal() const;
    QString GetCardID();
    void TimerTimer();
    void DialStepDone(int mode) override;
    int DialRow() const override;
    void DialStepFailed(const QString& message) override;

    QTimer Timer;     // "_Timer": 1000 ms, off until a sequence runs
    int Tag = 0;      // ticks counted in the current pause
    int DialStep = 0; // 0: before the first "1"; 1: before the ID number; 2: before the second "1"
    // When a step may go, following the voice menu; unused with the fixed pacing. Its settings are read at every start.
    MenuPacing Pacing;

private:
    // Asks about ticked passengers whose ID number fails CardId::problem; true to start without them (unticked, the
    // reason in their monitor cell), false to start nothing.
    bool leaveOutFailingNumbers();
    void setMonitor(int row, const QString& text);
    void stopRun();
    // With 录音 ticked, a batch starts only when its recording can be kept: false (and the operator told why)
    // when the group's recording folder cannot take it.
    bool recordingFolderReady();
    // A batch keys into the call going on: none, or one that has ended, is refused at once with the reason.
    bool callReady();
    void startRecording(qint64 finished);
    // A step's pause begins; keysPending: the step before it has keys still going out.
    void startPause(bool keysPending);
    void followMenu(int row);
    void sendStep(int row);
    void menuStuck(const QString& reason);

    UboxApi& m_api;
    UboxConnection& m_connection;
    Dialer& m_dialer;
    TelephonyPanel& m_panel;
    CallRecording& m_recording;
    PassengerList& m_list;
    QList<qint64> m_keyed; // passengers keyed in this run: the recording that follows is theirs
    QString m_broken;      // why the last sequence stopped before its last key; empty when it did not
    bool m_hasRow = false; // GetCardID found a passenger
    qint64 m_uniqid = 0;   // and this is it
};
