#pragma once

#include "DtmfDecoder.h"
#include "ReLoop.h"
#include "SipStack.h"
#include "TrainingLine.h"
#include "WavWriter.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ubox {

class Media;

// The practice booking line answering SIP calls: one call at a time (others hear busy), each call rings for a second,
// then runs the booking menu on the call's audio and keys, speaks its prompts into the call, announces the order
// number and hangs up. Runs on its own loop thread.
class PracticeLine {
public:
    struct Options {
        std::string address = "127.0.0.1";
        uint16_t port = 5060;
        std::string orderNumber; // empty: a fresh one for every call
        std::string capture;     // WAV file of every call, both directions; empty: none
        // Hangs up once this many passengers were keyed (their ID number and the second "1"); 0: never.
        int hangUpAfter = 0;
        TrainingLine::Menu menu; // how the booking menu takes its keys
        // Told of each call's course ("INVITE sip:95105105@…", "call", "answered", "prompt 请输入车次。 1520 ms",
        // "keys 0305", "discarded 1" (keys a strict menu let go while it spoke), "order number E123456789",
        // "hung up"); on the loop thread. The keys come one line per step: a "#" closes a step, and so
        // does a pause of over half a second.
        std::function<void(const std::string&)> notice;
    };

    explicit PracticeLine(Options options);
    ~PracticeLine();
    PracticeLine(const PracticeLine&) = delete;
    PracticeLine& operator=(const PracticeLine&) = delete;

    // False when the address cannot be bound; `bound` then holds the reason, else "address:port".
    bool start(std::string& bound);
    void stop();

private:
    void answer();
    void tick();
    void hangUp();
    void tell(const std::string& what);
    // Every key the call took, by whichever road it came (telephone event, SIP INFO, in-band tone).
    void took(const std::string& keys);
    // Tells the steps that are over: those a "#" closed, and the one under way once its keys have paused. False when
    // that hung up the call.
    bool tellSteps();
    void endStep(const std::string& keys);
    static void incoming(const struct sip_msg* msg, void* arg);
    static int offered(struct mbuf** desc, const struct sip_msg* msg, void* arg);
    static int answered(const struct sip_msg* msg, void* arg);
    static void established(const struct sip_msg* msg, void* arg);
    static void info(struct sip* sip, const struct sip_msg* msg, void* arg);
    static void closed(int err, const struct sip_msg* msg, void* arg);
    static void ringOver(void* arg);
    static void ticked(void* arg);

    Options options;
    ReLoop loop;
    SipStack stack;
    struct sipsess* call = nullptr;
    std::unique_ptr<Media> media;
    std::unique_ptr<TrainingLine> menu;
    std::unique_ptr<WavWriter> capture;
    struct tmr ring {};
    struct tmr clock {};
    uint64_t clockStart = 0;
    uint64_t frames = 0;
    bool talking = false;
    std::unique_ptr<DtmfDecoder> inband;  // hears the keys in the call's audio, for the step log only
    std::string stepKeys;                 // the keys of the step under way
    std::vector<std::string> closedSteps; // closed by "#", not told yet
    uint64_t lastKeyAt = 0;
    int passengers = 0;         // keyed so far in this call
    bool idNumberTaken = false; // an ID number was keyed; the next "1" completes the passenger
};

} // namespace ubox
