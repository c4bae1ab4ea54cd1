#pragma once
#include "telephony/UboxApi.h"
#include "telephony/UboxEvent.h"

#include <QObject>

#include <cstdint>
#include <functional>

class DebugMemo;
class TelephonyPanel;
class QWidget;

// The one connection to the box: opening and closing it, the box's events as memo lines, and the two tool-menu
// queries. Lives on the GUI thread; the library's events reach it through UboxEventCallback.
class UboxConnection : public QObject {
    Q_OBJECT
public:
    UboxConnection(UboxApi& api, TelephonyPanel& panel, DebugMemo& memo, QObject* parent = nullptr);
    ~UboxConnection() override;

    void OpenUbox();
    // Offered by every dialing command while the connection is closed; the command itself ends after it.
    void AskOpenUbox();
    void ConnectClick();
    void N30Click();
    void N31Click();
    // The main window closes: the box is closed whatever its state.
    void FormClose();

    // The GUI-thread half of UboxEventCallback.
    void handleEvent(const UboxEvent& e);

    // The call as the program knows it. A call that ended stays ended until the operator dials a number again, so
    // that nothing typed afterwards can reach the line as a number.
    enum class Call { OnHook, Running, Ended };
    Call CallState = Call::OnHook;
    QString CallEnd;    // why the last call ended, in the operator's words
    QString CallNumber; // the number the program dialed for it
    // The far end answered (event 29), or keys went into the call after the number: a call that ends then was not
    // a failed dial.
    bool Answered = false;
    // The program dialed a number (hook off and the number sent).
    void callStarted(const QString& number = {});
    // The operator hung up here: the line is free for the next number.
    void hungUpHere();
    // Keys went into the running call.
    void keysSent();
    // The call ended here (hang-up, or a send the line refused because it is on hook).
    void callEnded(const QString& reason);

    bool UboxOpened = false;
    int32_t UboxHandle = 0; // kept across closes: only a new "device found" replaces it
    int32_t DtmfCount = 0;  // key events since the box was last opened
    // Runs just before the library is opened (the line settings are handed over there); false opens nothing.
    std::function<bool()> beforeOpen;

signals:
    // A line event (12, 13, 27, 29, 30) with the line status the library gave for it.
    void lineEvent(uint32_t code, const LineStatus& status);
    // The connection was opened or closed.
    void openedChanged();
    // The keys handed to the box have all gone out on the line (event 28).
    void keysOut();
    // The simulated line's practice booking line spoke: a prompt (event 101) or the order number (100).
    void practiceSaid(uint32_t code, const QString& text);
    // The call's state (CallState, Answered) changed.
    void callChanged();
    // The line ended a dialed call before anybody answered: the dial failed, for this reason.
    void callNotAnswered(const QString& reason);

private:
    QWidget* owner() const;

    UboxApi& m_api;
    TelephonyPanel& m_panel;
    DebugMemo& m_memo;
};
