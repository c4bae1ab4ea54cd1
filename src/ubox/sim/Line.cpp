/*
 * Drives a simulated phone call in steps of line time. Each step takes the outgoing key samples
 * from the sender, passes them to the practice far end when one exists, mixes both directions for
 * the two optional WAV writers, and then turns what the step reported into events. A call exists
 * from hookOff to hangUp, and the far end lives no longer than that; without one the line carries
 * silence back.
 */
#include "Line.h"

#include "LineFormat.h"
#include "phonic_ubox_sim.h"

#include <algorithm>

namespace ubox {

namespace {
constexpr size_t kBlock = 160; // 20 ms
}

Line::Line(LineSettings settings) : settings(std::move(settings)) {}

int32_t Line::state() const {
    if (offHook) return UBOX_LINE_OFF_HOOK;
    return ringing ? UBOX_LINE_RINGING : UBOX_LINE_ON_HOOK;
}

std::string Line::orderNumberForCall() const {
    if (!settings.orderNumber.empty()) return settings.orderNumber;
    return TrainingLine::freshOrderNumber();
}

bool Line::hookOff() {
    if (offHook) return false;
    offHook = true;
    ringing = false;
    if (settings.training)
        farEnd = std::make_unique<TrainingLine>(settings.speech, orderNumberForCall(), settings.menu);
    return true;
}

int32_t Line::hangUp() {
    // Chosen before the flags are cleared below, since they are what tells an ended call from an
    // abandoned ring.
    const int32_t event = offHook ? UBOX_EVENT_HANG_UP : (ringing ? UBOX_EVENT_RING_CANCEL : 0);
    offHook = false;
    ringing = false;
    farEnd.reset();
    sender.drop();
    return event;
}

void Line::disconnect() {
    hangUp();
    recording.reset();
}

void Line::runUntil(int64_t sample, std::vector<Event>& events) {
    int16_t tx[kBlock];
    int16_t rx[kBlock];
    int16_t mix[kBlock];
    std::vector<DtmfSender::Notice> notices;
    while (now < sample) {
        // The last block may be short: from 0 to 400 the steps are 160, 160 and 80 samples, so
        // time lands exactly on the target.
        const size_t n = static_cast<size_t>(std::min<int64_t>(kBlock, sample - now));
        notices.clear();
        sender.generate(tx, n, notices);
        TrainingLine::Output answer;
        if (farEnd)
            farEnd->process(tx, rx, n, answer);
        else
            std::fill(rx, rx + n, int16_t{0});
        far.add(rx, n);
        // Summed in 32 bits and clamped: 30000 + 10000 is stored as 32767 instead of wrapping to a
        // negative sample.
        for (size_t i = 0; i < n; ++i)
            mix[i] = saturate(int32_t{tx[i]} + rx[i]);
        if (capture) capture->write(mix, n);
        if (recording) recording->write(mix, n);
        now += static_cast<int64_t>(n);

        for (const DtmfSender::Notice& notice : notices) {
            if (notice.kind == DtmfSender::Notice::KeyPlayed)
                events.push_back(Event::plain(UBOX_EVENT_DTMF_KEY, static_cast<unsigned char>(notice.key)));
            else
                events.push_back(Event::plain(UBOX_EVENT_DIAL_DONE));
        }
        // A real exchange signals the answer of the called party by reversing the line's polarity.
        if (answer.answered) events.push_back(Event::plain(UBOX_EVENT_POLARITY_REVERSED));
        // The length travels as text in milliseconds: 4000 samples give "500".
        for (const TrainingLine::Said& said : answer.said)
            events.push_back(
                Event::withText(UBOX_SIM_EVENT_PROMPT, said.text, std::to_string(said.samples * 1000 / kLineRate)));
        if (!answer.orderNumber.empty()) {
            announced = answer.orderNumber;
            events.push_back(Event::withText(UBOX_SIM_EVENT_ORDER_NUMBER, answer.orderNumber));
        }
        // Comes last, so the step's other events precede the hang-up. The far end is destroyed
        // here, and any remaining steps run with silence from it.
        if (answer.hungUp) events.push_back(Event::plain(hangUp()));
    }
}

} // namespace ubox
