#include "SipLine.h"

#include "AudioOut.h"
#include "ForkedAnswers.h"
#include "LineFormat.h"
#include "Media.h"
#include "SipStack.h"
#include "phonic_ubox.h"
#include "phonic_ubox_line.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <numbers>

namespace ubox {

namespace {

constexpr uint32_t kFrameMs = 20;
constexpr uint32_t kRegisterSeconds = 600;
constexpr uint32_t kCloseGraceMs = 1500;
constexpr uint64_t kEarlyMediaMs = 300; // no audio for this long while it rings: ring-back is made here
constexpr uint64_t kMostFramesBehind = 25;
constexpr uint32_t kKeepAliveSeconds = 30;
constexpr uint32_t kLossNoticeMs = 1000;
constexpr uint64_t kKeysWaitMs = 10000; // keys wait this long for a held call to come back, then the call ends

// The hop a request of the dialog goes to next, as the far end's answer names it: the last Record-Route entry (the
// route set is read backwards by the caller), else the Contact.
bool staysOnTls(const struct sip_msg* msg) {
    const struct sip_hdr* hop = sip_msg_hdr_apply(
        msg, false, SIP_HDR_RECORD_ROUTE, [](const struct sip_hdr*, const struct sip_msg*, void*) { return true; },
        nullptr);
    if (!hop) hop = sip_msg_hdr(msg, SIP_HDR_CONTACT);
    struct sip_addr addr {};
    if (!hop || sip_addr_decode(&addr, &hop->val) != 0) return false;
    struct pl transport {};
    return pl_strcasecmp(&addr.uri.scheme, "sips") == 0 ||
           (msg_param_decode(&addr.uri.params, "transport", &transport) == 0 && pl_strcasecmp(&transport, "tls") == 0);
}

} // namespace

struct SipLine::Sip {
    SipStack stack;
    struct sipreg* reg = nullptr;
    struct sip_keepalive* keepalive = nullptr;
    struct sipsess* call = nullptr;
    struct tmr clock {};
    struct tmr notice {};
    struct tmr ring {};
    ForkedAnswers forks;
};

void SipLine::release() {
    tmr_cancel(&sip->clock);
    tmr_cancel(&sip->notice);
    tmr_cancel(&sip->ring);
    sip->call = static_cast<struct sipsess*>(mem_deref(sip->call));
    sip->keepalive = static_cast<struct sip_keepalive*>(mem_deref(sip->keepalive));
    sip->reg = static_cast<struct sipreg*>(mem_deref(sip->reg));
    media.reset();
}

SipLine::SipLine(LineConfig config, LineOwner& owner) : config(std::move(config)), owner(owner) {}

SipLine::~SipLine() {
    stop();
}

std::string SipLine::aor() const {
    return "sip:" + userOf(config) + "@" + config.host;
}

std::string SipLine::farEnd() const {
    return config.host;
}

bool SipLine::start() {
    sip = std::make_unique<Sip>();
    const bool started = loop.start(
        [this] {
            tmr_init(&sip->clock);
            tmr_init(&sip->notice);
            tmr_init(&sip->ring);
            sip->stack.onResponse = [this](const struct sip_msg* msg) { redirectSeen(msg); };
            sip->stack.onStrayResponse = [this](const struct sip_msg* msg) {
                return sip->forks.take(sip->stack.sip, msg);
            };
            if (!sip->stack.open(config, &SipLine::incoming, this)) return false;
            if (config.registers && !registerLine()) return false;
            audio = std::make_unique<AudioOut>();
            clockStart = tmr_jiffies();
            tmr_start(&sip->clock, kFrameMs, &SipLine::ticked, this);
            return true;
        },
        [this] { release(); });
    if (!started) sip.reset();
    return started;
}

void SipLine::stop() {
    if (!sip) return;
    loop.stop([this] {
        // Hanging up sends BYE (CANCEL while it rings); dropping the registration unregisters.
        release();
        sip->stack.close(kCloseGraceMs);
    });
    audio.reset();
    sip.reset();
    std::lock_guard lock(files);
    capture.reset();
    recording.reset();
}

int32_t SipLine::state() const {
    return lineState.load();
}

bool SipLine::hookOff() {
    if (lineState.exchange(UBOX_LINE_OFF_HOOK) == UBOX_LINE_OFF_HOOK) return false;
    loop.post([this] {
        if (stage == Stage::OnHook) stage = Stage::OffHook;
    });
    return true;
}

void SipLine::hookOn() {
    lineState = UBOX_LINE_ON_HOOK;
    loop.post([this] {
        if (stage == Stage::Calling) status(UBOX_LINE_CANCELLED, "call cancelled here before it was answered");
        if (stage == Stage::Talking) status(UBOX_LINE_HUNG_UP_HERE, "hung up here");
        endCall();
        stage = Stage::OnHook;
    });
}

void SipLine::sendKeys(std::string keys) {
    loop.post([this, keys = std::move(keys)] {
        // Only the first keys after the program took the line off hook are a number. Keys that meet a line whose
        // call ended on their way here go nowhere: the program hears of the end by its event.
        if (stage == Stage::OffHook)
            placeCall(keys);
        else if (stage == Stage::Calling || stage == Stage::Talking)
            sender.queue(keys);
    });
}

bool SipLine::farEndHolds() const {
    return held.load();
}

int32_t SipLine::security() const {
    return callSecurity.load();
}

void SipLine::setCapture(std::unique_ptr<WavWriter> writer) {
    std::lock_guard lock(files);
    capture = std::move(writer);
}

void SipLine::setRecording(std::unique_ptr<WavWriter> writer) {
    std::lock_guard lock(files);
    recording = std::move(writer);
}

std::unique_ptr<WavWriter> SipLine::takeRecording() {
    std::lock_guard lock(files);
    return std::move(recording);
}

void SipLine::status(int32_t code, std::string text) {
    owner.lineStatus(code, std::move(text));
}

void SipLine::placeCall(const std::string& number) {
    endCall();
    stage = Stage::Calling;
    ringing = false;
    answerFault = {};
    callSecurity = 0;
    media = Media::create(sip->stack.address, config);
    struct mbuf* offer = nullptr;
    if (!media || sdp_encode(&offer, media->sdp(), true) != 0) {
        mem_deref(offer);
        failCall(0, "no free port for the call's audio");
        return;
    }
    const std::string to = "sip:" + number + "@" + config.host + config.transportParam();
    const std::string user = userOf(config);
    char from[200];
    if (config.registers)
        re_snprintf(from, sizeof from, "%s", aor().c_str());
    else
        re_snprintf(from, sizeof from, "sip:%s@%j", user.c_str(), &sip->stack.address);
    inviteAt = tmr_jiffies();
    const int err = sipsess_connect(&sip->call, sip->stack.sessions, to.c_str(), nullptr, from, user.c_str(),
                                    nullptr, 0, "application/sdp", offer, &answerChallenge, &config, false,
                                    &SipLine::offered, &SipLine::answered, &SipLine::progress,
                                    &SipLine::established, &SipLine::infoReceived, nullptr, &SipLine::closed, this,
                                    nullptr);
    mem_deref(offer);
    if (err) {
        failCall(UBOX_LINE_CONNECTION_LOST, std::string("cannot call ") + farEnd() + ": " + std::strerror(err));
        return;
    }
    sip->forks.follow(sip_dialog_callid(sipsess_dialog(sip->call)));
    redirects = 0;
    if (config.ringTimeoutSeconds > 0)
        tmr_start(&sip->ring, static_cast<uint64_t>(config.ringTimeoutSeconds) * 1000, &SipLine::ringTimedOut, this);
    status(0, "calling " + number);
    owner.lineEvent(Event::plain(UBOX_EVENT_DIAL_DONE));
}

void SipLine::ringTimedOut(void* arg) {
    auto* self = static_cast<SipLine*>(arg);
    // Ending the call cancels the INVITE.
    if (self->stage == Stage::Calling)
        self->failCall(UBOX_LINE_RING_TIMEOUT,
                       "no answer within " + std::to_string(self->config.ringTimeoutSeconds) + " s");
}

void SipLine::redirectSeen(const struct sip_msg* msg) {
    if (stage != Stage::Calling || !sip->call || msg->scode < 300 || msg->scode > 399 ||
        pl_strcmp(&msg->cseq.met, "INVITE") != 0 ||
        pl_strcmp(&msg->callid, sip_dialog_callid(sipsess_dialog(sip->call))) != 0)
        return;
    // The stack follows every redirect by itself as soon as this returns: one it should not follow ends the call
    // here, which leaves the stack nothing to follow it with.
    if (config.followRedirect && ++redirects == 1) return;
    failCall(msg->scode, statusWords(msg) + (config.followRedirect ? " (redirected a second time)" : ""));
}

void SipLine::endCall() {
    tmr_cancel(&sip->ring);
    sip->call = static_cast<struct sipsess*>(mem_deref(sip->call));
    media.reset();
    sender.drop();
    lastKey = 0;
    ringing = false;
    held = false;
    heldSince = 0;
}

void SipLine::lineGone(int32_t code, std::string text, int32_t event) {
    // The line is back on hook before the program hears why: keys that follow must not start another call.
    endCall();
    stage = Stage::OnHook;
    lineState = UBOX_LINE_ON_HOOK;
    status(code, std::move(text));
    owner.lineEvent(Event::plain(event));
}

void SipLine::failCall(int32_t code, std::string text) {
    // Like the busy or reorder tone of an analog line.
    lineGone(code, std::move(text), UBOX_EVENT_BUSY_TONE);
}

void SipLine::farEndGone(int32_t code, std::string text) {
    lineGone(code, std::move(text), UBOX_EVENT_HANG_UP);
}

std::pair<int32_t, std::string> SipLine::failureOf(int err) const {
    auto unanswered = unansweredStatus(config, err);
    if (unanswered.first) return unanswered;
    // Before the answer, a far end that never took the connection is one that did not answer.
    const bool unreached =
        err == 0 || err == ETIMEDOUT || err == ECONNREFUSED || err == EHOSTUNREACH || err == ENETUNREACH;
    if (stage != Stage::Talking && unreached) return unanswered;
    return {int32_t(UBOX_LINE_CONNECTION_LOST), "connection to " + farEnd() + " lost: " + std::strerror(err)};
}

void SipLine::registered(int err, const struct sip_msg* msg, void* arg) {
    auto* self = static_cast<SipLine*>(arg);
    if (!err && msg && msg->scode < 200) return;
    if (!err && msg && msg->scode < 300) {
        if (!self->wasRegistered) self->status(msg->scode, statusWords(msg));
        self->wasRegistered = true;
        self->registrationReported = true;
        self->reregistering = false;
        tmr_cancel(&self->sip->notice);
        self->keepAlive(msg);
        return;
    }
    auto [code, why] =
        msg ? std::pair<int32_t, std::string>(msg->scode, statusWords(msg)) : unansweredStatus(self->config, err);
    if (self->wasRegistered) {
        self->registrationLost(why);
        return;
    }
    if (!self->registrationReported) {
        self->registrationReported = true;
        self->lineGone(code, why, UBOX_EVENT_LINE_IDLE);
        return;
    }
    // The stack tries again by itself, waiting longer after each failure. The loss keeps the status for a moment
    // first, so that the program reads it with its event.
    if (self->reregistering && !tmr_isrunning(&self->sip->notice))
        self->status(UBOX_LINE_REREGISTERING, "registering again; the last try: " + why);
}

void SipLine::registrationLost(const std::string& why) {
    wasRegistered = false;
    reregistering = true;
    sip->keepalive = static_cast<struct sip_keepalive*>(mem_deref(sip->keepalive));
    lineGone(UBOX_LINE_REGISTRATION_LOST, "registration lost: " + why, UBOX_EVENT_LINE_IDLE);
    // The loss is reported once, by its event; the status then says the line is at work on it.
    tmr_start(&sip->notice, kLossNoticeMs, &SipLine::noticeOver, this);
}

void SipLine::noticeOver(void* arg) {
    auto* self = static_cast<SipLine*>(arg);
    if (self->reregistering) self->status(UBOX_LINE_REREGISTERING, "registering again with " + self->farEnd());
}

void SipLine::keepAlive(const struct sip_msg* msg) {
    // Over TCP and TLS a dead connection shows only when something is sent: blank lines every little while find it
    // long before the next refresh would, and keep office firewalls from dropping an idle connection.
    if (sip->keepalive || config.transport == LineConfig::Transport::Udp) return;
    sip_keepalive_start(&sip->keepalive, sip->stack.sip, msg, kKeepAliveSeconds, &SipLine::keepAliveFailed, this);
}

void SipLine::keepAliveFailed(int err, void* arg) {
    auto* self = static_cast<SipLine*>(arg);
    if (!self->wasRegistered || !self->config.registers) return;
    self->registrationLost(noAnswerWords(self->farEnd(), err));
    // The registration went down with its connection: a new one starts over it at once, and backs off if it fails.
    self->sip->reg = static_cast<struct sipreg*>(mem_deref(self->sip->reg));
    self->registerLine();
}

bool SipLine::registerLine() {
    const std::string registrar = "sip:" + config.host + config.transportParam();
    const std::string user = userOf(config);
    return sipreg_register(&sip->reg, sip->stack.sip, registrar.c_str(), aor().c_str(), nullptr, aor().c_str(),
                           kRegisterSeconds, user.c_str(), nullptr, 0, 0, &answerChallenge, &config, false,
                           &SipLine::registered, this, nullptr, nullptr) == 0;
}

int SipLine::offered(struct mbuf** desc, const struct sip_msg* msg, void* arg) {
    auto* self = static_cast<SipLine*>(arg);
    // A new Contact would be where the dialog's requests go next: one without TLS is refused like the answer's.
    if (self->config.transport == LineConfig::Transport::Tls && sip_msg_hdr(msg, SIP_HDR_CONTACT) && !staysOnTls(msg))
        return EPROTO;
    return self->media ? self->media->takeOffer(msg->mb, desc) : EINVAL;
}

int SipLine::answered(const struct sip_msg* msg, void* arg) {
    auto* self = static_cast<SipLine*>(arg);
    if (!self->media) return EINVAL;
    int err = self->media->takeAnswer(msg->mb);
    if (err) self->answerFault = self->media->fault();
    // A far end that would take the rest of the call off TLS (a Contact or Record-Route without it) gets no key: the
    // line has no other transport, so the ACK and the BYE go over TLS or fail, never in clear.
    if (!err && self->config.transport == LineConfig::Transport::Tls && !staysOnTls(msg)) {
        self->answerFault = {int32_t(UBOX_LINE_TLS_DOWNGRADE), "the far end asked to go on without TLS; hung up"};
        err = EPROTO;
    }
    // The far end said yes to a call we cannot hold: the call ends by our BYE, reported for what was wrong.
    if (err) {
        // The BYE that follows says why, for the far end's logs, in a quoted string that nothing may end early.
        std::string why = self->answerFault.second;
        const auto breaks = [](char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < ' '; };
        std::replace_if(why.begin(), why.end(), breaks, '\'');
        sipsess_set_close_headers(self->sip->call, "Reason: SIP;cause=488;text=\"%s\"\r\n", why.c_str());
    }
    self->sip->forks.accepted(std::string(msg->to.tag.p ? msg->to.tag.p : "", msg->to.tag.l));
    return err;
}

void SipLine::progress(const struct sip_msg* msg, void* arg) {
    auto* self = static_cast<SipLine*>(arg);
    if (msg->scode != 180 && msg->scode != 183) return;
    self->ringing = true;
    self->status(msg->scode, statusWords(msg));
    // Early media: the far end's own ring-back or announcement comes as audio.
    if (self->media && mbuf_get_left(msg->mb) > 0 && msg_ctype_cmp(&msg->ctyp, "application", "sdp"))
        self->media->takeAnswer(msg->mb);
}

void SipLine::established(const struct sip_msg* msg, void* arg) {
    auto* self = static_cast<SipLine*>(arg);
    self->setupMs = static_cast<int64_t>(tmr_jiffies() - self->inviteAt);
    self->stage = Stage::Talking;
    self->ringing = false;
    tmr_cancel(&self->sip->ring);
    if (self->media) self->media->restartQuiet();
    const bool tls = self->config.transport == LineConfig::Transport::Tls;
    const bool srtp = self->media && self->media->encrypted();
    self->callSecurity = (tls ? UBOX_SECURE_SIGNALLING : 0) | (srtp ? UBOX_SECURE_AUDIO : 0) |
                         (self->config.srtp != LineConfig::Srtp::Off && !srtp ? UBOX_SECURE_AUDIO_REFUSED : 0);
    std::string words = msg ? statusWords(msg) : "200 OK";
    if (!srtp && self->config.srtp != LineConfig::Srtp::Off) words += "; the far end took no SRTP: audio in clear";
    self->status(msg ? msg->scode : 200, std::move(words));
    // An analog exchange signals the answer by reversing the line's polarity.
    self->owner.lineEvent(Event::plain(UBOX_EVENT_POLARITY_REVERSED));
}

void SipLine::infoReceived(struct sip* stack, const struct sip_msg* msg, void*) {
    sip_reply(stack, msg, 200, "OK");
}

void SipLine::closed(int err, const struct sip_msg* msg, void* arg) {
    auto* self = static_cast<SipLine*>(arg);
    if (self->answerFault.first) {
        auto [code, words] = self->answerFault;
        self->failCall(code, std::move(words));
        return;
    }
    if (self->stage == Stage::Talking) {
        // The stack ends a call on the far end's BYE with "connection reset" and no message.
        if ((msg && msg->req) || (!msg && err == ECONNRESET)) {
            self->farEndGone(UBOX_LINE_FAR_END_HUNG_UP, "far end hung up");
        } else {
            auto [code, words] = self->failureOf(err);
            self->farEndGone(code, std::move(words));
        }
        return;
    }
    if (msg && !msg->req) {
        // Our offer had only the secure profile: a far end refusing it as unacceptable has no SRTP.
        if ((msg->scode == 488 || msg->scode == 606) && self->config.srtp == LineConfig::Srtp::Required) {
            self->failCall(UBOX_LINE_SRTP_REQUIRED, statusWords(msg) + "; SRTP is required and the far end has none");
            return;
        }
        self->failCall(msg->scode == 487 ? int32_t(UBOX_LINE_CANCELLED) : int32_t(msg->scode), statusWords(msg));
        return;
    }
    auto [code, words] = self->failureOf(err);
    self->failCall(code, std::move(words));
}

void SipLine::incoming(const struct sip_msg* msg, void* arg) {
    // The line places calls; it does not take them.
    auto* self = static_cast<SipLine*>(arg);
    sip_treply(nullptr, self->sip->stack.sip, msg, 486, "Busy Here");
}

void SipLine::ticked(void* arg) {
    static_cast<SipLine*>(arg)->tick();
}

void SipLine::tick() {
    // Frames follow the clock, not the timer: a late timer makes up the frames it missed.
    const uint64_t due = (tmr_jiffies() - clockStart) / kFrameMs;
    if (due > frames + kMostFramesBehind) frames = due - kMostFramesBehind;
    while (frames < due) {
        frame();
        ++frames;
        if (!sip->call && stage == Stage::Talking) break;
    }
    const uint64_t next = clockStart + (frames + 1) * kFrameMs;
    const uint64_t now = tmr_jiffies();
    tmr_start(&sip->clock, next > now ? next - now : 1, &SipLine::ticked, this);
}

void SipLine::frame() {
    constexpr size_t n = Media::kFrame;
    int16_t tx[n];
    int16_t rx[n];
    int16_t mix[n];
    std::vector<DtmfSender::Notice> notices;
    const bool inCall = stage == Stage::Calling || stage == Stage::Talking;
    // Keys count when the far end can hear them: while our audio cannot reach it (a hold, an answer not yet given)
    // they wait, and no key is reported played that did not go out.
    const bool reaches =
        media && inCall && media->reachesFarEnd() && (config.keys != LineConfig::Keys::Info || stage == Stage::Talking);
    held = stage == Stage::Talking && !reaches;
    if (reaches) {
        sender.generate(tx, n, notices);
        heldSince = 0;
    } else {
        std::fill(tx, tx + n, int16_t{0});
        if (held && heldSince == 0) heldSince = tmr_jiffies();
    }
    const char key = reaches ? sender.sounding() : 0;
    if (media && inCall) {
        media->receive(rx);
        switch (config.keys) {
        case LineConfig::Keys::Rfc4733:
            media->send(tx, key);
            break;
        case LineConfig::Keys::Inband:
            media->send(tx, 0);
            break;
        case LineConfig::Keys::Info: {
            static const int16_t quiet[n] = {};
            media->send(quiet, 0);
            if (key && key != lastKey && sip->call) {
                struct mbuf* body = mbuf_alloc(64);
                if (body) {
                    mbuf_printf(body, "Signal=%c\r\nDuration=100\r\n", key);
                    mbuf_set_pos(body, 0);
                    sipsess_info(sip->call, "application/dtmf-relay", body, nullptr, nullptr);
                    mem_deref(body);
                }
            }
            break;
        }
        }
    } else {
        std::fill(rx, rx + n, int16_t{0});
    }
    lastKey = key;
    {
        // What the far end said, before the ring-back made here is laid over it.
        std::lock_guard lock(levelsLock);
        far.add(rx, n);
    }

    if (stage == Stage::Calling && ringing && (!media || media->quietFor() > kEarlyMediaMs)) {
        // Ring-back as the exchange gives it: 450 Hz, one second on, four off.
        const uint64_t sample = frames * n;
        for (size_t i = 0; i < n; ++i) {
            const uint64_t t = sample + i;
            if (t % (5 * kLineRate) < kLineRate)
                rx[i] = static_cast<int16_t>(3000 * std::sin(2 * std::numbers::pi * 450 * t / kLineRate));
        }
    }
    for (size_t i = 0; i < n; ++i)
        mix[i] = saturate(int32_t{tx[i]} + rx[i]);
    {
        std::lock_guard lock(files);
        if (capture) capture->write(mix, n);
        if (recording) recording->write(mix, n);
    }
    if (audio) audio->push(mix, n);

    for (const DtmfSender::Notice& notice : notices) {
        if (notice.kind == DtmfSender::Notice::KeyPlayed)
            owner.lineEvent(Event::plain(UBOX_EVENT_DTMF_KEY, static_cast<unsigned char>(notice.key)));
        else
            owner.lineEvent(Event::plain(UBOX_EVENT_DIAL_DONE));
    }
    if (held && !sender.idle() && heldSince && tmr_jiffies() - heldSince > kKeysWaitMs) {
        sipsess_set_close_headers(sip->call, "Reason: SIP;cause=480;text=\"held with keys to send\"\r\n");
        farEndGone(UBOX_LINE_FAR_END_HOLDS, "the far end held the call for " + std::to_string(kKeysWaitMs / 1000) +
                                                " s with keys to send; hung up, the keys not sent");
        return;
    }
    // Silence the far end announced (it holds the call) is no sign of a dead line.
    if (stage == Stage::Talking && media && media->farEndSends() &&
        media->quietFor() > static_cast<uint64_t>(config.mediaTimeoutSeconds) * 1000) {
        farEndGone(UBOX_LINE_MEDIA_TIMEOUT,
                   "no audio from the far end for " + std::to_string(config.mediaTimeoutSeconds) + " s");
    }
}

int32_t SipLine::farLevels(int64_t since, uint16_t* out, int32_t max, int64_t& first) {
    std::lock_guard lock(levelsLock);
    return far.read(since, out, max, first);
}

} // namespace ubox
