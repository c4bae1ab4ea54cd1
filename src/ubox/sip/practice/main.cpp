// practice-line: the practice booking line over SIP, for rehearsing a booking on a real network.
//   practice-line --listen <address>:<port> [--order-number <text>] [--capture <file.wav>] [--log <file>]
//                 [--hang-up-after <passengers>] [--menu open|strict|endless] [--answer-timeout <seconds>]
// The open menu takes keys at any time; the strict one loses keys pressed while it speaks, reads ID numbers back and
// ends a call whose step gets no key twice; the endless one never stops speaking (for callers that must notice).
#include "PracticeLine.h"

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: practice-line --listen <address>:<port> [--order-number <text>] [--capture <file.wav>]\n"
                 "                     [--log <file>] [--hang-up-after <passengers>]\n"
                 "                     [--menu open|strict|endless] [--answer-timeout <seconds>]\n");
    return 2;
}

// Splits at the last colon, so the colons inside a bracketed IPv6 address stay in the address, and
// the brackets are then dropped. "host:5060" gives "host" and 5060.
bool splitListen(const std::string& s, std::string& address, uint16_t& port) {
    const size_t colon = s.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    address = s.substr(0, colon);
    if (address.size() > 2 && address.front() == '[' && address.back() == ']')
        address = address.substr(1, address.size() - 2);
    char* end = nullptr;
    const long p = std::strtol(s.c_str() + colon + 1, &end, 10);
    // An empty port, as in "host:", parses as 0 and falls to the range check, as does a number too
    // large for long, which strtol clamps.
    if (*end != '\0' || p < 1 || p > 65535) return false;
    port = static_cast<uint16_t>(p);
    return true;
}

bool plainOrderNumber(const std::string& s) {
    if (s.empty() || s.size() > 20) return false;
    // isalnum is undefined for negative values, which a plain char above 127 can be, hence the
    // unsigned type.
    for (unsigned char c : s)
        if (!std::isalnum(c)) return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    ubox::PracticeLine::Options options;
    bool listen = false;
    std::string logPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return usage();
        const std::string value = argv[++i];
        if (arg == "--listen") {
            if (!splitListen(value, options.address, options.port)) return usage();
            listen = true;
        } else if (arg == "--order-number") {
            if (!plainOrderNumber(value)) {
                std::fprintf(stderr, "practice-line: the order number must be 1 to 20 letters or digits\n");
                return 2;
            }
            options.orderNumber = value;
        } else if (arg == "--capture") {
            options.capture = value;
        } else if (arg == "--log") {
            logPath = value;
        } else if (arg == "--hang-up-after") {
            char* end = nullptr;
            const long n = std::strtol(value.c_str(), &end, 10);
            if (*end != '\0' || n < 1 || n > 5) {
                std::fprintf(stderr, "practice-line: --hang-up-after takes 1 to 5 passengers\n");
                return 2;
            }
            options.hangUpAfter = static_cast<int>(n);
        } else if (arg == "--menu") {
            if (value == "open")
                options.menu.kind = ubox::TrainingLine::Kind::Open;
            else if (value == "strict")
                options.menu.kind = ubox::TrainingLine::Kind::Strict;
            else if (value == "endless")
                options.menu.kind = ubox::TrainingLine::Kind::Endless;
            else
                return usage();
        } else if (arg == "--answer-timeout") {
            char* end = nullptr;
            const long n = std::strtol(value.c_str(), &end, 10);
            if (*end != '\0' || n < 1 || n > 600) {
                std::fprintf(stderr, "practice-line: --answer-timeout takes 1 to 600 seconds\n");
                return 2;
            }
            options.menu.answerTimeoutMs = n * 1000;
        } else {
            return usage();
        }
    }
    if (!listen) return usage();
    // The log is the far end's own account of each call, for whoever judges a booking from this side.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> log(nullptr, &std::fclose);
    if (!logPath.empty()) {
        log.reset(std::fopen(logPath.c_str(), "a"));
        if (!log) {
            std::fprintf(stderr, "practice-line: cannot write the log %s\n", logPath.c_str());
            return 1;
        }
    }
    options.notice = [file = log.get()](const std::string& what) {
        std::printf("%s\n", what.c_str());
        std::fflush(stdout);
        if (file) {
            std::fprintf(file, "%s\n", what.c_str());
            std::fflush(file);
        }
    };

    // The signals are taken here, by sigwait, and never by the line's threads.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    ubox::PracticeLine line(options);
    std::string bound;
    if (!line.start(bound)) {
        std::fprintf(stderr, "practice-line: %s\n", bound.c_str());
        return 1;
    }
    std::printf("listening on %s\n", bound.c_str());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stopSignals, &signal);
    line.stop();
    return 0;
}
