/* Dials keys through the box library as a plain C client: open, wait for the device, hook off, send, wait until the
   keys are out, close. Usage: send_keys <keys>. Exit status 0 when every step answered as it should. */
#include "phonic_ubox.h"

#include <stdatomic.h>
#include <stdio.h>
#include <time.h>

static atomic_int deviceHandle;
static atomic_int dialDone;

static void UBOX_API onEvent(int32_t handle, int32_t event, intptr_t p1, intptr_t p2, intptr_t p3, intptr_t p4) {
    (void)p1;
    (void)p2;
    (void)p3;
    (void)p4;
    if (event == UBOX_EVENT_DEVICE_FOUND)
        atomic_store(&deviceHandle, handle);
    else if (event == UBOX_EVENT_DIAL_DONE)
        atomic_store(&dialDone, 1);
}

/* Polls a flag for up to ten seconds; only a broken library ever runs into the limit. */
static int waitUntil(atomic_int* flag) {
    const struct timespec step = {0, 10 * 1000 * 1000};
    for (int i = 0; i < 1000; ++i) {
        if (atomic_load(flag)) return 1;
        nanosleep(&step, NULL);
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: send_keys <keys>\n");
        return 2;
    }
    int rc = ubox_open(onEvent, 0);
    if (rc != 0) {
        fprintf(stderr, "ubox_open: %d\n", rc);
        return 1;
    }
    if (!waitUntil(&deviceHandle)) {
        fprintf(stderr, "no device found event\n");
        ubox_close();
        return 1;
    }
    const int32_t handle = atomic_load(&deviceHandle);
    if ((rc = ubox_soft_hook_off(handle)) != 0 || (rc = ubox_send_dtmf(handle, argv[1])) != 0) {
        fprintf(stderr, "hook off / send: %d\n", rc);
        ubox_close();
        return 1;
    }
    const int done = waitUntil(&dialDone);
    ubox_close();
    if (!done) {
        fprintf(stderr, "no dial done event\n");
        return 1;
    }
    return 0;
}
