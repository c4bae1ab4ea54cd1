/*
 * The library's C entry points: each passes its arguments through guarded to the one shared Box,
 * which does the locking and checking and whose int32_t result goes back to the caller.
 */
#include "Box.h"
#include "Guard.h"
#include "phonic_ubox.h"

using ubox::Box;
using ubox::guarded;

extern "C" {

// The second parameter is accepted but ignored.
int32_t UBOX_API ubox_open(ubox_event_callback callback, int32_t) {
    return guarded([&] { return Box::shared().open(callback); });
}

// Called from inside the event callback, this returns without waiting for the device thread, which
// cannot join itself.
int32_t UBOX_API ubox_close(void) {
    return guarded([] { return Box::shared().close(); });
}

int32_t UBOX_API ubox_soft_hook_off(int32_t handle) {
    return guarded([&] { return Box::shared().hookOff(handle); });
}

int32_t UBOX_API ubox_get_product_ID(int32_t handle) {
    return guarded([&] { return Box::shared().productId(handle); });
}

int32_t UBOX_API ubox_send_dtmf(int32_t handle, const char* keys) {
    return guarded([&] { return Box::shared().sendDtmf(handle, keys); });
}

int32_t UBOX_API ubox_record_file(int32_t handle, const char* path, int32_t coder) {
    return guarded([&] { return Box::shared().recordFile(handle, path, coder); });
}

int32_t UBOX_API ubox_stop_record(int32_t handle) {
    return guarded([&] { return Box::shared().stopRecord(handle); });
}

int32_t UBOX_API ubox_get_line_state(int32_t handle) {
    return guarded([&] { return Box::shared().lineState(handle); });
}

// Takes no handle, so none is checked.
int32_t UBOX_API ubox_get_work_mode(void) {
    return guarded([] { return Box::shared().workMode(); });
}
}
