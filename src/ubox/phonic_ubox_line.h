/* Extensions of the telephone box library for its line: the simulated line or a SIP line. The program does not link
   these; it looks each one up at run time, so a library without them still works. */
#ifndef PHONIC_UBOX_LINE_H
#define PHONIC_UBOX_LINE_H

#include "phonic_ubox.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Line settings as UTF-8 "key=value" lines ('\n' separated). Applied at the next ubox_open (and at once when no call
   runs). Keys: line=sim|sip; host=<host[:port]> (registrar/proxy, or the far end when register=0); register=0|1;
   user=; auth_user=; password=; transport=udp|tcp; dtmf=rfc4733|info|inband; local=<address to bind, default every
   address; tests give 127.0.0.1>; media_timeout=<seconds of silent media before event 30, default 20>.
   Unknown keys are ignored; a bad value → UBOX_ERR_INVALID_ARGUMENT. The library never logs or echoes the password. */
UBOX_EXPORT int32_t UBOX_API ubox_line_configure(const char* settings);
/* Ends the current call (BYE, or CANCEL before answer, on the SIP line; back on hook on the simulated line). */
UBOX_EXPORT int32_t UBOX_API ubox_soft_hook_on(int32_t handle);
/* The last line status in plain words, NUL-terminated UTF-8 ("486 Busy Here", "200 OK", "no answer from host:port",
   "registration lost: 408 Request Timeout"); returns its SIP status code, 0 when none. Never holds the password. */
UBOX_EXPORT int32_t UBOX_API ubox_line_status(char* text, int32_t size);
/* Registers once with the given settings and unregisters again; blocks at most timeout_ms. Returns the SIP status
   (200 = registered), 0 when nothing answered, negative UBOX_ERR_* on bad settings; text as ubox_line_status. */
UBOX_EXPORT int32_t UBOX_API ubox_line_test_registration(const char* settings, int32_t timeout_ms, char* text,
                                                         int32_t size);

#ifdef __cplusplus
}
#endif

#endif
