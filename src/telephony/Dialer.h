#pragma once
#include <QString>

#include <functional>

class DebugMemo;
class DialSteps;
class PassengerModel;
class QObject;
class QWidget;
class TelephonyPanel;
class UboxApi;
class UboxConnection;

// The two roads down the telephone line and the operator's dialing controls: the virtual keypad, the digit window's
// manual entry, clear and "拨出" buttons, and the booking-line button. A number is dialed (hook off, then the number)
// only where the operator dials one: the booking-line button and "拨出" while the line is on hook. Everything else
// goes into the running call as keys, and never into a call that has ended.
class Dialer {
public:
    // Modes of SendKeys: a single command of the operator, or a step of the batch sequence.
    enum Mode { Single = -1, FirstOne = 1, CardNumber = 2, SecondOne = -2 };

    Dialer(UboxApi& api, UboxConnection& connection, TelephonyPanel& panel, DebugMemo& memo, PassengerModel& rows);
    void setSteps(DialSteps* steps) { m_steps = steps; }
    // Asked before the booking line is dialed; false dials nothing (the area code could not be settled).
    void setBeforeBookingLine(std::function<bool()> check) { m_beforeBookingLine = std::move(check); }

    // Takes the line off hook and dials the number: a new call.
    void DialNumber(const QString& number);
    // Keys into the running call; refused, with the reason, when the call has ended.
    void SendKeys(const QString& keys, int mode);
    // key: keypad index, 0..9 digits, 10 "*", 11 "#".
    void Dial_Single(int key);
    void Num1Click(QObject* sender);
    void RzToolButton2Click();
    void RzToolButton1Click();
    void RzToolButton3Click();
    void RzToolButton31Click();
    void CALLNUMBERClick();

    // Keypad index of a keypad button's tag character ("1".."9", "*", "0", "#").
    static int keyIndex(const QString& tag);

private:
    void sent(int32_t rc, int mode);
    // The monitor text of a batch step refused because the call has ended.
    static QString endedText(int mode);
    void sendFailed(int mode, const QString& monitorText, const QString& message);
    QWidget* owner() const;

    UboxApi& m_api;
    UboxConnection& m_connection;
    TelephonyPanel& m_panel;
    DebugMemo& m_memo;
    PassengerModel& m_rows;
    DialSteps* m_steps = nullptr;
    std::function<bool()> m_beforeBookingLine;
};
