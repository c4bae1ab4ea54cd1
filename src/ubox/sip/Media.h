#pragma once

#include "JitterBuffer.h"
#include "LineConfig.h"
#include "Sdes.h"

#include "Re.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace ubox {

// The audio of one call: an RTP socket, its SDP, G.711 (A-law first, then μ-law) at 8 kHz in 20 ms frames, keys as
// RFC 4733 telephone events both ways, and a jitter buffer for what arrives. Audio is taken only from the far end:
// the address its SDP gave, or with symmetric RTP the first source that sends. With SRTP (SDES, one suite) every
// packet goes out encrypted once the far end's key is known, and what arrives must decrypt. Lives on the SIP loop
// thread.
class Media {
public:
    static constexpr size_t kFrame = 160;

    // Nothing when no RTP socket can be bound at the address, in the configured port range.
    static std::unique_ptr<Media> create(const struct sa& local, const LineConfig& config);
    // With the line's defaults: any port, audio only from the SDP's address.
    static std::unique_ptr<Media> create(const struct sa& local);
    ~Media();
    Media(const Media&) = delete;
    Media& operator=(const Media&) = delete;

    struct sdp_session* sdp() const { return session; }
    // After each offer or answer from the far end: where to send and in which format. False when no format fits.
    bool negotiated();
    // The far end's offer in `body`: our answer goes to `answer`. Its answer in `body`. 0 or an errno value; an
    // offer the call cannot carry (no format in common, audio refused, SRTP required and none offered) is refused
    // with everything as it was.
    int takeOffer(struct mbuf* body, struct mbuf** answer);
    int takeAnswer(struct mbuf* body);
    // Why the last answer could not be taken: a line status code and its words; code 0 when it could.
    const std::pair<int32_t, std::string>& fault() const { return why; }
    bool canSend() const { return sendPt >= 0; }
    // True while what we send reaches the far end: a format is agreed, the far end takes audio (it does not hold
    // the call) and it gave an address to send to. Frames sent otherwise go nowhere.
    bool reachesFarEnd() const;
    bool encrypted() const { return rx != nullptr; }
    bool peerTakesEvents() const { return eventPt >= 0; }

    // One frame of what we send. While `key` is not 0 the frame goes out as that key's telephone event instead.
    void send(const int16_t* frame, char key);
    // A packet as it came off the socket (after decryption), from `src`: what the socket's handler does with it.
    void packetArrived(const struct sa& src, const uint8_t* packet, size_t size);
    // One frame of what arrived; false (silence) when nothing was in hand.
    bool receive(int16_t* frame);
    // Keys that arrived as telephone events since the last call.
    std::string takeKeys();
    // False while the far end said it sends nothing (inactive, recvonly, or address 0.0.0.0).
    bool farEndSends() const;
    // Milliseconds since media last arrived (since the start, or the far end's last offer, when none has).
    uint64_t quietFor() const;
    void restartQuiet();

private:
    Media() = default;
    static bool describe(struct sdp_session** session, struct sdp_media** audio, const struct sa& bound,
                         const char* profile);
    // The payload type of the first voice format both sides have, in the far end's order; -1 when none.
    static int voiceFormat(const struct sdp_media* m);
    bool usableOffer(struct mbuf* body) const;
    void restoreRemote();
    static void received(const struct sa* src, const struct rtp_header* hdr, struct mbuf* mb, void* arg);
    bool fromPeer(const struct sa* src);
    const struct sa* peer() const;
    bool refuse(int32_t code, std::string words);
    bool offerSrtp();
    bool takeSrtpKey();
    static bool encrypt(int* err, struct sa* dst, struct mbuf* mb, void* arg);
    static bool decrypt(struct sa* src, struct mbuf* mb, void* arg);
    void sendPacket(bool marker, int pt, uint32_t ts, const uint8_t* payload, size_t size);
    void sendEvent(bool end, int copies);

    struct rtp_sock* rtp = nullptr;
    struct sdp_session* session = nullptr;
    struct sdp_media* audio = nullptr;
    LineConfig::Srtp srtp = LineConfig::Srtp::Off;
    SdesKey localKey{};
    struct srtp* tx = nullptr;
    struct srtp* rx = nullptr; // set once the far end's key is known: from then on both ways are encrypted
    struct udp_helper* helper = nullptr;
    bool symmetric = false;
    bool latched = false;
    struct sa source {}; // the first source, with symmetric RTP
    std::pair<int32_t, std::string> why;
    std::pair<std::string, bool> remote; // the far end's last description taken, and whether it was an offer
    int sendPt = -1;  // 0 μ-law, 8 A-law
    int eventPt = -1; // the far end's telephone-event type
    int recvEventPt = 101;
    uint32_t ts = 0;
    char sendingKey = 0;
    uint32_t keyTs = 0;
    uint32_t keyDuration = 0;
    uint32_t lastKeyTs = 0;
    uint32_t lastKeySsrc = 0;
    bool anyKeyHeard = false;
    std::string heard;
    uint64_t lastArrival = 0;
    JitterBuffer jitter;
};

} // namespace ubox
