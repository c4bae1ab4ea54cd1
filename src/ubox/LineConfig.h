#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ubox {

// The line the box works on, as the program sets it with ubox_line_configure.
struct LineConfig {
    enum class Kind { Sim, Sip };
    enum class Transport { Udp, Tcp, Tls };
    enum class Keys { Rfc4733, Info, Inband };
    enum class Srtp { Off, Optional, Required };
    enum class PracticeMenu { Open, Strict };

    // No value may be longer: every one ends up in a SIP message or a file name.
    static constexpr size_t kMaxValue = 1024;

    Kind kind = Kind::Sim;
    std::string host; // host[:port]
    bool registers = true;
    std::string user;
    std::string authUser;
    std::string password;
    Transport transport = Transport::Udp;
    std::string caFile; // empty: the system's CA store
    Srtp srtp = Srtp::Off;
    Keys keys = Keys::Rfc4733;
    std::string local;                // address to bind; empty: every address
    uint16_t sipPort = 0;             // 0: any
    uint16_t rtpLow = 0, rtpHigh = 0; // 0: any
    bool symmetricRtp = false;
    int mediaTimeoutSeconds = 20;
    int ringTimeoutSeconds = 60; // 0: rings until the far end or the program ends it
    bool followRedirect = true;  // a 3xx is followed once
    // How the practice line's menu takes keys and how long its strict menu waits for one; nothing or 0 when the
    // program did not say, and then UBOX_SIM_MENU / UBOX_SIM_ANSWER_TIMEOUT or the line's defaults hold.
    std::optional<PracticeMenu> practiceMenu;
    int practiceAnswerTimeoutSeconds = 0;

    // Nothing when a value is bad, and then `why` names the key and the fault (never the password); unknown keys
    // are skipped.
    static std::optional<LineConfig> parse(const std::string& text, std::string* why = nullptr);
    // The host without its port, and the port (0 when none was given).
    std::string hostName() const;
    uint16_t hostPort() const;
    // The SIP URI parameter naming the transport ("" for UDP), and the URI scheme.
    std::string transportParam() const;
};

} // namespace ubox
