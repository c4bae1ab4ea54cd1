/* Starts a program and waits, from outside, for its window with a given title to be mapped on the X display.
 * Prints "<seconds from start to the window mapped> <peak RSS of the program in KiB>", then ends the program.
 * The program is left running for settle milliseconds after the window appears, so its first paint counts in the
 * peak. Without a window manager a top-level window is a child of the root: its MapNotify comes to the root. */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static int titled(Display* dpy, Window w, const char* title) {
    Atom netName = XInternAtom(dpy, "_NET_WM_NAME", False), utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long n, left;
    unsigned char* data = NULL;
    int match = 0;
    if (XGetWindowProperty(dpy, w, netName, 0, 1024, False, utf8, &type, &format, &n, &left, &data) == Success &&
        data) {
        match = strcmp((const char*)data, title) == 0;
        XFree(data);
    }
    return match;
}

int main(int argc, char** argv) {
    if (argc < 5) {
        fprintf(stderr, "usage: bench-window-watch <title> <settle ms> <timeout s> <program> [args...]\n");
        return 2;
    }
    const char* title = argv[1];
    const int settleMs = atoi(argv[2]);
    const double timeout = atof(argv[3]);
    Display* dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "bench-window-watch: no X display\n");
        return 2;
    }
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    XSync(dpy, False);

    const double start = now();
    const pid_t child = fork();
    if (child == 0) {
        execv(argv[4], argv + 4);
        _exit(127);
    }
    double shown = -1;
    const int fd = ConnectionNumber(dpy);
    while (shown < 0 && now() - start < timeout) {
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            if (e.type == MapNotify && titled(dpy, e.xmap.window, title)) {
                shown = now() - start;
                break;
            }
        }
        if (shown >= 0)
            break;
        int status;
        if (waitpid(child, &status, WNOHANG) == child) {
            fprintf(stderr, "bench-window-watch: %s ended before its window appeared\n", argv[4]);
            return 1;
        }
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(fd, &fds);
        struct timeval tv = {0, 20000};
        select(fd + 1, &fds, NULL, NULL, &tv);
    }
    if (shown >= 0)
        usleep((useconds_t)settleMs * 1000);
    kill(child, SIGTERM);
    int status;
    struct rusage usage;
    wait4(child, &status, 0, &usage);
    XCloseDisplay(dpy);
    if (shown < 0) {
        fprintf(stderr, "bench-window-watch: no window \"%s\" within %.0f s\n", title, timeout);
        return 1;
    }
    printf("%.6f %ld\n", shown, usage.ru_maxrss);
    return 0;
}
