#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace ubox {

// Keys as they travel in a call when they are not tones: RTP telephone events and SIP INFO bodies.

struct ToneEvent {
    char key = 0; // 0 for events that are not keys (tones, flash)
    int code = 0;
    bool end = false;
    int volume = 0;
    uint16_t duration = 0;
};

// Event code of a key (0-9 * # A-D), -1 for anything else; and back.
int keyToEventCode(char key);
char eventCodeToKey(int code);

// The payload of one telephone-event packet; nothing when it is too short.
std::optional<ToneEvent> parseToneEvent(const uint8_t* payload, size_t size);
std::array<uint8_t, 4> encodeToneEvent(int code, bool end, int volume, uint16_t duration);

// The key in a SIP INFO body: "application/dtmf-relay" ("Signal=5" lines) or "application/dtmf" (the key alone).
// 0 when the body holds no key. The content type is compared without case or parameters.
char parseInfoKey(std::string_view contentType, std::string_view body);

} // namespace ubox
