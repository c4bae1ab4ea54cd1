#pragma once
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QToolButton>
#include <QWidget>

#include <array>

// The right-hand panel: box connection, recording, area code and dial button; the digit dialing window;
// the virtual keypad.
class TelephonyPanel : public QWidget {
    Q_OBJECT
public:
    explicit TelephonyPanel(QWidget* parent = nullptr);

    // The area-code entry (its "_CodeID" and "_Tagname" fields) sits between the "区号:" label and the dial button.
    void setAreaCodeWidget(QWidget* entry);
    // Caption of the dial button: "直拨95105105" or "直拨" + area code + "-95105105".
    void setDialCaption(const QString& caption) { CALLNUMBER->setText(caption); }
    QString dialCaption() const { return CALLNUMBER->text(); }

    // block 1
    QToolButton* Connect;
    QToolButton* Tool;
    QMenu* PopupMenuTool;
    QAction* N30;
    QAction* N31;
    QToolButton* HangUp; // "挂机": ends the call where the library offers hook-on
    QToolButton* RecordVoice;
    QToolButton* CALLNUMBER;
    QLabel* LineInUse; // the line the box works on and its registration, always in view
    QLabel* CallWords; // "_CallState": the call in words ("通话中 01:05", "已挂机（对方已挂机）") and its recording,
                       // always in view
    QLabel* CallNotice; // what the operator must know about the call now, said without taking the keyboard
    // block 2
    QGroupBox* PanelDiag;
    QLabel* Title;
    QToolButton* RzToolButton1;
    QToolButton* RzToolButton3;
    QLineEdit* ShowDigit;
    QToolButton* RzToolButton31;
    QSpinBox* CustomerCountTxt;
    QToolButton* TB0;
    QToolButton* TB1;
    QToolButton* TB2;
    QToolButton* RzToolButton29;
    QToolButton* RzToolButton30;
    QToolButton* RzToolButton4;
    QCheckBox* chkRecord;
    QLineEdit* InputOrderID;
    QToolButton* ComfirmOrderID;
    // block 3
    QGroupBox* PanleVDiag;
    QLineEdit* VShowDigit;
    QToolButton* RzToolButton2;
    // keypad in reading order: 1 2 3 / 4 5 6 / 7 8 9 / * 0 #; Tag (property "tag") = the key's character
    std::array<QToolButton*, 12> keypad;

private:
    QHBoxLayout* m_areaSlot;
};
