#include "LineConfig.h"

#include <arpa/inet.h>
#include <cctype>
#include <charconv>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace ubox {

namespace {

constexpr size_t kMaxLabel = 63;

// The carriage return counts as blank, so text with Windows line ends parses the same way.
std::string trimmed(const std::string& s) {
    const char* blank = " \t\r";
    const size_t first = s.find_first_not_of(blank);
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(blank) - first + 1);
}

// The whole string must be digits, with an optional minus: "80x", " 80" and "+80" all fail, and so
// does a value too large for a long. A number outside the range has already been written to out,
// so callers use it only on true.
bool number(const std::string& s, long low, long high, long& out) {
    if (s.empty()) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && out >= low && out <= high;
}

// The user part of a SIP address carries these unescaped; anything else would end or bend the address, and escapes
// would let one name stand for another.
bool plainUser(const std::string& s) {
    for (unsigned char c : s)
        if (!std::isalnum(c) && !std::strchr("-_.!~*'()+$", c)) return false;
    return true;
}

// inet_pton reads numeric addresses only and looks nothing up.
bool validAddress(const std::string& s) {
    unsigned char buf[16];
    return inet_pton(AF_INET, s.c_str(), buf) == 1 || inet_pton(AF_INET6, s.c_str(), buf) == 1;
}

// A DNS name: dot-separated labels of letters, digits and inner hyphens (the underscore of service names is let
// through, as offices use it).
bool hostLabelName(const std::string& s) {
    if (s.empty() || s.size() > 253) return false;
    size_t start = 0;
    // The loop also runs with start equal to the size, which is how a trailing dot shows: "a."
    // gives "a", then an empty label at 2 that ends the loop. An empty label anywhere else, as in
    // "a..b" or ".", is refused.
    while (start <= s.size()) {
        size_t dot = s.find('.', start);
        if (dot == std::string::npos) dot = s.size();
        const std::string label = s.substr(start, dot - start);
        if (label.empty() && dot == s.size() && start > 0) break; // one trailing dot: the root
        if (label.empty() || label.size() > kMaxLabel || label.front() == '-' || label.back() == '-') return false;
        for (unsigned char c : label)
            if (!std::isalnum(c) && c != '-' && c != '_') return false;
        start = dot + 1;
    }
    return true;
}

// host, host:port, [v6] or [v6]:port
bool splitHost(const std::string& s, std::string& name, long& port) {
    // 0 stands for no port given; a written port of 0 is refused below, so the two cannot be
    // confused.
    port = 0;
    std::string rest;
    if (!s.empty() && s[0] == '[') {
        const size_t close = s.find(']');
        if (close == std::string::npos) return false;
        name = s.substr(1, close - 1);
        rest = s.substr(close + 1);
        if (!validAddress(name) || name.find(':') == std::string::npos) return false;
    } else {
        // The first colon splits the text, so an IPv6 address without brackets fails:
        // "2001:db8::1" leaves ":db8::1", which is no port. IPv4 addresses pass as dotted labels.
        const size_t colon = s.find(':');
        name = s.substr(0, colon);
        rest = colon == std::string::npos ? "" : s.substr(colon);
        if (!hostLabelName(name)) return false;
    }
    if (rest.empty()) return true;
    // rest still begins with its colon, so "host:" gets here as ":" and fails on the empty number.
    return rest[0] == ':' && number(rest.substr(1), 1, 65535, port);
}

// Words of a list are taken in any case: "TLS" is tls; anything not on the list is refused, never read as a default.
std::string lowered(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Bytes from 0x80 up pass, so UTF-8 text is accepted.
bool controlFree(const std::string& s) {
    for (unsigned char c : s)
        if (c < ' ' || c == 0x7f) return false;
    return true;
}

bool readableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), R_OK) == 0;
}

// One key's value into the settings; the fault in words when it does not fit.
std::string take(LineConfig& c, const std::string& key, const std::string& given) {
    using C = LineConfig;
    long n = 0;
    const bool listed = key == "line" || key == "transport" || key == "srtp" || key == "dtmf" || key == "practice_menu";
    const std::string value = listed ? lowered(given) : given;
    if (key == "line") {
        if (value == "sim") c.kind = C::Kind::Sim;
        else if (value == "sip") c.kind = C::Kind::Sip;
        else return "must be sim or sip";
    } else if (key == "host") {
        std::string name;
        if (!value.empty() && !splitHost(value, name, n))
            return "must be a host name or address, with an optional port 1-65535";
        c.host = value;
    } else if (key == "register") {
        if (value != "0" && value != "1") return "must be 0 or 1";
        c.registers = value == "1";
    } else if (key == "user" || key == "auth_user") {
        if (!plainUser(value)) return "holds a character a SIP address cannot carry (letters, digits and -_.!~*'()+$)";
        (key == "user" ? c.user : c.authUser) = value;
    } else if (key == "password") {
        if (!controlFree(value)) return "holds a control character";
        c.password = value;
    } else if (key == "transport") {
        if (value == "udp") c.transport = C::Transport::Udp;
        else if (value == "tcp") c.transport = C::Transport::Tcp;
        else if (value == "tls") c.transport = C::Transport::Tls;
        else return "must be udp, tcp or tls";
    } else if (key == "ca_file") {
        if (!value.empty() && (!controlFree(value) || !readableFile(value)))
            return "must name a readable PEM file, or be empty for the system's CA store";
        c.caFile = value;
    } else if (key == "srtp") {
        if (value == "off") c.srtp = C::Srtp::Off;
        else if (value == "optional") c.srtp = C::Srtp::Optional;
        else if (value == "required") c.srtp = C::Srtp::Required;
        else return "must be off, optional or required";
    } else if (key == "dtmf") {
        if (value == "rfc4733") c.keys = C::Keys::Rfc4733;
        else if (value == "info") c.keys = C::Keys::Info;
        else if (value == "inband") c.keys = C::Keys::Inband;
        else return "must be rfc4733, info or inband";
    } else if (key == "local") {
        // A name would be looked up at every open and could land on another interface than the one set.
        if (!value.empty() && !validAddress(value)) return "must be an IPv4 or IPv6 address, not a name";
        c.local = value;
    } else if (key == "sip_port") {
        if (!number(value, 0, 65535, n)) return "must be a port 0-65535 (0: any)";
        c.sipPort = static_cast<uint16_t>(n);
    } else if (key == "rtp_ports") {
        if (value.empty()) {
            c.rtpLow = c.rtpHigh = 0;
            return {};
        }
        const size_t dash = value.find('-');
        long low = 0, high = 0;
        // Audio takes an even port and the odd one above it for its reports, so the range must hold such a pair.
        if (dash == std::string::npos || !number(trimmed(value.substr(0, dash)), 1024, 65535, low) ||
            !number(trimmed(value.substr(dash + 1)), 1024, 65535, high) || high < low + 1 ||
            (low % 2 == 1 && high < low + 2))
            return "must be low-high, ports 1024-65535 holding an even port and the one above it";
        c.rtpLow = static_cast<uint16_t>(low);
        c.rtpHigh = static_cast<uint16_t>(high);
    } else if (key == "symmetric_rtp") {
        if (value != "0" && value != "1") return "must be 0 or 1";
        c.symmetricRtp = value == "1";
    } else if (key == "media_timeout") {
        if (!number(value, 1, 3600, n)) return "must be 1-3600 seconds";
        c.mediaTimeoutSeconds = static_cast<int>(n);
    } else if (key == "ring_timeout") {
        if (!number(value, 0, 3600, n)) return "must be 0-3600 seconds";
        c.ringTimeoutSeconds = static_cast<int>(n);
    } else if (key == "follow_redirect") {
        if (value != "0" && value != "1") return "must be 0 or 1";
        c.followRedirect = value == "1";
    } else if (key == "practice_menu") {
        if (value == "open") c.practiceMenu = C::PracticeMenu::Open;
        else if (value == "strict") c.practiceMenu = C::PracticeMenu::Strict;
        else return "must be open or strict";
    } else if (key == "practice_answer_timeout") {
        if (!number(value, 1, 600, n)) return "must be 1-600 seconds";
        c.practiceAnswerTimeoutSeconds = static_cast<int>(n);
    }
    return {};
}

} // namespace

std::optional<LineConfig> LineConfig::parse(const std::string& text, std::string* why) {
    const auto refuse = [&](const std::string& words) -> std::optional<LineConfig> {
        if (why) *why = words;
        return std::nullopt;
    };
    LineConfig c;
    size_t start = 0;
    int lineNo = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = trimmed(text.substr(start, end - start));
        start = end + 1;
        ++lineNo;
        if (line.empty()) continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) return refuse("line " + std::to_string(lineNo) + " is not key=value");
        const std::string key = trimmed(line.substr(0, eq));
        // The password is taken as given: blanks may belong to it.
        const std::string value = key == "password" ? line.substr(eq + 1) : trimmed(line.substr(eq + 1));
        // Unknown keys are skipped, but only under a name the window could show whole.
        const std::string shownKey = key.size() <= 64 && controlFree(key) ? key : "line " + std::to_string(lineNo);
        if (value.size() > kMaxValue) return refuse(shownKey + ": longer than 1024 bytes");
        const std::string fault = take(c, key, value);
        if (!fault.empty()) return refuse(shownKey + ": " + fault);
    }
    if (c.kind == Kind::Sip && c.host.empty()) return refuse("host: a SIP line needs a host");
    // The SDES key rides in the SDP: over udp or tcp anyone on the way could read it and the audio with it.
    if (c.kind == Kind::Sip && c.srtp != Srtp::Off && c.transport != Transport::Tls)
        return refuse("srtp: needs transport=tls, else its key crosses the network in clear");
    return c;
}

// The brackets of an IPv6 host are gone from the result: "[::1]:5060" gives "::1". An empty host
// gives an empty name.
std::string LineConfig::hostName() const {
    std::string name;
    long port = 0;
    return splitHost(host, name, port) ? name : std::string();
}

uint16_t LineConfig::hostPort() const {
    std::string name;
    long port = 0;
    // The cast loses nothing, as splitHost accepts ports only up to 65535.
    return splitHost(host, name, port) ? static_cast<uint16_t>(port) : 0;
}

std::string LineConfig::transportParam() const {
    switch (transport) {
    case Transport::Tcp: return ";transport=tcp";
    case Transport::Tls: return ";transport=tls";
    case Transport::Udp: break;
    }
    return {};
}

} // namespace ubox
