/*
 * Makes one registration attempt on a short-lived loop and turns the asynchronous answer into a
 * plain return value. The setup opens the stack and sends the request, the response handler
 * fulfils a promise, and the calling thread waits on its future until the deadline. Closing then
 * runs on the loop within what remains of the same time.
 */
#include "Registration.h"

#include "ReLoop.h"
#include "SipStack.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>

namespace ubox {

namespace {

constexpr uint32_t kCloseGraceMs = 1000;

struct Attempt {
    LineConfig config;
    SipStack stack;
    struct sipreg* reg = nullptr;
    bool answered = false;
    std::promise<std::pair<int32_t, std::string>> result;
};

void answered(int err, const struct sip_msg* msg, void* arg) {
    auto* a = static_cast<Attempt*>(arg);
    // Provisional responses are passed over, and only the first final outcome counts: the handler
    // may run again, and setting a promise twice throws.
    if (a->answered || (!err && msg && msg->scode < 200)) return;
    a->answered = true;
    if (msg)
        a->result.set_value({msg->scode, statusWords(msg)});
    else
        a->result.set_value(unansweredStatus(a->config, err));
}

void refuseCall(const struct sip_msg*, void*) {}

} // namespace

int32_t tryRegistration(const LineConfig& config, int32_t timeoutMs, std::string& words) {
    using Clock = std::chrono::steady_clock;
    // Taken before the loop starts, so starting up counts against the time-out too; a negative
    // time-out becomes zero.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    auto a = std::make_unique<Attempt>();
    a->config = config;
    std::future<std::pair<int32_t, std::string>> outcome = a->result.get_future();
    ReLoop loop;
    Attempt* at = a.get();
    const bool started = loop.start(
        [at] {
            if (!at->stack.open(at->config, &refuseCall, at)) return false;
            const std::string registrar = "sip:" + at->config.host + at->config.transportParam();
            const std::string aor = "sip:" + userOf(at->config) + "@" + at->config.host;
            // The stack keeps plain pointers to the config and the attempt, so both must outlive
            // the registration.
            return sipreg_register(&at->reg, at->stack.sip, registrar.c_str(), aor.c_str(), nullptr, aor.c_str(), 60,
                                   userOf(at->config).c_str(), nullptr, 0, 0, &answerChallenge, &at->config, false,
                                   &answered, at, nullptr, nullptr) == 0;
        },
        [at] {
            // Runs after a failed setup as well as after the closing below; a pointer already
            // dropped is null, which mem_deref accepts.
            at->reg = static_cast<struct sipreg*>(mem_deref(at->reg));
            at->stack.free();
        });
    if (!started) {
        words = "the SIP line cannot start at " + (config.local.empty() ? std::string("this machine") : config.local);
        return 0;
    }
    int32_t code = 0;
    if (outcome.wait_until(deadline) == std::future_status::ready) {
        auto [c, w] = outcome.get();
        code = c;
        words = w;
    } else {
        words = noAnswerWords(config.host, 0);
    }
    // Unregistering gets what is left of the time-out, no more: the caller was promised an answer within it. Cut
    // short, the registration lapses at the registrar by itself.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // With a time-out of 5000 ms, an answer after 4600 leaves 400 of grace, one after 1000 is
    // capped at 1000, and no answer leaves 0.
    const auto grace = static_cast<uint32_t>(std::clamp<int64_t>(left, 0, kCloseGraceMs));
    loop.stop([at, grace] {
        // Dropping the registration unregisters it.
        at->reg = static_cast<struct sipreg*>(mem_deref(at->reg));
        at->stack.close(grace);
    });
    return code;
}

} // namespace ubox
