/*
 * Answers SIP calls one at a time and plays a booking menu to each caller. An INVITE gets its
 * media and a ringing session, a timer answers it a second later, and once the session is
 * established a menu, a tone decoder and perhaps a recording are made for that call. From then on
 * a 20 ms clock drives everything: each frame of caller audio and keys goes into the menu, and
 * what the menu says goes back out. Stack callbacks, timers and frames share the call's state
 * without locks because they run on the loop thread. Every way a call ends passes through
 * hangUp(), which clears that state for the next caller.
 */
#include "PracticeLine.h"

#include "KeySignals.h"
#include "LineFormat.h"
#include "Media.h"

#include <cstring>

namespace ubox {

namespace {
constexpr uint32_t kRingMs = 1000;
constexpr uint32_t kFrameMs = 20;
// At 20 ms a frame this is half a second of backlog; tick() drops whatever lies further back.
constexpr uint64_t kMostFramesBehind = 25;
constexpr uint64_t kSilentCallMs = 60000; // a caller gone without a word
constexpr uint64_t kStepGapMs = 600;      // keys of one step follow each other within a tone and a gap (200 ms)

// An ID number and its closing "#": 15 or 18 keys.
bool isIdNumberStep(const std::string& keys) {
    // Only the length and the last key are checked. The size test comes first, so back() is never
    // called on an empty string.
    return (keys.size() == 16 || keys.size() == 19) && keys.back() == '#';
}
} // namespace

PracticeLine::PracticeLine(Options options) : options(std::move(options)) {}

PracticeLine::~PracticeLine() {
    stop();
}

bool PracticeLine::start(std::string& bound) {
    std::string failure = "cannot listen on " + options.address + ":" + std::to_string(options.port);
    const bool ok = loop.start(
        [this] {
            tmr_init(&ring);
            tmr_init(&clock);
            if (!stack.open(options.address, options.port, &PracticeLine::incoming, this)) return false;
            // Frames are counted from this moment for as long as the line runs, not from the start
            // of a call.
            clockStart = tmr_jiffies();
            tmr_start(&clock, kFrameMs, &PracticeLine::ticked, this);
            return true;
        },
        [this] {
            tmr_cancel(&ring);
            tmr_cancel(&clock);
            // The session and the media go before the stack they were made on.
            call = static_cast<struct sipsess*>(mem_deref(call));
            media.reset();
            stack.free();
        });
    if (!ok) {
        bound = failure;
        return false;
    }
    char text[80];
    re_snprintf(text, sizeof text, "%J", &stack.address);
    bound = text;
    return true;
}

void PracticeLine::stop() {
    loop.stop([this] {
        tmr_cancel(&ring);
        tmr_cancel(&clock);
        // Hanging up first lets the caller's last keys be told and the session end while the stack
        // is still there to close.
        hangUp();
        stack.close(1000);
    });
}

void PracticeLine::incoming(const struct sip_msg* msg, void* arg) {
    auto* self = static_cast<PracticeLine*>(arg);
    char uri[300];
    re_snprintf(uri, sizeof uri, "%r", &msg->ruri);
    self->tell(std::string("INVITE ") + uri);
    // Tested before any media is made, since a second INVITE would otherwise replace the media of
    // the call in progress.
    if (self->call) {
        sip_treply(nullptr, self->stack.sip, msg, 486, "Busy Here");
        return;
    }
    self->media = Media::create(self->stack.address);
    if (!self->media || sdp_decode(self->media->sdp(), msg->mb, true) != 0 || !self->media->negotiated()) {
        self->media.reset();
        sip_treply(nullptr, self->stack.sip, msg, 488, "Not Acceptable Here");
        return;
    }
    if (sipsess_accept(&self->call, self->stack.sessions, msg, 180, "Ringing", "practice", "application/sdp",
                       nullptr, nullptr, nullptr, false, &PracticeLine::offered, &PracticeLine::answered,
                       &PracticeLine::established, &PracticeLine::info, nullptr, &PracticeLine::closed, self,
                       nullptr) != 0) {
        self->media.reset();
        sip_treply(nullptr, self->stack.sip, msg, 500, "Server Internal Error");
        return;
    }
    // The clock is already running, so this keeps tick() from feeding audio to a menu until
    // established() has made one.
    self->talking = false;
    self->tell("call");
    tmr_start(&self->ring, kRingMs, &PracticeLine::ringOver, self);
}

void PracticeLine::ringOver(void* arg) {
    static_cast<PracticeLine*>(arg)->answer();
}

void PracticeLine::answer() {
    if (!call || !media) return;
    struct mbuf* desc = nullptr;
    if (sdp_encode(&desc, media->sdp(), false) == 0) sipsess_answer(call, 200, "OK", desc, nullptr);
    // When encoding fails desc is still null, which mem_deref accepts.
    mem_deref(desc);
}

int PracticeLine::offered(struct mbuf** desc, const struct sip_msg* msg, void* arg) {
    auto* self = static_cast<PracticeLine*>(arg);
    return self->media ? self->media->takeOffer(msg->mb, desc) : EINVAL;
}

int PracticeLine::answered(const struct sip_msg* msg, void* arg) {
    auto* self = static_cast<PracticeLine*>(arg);
    return self->media ? self->media->takeAnswer(msg->mb) : EINVAL;
}

void PracticeLine::established(const struct sip_msg*, void* arg) {
    auto* self = static_cast<PracticeLine*>(arg);
    const std::string number =
        self->options.orderNumber.empty() ? TrainingLine::freshOrderNumber() : self->options.orderNumber;
    self->menu = std::make_unique<TrainingLine>(true, number, self->options.menu);
    if (!self->options.capture.empty()) self->capture = WavWriter::create(self->options.capture, nullptr);
    if (self->media) self->media->restartQuiet();
    self->talking = true;
    self->inband = std::make_unique<DtmfDecoder>();
    // The step log starts afresh, so an ID number keyed in one call cannot count towards a
    // passenger in the next.
    self->stepKeys.clear();
    self->closedSteps.clear();
    self->passengers = 0;
    self->idNumberTaken = false;
    TrainingLine::Output out;
    self->menu->pickUp(out);
    self->tell("answered");
}

void PracticeLine::info(struct sip* sip, const struct sip_msg* msg, void* arg) {
    auto* self = static_cast<PracticeLine*>(arg);
    char type[64];
    re_snprintf(type, sizeof type, "%r/%r", &msg->ctyp.type, &msg->ctyp.subtype);
    const std::string_view body(reinterpret_cast<const char*>(mbuf_buf(msg->mb)), mbuf_get_left(msg->mb));
    const char key = parseInfoKey(type, body);
    // A zero key means the body held no key we understand; the request is still answered, with
    // 415, and the menu is left alone.
    sip_reply(sip, msg, key ? 200 : 415, key ? "OK" : "Unsupported Media Type");
    if (key && self->menu) {
        TrainingLine::Output out;
        self->menu->key(key, out);
        self->took(std::string(1, key));
    }
}

void PracticeLine::closed(int, const struct sip_msg*, void* arg) {
    static_cast<PracticeLine*>(arg)->hangUp();
}

void PracticeLine::tell(const std::string& what) {
    if (options.notice) options.notice(what);
}

// Splits keys into steps. With nothing pending, "0305#1" puts "0305#" in closedSteps and leaves
// "1" in stepKeys, to be closed by a later "#" or a pause.
void PracticeLine::took(const std::string& keys) {
    for (char k : keys) {
        stepKeys.push_back(k);
        lastKeyAt = tmr_jiffies();
        // The booking menu ends an entry on "#" even when the next keys follow at once.
        if (k == '#') {
            closedSteps.push_back(stepKeys);
            stepKeys.clear();
        }
    }
}

bool PracticeLine::tellSteps() {
    std::vector<std::string> over;
    // The steps are moved to a local list because endStep() may hang up, and hangUp() tells and
    // clears closedSteps: looping over the member would break the loop and tell steps twice.
    over.swap(closedSteps);
    if (!stepKeys.empty() && tmr_jiffies() - lastKeyAt > kStepGapMs) {
        over.push_back(stepKeys);
        stepKeys.clear();
    }
    for (const std::string& keys : over) {
        endStep(keys);
        if (!call) return false;
    }
    return true;
}

// A passenger counts when a step of exactly "1" follows an ID number. That step has no "#", so it
// is the pause that ends it; other steps in between leave idNumberTaken set.
void PracticeLine::endStep(const std::string& keys) {
    tell("keys " + keys);
    if (isIdNumberStep(keys))
        idNumberTaken = true;
    else if (keys == "1" && idNumberTaken) {
        idNumberTaken = false;
        ++passengers;
    }
    if (options.hangUpAfter > 0 && passengers >= options.hangUpAfter && call) {
        tell("hanging up after " + std::to_string(passengers) + " passengers");
        hangUp();
    }
}

// May be called again after the call is gone: with call null nothing is told, and the rest only
// clears what is already empty.
void PracticeLine::hangUp() {
    if (call) {
        // What the caller keyed last is told before the end, whatever ended the call.
        for (const std::string& keys : closedSteps)
            tell("keys " + keys);
        if (!stepKeys.empty()) tell("keys " + stepKeys);
        tell("hung up");
    }
    closedSteps.clear();
    stepKeys.clear();
    tmr_cancel(&ring);
    call = static_cast<struct sipsess*>(mem_deref(call));
    media.reset();
    menu.reset();
    capture.reset();
    inband.reset();
    talking = false;
}

void PracticeLine::ticked(void* arg) {
    static_cast<PracticeLine*>(arg)->tick();
}

void PracticeLine::tick() {
    const uint64_t due = (tmr_jiffies() - clockStart) / kFrameMs;
    // After a long stall, say 10 frames done and 100 due, the count jumps to 75 and only 25 are
    // run, so the caller is not sent a long burst.
    if (due > frames + kMostFramesBehind) frames = due - kMostFramesBehind;
    constexpr size_t n = Media::kFrame;
    int16_t heard[n];
    int16_t said[n];
    int16_t mix[n];
    while (frames < due) {
        ++frames;
        // Idle frames are counted too, so a new call does not begin with a backlog.
        if (!talking || !media || !menu) continue;
        media->receive(heard);
        TrainingLine::Output out;
        const std::string events = media->takeKeys();
        for (char key : events)
            menu->key(key, out);
        took(events);
        if (inband) took(inband->feed(heard, n));
        menu->process(heard, said, n, out);
        media->send(said, 0);
        // The length comes from the sample count: at 8000 samples a second, 12160 samples are told
        // as 1520 ms.
        for (const TrainingLine::Said& prompt : out.said)
            tell("prompt " + prompt.text + " " + std::to_string(prompt.samples * 1000 / kLineRate) + " ms");
        if (!out.discarded.empty()) tell("discarded " + out.discarded);
        if (capture) {
            for (size_t i = 0; i < n; ++i)
                mix[i] = saturate(int32_t{heard[i]} + said[i]);
            capture->write(mix, n);
        }
        if (!out.orderNumber.empty()) tell("order number " + out.orderNumber);
        if (out.hungUp || media->quietFor() > kSilentCallMs) {
            hangUp();
            // The call's menu and media are gone now; frames still due are left to the next tick.
            break;
        }
        if (!tellSteps()) break;
    }
    // The next tick is set from clockStart, not from now, so late timers do not add up. With 50
    // frames done it is due at 1020 ms; at 1005 ms the timer gets 15 ms, and when already late, 1
    // ms.
    const uint64_t next = clockStart + (frames + 1) * kFrameMs;
    const uint64_t now = tmr_jiffies();
    tmr_start(&clock, next > now ? next - now : 1, &PracticeLine::ticked, this);
}

} // namespace ubox
