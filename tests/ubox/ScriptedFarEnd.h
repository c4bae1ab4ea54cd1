#pragma once

// A far end that answers every INVITE at once with the SDP the test gives, on 127.0.0.1: for answers no real phone
// gives (no codec in common yet 200 OK, no SDP, audio refused), and for audio from a stranger's socket beside it.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <thread>

class ScriptedFarEnd {
public:
    // `answer` is the SDP body; "$RTP" in it becomes the port of the far end's own audio socket.
    explicit ScriptedFarEnd(std::string answer);
    ~ScriptedFarEnd();
    ScriptedFarEnd(const ScriptedFarEnd&) = delete;
    ScriptedFarEnd& operator=(const ScriptedFarEnd&) = delete;

    bool start();
    uint16_t sipPort() const { return sipPortNumber; }
    int invites() const { return inviteCount; }
    int byes() const { return byeCount; }
    // The port our side offered for its audio (0 before an INVITE), and the whole of the last INVITE.
    uint16_t offeredAudioPort() const { return offeredPort; }
    std::string lastInvite();
    // While on, the far end sends a loud A-law tone every 20 ms from its own audio socket to the offered port.
    void sendAudio(bool on) { audioOn = on; }

private:
    void run();
    void reply(const std::string& request, const sockaddr_in& from, int code, const char* reason,
               const std::string& body);
    void sendFrame();

    std::string answer;
    int sip = -1;
    int rtp = -1;
    uint16_t sipPortNumber = 0;
    uint16_t rtpPortNumber = 0;
    std::atomic<uint16_t> offeredPort{0};
    std::atomic<int> inviteCount{0};
    std::atomic<int> byeCount{0};
    std::atomic<bool> audioOn{false};
    std::atomic<bool> stopping{false};
    std::mutex mutex;
    std::string invite;
    uint16_t seq = 0;
    uint32_t ts = 0;
    std::thread thread;
};

// Sends `count` loud RTP packets, 20 ms apart, from a fresh socket of its own to 127.0.0.1:port.
void injectAudio(uint16_t port, int count);
