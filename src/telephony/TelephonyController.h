#pragma once
#include "telephony/BatchDialer.h"
#include "telephony/CallRecorder.h"
#include "telephony/CallRecording.h"
#include "telephony/CallView.h"
#include "telephony/Dialer.h"
#include "telephony/LineControl.h"
#include "telephony/OrderConfirmation.h"
#include "telephony/PassengerList.h"
#include "telephony/RecordingFollow.h"
#include "telephony/TripComposer.h"
#include "telephony/UboxConnection.h"

#include <QObject>
#include <QTimer>

#include <memory>

class DebugMemo;
class PassengerPanel;
class SelectedGroup;
class TelephonyPanel;
class UboxApi;

// The telephony room's behaviour behind the right-hand panel: the box connection, dialing, the trip composer, the
// batch ID-number sequence, recording and order confirmation. The main window creates one and calls FormClose.
class TelephonyController : public QObject {
    Q_OBJECT
public:
    TelephonyController(std::unique_ptr<UboxApi> api, TelephonyPanel& panel, DebugMemo& memo,
                        PassengerPanel& passengers, SelectedGroup& group, QObject* parent = nullptr);
    ~TelephonyController() override;

    // The main window is about to close: during a call or a batch the operator is asked first, and on Yes the call
    // is hung up (the batch stopped, its recording kept). False keeps the window open.
    bool FormCloseQuery();
    // The main window closes: the box is closed in any state (the window then ends the program).
    void FormClose();
    // At start: recordings an earlier version left readable by others are narrowed to their owner, and temporary
    // recordings a killed program left behind are kept as unconfirmed recordings, and said.
    void KeepLeftoverRecordings();

    UboxApi& api() { return *m_api; }

private:
    std::unique_ptr<UboxApi> m_api;
    TelephonyPanel& m_panel;
    PassengerPanel& m_passengers;
    PassengerList m_list;

public:
    UboxConnection connection;
    CallRecording recording;
    Dialer dialer;
    TripComposer composer;
    BatchDialer batch;
    CallRecorder recorder;
    OrderConfirmation confirmation;
    LineControl line;
    RecordingFollow follow;
    CallView view;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void wire();
    void confirm(const std::function<void()>& step);

    QTimer m_takenCheck;
};
