#pragma once

#include "phonic_ubox.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Collects what the box library reports; the callback runs on the library's thread, the test waits on its own.
struct Received {
    int32_t handle = 0;
    int32_t code = 0;
    intptr_t p1 = 0;
    intptr_t p2 = 0;
    std::string text1; // copies of string parameters (caller id, order number, prompt)
    std::string text2;
    char key() const { return static_cast<char>(p1 & 0xff); }
};

class EventLog {
public:
    static EventLog& shared();
    static void UBOX_API callback(int32_t handle, int32_t event, intptr_t p1, intptr_t p2, intptr_t p3, intptr_t p4);

    void clear();
    // Opens the box with this log's callback and waits for "device found"; its handle, or 0 when that failed.
    int32_t openBox();
    // As openBox, then takes the line off hook (keys are refused on hook); 0 when either failed.
    int32_t openOffHook();
    // Closes any connection and puts the simulator's controls and this log back to the start.
    void freshStart();
    std::vector<Received> all();
    std::vector<Received> ofCode(int32_t code);
    // Waits until `count` events of the code have arrived; the time-out only keeps a broken library from hanging.
    bool waitFor(int32_t code, size_t count = 1, int timeoutMs = 10000);
    // Runs on the library's thread inside the callback, after the event was logged.
    void setReaction(std::function<void(const Received&)> reaction);
    // After this, any callback is a fault: counted in lateCalls.
    void markClosed() { closed = true; }
    int lateCalls() const { return late; }

private:
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Received> events;
    std::function<void(const Received&)> reaction;
    std::atomic<bool> closed{false};
    std::atomic<int> late{0};
};
