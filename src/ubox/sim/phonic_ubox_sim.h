/* Controls of the simulated box and line, for tests only: the application never calls them.
   Environment read at ubox_open:
     UBOX_SIM_LINE_CAPTURE=<path>  the whole line from open to close is written to that WAV file;
     UBOX_SIM_PRODUCT_ID=<n>       product identifier (otherwise the last one set, 2 at start);
     UBOX_SIM_TRAINING=0           the training line never answers the booking number;
     UBOX_SIM_SPEECH=0             the training line's prompts are short tones instead of speech;
     UBOX_SIM_ORDER_NUMBER=<text>  the order number the training line announces (otherwise "E" + 9 digits);
     UBOX_SIM_MENU=open|strict|endless  how the training line takes keys (open, the default: any time; strict: keys
                                   pressed while it speaks are lost, ID numbers are read back, a step without a key
                                   is asked once more and then the call ends; endless: its prompts never end);
     UBOX_SIM_ANSWER_TIMEOUT=<s>   seconds the strict menu waits for a key (1-600, default 10).
   practice_menu and practice_answer_timeout of ubox_line_configure, when given, win over the last two. */
#ifndef PHONIC_UBOX_SIM_H
#define PHONIC_UBOX_SIM_H

#include "phonic_ubox.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Operations whose next results can be queued. */
enum {
    UBOX_SIM_OP_OPEN = 0,
    UBOX_SIM_OP_CLOSE,
    UBOX_SIM_OP_SOFT_HOOK_OFF,
    UBOX_SIM_OP_GET_PRODUCT_ID,
    UBOX_SIM_OP_SEND_DTMF,
    UBOX_SIM_OP_RECORD_FILE,
    UBOX_SIM_OP_STOP_RECORD,
    UBOX_SIM_OP_GET_LINE_STATE,
    UBOX_SIM_OP_GET_WORK_MODE,
    UBOX_SIM_OP_COUNT
};

/* Reported once the training line starts announcing the order number; p1: the order number, a string valid during
   the callback. The application ignores codes it does not know. */
enum { UBOX_SIM_EVENT_ORDER_NUMBER = 100 };
/* Reported as each prompt of the training line starts to play; p1: its words (UTF-8 Chinese), p2: its length in
   milliseconds as decimal text, both valid during the callback. Only the simulated line reports it. */
enum { UBOX_SIM_EVENT_PROMPT = 101 };

/* Puts every control back to its state at load time (product 2, no queued results, plugged, training on, speech
   not held). */
UBOX_EXPORT void ubox_sim_reset(void);
UBOX_EXPORT void ubox_sim_set_product_id(int32_t id);
/* Queues the result of the operation's next call; calls take queued results first in, first out. A negative result
   means the operation fails and does nothing; 0 or above means it does its work and returns that value. */
UBOX_EXPORT int32_t ubox_sim_set_next_result(int32_t op, int32_t result);
UBOX_EXPORT void ubox_sim_clear_results(void);
/* Pulls the box out: "device removed" is reported and operations answer -2, ubox_open included, until it is back. */
UBOX_EXPORT void ubox_sim_unplug(void);
/* Puts the box back; when a connection is open, "device found" is reported with a new handle. */
UBOX_EXPORT void ubox_sim_plug(void);
UBOX_EXPORT void ubox_sim_set_training(int32_t on);
/* Reports any event through the open connection's callback, queued behind the events already pending. */
UBOX_EXPORT int32_t ubox_sim_raise_event(int32_t event, intptr_t p1, intptr_t p2);
/* A call comes in: the line rings (event 11), then the caller id follows (event 21). */
UBOX_EXPORT int32_t ubox_sim_incoming_call(const char* number, const char* time);
/* The far end hangs up: the line goes on hook (event 30). */
UBOX_EXPORT int32_t ubox_sim_hang_up(void);
/* Holds back the practice line's prompts before they are synthesised (on != 0) or lets them go; the line stays quiet
   meanwhile. ubox_sim_reset lets them go too. */
UBOX_EXPORT void ubox_sim_hold_speech(int32_t on);
/* 1 while a prompt is held back waiting to be synthesised, else 0. */
UBOX_EXPORT int32_t ubox_sim_speech_waiting(void);
/* Copies the last order number the training line announced (empty when none); returns its length. */
UBOX_EXPORT int32_t ubox_sim_last_order_number(char* buffer, int32_t size);

#ifdef __cplusplus
}
#endif

#endif
