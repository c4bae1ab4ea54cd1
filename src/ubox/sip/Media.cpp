#include "Media.h"

#include "KeySignals.h"
#include "LineConfig.h"
#include "Re.h"
#include "phonic_ubox_line.h"

#include <cerrno>
#include <cstring>
#include <netinet/in.h>

namespace ubox {

namespace {
constexpr uint16_t kRtpLowPort = 10000;
constexpr uint16_t kRtpHighPort = 49000;
constexpr int kEventVolume = 10;
constexpr const char* kEventPt = "101";
} // namespace

std::unique_ptr<Media> Media::create(const struct sa& local, const LineConfig& config) {
    std::unique_ptr<Media> m(new Media());
    m->symmetric = config.symmetricRtp;
    m->srtp = config.srtp;
    struct sa addr = local;
    sa_set_port(&addr, 0);
    // The stack picks an even port below the high end and takes the one above it for reports, so a range of one
    // pair is given to it as low to low + 1.
    const uint16_t low = config.rtpLow ? config.rtpLow : kRtpLowPort;
    const uint16_t high = config.rtpHigh ? config.rtpHigh : kRtpHighPort;
    if (rtp_listen(&m->rtp, IPPROTO_UDP, &addr, low, high, false, &Media::received, nullptr, m.get()) != 0)
        return nullptr;
    struct sa bound = *rtp_local(m->rtp);
    // Required SRTP is offered as the secure profile, which a far end without SRTP must refuse; optional SRTP rides
    // on the plain profile, which either kind of far end takes.
    const char* profile = m->srtp == LineConfig::Srtp::Required ? "RTP/SAVP" : "RTP/AVP";
    if (!describe(&m->session, &m->audio, bound, profile)) return nullptr;
    if (m->srtp != LineConfig::Srtp::Off && !m->offerSrtp()) return nullptr;
    m->lastArrival = tmr_jiffies();
    return m;
}

bool Media::describe(struct sdp_session** session, struct sdp_media** audio, const struct sa& bound,
                     const char* profile) {
    return sdp_session_alloc(session, &bound) == 0 &&
           sdp_media_add(audio, *session, "audio", sa_port(&bound), profile) == 0 &&
           sdp_media_set_alt_protos(*audio, 2, "RTP/AVP", "RTP/SAVP") == 0 &&
           sdp_format_add(nullptr, *audio, false, "8", "PCMA", 8000, 1, nullptr, nullptr, nullptr, false, nullptr) ==
               0 &&
           sdp_format_add(nullptr, *audio, false, "0", "PCMU", 8000, 1, nullptr, nullptr, nullptr, false, nullptr) ==
               0 &&
           sdp_format_add(nullptr, *audio, false, kEventPt, "telephone-event", 8000, 1, nullptr, nullptr, nullptr,
                          false, "0-15") == 0;
}

std::unique_ptr<Media> Media::create(const struct sa& local) {
    return create(local, LineConfig{});
}

Media::~Media() {
    mem_deref(helper);
    mem_deref(session);
    mem_deref(rtp);
    mem_deref(tx);
    mem_deref(rx);
}

bool Media::offerSrtp() {
    const std::optional<SdesKey> key = freshSdesKey();
    if (!key) return false;
    localKey = *key;
    const std::string attribute = sdesAttribute(localKey);
    return !attribute.empty() && sdp_media_set_lattr(audio, true, "crypto", "%s", attribute.c_str()) == 0 &&
           srtp_alloc(&tx, SRTP_AES_CM_128_HMAC_SHA1_80, localKey.data(), localKey.size(), 0) == 0 &&
           udp_register_helper(&helper, static_cast<struct udp_sock*>(rtp_sock(rtp)), 0, &Media::encrypt,
                               &Media::decrypt, this) == 0;
}

bool Media::takeSrtpKey() {
    const char* value = sdp_media_rattr(audio, "crypto");
    const std::optional<SdesKey> key = value ? parseSdesAttribute(value) : std::nullopt;
    if (!key) {
        rx = static_cast<struct srtp*>(mem_deref(rx));
        return srtp != LineConfig::Srtp::Required;
    }
    struct srtp* next = nullptr;
    if (srtp_alloc(&next, SRTP_AES_CM_128_HMAC_SHA1_80, key->data(), key->size(), 0) != 0) return false;
    mem_deref(rx);
    rx = next;
    return true;
}

bool Media::encrypt(int* err, struct sa*, struct mbuf* mb, void* arg) {
    auto* self = static_cast<Media*>(arg);
    // Until the far end's key is known it cannot read SRTP: an optional offer answered without a key stays plain.
    if (self->rx) *err = srtp_encrypt(self->tx, mb);
    return false;
}

bool Media::decrypt(struct sa*, struct mbuf* mb, void* arg) {
    auto* self = static_cast<Media*>(arg);
    if (!self->rx) return false;
    // A packet that does not decrypt is dropped here, before anything reads it.
    return srtp_decrypt(self->rx, mb) != 0;
}

bool Media::refuse(int32_t code, std::string words) {
    why = {code, std::move(words)};
    sendPt = -1;
    return false;
}

int Media::voiceFormat(const struct sdp_media* m) {
    for (struct le* le = list_head(sdp_media_format_lst(m, false)); le; le = le->next) {
        const auto* fmt = static_cast<const struct sdp_format*>(le->data);
        if (!fmt->sup) continue;
        // The static types may come without a rtpmap line, so without a name or rate.
        const bool named = str_casecmp(fmt->name, "PCMA") == 0 || str_casecmp(fmt->name, "PCMU") == 0;
        const bool bare = !str_isset(fmt->name) && (fmt->pt == 0 || fmt->pt == 8);
        if ((named && fmt->srate == 8000) || bare) return fmt->pt;
    }
    return -1;
}

bool Media::usableOffer(struct mbuf* body) const {
    // Read on a copy of our description first: the running call's state changes only for an offer it can carry.
    struct sdp_session* probe = nullptr;
    struct sdp_media* probeAudio = nullptr;
    const size_t pos = body->pos;
    bool usable =
        describe(&probe, &probeAudio, *rtp_local(rtp), sdp_media_proto(audio)) && sdp_decode(probe, body, true) == 0;
    body->pos = pos;
    usable = usable && sdp_media_rport(probeAudio) != 0 && voiceFormat(probeAudio) >= 0 &&
             (srtp != LineConfig::Srtp::Required || sdp_media_rattr(probeAudio, "crypto") != nullptr);
    mem_deref(probe);
    return usable;
}

bool Media::negotiated() {
    // The first audio format both sides have, in the far end's order of preference.
    why = {};
    sendPt = -1;
    if (sdp_media_rport(audio) == 0) return refuse(UBOX_LINE_AUDIO_REFUSED, "the far end refused the audio stream");
    if (!sa_isset(sdp_media_raddr(audio), SA_ALL))
        return refuse(UBOX_LINE_NO_MEDIA_ADDRESS, "the far end gave no address for the audio");
    // Before the formats: a far end without SRTP may also answer in a profile whose formats do not meet ours.
    if (srtp != LineConfig::Srtp::Off && !takeSrtpKey())
        return refuse(UBOX_LINE_SRTP_REQUIRED, "SRTP is required and the far end gave no AES_CM_128_HMAC_SHA1_80 key");
    sendPt = voiceFormat(audio);
    const struct sdp_format* ev = sdp_media_rformat(audio, "telephone-event");
    eventPt = ev ? ev->pt : -1;
    if (sendPt < 0) return refuse(488, "488 no audio format in common with the far end");
    return true;
}

int Media::takeOffer(struct mbuf* body, struct mbuf** answer) {
    // The stack answers a refused offer with 488 and leaves the dialog as it was; the audio runs on unchanged.
    if (!body || !usableOffer(body)) return EPROTO;
    const struct sa before = *sdp_media_raddr(audio);
    const std::string text(reinterpret_cast<const char*>(mbuf_buf(body)), mbuf_get_left(body));
    int err = sdp_decode(session, body, true);
    if (err) {
        // Read on our own description the offer failed half-way: the far end's last description is read again.
        restoreRemote();
        return err;
    }
    remote = {text, true};
    if (!err && !sa_cmp(&before, sdp_media_raddr(audio), SA_ALL)) {
        // The far end moved its media (to another server, as a voice menu hands a call on): a new stream, followed
        // from its first packet, and with symmetric RTP a new source to take.
        jitter.restart();
        latched = false;
    }
    if (!err) negotiated();
    // A new offer is a sign of life; silence from before it (a hold) does not count towards the media time-out.
    lastArrival = tmr_jiffies();
    if (!err) err = sdp_encode(answer, session, false);
    return err;
}

int Media::takeAnswer(struct mbuf* body) {
    if (!body || mbuf_get_left(body) == 0) {
        refuse(UBOX_LINE_NO_SDP, "the answer held no audio description");
        return EPROTO;
    }
    const std::string text(reinterpret_cast<const char*>(mbuf_buf(body)), mbuf_get_left(body));
    const int err = sdp_decode(session, body, false);
    if (err) {
        refuse(UBOX_LINE_NO_SDP, "the answer's audio description could not be read");
        return err;
    }
    if (!negotiated()) return EPROTO;
    remote = {text, false};
    return 0;
}

void Media::restoreRemote() {
    struct mbuf* mb = remote.first.empty() ? nullptr : mbuf_alloc(remote.first.size());
    if (mb && mbuf_write_mem(mb, reinterpret_cast<const uint8_t*>(remote.first.data()), remote.first.size()) == 0) {
        mb->pos = 0;
        if (sdp_decode(session, mb, remote.second) == 0) {
            mem_deref(mb);
            negotiated();
            return;
        }
    }
    mem_deref(mb);
    // Nothing to go back to: the audio stops, and keys are refused, rather than go nowhere.
    refuse(UBOX_LINE_NO_SDP, "the far end's description could not be read again");
}

const struct sa* Media::peer() const {
    return symmetric && latched ? &source : sdp_media_raddr(audio);
}

bool Media::fromPeer(const struct sa* src) {
    if (symmetric && !latched) {
        // Behind NAT the far end sends from where it can be reached; only its first source counts, once.
        source = *src;
        latched = true;
        return true;
    }
    const struct sa* from = peer();
    return sa_isset(from, SA_ALL) && sa_cmp(src, from, SA_ALL);
}

void Media::sendPacket(bool marker, int pt, uint32_t stamp, const uint8_t* payload, size_t size) {
    struct mbuf* mb = mbuf_alloc(RTP_HEADER_SIZE + size);
    if (!mb) return;
    mb->pos = RTP_HEADER_SIZE;
    mbuf_write_mem(mb, payload, size);
    mb->pos = RTP_HEADER_SIZE;
    rtp_send(rtp, peer(), false, marker, static_cast<uint8_t>(pt), stamp, mb);
    mem_deref(mb);
}

void Media::sendEvent(bool end, int copies) {
    const auto payload = encodeToneEvent(keyToEventCode(sendingKey), end, kEventVolume,
                                         static_cast<uint16_t>(std::min<uint32_t>(keyDuration, 0xffff)));
    for (int i = 0; i < copies; ++i)
        sendPacket(!end && keyDuration == kFrame, eventPt, keyTs, payload.data(), payload.size());
}

bool Media::reachesFarEnd() const {
    // A far end that holds the call (sendonly or inactive, or the address 0.0.0.0) takes nothing from us.
    return sendPt >= 0 && (sdp_media_dir(audio) & SDP_SENDONLY) != 0 && sa_isset(peer(), SA_ADDR) &&
           sa_port(peer()) != 0;
}

bool Media::farEndSends() const {
    // Address 0.0.0.0 in an offer is the older way to hold a call.
    return (sdp_media_rdir(audio) & SDP_RECVONLY) != 0 && sa_isset(sdp_media_raddr(audio), SA_ADDR);
}

void Media::send(const int16_t* frame, char key) {
    if (!reachesFarEnd()) {
        ts += kFrame;
        return;
    }
    if (sendingKey && key != sendingKey) {
        // The key is over: its end goes out three times, as losses on the way are likely.
        sendEvent(true, 3);
        sendingKey = 0;
    }
    if (key && eventPt >= 0) {
        if (!sendingKey) {
            sendingKey = key;
            keyTs = ts;
            keyDuration = 0;
        }
        keyDuration += kFrame;
        sendEvent(false, 1);
    } else {
        uint8_t payload[kFrame];
        for (size_t i = 0; i < kFrame; ++i)
            payload[i] = sendPt == 8 ? g711_pcm2alaw(frame[i]) : g711_pcm2ulaw(frame[i]);
        sendPacket(false, sendPt, ts, payload, kFrame);
    }
    ts += kFrame;
}

void Media::received(const struct sa* src, const struct rtp_header* hdr, struct mbuf* mb, void* arg) {
    auto* self = static_cast<Media*>(arg);
    // Anyone else's packets would reach the recording and keep a dead call alive.
    if (!self->fromPeer(src)) return;
    const uint8_t* data = mbuf_buf(mb);
    const size_t size = mbuf_get_left(mb);
    self->lastArrival = tmr_jiffies();
    const int pt = hdr->pt;
    if (pt == self->recvEventPt || pt == self->eventPt) {
        // Each event is sent several times; its timestamp tells a new key from a copy.
        const std::optional<ToneEvent> e = parseToneEvent(data, size);
        if (!e || !e->key) return;
        if (self->anyKeyHeard && hdr->ts == self->lastKeyTs && hdr->ssrc == self->lastKeySsrc) return;
        self->anyKeyHeard = true;
        self->lastKeyTs = hdr->ts;
        self->lastKeySsrc = hdr->ssrc; // another source's stamps say nothing about this one's copies
        self->heard.push_back(e->key);
        return;
    }
    if (pt != 0 && pt != 8) return;
    int16_t samples[1024];
    const size_t n = std::min<size_t>(size, 1024);
    for (size_t i = 0; i < n; ++i)
        samples[i] = pt == 8 ? g711_alaw2pcm(data[i]) : g711_ulaw2pcm(data[i]);
    self->jitter.put(hdr->ssrc, hdr->seq, hdr->ts, samples, n);
}

void Media::packetArrived(const struct sa& src, const uint8_t* packet, size_t size) {
    struct mbuf* mb = mbuf_alloc(size);
    if (!mb) return;
    mbuf_write_mem(mb, packet, size);
    mb->pos = 0;
    struct rtp_header hdr {};
    if (rtp_hdr_decode(&hdr, mb) == 0) received(&src, &hdr, mb, this);
    mem_deref(mb);
}

bool Media::receive(int16_t* frame) {
    return jitter.take(frame, kFrame);
}

std::string Media::takeKeys() {
    std::string keys;
    keys.swap(heard);
    return keys;
}

uint64_t Media::quietFor() const {
    return tmr_jiffies() - lastArrival;
}

void Media::restartQuiet() {
    lastArrival = tmr_jiffies();
}

} // namespace ubox
