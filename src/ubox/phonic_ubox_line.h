/* Extensions of the telephone box library for its line: the simulated line or a SIP line. The program does not link
   these; it looks each one up at run time, so a library without them still works. */
#ifndef PHONIC_UBOX_LINE_H
#define PHONIC_UBOX_LINE_H

#include "phonic_ubox.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Statuses the line makes itself, as ubox_line_status returns them beside the SIP responses (which keep their own
   codes, 100-699; 0 is no status, or nothing answered, the text saying whom). The text is plain English for logs; the
   program chooses its own words by the code. A far end with no codec in common gives 488. */
enum {
    UBOX_LINE_FAR_END_HUNG_UP = 1000,   /* the far end ended the call */
    UBOX_LINE_MEDIA_TIMEOUT = 1001,     /* no audio from the far end for media_timeout seconds (the text says how many) */
    UBOX_LINE_HUNG_UP_HERE = 1002,      /* ubox_soft_hook_on or ubox_close ended the call */
    UBOX_LINE_CANCELLED = 1003,         /* the call was cancelled before it was answered */
    UBOX_LINE_CONNECTION_LOST = 1004,   /* the connection to the far end or the registrar failed (the text says how) */
    UBOX_LINE_REGISTRATION_LOST = 1005, /* a registration refresh failed; the line retries with back-off */
    UBOX_LINE_REREGISTERING = 1006,     /* registering again after a loss */
    UBOX_LINE_TLS_FAILED = 1007,        /* the server's certificate did not verify, or the TLS handshake failed */
    UBOX_LINE_SRTP_REQUIRED = 1008,     /* SRTP is required and the far end has none */
    UBOX_LINE_NO_SDP = 1009,            /* the answer held no audio description */
    UBOX_LINE_AUDIO_REFUSED = 1010,     /* the answer refused the audio stream (port 0) */
    UBOX_LINE_NO_MEDIA_ADDRESS = 1011,  /* the answer gave no address to send audio to */
    UBOX_LINE_RING_TIMEOUT = 1012,      /* nobody answered within the ring time-out */
    UBOX_LINE_TLS_DOWNGRADE = 1013,     /* on a TLS line the far end's answer (Contact, Record-Route) or a later offer
                                           asked to go on without TLS: the call was ended before any key */
    UBOX_LINE_FAR_END_HOLDS = 1014      /* the far end holds the call: keys are refused, and keys already waiting
                                           end the call when the hold lasts longer than 10 s */
};

/* ubox_send_dtmf during a call whose far end cannot hear keys (it holds the call: sendonly, inactive or address
   0.0.0.0, or it gave no audio format or address): nothing is queued, ubox_line_status reads
   UBOX_LINE_FAR_END_HOLDS. Keys queued before the hold wait for the audio to come back; a key event (22) means the
   key's packets, tone or SIP INFO went out to the far end. */
enum { UBOX_ERR_FAR_END_HOLDS = -14 };

/* What ubox_line_security answers about the current or last call, from its answer on. */
enum {
    UBOX_SECURE_SIGNALLING = 1,   /* the call's SIP went over TLS only, to a verified server */
    UBOX_SECURE_AUDIO = 2,        /* the audio is SRTP both ways */
    UBOX_SECURE_AUDIO_REFUSED = 4 /* SRTP was offered (srtp=optional) and the far end took plain audio */
};

/* While the line is on hook (before a number is dialled, and after event 27, 30 or 13 or ubox_soft_hook_on ended the
   call) ubox_send_dtmf is refused with UBOX_ERR_WRONG_WORK_MODE: keys are never sent as a number. */

/* Line settings as UTF-8 "key=value" lines ('\n' separated). Applied at the next ubox_open; a connection that is
   open keeps its line until it is closed. Keys:
     line=sim|sip
     host=<host[:port]>            registrar/proxy, or the far end when register=0; a DNS name or an IP address
     register=0|1                  default 1
     user=, auth_user=             letters, digits and -_.!~*'()+$ only (they go into SIP addresses)
     password=                     taken as given, blanks included; never logged or echoed
     transport=udp|tcp|tls         default udp; tls verifies the server's certificate against ca_file
     ca_file=<PEM file>            CA certificates for transport=tls; empty: the system's CA store
     srtp=off|optional|required    SDES AES_CM_128_HMAC_SHA1_80; default off; required refuses a far end without SRTP;
                                   only with transport=tls (the key travels in the SDP)
     dtmf=rfc4733|info|inband      default rfc4733
     local=<IP address to bind>    default every address; a name is refused
     sip_port=<0-65535>            local SIP port, 0 (default) any
     rtp_ports=<low-high>          local audio ports, 1024-65535, holding an even port and the odd one above it;
                                   empty (default) any
     symmetric_rtp=0|1             1: audio is taken from the first source that sends it, once (a far end behind
                                   NAT); 0 (default): only from the address and port the far end's SDP gave
     media_timeout=<1-3600>        seconds of silent media before event 30, default 20
     ring_timeout=<0-3600>         seconds a call may go unanswered before it is cancelled with event 27 and
                                   UBOX_LINE_RING_TIMEOUT, default 60; 0 never
     follow_redirect=0|1           1 (default): a 3xx answer is followed once, to its first Contact; 0: the call
                                   ends with event 27 and the 3xx as its status
     practice_menu=open|strict     the simulated line's practice menu: open takes keys any time, strict loses keys
                                   pressed while it speaks; not given: UBOX_SIM_MENU, else open
     practice_answer_timeout=<1-600>  seconds the strict practice menu waits for a key; not given:
                                   UBOX_SIM_ANSWER_TIMEOUT, else 10
   The words of a list (line, transport, srtp, dtmf, practice_menu) are taken in any case; anything else is refused,
   never read as the default. Unknown keys are ignored. A value longer than 1024 bytes or a bad value →
   UBOX_ERR_INVALID_ARGUMENT; the line in use then stays as it was, but ubox_open refuses with UBOX_ERR_INVALID_ARGUMENT
   (ubox_line_status says why) until settings are accepted: refused SIP settings never leave the simulated line running
   in their place. */
UBOX_EXPORT int32_t UBOX_API ubox_line_configure(const char* settings);
/* The check ubox_line_configure makes, on its own: 0 when it would accept the settings, else UBOX_ERR_INVALID_ARGUMENT
   and `text` (NUL-terminated UTF-8, English) names the key and what is wrong with it; never the password. */
UBOX_EXPORT int32_t UBOX_API ubox_line_check(const char* settings, char* text, int32_t size);
/* Ends the current call (BYE, or CANCEL before answer, on the SIP line; back on hook on the simulated line). */
UBOX_EXPORT int32_t UBOX_API ubox_soft_hook_on(int32_t handle);
/* The last line status in plain words, NUL-terminated UTF-8 ("486 Busy Here", "200 OK", "no answer from host:port",
   "registration lost: 408 Request Timeout"); returns its SIP status code, 0 when none. Never holds the password. */
UBOX_EXPORT int32_t UBOX_API ubox_line_status(char* text, int32_t size);
/* The UBOX_SECURE_* flags of the current or last call (0 before any answer, or on the simulated line). */
UBOX_EXPORT int32_t UBOX_API ubox_line_security(void);
/* Registers once with the given settings and unregisters again; returns within timeout_ms (unregistering gets what
   is left of it). Returns the SIP status (200 = registered), 0 when nothing answered, UBOX_LINE_TLS_FAILED when the
   server's certificate did not verify, negative UBOX_ERR_* on bad settings; text as ubox_line_status. */
UBOX_EXPORT int32_t UBOX_API ubox_line_test_registration(const char* settings, int32_t timeout_ms, char* text,
                                                         int32_t size);

/* The far end's loudness on the current line, for a caller that waits for a voice menu's prompt to end: one level
   per 20 ms frame of line time (the mean absolute sample value of the audio received from the far end, 0-32767),
   frames counted from ubox_open; the newest five minutes are kept. Copies the levels from frame `since` on into
   `levels` (at most `max`) and returns how many it copied; `*first` is the frame of the first one copied (later than
   `since` when those are no longer kept), so the next call asks from *first + the count. Key tones sent from here and
   the ring-back made here are not in them. UBOX_ERR_NOT_OPENED when no connection is open. */
UBOX_EXPORT int32_t UBOX_API ubox_line_far_levels(int64_t since, uint16_t* levels, int32_t max, int64_t* first);

#ifdef __cplusplus
}
#endif

#endif
