// What a SIP far end sends that our own code reads: telephone-event payloads, SIP INFO key bodies, and audio
// packets in any order for the jitter buffer. The first byte picks the reader so one corpus reaches all three.
#include "FuzzCheck.h"
#include "ubox/sip/JitterBuffer.h"
#include "ubox/sip/KeySignals.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace {

bool isKey(char k) {
    return (k >= '0' && k <= '9') || k == '*' || k == '#' || (k >= 'A' && k <= 'D');
}

void toneEvent(const uint8_t* data, size_t size) {
    const auto ev = ubox::parseToneEvent(data, size);
    FUZZ_REQUIRE(ev.has_value() == (size >= 4));
    if (!ev)
        return;
    FUZZ_REQUIRE(ev->key == 0 || isKey(ev->key));
    FUZZ_REQUIRE(ev->key == ubox::eventCodeToKey(ev->code) || ev->key == 0);
    // What we send must read back as sent.
    const auto wire = ubox::encodeToneEvent(ev->code, ev->end, ev->volume, ev->duration);
    const auto again = ubox::parseToneEvent(wire.data(), wire.size());
    FUZZ_REQUIRE(again && again->code == ev->code && again->end == ev->end && again->duration == ev->duration);
}

void infoBody(const uint8_t* data, size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const size_t cut = all.find('\n');
    const std::string_view type = cut == std::string_view::npos ? all : all.substr(0, cut);
    const std::string_view body = cut == std::string_view::npos ? std::string_view() : all.substr(cut + 1);
    const char key = ubox::parseInfoKey(type, body);
    FUZZ_REQUIRE(key == 0 || isKey(key));
}

void jitter(const uint8_t* data, size_t size) {
    // Packets of (sequence, sample count ≤ 320), interleaved with takes of one 20 ms block.
    ubox::JitterBuffer buffer;
    std::vector<int16_t> samples(320, 1000), out(160);
    size_t i = 0;
    while (i + 3 <= size) {
        const uint16_t seq = uint16_t(data[i] | (data[i + 1] << 8));
        const size_t count = data[i + 2] % 321;
        i += 3;
        if (count == 0) {
            std::memset(out.data(), 0x55, out.size() * sizeof(int16_t));
            const bool had = buffer.take(out.data(), out.size());
            if (!had)
                for (int16_t s : out)
                    FUZZ_REQUIRE(s == 0);
            else
                for (int16_t s : out)
                    FUZZ_REQUIRE(s == 0 || s == 1000);
        } else {
            buffer.put(seq, samples.data(), count);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    switch (data[0] % 3) {
    case 0: toneEvent(data + 1, size - 1); break;
    case 1: infoBody(data + 1, size - 1); break;
    default: jitter(data + 1, size - 1); break;
    }
    return 0;
}
