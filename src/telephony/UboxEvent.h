#pragma once
#include <QString>

#include <cstdint>

// One event of the box, copied out of the library's callback so it can travel to the GUI thread.
struct UboxEvent {
    int32_t handle = 0;
    uint32_t code = 0; // taken unsigned: negative codes are simply unknown codes
    char key = 0;      // event 22: the key character (low byte of the first parameter)
    QString first;     // event 21: calling number; 100: the practice line's order number; 101: its prompt
    QString second;    // event 21: time of the call
};
