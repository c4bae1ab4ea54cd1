/*
 * Plays the far end's audio over one or more loopback UDP sockets, without a thread of its own.
 * Each socket learns where to send from the source port of what it receives, so the line has to
 * speak first. Both collect() and send() drain every socket before they do their work, which keeps
 * those ports and the last-used socket up to date.
 */
#include "RtpFarEnd.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr int kFrame = 160;
}

RtpFarEnd::RtpFarEnd(int sockets) : ends(static_cast<size_t>(sockets)) {
    for (End& e : ends) {
        // Non-blocking, so that drain() ends when a socket is empty instead of waiting for the
        // next packet.
        e.fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        if (e.fd < 0) continue;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // Binding to port 0 lets the system choose a free port, which getsockname reads back. On
        // failure the port stays 0 and valid() returns false.
        if (::bind(e.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::getsockname(e.fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            e.port = ntohs(a.sin_port);
    }
}

RtpFarEnd::~RtpFarEnd() {
    for (End& e : ends)
        if (e.fd >= 0) ::close(e.fd);
}

bool RtpFarEnd::valid() const {
    for (const End& e : ends)
        if (e.fd < 0 || !e.port) return false;
    return true;
}

void RtpFarEnd::drain() {
    for (size_t i = 0; i < ends.size(); ++i) {
        char buf[2048];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        // Bounded: the line sends 50 packets a second, the test drains at least every 20 ms.
        for (int n = 0; n < 1000; ++n) {
            const ssize_t got = ::recvfrom(ends[i].fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (got < 0) break;
            // Taken from every packet, so send() follows the line when it moves to another port.
            ends[i].linePort = ntohs(from.sin_port);
            ++ends[i].received;
            current = static_cast<int>(i);
        }
    }
}

int RtpFarEnd::collect(int socket) {
    drain();
    const int n = ends[socket].received;
    // Only this socket's count restarts; packets drained from the others stay counted until they
    // are collected themselves.
    ends[socket].received = 0;
    return n;
}

bool RtpFarEnd::send(int socket, Stream& s) {
    drain();
    const End& e = ends[socket];
    if (!e.linePort) return false;
    uint8_t p[12 + kFrame];
    p[0] = 0x80;
    p[1] = 8; // A-law
    p[2] = uint8_t(s.seq >> 8), p[3] = uint8_t(s.seq);
    for (int i = 0; i < 4; ++i) {
        p[4 + i] = uint8_t(s.ts >> (24 - 8 * i));
        p[8 + i] = uint8_t(s.ssrc >> (24 - 8 * i));
    }
    for (int i = 0; i < kFrame; ++i)
        p[12 + i] = (i / 4) % 2 ? 0xaa : 0x2a; // a full-scale 1 kHz square wave in A-law
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(e.linePort);
    ::sendto(e.fd, p, sizeof p, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    // The caller's stream moves on by one packet and 160 samples, so the next call continues it;
    // nothing advances when send() returned false.
    ++s.seq;
    s.ts += kFrame;
    return true;
}
