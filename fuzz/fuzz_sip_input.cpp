// What a SIP far end sends that our own code reads: telephone-event payloads, SIP INFO key bodies, audio packets in
// any order for the jitter buffer, the SDP of its answer (and of a re-INVITE during the call), the SRTP key in it, and the packets that reach the call's
// audio socket from the far end or from anyone else. The first byte picks the reader so one corpus reaches all.
#include "FuzzCheck.h"
#include "ubox/LineConfig.h"
#include "ubox/phonic_ubox_line.h"
#include "ubox/sip/JitterBuffer.h"
#include "ubox/sip/KeySignals.h"
#include "ubox/sip/Media.h"
#include "ubox/sip/Sdes.h"

#include <cstring>
#include <memory>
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

// The call's audio, as the line makes it on 127.0.0.1 (the stack set up once for the whole run).
std::unique_ptr<ubox::Media> freshMedia() {
    static const bool ready = libre_init() == 0;
    FUZZ_REQUIRE(ready);
    struct sa local;
    sa_set_str(&local, "127.0.0.1", 0);
    auto media = ubox::Media::create(local);
    FUZZ_REQUIRE(media);
    // As the line does: the offer goes out before any answer can come.
    struct mbuf* offer = nullptr;
    FUZZ_REQUIRE(sdp_encode(&offer, media->sdp(), true) == 0);
    mem_deref(offer);
    return media;
}

int takeAnswer(ubox::Media& media, const uint8_t* data, size_t size) {
    struct mbuf* mb = mbuf_alloc(size + 1);
    FUZZ_REQUIRE(mb);
    mbuf_write_mem(mb, data, size);
    mb->pos = 0;
    const int err = media.takeAnswer(mb);
    mem_deref(mb);
    return err;
}

// An answer the line takes: A-law or μ-law with telephone events, from 127.0.0.1:40000.
const char kPlainAnswer[] = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                            "m=audio 40000 RTP/AVP 8 0 101\r\na=rtpmap:101 telephone-event/8000\r\n";

// The same bytes as the far end's re-INVITE during a call: an offer the line refuses leaves the audio running as it
// was, never a call that answers and then sends nothing.
void sdpReoffer(const uint8_t* data, size_t size) {
    auto media = freshMedia();
    FUZZ_REQUIRE(takeAnswer(*media, reinterpret_cast<const uint8_t*>(kPlainAnswer), sizeof kPlainAnswer - 1) == 0);
    struct mbuf* mb = mbuf_alloc(size + 1);
    FUZZ_REQUIRE(mb);
    mbuf_write_mem(mb, data, size);
    mb->pos = 0;
    struct mbuf* reply = nullptr;
    const int err = media->takeOffer(mb, &reply);
    mem_deref(reply);
    mem_deref(mb);
    if (err) FUZZ_REQUIRE(media->canSend() && media->reachesFarEnd() && media->fault().first == 0);
}

void sdpAnswer(const uint8_t* data, size_t size) {
    sdpReoffer(data, size);
    auto media = freshMedia();
    const int err = takeAnswer(*media, data, size);
    // Taken, it can carry the call; refused, the line can say why in a status of its own.
    FUZZ_REQUIRE((err == 0) == (media->fault().first == 0));
    FUZZ_REQUIRE(err != 0 || media->canSend());
    const int32_t code = media->fault().first;
    FUZZ_REQUIRE(code == 0 || code == 488 || (code >= UBOX_LINE_SRTP_REQUIRED && code <= UBOX_LINE_NO_MEDIA_ADDRESS));
}

// Packets to the call's socket: the first byte of each says whether it came from the far end's address or a
// stranger's. Nothing a stranger sends may be heard, as audio or keys, nor count as the far end being alive.
void mediaReceive(const uint8_t* data, size_t size) {
    auto media = freshMedia();
    FUZZ_REQUIRE(takeAnswer(*media, reinterpret_cast<const uint8_t*>(kPlainAnswer), sizeof kPlainAnswer - 1) == 0);
    struct sa peer, stranger;
    sa_set_str(&peer, "127.0.0.1", 40000);
    sa_set_str(&stranger, "127.0.0.1", 40002);
    int16_t frame[ubox::Media::kFrame];
    size_t i = 0;
    while (i + 2 <= size) {
        const bool fromPeer = data[i] & 1;
        const size_t length = std::min<size_t>(data[i + 1] * 2u, size - i - 2);
        i += 2;
        const uint64_t quietBefore = media->quietFor();
        media->packetArrived(fromPeer ? peer : stranger, data + i, length);
        i += length;
        if (!fromPeer) {
            FUZZ_REQUIRE(media->quietFor() >= quietBefore);
            FUZZ_REQUIRE(media->takeKeys().empty());
            FUZZ_REQUIRE(!media->receive(frame));
        } else {
            for (char k : media->takeKeys())
                FUZZ_REQUIRE(isKey(k));
            while (media->receive(frame)) {
            }
        }
    }
}

void sdesKey(const uint8_t* data, size_t size) {
    const std::string_view value(reinterpret_cast<const char*>(data), size);
    const auto key = ubox::parseSdesAttribute(value);
    FUZZ_REQUIRE(!key || value.find("AES_CM_128_HMAC_SHA1_80 inline:") != std::string_view::npos);
    if (key) {
        const auto again = ubox::parseSdesAttribute(ubox::sdesAttribute(*key));
        FUZZ_REQUIRE(again && *again == *key);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    switch (data[0] % 6) {
    case 0: toneEvent(data + 1, size - 1); break;
    case 1: infoBody(data + 1, size - 1); break;
    case 2: jitter(data + 1, size - 1); break;
    case 3: sdpAnswer(data + 1, size - 1); break;
    case 4: mediaReceive(data + 1, size - 1); break;
    default: sdesKey(data + 1, size - 1); break;
    }
    return 0;
}
