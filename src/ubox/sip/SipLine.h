#pragma once

#include "DtmfSender.h"
#include "Events.h"
#include "FarLevels.h"
#include "LineConfig.h"
#include "ReLoop.h"
#include "WavWriter.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

struct sip;
struct sip_msg;
struct mbuf;

namespace ubox {

class AudioOut;
class Media;
class SipStack;

// Where a line reports to: events for the program and the line status in plain words. Called on the line's thread.
class LineOwner {
public:
    virtual ~LineOwner() = default;
    virtual void lineEvent(Event event) = 0;
    virtual void lineStatus(int32_t code, std::string text) = 0;
};

// A telephone line over SIP that behaves as an analog line does for the program: hook off, the first keys are the
// number, later keys go into the call; the far end answering, refusing and hanging up come back as the line events
// of an analog line. All SIP work happens on the line's own loop thread; the public calls only hand work to it.
class SipLine {
public:
    SipLine(LineConfig config, LineOwner& owner);
    ~SipLine();
    SipLine(const SipLine&) = delete;
    SipLine& operator=(const SipLine&) = delete;

    // Binds, registers when asked to and starts the line clock; false when the line cannot be had.
    bool start();
    // Ends a running call, unregisters and stops; the owner hears nothing more once this returns.
    void stop();

    int32_t state() const;
    // True when the line was on hook until now.
    bool hookOff();
    void hookOn();
    void sendKeys(std::string keys);
    // True while a call runs whose far end cannot hear keys (it holds the call, or gave no way to send audio).
    bool farEndHolds() const;
    // The UBOX_SECURE_* flags of the current or last call.
    int32_t security() const;

    void setCapture(std::unique_ptr<WavWriter> writer);
    void setRecording(std::unique_ptr<WavWriter> writer);
    std::unique_ptr<WavWriter> takeRecording();
    // The far end's loudness, frame by frame since the line started (see FarLevels).
    int32_t farLevels(int64_t since, uint16_t* out, int32_t max, int64_t& first);

    // Milliseconds from the last INVITE to its answer; -1 before any answer.
    int64_t lastSetupMs() const { return setupMs; }

    enum class Stage { OnHook, OffHook, Calling, Talking };

private:
    struct Sip;
    void tick();
    void frame();
    void placeCall(const std::string& number);
    void endCall();
    void failCall(int32_t code, std::string text);
    void farEndGone(int32_t code, std::string text);
    void lineGone(int32_t code, std::string text, int32_t event);
    bool registerLine();
    void registrationLost(const std::string& why);
    void keepAlive(const struct sip_msg* msg);
    void release();
    // The status for a call that failed with a system error.
    std::pair<int32_t, std::string> failureOf(int err) const;
    void status(int32_t code, std::string text);
    std::string aor() const;
    std::string farEnd() const;

    // SIP stack callbacks
    static void registered(int err, const struct sip_msg* msg, void* arg);
    static int offered(struct mbuf** desc, const struct sip_msg* msg, void* arg);
    static int answered(const struct sip_msg* msg, void* arg);
    static void progress(const struct sip_msg* msg, void* arg);
    static void established(const struct sip_msg* msg, void* arg);
    static void infoReceived(struct sip* sip, const struct sip_msg* msg, void* arg);
    static void closed(int err, const struct sip_msg* msg, void* arg);
    static void ticked(void* arg);
    static void noticeOver(void* arg);
    static void ringTimedOut(void* arg);
    void redirectSeen(const struct sip_msg* msg);
    static void keepAliveFailed(int err, void* arg);
    static void incoming(const struct sip_msg* msg, void* arg);

    LineConfig config;
    LineOwner& owner;
    ReLoop loop;
    std::unique_ptr<Sip> sip; // everything below is the loop thread's
    std::unique_ptr<Media> media;
    std::unique_ptr<AudioOut> audio;
    DtmfSender sender;
    Stage stage = Stage::OnHook;
    std::atomic<int32_t> lineState{0};
    bool ringing = false;
    int redirects = 0;                           // of the call being placed
    std::pair<int32_t, std::string> answerFault; // why the answer could not be taken; code 0 when it could
    bool wasRegistered = false;
    bool registrationReported = false;
    bool reregistering = false;
    char lastKey = 0;
    std::atomic<bool> held{false};
    uint64_t heldSince = 0;
    std::atomic<int32_t> callSecurity{0};
    uint64_t clockStart = 0;
    uint64_t frames = 0;
    uint64_t inviteAt = 0;
    std::atomic<int64_t> setupMs{-1};

    std::mutex files; // the capture and the recording, written on the loop thread, swapped by the program's
    std::unique_ptr<WavWriter> capture;
    std::unique_ptr<WavWriter> recording;
    std::mutex levelsLock; // the far end's levels, written on the loop thread, read by the program's
    FarLevels far;
};

} // namespace ubox
