#pragma once

// The far end's audio for a scripted far end: UDP sockets on 127.0.0.1 that the far end's SDP names, each sending a
// loud tone as its own RTP stream back to where the line's audio comes from. The test paces it, 20 ms a step.
#include <cstdint>
#include <vector>

class RtpFarEnd {
public:
    struct Stream {
        uint32_t ssrc;
        uint16_t seq;
        uint32_t ts;
    };

    explicit RtpFarEnd(int sockets);
    ~RtpFarEnd();
    RtpFarEnd(const RtpFarEnd&) = delete;
    RtpFarEnd& operator=(const RtpFarEnd&) = delete;

    bool valid() const;
    uint16_t port(int socket) const { return ends[socket].port; }
    // Reads what the line sent to each socket since the last step; the packets that came to `socket`.
    int collect(int socket);
    // The socket the line sent its audio to last; -1 before any.
    int lineTalksTo() const { return current; }
    // One 20 ms packet of the tone from the socket to where the line sent from; false before the line sent anything.
    bool send(int socket, Stream& stream);

private:
    struct End {
        int fd = -1;
        uint16_t port = 0;
        uint16_t linePort = 0;
        int received = 0;
    };
    void drain();
    std::vector<End> ends;
    int current = -1;
};
