#pragma once
#include "telephony/LineSettings.h"
#include "telephony/UboxApi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include <thread>

// 工具 → 线路设置: the kind of line, the practice line's menu, the SIP account, the key mode, how long a call rings
// and whether it follows a redirect, a registration test and the last line status.
// The stored password is never shown: the field stays empty unless a new one is typed; the window says where it is
// kept.
class TfrmLineSetup : public QDialog {
    Q_OBJECT
public:
    TfrmLineSetup(UboxApi& api, QWidget* parent = nullptr);
    ~TfrmLineSetup() override;

    void OKClick();
    void TestRegisterClick();
    void ClearPasswordClick();
    void showStatus(const LineStatus& status);

    QComboBox* LineKind;
    // 练习菜单 of the practice line: 宽松 (keys taken any time) or 严格 (keys lost while it speaks), and how long the
    // strict menu waits for a key.
    QComboBox* PracticeMenu;
    QSpinBox* PracticeAnswerTimeout;
    QGroupBox* SipAccount;
    QLineEdit* SipHost;
    QCheckBox* SipRegister;
    QLineEdit* SipUser;
    QLineEdit* SipAuthUser;
    QLineEdit* SipPassword;
    QToolButton* ClearPassword;
    QLabel* PasswordPlace;
    QComboBox* SipTransport;
    QLineEdit* SipCaFile;
    QComboBox* SipSrtp;
    QLineEdit* SipLocal;
    QSpinBox* SipPort;
    QLineEdit* RtpPorts;
    QCheckBox* SymmetricRtp;
    QComboBox* DtmfMode;
    QSpinBox* RingTimeout;
    QCheckBox* FollowRedirect;
    QPushButton* TestRegister;
    QLabel* TestResult;
    QLabel* LineStatusText;
    QLabel* LineHint;
    QPushButton* OK;
    QPushButton* Cancle;
    // 拨号节奏: how the batch paces its steps (固定间隔 or 跟随语音提示) and how a prompt's end is heard.
    QComboBox* DialPacing;
    QSpinBox* QuietSpell;
    QSpinBox* SpeechLevel;
    QSpinBox* LongestPrompt;

private:
    // The settings as the fields hold them; the password as stored, replaced by a typed one.
    LineSettings fromFields() const;
    // The password the fields stand for: the typed one, else the stored one; nullopt when that cannot be opened.
    std::optional<QString> passwordInUse() const;
    void kindChanged();
    // The library's own check of what the fields hold; false (the operator told why) when it would refuse them.
    bool libraryTakes(const LineSettings& s, const QString& password);
    void showTestResult(const LineStatus& status);

    UboxApi& m_api;
    LineSettings m_saved;
    PasswordStore::Found m_stored; // read once as the window opens (a sealed value moves to the keyring then)
    bool m_passwordCleared = false;
    std::thread m_test; // the registration test, which blocks up to its time-out
};
