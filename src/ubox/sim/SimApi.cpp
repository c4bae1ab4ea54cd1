/*
 * Gives tests a plain C interface for steering the simulation. Each function passes a lambda
 * through guarded to the shared Box or, for the two prompt controls, to the shared Speech worker;
 * no state is kept here. Where the C function returns nothing, the lambda's 0 is simply discarded.
 */
#include "Box.h"
#include "Guard.h"
#include "Speech.h"
#include "phonic_ubox_sim.h"

#include <algorithm>
#include <cstring>

using ubox::Box;
using ubox::Event;
using ubox::guarded;

extern "C" {

void ubox_sim_reset(void) {
    guarded([] {
        Box::shared().reset();
        return 0;
    });
}

void ubox_sim_set_product_id(int32_t id) {
    guarded([&] {
        Box::shared().setProductId(id);
        return 0;
    });
}

int32_t ubox_sim_set_next_result(int32_t op, int32_t result) {
    return guarded([&] { return Box::shared().setNextResult(op, result); });
}

void ubox_sim_clear_results(void) {
    guarded([] {
        Box::shared().clearResults();
        return 0;
    });
}

void ubox_sim_unplug(void) {
    guarded([] {
        Box::shared().unplug();
        return 0;
    });
}

void ubox_sim_plug(void) {
    guarded([] {
        Box::shared().plug();
        return 0;
    });
}

void ubox_sim_set_training(int32_t on) {
    guarded([&] {
        Box::shared().setTraining(on != 0);
        return 0;
    });
}

int32_t ubox_sim_raise_event(int32_t event, intptr_t p1, intptr_t p2) {
    return guarded([&] { return Box::shared().raise(Event::plain(event, p1, p2)); });
}

int32_t ubox_sim_incoming_call(const char* number, const char* time) {
    return guarded([&] { return Box::shared().incomingCall(number, time); });
}

int32_t ubox_sim_hang_up(void) {
    return guarded([] { return Box::shared().hangUp(); });
}

// The hold belongs to the one prompt worker of the process, so it affects the prompts of every
// practice call.
void ubox_sim_hold_speech(int32_t on) {
    guarded([&] {
        ubox::Speech::shared().hold(on != 0);
        return 0;
    });
}

int32_t ubox_sim_speech_waiting(void) {
    return guarded([] { return ubox::Speech::shared().waiting() > 0 ? 1 : 0; });
}

int32_t ubox_sim_last_order_number(char* buffer, int32_t size) {
    return guarded([&] {
        const std::string number = Box::shared().lastOrderNumber();
        if (buffer && size > 0) {
            // One byte is kept for the terminator: with size 4, "E123456789" is copied as "E12"
            // plus the zero byte.
            const size_t n = std::min(number.size(), static_cast<size_t>(size - 1));
            std::memcpy(buffer, number.data(), n);
            buffer[n] = '\0';
        }
        // The full length is returned even when the copy was cut or no buffer was given, so a
        // caller can ask for the length first.
        return static_cast<int32_t>(number.size());
    });
}
}
