#include "LineConfig.h"

#include <arpa/inet.h>
#include <charconv>
#include <cstring>

namespace ubox {

namespace {

std::string trimmed(const std::string& s) {
    const char* blank = " \t\r";
    const size_t first = s.find_first_not_of(blank);
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(blank) - first + 1);
}

bool number(const std::string& s, long low, long high, long& out) {
    if (s.empty()) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && out >= low && out <= high;
}

// Names that go into SIP addresses: no blanks, controls or characters that would end or bend the address.
bool plainName(const std::string& s) {
    for (unsigned char c : s)
        if (c <= ' ' || c == 0x7f || std::strchr("<>\"@;:,?&/\\", c)) return false;
    return true;
}

bool validAddress(const std::string& s) {
    unsigned char buf[16];
    return inet_pton(AF_INET, s.c_str(), buf) == 1 || inet_pton(AF_INET6, s.c_str(), buf) == 1;
}

// host, host:port, [v6] or [v6]:port
bool splitHost(const std::string& s, std::string& name, long& port) {
    port = 0;
    std::string rest;
    if (!s.empty() && s[0] == '[') {
        const size_t close = s.find(']');
        if (close == std::string::npos) return false;
        name = s.substr(1, close - 1);
        rest = s.substr(close + 1);
        if (!validAddress(name)) return false;
    } else {
        const size_t colon = s.find(':');
        name = s.substr(0, colon);
        rest = colon == std::string::npos ? "" : s.substr(colon);
        if (name.empty() || !plainName(name)) return false;
    }
    if (rest.empty()) return true;
    return rest[0] == ':' && number(rest.substr(1), 1, 65535, port);
}

} // namespace

std::optional<LineConfig> LineConfig::parse(const std::string& text) {
    LineConfig c;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty()) continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) return std::nullopt;
        const std::string key = trimmed(line.substr(0, eq));
        // The password is taken as given: blanks may belong to it.
        const std::string value = key == "password" ? line.substr(eq + 1) : trimmed(line.substr(eq + 1));
        long n = 0;
        if (key == "line") {
            if (value == "sim") c.kind = Kind::Sim;
            else if (value == "sip") c.kind = Kind::Sip;
            else return std::nullopt;
        } else if (key == "host") {
            std::string name;
            if (!value.empty() && !splitHost(value, name, n)) return std::nullopt;
            c.host = value;
        } else if (key == "register") {
            if (value != "0" && value != "1") return std::nullopt;
            c.registers = value == "1";
        } else if (key == "user" || key == "auth_user") {
            if (!plainName(value)) return std::nullopt;
            (key == "user" ? c.user : c.authUser) = value;
        } else if (key == "password") {
            for (unsigned char ch : value)
                if (ch < ' ' || ch == 0x7f) return std::nullopt;
            c.password = value;
        } else if (key == "transport") {
            if (value == "udp") c.transport = Transport::Udp;
            else if (value == "tcp") c.transport = Transport::Tcp;
            else return std::nullopt;
        } else if (key == "dtmf") {
            if (value == "rfc4733") c.keys = Keys::Rfc4733;
            else if (value == "info") c.keys = Keys::Info;
            else if (value == "inband") c.keys = Keys::Inband;
            else return std::nullopt;
        } else if (key == "local") {
            if (!value.empty() && !validAddress(value)) return std::nullopt;
            c.local = value;
        } else if (key == "media_timeout") {
            if (!number(value, 1, 3600, n)) return std::nullopt;
            c.mediaTimeoutSeconds = static_cast<int>(n);
        }
    }
    if (c.kind == Kind::Sip && c.host.empty()) return std::nullopt;
    return c;
}

std::string LineConfig::hostName() const {
    std::string name;
    long port = 0;
    return splitHost(host, name, port) ? name : std::string();
}

uint16_t LineConfig::hostPort() const {
    std::string name;
    long port = 0;
    return splitHost(host, name, port) ? static_cast<uint16_t>(port) : 0;
}

} // namespace ubox
