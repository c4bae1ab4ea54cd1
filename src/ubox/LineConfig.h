#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ubox {

// The line the box works on, as the program sets it with ubox_line_configure.
struct LineConfig {
    enum class Kind { Sim, Sip };
    enum class Transport { Udp, Tcp };
    enum class Keys { Rfc4733, Info, Inband };

    Kind kind = Kind::Sim;
    std::string host; // host[:port]
    bool registers = true;
    std::string user;
    std::string authUser;
    std::string password;
    Transport transport = Transport::Udp;
    Keys keys = Keys::Rfc4733;
    std::string local; // address to bind; empty: every address
    int mediaTimeoutSeconds = 20;

    // Nothing when a value is bad; unknown keys are skipped.
    static std::optional<LineConfig> parse(const std::string& text);
    // The host without its port, and the port (0 when none was given).
    std::string hostName() const;
    uint16_t hostPort() const;
};

} // namespace ubox
