#pragma once

#include "Re.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace ubox {

struct LineConfig;

// One SIP endpoint on the loop thread: the stack, its UDP and TCP transports on the local address, and the socket
// for calls. Closing is gentle: requests still running (BYE, unregistering) get a short while to finish.
class SipStack {
public:
    ~SipStack() { free(); }

    // UDP and TCP. `local` empty: the machine's default source address. Port 0 picks a free one.
    bool open(const std::string& local, uint16_t port, sipsess_conn_h* incoming, void* arg);
    // As the line settings ask: UDP and TCP, or with transport=tls TLS alone, the server showing a certificate that
    // the CA file (empty: the system's CA store) vouches for and that names the configured host.
    bool open(const LineConfig& config, sipsess_conn_h* incoming, void* arg);
    // Ends the loop (re_cancel) once the pending requests are done, or after the grace time.
    void close(uint32_t graceMs);
    // Frees everything; call once the loop has ended.
    void free();

    struct sip* sip = nullptr;
    struct sipsess_sock* sessions = nullptr;
    struct sa address {}; // the bound address, port of the UDP transport
    // Every response as it arrives, before the stack acts on it (it may follow a redirect at once).
    std::function<void(const struct sip_msg*)> onResponse;
    // Responses no request of ours waits for any more; true when taken.
    std::function<bool(const struct sip_msg*)> onStrayResponse;

private:
    bool begin(const std::string& local, uint16_t port);
    bool addPlain();
    bool addTls(const std::string& caFile, const std::string& server);
    bool listen(sipsess_conn_h* incoming, void* arg);
    static void exited(void* arg);
    static void graceOver(void* arg);
    static void traced(bool tx, enum sip_transp tp, const struct sa* src, const struct sa* dst, const uint8_t* pkt,
                       size_t len, void* arg);
    static bool stray(const struct sip_msg* msg, void* arg);

    struct dnsc* dns = nullptr;
    struct sip_lsnr* strays = nullptr;
    struct tls* tls = nullptr;
    struct tmr grace {};
    bool closing = false;
};

// Digest authentication from the line settings (`arg` is the LineConfig); the password goes nowhere else.
int answerChallenge(char** user, char** password, const char* realm, void* arg);
// "486 Busy Here"
std::string statusWords(const struct sip_msg* msg);
// "no answer from host:port", with the reason unless it is a plain time-out.
std::string noAnswerWords(const std::string& host, int err);
// The user part of our address.
std::string userOf(const LineConfig& config);

// The status of a request that got no answer for the error: the TLS handshake failing (a certificate that did not
// verify comes out so) on a TLS line, else nothing answered.
std::pair<int32_t, std::string> unansweredStatus(const LineConfig& config, int err);

// The address to bind: the given one, or the default source address (the loopback one when there is none).
bool localAddress(const std::string& local, struct sa& out);

} // namespace ubox
