/*
 * Acts as a SIP far end on loopback: it accepts each INVITE with a prepared SDP answer, confirms
 * each BYE, and can send a loud tone to the audio port the caller offered. start() binds both
 * sockets and completes the answer before it launches the thread; from then on run() handles
 * requests and paces the audio in one loop. The stored INVITE is shared with the test under the
 * mutex. injectAudio stands apart from this and sends the same tone from a socket of its own.
 */
#include "ScriptedFarEnd.h"

#include <arpa/inet.h>
#include <chrono>
#include <cmath>
#include <netinet/in.h>
#include <poll.h>
#include <regex>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kFrame = 160;
constexpr int kTickMs = 20;

// Returns a loopback UDP socket on a port chosen by the system, which the caller must close. On
// failure it returns -1, leaves port untouched and keeps no descriptor open.
int boundSocket(uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(a.sin_port);
    return fd;
}

sockaddr_in loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

// One frame of a loud 1 kHz tone in A-law, behind an RTP header of payload type 8.
std::string loudPacket(uint16_t seq, uint32_t ts, uint32_t ssrc) {
    std::string p(12 + kFrame, '\0');
    p[0] = char(0x80);
    p[1] = char(8);
    // RTP numbers go out high byte first: sequence 0x1234 becomes 12 34.
    p[2] = char(seq >> 8), p[3] = char(seq);
    for (int i = 0; i < 4; ++i) {
        p[4 + i] = char(ts >> (24 - 8 * i));
        p[8 + i] = char(ssrc >> (24 - 8 * i));
    }
    for (int i = 0; i < kFrame; ++i)
        p[12 + i] = (i / 4) % 2 ? char(0xaa) : char(0x2a); // full-scale square wave, A-law, 1 kHz
    return p;
}

// Finds the first header of that name at the start of a line, in any letter case, and returns its
// value without leading blanks; empty when there is none. Anchoring to the line start keeps a name
// from matching inside another header's text.
std::string header(const std::string& message, const char* name) {
    const std::regex line(std::string("(^|\r\n)") + name + ":[ \t]*([^\r\n]*)", std::regex::icase);
    std::smatch m;
    return std::regex_search(message, m, line) ? m[2].str() : std::string();
}

} // namespace

// Blocks the calling thread for about 20 ms a packet, so a count of 50 takes a second. The packets
// come from a different source port and SSRC than the far end's own stream.
void injectAudio(uint16_t port, int count) {
    uint16_t own = 0;
    const int fd = boundSocket(own);
    if (fd < 0) return;
    const sockaddr_in to = loopback(port);
    for (int i = 0; i < count; ++i) {
        const std::string p = loudPacket(static_cast<uint16_t>(i), static_cast<uint32_t>(i * kFrame), 0x5eed);
        ::sendto(fd, p.data(), p.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        std::this_thread::sleep_for(std::chrono::milliseconds(kTickMs));
    }
    ::close(fd);
}

ScriptedFarEnd::ScriptedFarEnd(std::string a) : answer(std::move(a)) {}

ScriptedFarEnd::~ScriptedFarEnd() {
    // The thread uses both sockets, so it is told to stop and joined before they are closed.
    // joinable() covers an object whose start() failed or was not called.
    stopping = true;
    if (thread.joinable()) thread.join();
    if (sip >= 0) ::close(sip);
    if (rtp >= 0) ::close(rtp);
}

bool ScriptedFarEnd::start() {
    sip = boundSocket(sipPortNumber);
    rtp = boundSocket(rtpPortNumber);
    if (sip < 0 || rtp < 0) return false;
    // The audio port is known only after the bind, so the answer carries the placeholder $RTP
    // until here. Just the first one is replaced, and this happens before the thread starts
    // because run() reads the answer without a lock.
    const size_t at = answer.find("$RTP");
    if (at != std::string::npos) answer.replace(at, 4, std::to_string(rtpPortNumber));
    thread = std::thread(&ScriptedFarEnd::run, this);
    return true;
}

std::string ScriptedFarEnd::lastInvite() {
    std::lock_guard lock(mutex);
    return invite;
}

void ScriptedFarEnd::reply(const std::string& request, const sockaddr_in& from, int code, const char* reason,
                           const std::string& body) {
    std::string to = header(request, "To");
    // A response that sets up a dialog needs a tag in To. A request inside the dialog already
    // brings one, which is kept as it is.
    if (to.find("tag=") == std::string::npos) to += ";tag=scripted";
    std::string r = "SIP/2.0 " + std::to_string(code) + " " + reason + "\r\n";
    // Via, From, Call-ID and CSeq are returned as received, since the caller matches the response
    // to its request by them.
    r += "Via: " + header(request, "Via") + "\r\n";
    r += "From: " + header(request, "From") + "\r\n";
    r += "To: " + to + "\r\n";
    r += "Call-ID: " + header(request, "Call-ID") + "\r\n";
    r += "CSeq: " + header(request, "CSeq") + "\r\n";
    r += "Contact: <sip:far@127.0.0.1:" + std::to_string(sipPortNumber) + ">\r\n";
    if (!body.empty()) r += "Content-Type: application/sdp\r\n";
    r += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    ::sendto(sip, r.data(), r.size(), 0, reinterpret_cast<const sockaddr*>(&from), sizeof from);
}

void ScriptedFarEnd::sendFrame() {
    // Read once, so the port that was checked is the port used. While audio is off or no port is
    // known, sequence and timestamp stand still, and the stream resumes without a gap in its
    // numbering.
    const uint16_t port = offeredPort;
    if (!audioOn || !port) return;
    const sockaddr_in to = loopback(port);
    const std::string p = loudPacket(seq++, ts, 0xfa7e);
    ts += kFrame;
    ::sendto(rtp, p.data(), p.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

void ScriptedFarEnd::run() {
    auto nextFrame = std::chrono::steady_clock::now();
    while (!stopping) {
        pollfd p{sip, POLLIN, 0};
        // Waits at most 10 ms, half a frame, so that a due frame and the stop flag are noticed
        // soon even when no request comes.
        if (::poll(&p, 1, kTickMs / 2) > 0) {
            char buf[8192];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = ::recvfrom(sip, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n > 0) {
                const std::string message(buf, static_cast<size_t>(n));
                // True only when the message begins with the method. Requests other than INVITE
                // and BYE, such as ACK, get no response.
                if (message.rfind("INVITE ", 0) == 0) {
                    ++inviteCount;
                    {
                        std::lock_guard lock(mutex);
                        invite = message;
                    }
                    std::smatch m;
                    // A later INVITE replaces the port, so the tone moves to the newest offer; an
                    // offer of port 0 silences it.
                    if (std::regex_search(message, m, std::regex("m=audio ([0-9]+)")))
                        offeredPort = static_cast<uint16_t>(std::stoi(m[1].str()));
                    reply(message, from, 200, "OK", answer);
                } else if (message.rfind("BYE ", 0) == 0) {
                    ++byeCount;
                    reply(message, from, 200, "OK", {});
                }
            }
        }
        if (std::chrono::steady_clock::now() >= nextFrame) {
            sendFrame();
            // Counted from the planned time and not from now, so small delays don't add up: a
            // frame sent at 23 ms instead of 20 is still followed by one due at 40.
            nextFrame += std::chrono::milliseconds(kTickMs);
        }
    }
}
