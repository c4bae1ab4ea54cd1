/*
 * Converts keys between characters, event codes, four-byte event payloads and SIP INFO text,
 * keeping no state between calls. A key's position in kKeys is its event code, and both directions
 * read that one string, so its order must not change. Input that names no key gives 0, -1 or an
 * empty optional.
 */
#include "KeySignals.h"

#include <cctype>
#include <string>

namespace ubox {

namespace {

constexpr std::string_view kKeys = "0123456789*#ABCD";

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The casts matter: tolower is undefined for a negative char, which a byte above 127 may be.
bool sameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// One key, as a character or as its event number ("10" is *, "11" is #).
char keyOf(std::string_view s) {
    s = trim(s);
    if (s.size() == 1) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
        return kKeys.find(c) != std::string_view::npos ? c : 0;
    }
    // Only "10" to "15" pass: "12" gives code 12, which is A. A single digit was handled above,
    // where character and code agree.
    if (s.size() == 2 && s[0] == '1' && s[1] >= '0' && s[1] <= '5') return eventCodeToKey(10 + (s[1] - '0'));
    return 0;
}

} // namespace

int keyToEventCode(char key) {
    const size_t i = kKeys.find(key);
    return key != 0 && i != std::string_view::npos ? static_cast<int>(i) : -1;
}

char eventCodeToKey(int code) {
    return code >= 0 && code < static_cast<int>(kKeys.size()) ? kKeys[static_cast<size_t>(code)] : 0;
}

std::optional<ToneEvent> parseToneEvent(const uint8_t* payload, size_t size) {
    if (!payload || size < 4) return std::nullopt;
    ToneEvent e;
    e.code = payload[0];
    e.key = eventCodeToKey(e.code);
    // The top bit marks the end and the low six bits hold the volume; bit 0x40 is ignored.
    e.end = (payload[1] & 0x80) != 0;
    e.volume = payload[1] & 0x3f;
    // High byte first: 0x03 0x20 reads as 3 * 256 + 32 = 800.
    e.duration = static_cast<uint16_t>(payload[2] << 8 | payload[3]);
    return e;
}

std::array<uint8_t, 4> encodeToneEvent(int code, bool end, int volume, uint16_t duration) {
    // The mask keeps a volume above 63 out of the flag bits; an end at volume 10 gives 0x8a.
    return {static_cast<uint8_t>(code), static_cast<uint8_t>((end ? 0x80 : 0) | (volume & 0x3f)),
            static_cast<uint8_t>(duration >> 8), static_cast<uint8_t>(duration & 0xff)};
}

char parseInfoKey(std::string_view contentType, std::string_view body) {
    contentType = trim(contentType.substr(0, contentType.find(';')));
    if (sameText(contentType, "application/dtmf")) return keyOf(body.substr(0, body.find_first_of("\r\n")));
    if (!sameText(contentType, "application/dtmf-relay")) return 0;
    while (!body.empty()) {
        const size_t eol = body.find('\n');
        const std::string_view line = body.substr(0, eol);
        // A last line without a line break leaves the body empty, which ends the loop.
        body = eol == std::string_view::npos ? std::string_view() : body.substr(eol + 1);
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        // The first Signal line decides, even if its value is no key. keyOf trims the carriage
        // return that a CRLF line still ends with.
        if (sameText(trim(line.substr(0, eq)), "signal")) return keyOf(line.substr(eq + 1));
    }
    return 0;
}

} // namespace ubox
