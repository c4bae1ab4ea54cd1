#pragma once

#include <cstdint>
#include <string>

namespace ubox {

// One event on its way to the application's callback. Events that carry strings keep their own copies, so the
// pointers handed to the callback stay valid for as long as it runs.
struct Event {
    int32_t code = 0;
    intptr_t p1 = 0;
    intptr_t p2 = 0;
    bool hasText = false;
    std::string text1;
    std::string text2;
    int32_t handle = 0; // filled in when the event is posted

    static Event plain(int32_t code, intptr_t p1 = 0, intptr_t p2 = 0) {
        Event e;
        e.code = code;
        e.p1 = p1;
        e.p2 = p2;
        return e;
    }
    static Event withText(int32_t code, std::string first, std::string second = {}) {
        Event e;
        e.code = code;
        e.hasText = true;
        e.text1 = std::move(first);
        e.text2 = std::move(second);
        return e;
    }
};

} // namespace ubox
