#pragma once
#include "common/PasswordStore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The telephone line's settings, kept in Trelwick.ini under [Line] beside the program's other settings. The SIP
// password is kept apart (PasswordStore: the desktop's keyring, else sealed as Line/Password); it is read only to hand
// it to the library.
struct LineSettings {
    enum class Kind { Practice, Sip };
    enum class Keys { Rfc4733, Info, Inband };
    enum class Transport { Udp, Tcp, Tls };
    enum class Srtp { Off, Optional, Required };
    // How the practice line's menu takes keys: Open at any time, Strict only once its prompt has ended.
    enum class PracticeMenu { Open, Strict };

    // The library's own default and limits for the ring time-out, so the window offers exactly what it takes.
    static constexpr int DefaultRingTimeout = 60;
    static constexpr int MaxRingTimeout = 3600;
    // The library's limits for the seconds the strict practice menu waits for a key.
    static constexpr int DefaultPracticeAnswerTimeout = 10;
    static constexpr int MaxPracticeAnswerTimeout = 600;

    Kind kind = Kind::Practice;
    QString host;         // registrar / proxy, or the far end itself without registration: host[:port]
    bool registerOn = true;
    QString user;
    QString authUser;     // empty: the user name
    Transport transport = Transport::Udp;
    QString caFile; // CA certificates for TLS; empty: the system's store
    Srtp srtp = Srtp::Off;
    Keys keys = Keys::Rfc4733;
    QString local;        // address to bind; empty: every address
    int sipPort = 0;      // local SIP port; 0: any
    QString rtpPorts;     // local audio ports "low-high"; empty: any
    bool symmetricRtp = false; // audio from the first source that sends it (a far end behind NAT)
    int mediaTimeout = 0; // seconds of silent media before the call counts as ended; 0: the library's default
    // Seconds a call may ring unanswered before the line cancels it; 0: it rings until the far end gives up.
    int ringTimeout = DefaultRingTimeout;
    bool followRedirect = true; // a 3xx answer is followed once; off: it ends the call with its status
    PracticeMenu practiceMenu = PracticeMenu::Open;
    // Seconds the strict practice menu waits for a key before it asks again, then ends the call.
    int practiceAnswerTimeout = DefaultPracticeAnswerTimeout;
    // Captions of the listed settings whose saved word is on no list (checked in any case): refused by problem()
    // until one of the list is chosen, never run as the default.
    QStringList unlisted;
    static constexpr const char* KindCaption = "线路类型";
    static constexpr const char* TransportCaption = "传输方式";
    static constexpr const char* SrtpCaption = "语音加密（SRTP）";
    static constexpr const char* KeysCaption = "按键方式";
    static constexpr const char* PracticeMenuCaption = "练习菜单";

    static LineSettings load();
    // Writes every setting but the password (PasswordStore::write with passwordSlot()).
    // False when the settings file could not be written.
    bool save() const;

    static const PasswordStore::Slot& passwordSlot();
    // The password in clear; nullopt when it is kept but cannot be had now (PasswordStore::read says why).
    static std::optional<QString> password() { return PasswordStore::read(passwordSlot()).password; }
    // Why the password cannot be had, for the line settings window (inWindow) or the memo.
    static QString passwordTrouble(PasswordStore::Trouble trouble, bool inWindow);

    // The first setting that cannot be handed to the library as it stands (its caption), else empty.
    QString problem() const;
    // The library's "key=value" lines, with the given password (only ever handed to the library).
    QByteArray configText(const QString& password) const;
    // The same without any password, for the diagnostic memo.
    QString summary() const;
    // The line as the main window names it: "练习线路" or "SIP 主机:端口".
    QString display() const;
};
