/* The telephone box library's C interface. Any library with this ABI can replace libphonic_ubox.so. */
#ifndef PHONIC_UBOX_H
#define PHONIC_UBOX_H

#include <stdint.h>

/* The vendor's 32-bit Windows build uses the callee-cleans convention; everywhere else the default one. */
#if defined(_WIN32) && !defined(_WIN64)
#define UBOX_API __stdcall
#else
#define UBOX_API
#endif

#if defined(PHONIC_UBOX_BUILD) && defined(__GNUC__)
#define UBOX_EXPORT __attribute__((visibility("default")))
#else
#define UBOX_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes: 0 is success, negative values are errors. */
enum {
    UBOX_OK = 0,
    UBOX_ERR_SYSTEM = -1,
    UBOX_ERR_DEVICE_NOT_FOUND = -2,
    UBOX_ERR_INVALID_HANDLE = -3,
    UBOX_ERR_INVALID_ARGUMENT = -4,
    UBOX_ERR_EXCEPTION = -5,
    UBOX_ERR_WRONG_WORK_MODE = -6,
    UBOX_ERR_NOT_OPENED = -7,
    UBOX_ERR_CREATE_DIRECTORY = -10,
    UBOX_ERR_CREATE_FILE = -11,
    UBOX_ERR_UNSUPPORTED_CODER = -12,
    UBOX_ERR_DEVICE_BUSY = -13
};

/* Event codes reported through the callback. */
enum {
    UBOX_EVENT_DEVICE_FOUND = 1,
    UBOX_EVENT_DEVICE_REMOVED = 2,
    UBOX_EVENT_DEVICE_ERROR = 3,
    UBOX_EVENT_RESET = 10,
    UBOX_EVENT_RING = 11,
    UBOX_EVENT_HOOK_OFF = 12,
    UBOX_EVENT_LINE_IDLE = 13,
    UBOX_EVENT_RING_CANCEL = 15,
    UBOX_EVENT_RECORDING = 20,
    UBOX_EVENT_CALLER_ID = 21, /* p1: calling number, p2: time of the call; strings valid during the callback */
    UBOX_EVENT_DTMF_KEY = 22,  /* low byte of p1: the key character */
    UBOX_EVENT_DEVICE_FAILURE = 24,
    UBOX_EVENT_PLAY_END = 25,
    UBOX_EVENT_PLAY_ERROR = 26,
    UBOX_EVENT_BUSY_TONE = 27,
    UBOX_EVENT_DIAL_DONE = 28,
    UBOX_EVENT_POLARITY_REVERSED = 29,
    UBOX_EVENT_HANG_UP = 30,
    UBOX_EVENT_RING_STOP = 31
};

/* Line states answered by ubox_get_line_state. */
enum { UBOX_LINE_ON_HOOK = 0, UBOX_LINE_OFF_HOOK = 1, UBOX_LINE_RINGING = 2 };

/* Work modes answered by ubox_get_work_mode. */
enum { UBOX_MODE_RECORD = 0, UBOX_MODE_DIAGNOSE = 1, UBOX_MODE_CONFIGURE = 2 };

/* Coders accepted by ubox_record_file. */
enum { UBOX_CODER_PCM16 = 0 };

/* Called on the library's own device thread; it must return quickly and never wait for the caller's thread. */
typedef void(UBOX_API* ubox_event_callback)(int32_t handle, int32_t event, intptr_t p1, intptr_t p2, intptr_t p3,
                                            intptr_t p4);

/* Opens the connection; the device handle follows with UBOX_EVENT_DEVICE_FOUND. reserved must be 0. */
UBOX_EXPORT int32_t UBOX_API ubox_open(ubox_event_callback callback, int32_t reserved);
/* Ends the connection; no callback runs once it has returned. Harmless when nothing is open. */
UBOX_EXPORT int32_t UBOX_API ubox_close(void);
UBOX_EXPORT int32_t UBOX_API ubox_soft_hook_off(int32_t handle);
UBOX_EXPORT int32_t UBOX_API ubox_get_product_ID(int32_t handle);
/* Queues keys (0-9 * # A-D) and returns at once; the tones go out on the line in order, one key event each. */
UBOX_EXPORT int32_t UBOX_API ubox_send_dtmf(int32_t handle, const char* keys);
/* Records the line into a WAV file (8 kHz, 16-bit, mono) until ubox_stop_record; a new call replaces the current
   recording. Missing parent folders are created. */
UBOX_EXPORT int32_t UBOX_API ubox_record_file(int32_t handle, const char* path, int32_t coder);
UBOX_EXPORT int32_t UBOX_API ubox_stop_record(int32_t handle);
UBOX_EXPORT int32_t UBOX_API ubox_get_line_state(int32_t handle);
UBOX_EXPORT int32_t UBOX_API ubox_get_work_mode(void);

#ifdef __cplusplus
}
#endif

#endif
