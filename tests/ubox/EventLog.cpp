#include "EventLog.h"

#include "phonic_ubox_line.h"
#include "phonic_ubox_sim.h"

#include <chrono>

EventLog& EventLog::shared() {
    static EventLog log;
    return log;
}

void UBOX_API EventLog::callback(int32_t handle, int32_t event, intptr_t p1, intptr_t p2, intptr_t, intptr_t) {
    EventLog& log = shared();
    if (log.closed) ++log.late;
    Received r{handle, event, p1, p2, {}, {}};
    if (event == UBOX_EVENT_CALLER_ID || event == UBOX_SIM_EVENT_ORDER_NUMBER || event == UBOX_SIM_EVENT_PROMPT) {
        r.text1 = p1 ? reinterpret_cast<const char*>(p1) : "";
        r.text2 = p2 ? reinterpret_cast<const char*>(p2) : "";
    }
    std::function<void(const Received&)> reaction;
    {
        std::lock_guard lock(log.mutex);
        log.events.push_back(r);
        reaction = log.reaction;
    }
    log.arrived.notify_all();
    if (reaction) reaction(r);
}

void EventLog::clear() {
    std::lock_guard lock(mutex);
    events.clear();
    reaction = nullptr;
    closed = false;
    late = 0;
}

int32_t EventLog::openBox() {
    if (ubox_open(&EventLog::callback, 0) != 0 || !waitFor(UBOX_EVENT_DEVICE_FOUND)) return 0;
    return ofCode(UBOX_EVENT_DEVICE_FOUND).back().handle;
}

int32_t EventLog::openOffHook() {
    const int32_t handle = openBox();
    return handle && ubox_soft_hook_off(handle) == 0 ? handle : 0;
}

void EventLog::freshStart() {
    // The close comes first and clear() last, so events logged during the close are wiped along
    // with the late count.
    ubox_close();
    ubox_sim_reset();
    ubox_line_configure("line=sim");
    clear();
}

std::vector<Received> EventLog::all() {
    std::lock_guard lock(mutex);
    return events;
}

std::vector<Received> EventLog::ofCode(int32_t code) {
    std::lock_guard lock(mutex);
    std::vector<Received> out;
    for (const Received& r : events)
        if (r.code == code) out.push_back(r);
    return out;
}

// Events logged before the call count too: with one already there, a count of 2 needs only one
// more.
bool EventLog::waitFor(int32_t code, size_t count, int timeoutMs) {
    std::unique_lock lock(mutex);
    // The log only grows while a test waits: each wake counts the new events only, so a storm stays linear.
    size_t n = 0;
    size_t seen = 0;
    return arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        for (; seen < events.size(); ++seen)
            n += events[seen].code == code;
        return n >= count;
    });
}

void EventLog::setReaction(std::function<void(const Received&)> r) {
    std::lock_guard lock(mutex);
    reaction = std::move(r);
}
