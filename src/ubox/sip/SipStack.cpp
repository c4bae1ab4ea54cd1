#include "SipStack.h"

#include "LineConfig.h"
#include "phonic_ubox_line.h"

#include <cerrno>
#include <cstring>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

// Declared by the stack only for builds that say which TLS library it uses; it is always the OpenSSL one.
extern "C" struct ssl_ctx_st* tls_openssl_context(const struct tls* tls);

namespace ubox {

namespace {
constexpr const char* kSoftware = "Trelwick";
constexpr const char* kDefaultUser = "trelwick";
constexpr int kVerifyDepth = 9;
} // namespace

std::string userOf(const LineConfig& config) {
    return config.user.empty() ? kDefaultUser : config.user;
}

// Both strings are fresh str_dup copies that the caller has to release. An empty authUser falls
// back to the user of our own address, so with both names empty the server is offered
// kDefaultUser.
int answerChallenge(char** user, char** password, const char*, void* arg) {
    const auto* config = static_cast<const LineConfig*>(arg);
    const std::string name = config->authUser.empty() ? userOf(*config) : config->authUser;
    int err = str_dup(user, name.c_str());
    if (!err) err = str_dup(password, config->password.c_str());
    return err;
}

std::string statusWords(const struct sip_msg* msg) {
    char text[160];
    re_snprintf(text, sizeof text, "%u %r", msg->scode, &msg->reason);
    return text;
}

// An err of 0 is worded like a time-out: there is no error to name, and strerror(0) would append a
// success text.
std::string noAnswerWords(const std::string& host, int err) {
    if (err == ETIMEDOUT || err == 0) return "no answer from " + host;
    return "no answer from " + host + ": " + std::strerror(err);
}

// A given address that does not parse is a failure and is not replaced by the default one; only an
// empty setting falls through to the default source address and then to loopback.
bool localAddress(const std::string& local, struct sa& out) {
    if (!local.empty()) return sa_set_str(&out, local.c_str(), 0) == 0;
    if (net_default_source_addr_get(AF_INET, &out) == 0 && sa_isset(&out, SA_ADDR)) return true;
    return sa_set_str(&out, "127.0.0.1", 0) == 0;
}

bool SipStack::begin(const std::string& local, uint16_t port) {
    tmr_init(&grace);
    if (!localAddress(local, address)) return false;
    sa_set_port(&address, port);
    struct sa servers[4];
    uint32_t count = 4;
    if (dns_srv_get(nullptr, 0, servers, &count) != 0 || count == 0) {
        sa_set_str(&servers[0], "127.0.0.1", 53);
        count = 1;
    }
    if (dnsc_alloc(&dns, nullptr, servers, count) != 0) return false;
    return sip_alloc(&sip, dns, 32, 32, 32, kSoftware, &SipStack::exited, this) == 0;
}

bool SipStack::addPlain() {
    if (sip_transp_add(sip, SIP_TRANSP_UDP, &address) != 0) return false;
    // The UDP port picked for us is taken for TCP as well, so both answer at one address.
    struct sa udp;
    if (sip_transp_laddr(sip, &udp, SIP_TRANSP_UDP, nullptr) == 0) address = udp;
    return sip_transp_add(sip, SIP_TRANSP_TCP, &address) == 0;
}

bool SipStack::listen(sipsess_conn_h* incoming, void* arg) {
    sip_set_trace_handler(sip, &SipStack::traced);
    // Listened to before the call sessions, which take every 2xx to an INVITE for their own and drop the ones of
    // dialogs they do not know.
    if (sip_listen(&strays, sip, false, &SipStack::stray, this) != 0) return false;
    return sipsess_listen(&sessions, sip, 32, incoming, arg) == 0;
}

bool SipStack::open(const std::string& local, uint16_t port, sipsess_conn_h* incoming, void* arg) {
    return begin(local, port) && addPlain() && listen(incoming, arg);
}

void SipStack::traced(bool tx, enum sip_transp, const struct sa*, const struct sa*, const uint8_t* pkt, size_t len,
                      void* arg) {
    auto* self = static_cast<SipStack*>(arg);
    static constexpr char kResponse[] = "SIP/2.0 ";
    if (tx || !self->onResponse || len < sizeof kResponse - 1 || std::memcmp(pkt, kResponse, sizeof kResponse - 1))
        return;
    struct mbuf* mb = mbuf_alloc(len);
    struct sip_msg* msg = nullptr;
    if (mb && mbuf_write_mem(mb, pkt, len) == 0) {
        mb->pos = 0;
        if (sip_msg_decode(&msg, mb) == 0) self->onResponse(msg);
    }
    mem_deref(msg);
    mem_deref(mb);
}

bool SipStack::stray(const struct sip_msg* msg, void* arg) {
    auto* self = static_cast<SipStack*>(arg);
    return self->onStrayResponse && self->onStrayResponse(msg);
}

bool SipStack::addTls(const std::string& caFile, const std::string& server) {
    if (tls_alloc(&tls, TLS_METHOD_SSLV23, nullptr, nullptr) != 0) return false;
    SSL_CTX* ctx = tls_openssl_context(tls);
    if (!ctx) return false;
    // The stack checks nothing of the server by itself: without this any certificate would do. The check holds for
    // every connection of the line, so each hop of a call meets a server that proves the configured name.
    const int loaded = caFile.empty() ? SSL_CTX_set_default_verify_paths(ctx)
                                      : SSL_CTX_load_verify_locations(ctx, caFile.c_str(), nullptr);
    if (loaded != 1) return false;
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_verify_depth(ctx, kVerifyDepth);
    X509_VERIFY_PARAM* param = SSL_CTX_get0_param(ctx);
    struct sa ip;
    const int named = sa_set_str(&ip, server.c_str(), 0) == 0 ? X509_VERIFY_PARAM_set1_ip_asc(param, server.c_str())
                                                              : X509_VERIFY_PARAM_set1_host(param, server.c_str(), 0);
    if (named != 1) return false;
    if (sip_transp_add(sip, SIP_TRANSP_TLS, &address, tls) != 0) return false;
    struct sa bound;
    if (sip_transp_laddr(sip, &bound, SIP_TRANSP_TLS, nullptr) == 0) address = bound;
    return true;
}

bool SipStack::open(const LineConfig& config, sipsess_conn_h* incoming, void* arg) {
    if (!begin(config.local, config.sipPort)) return false;
    // A TLS line has no other transport: every request of a call (ACK, INFO, BYE included) can then only go over TLS,
    // whatever address or transport the far end's Contact or Record-Route names; one naming udp or tcp fails to send.
    const bool added =
        config.transport == LineConfig::Transport::Tls ? addTls(config.caFile, config.hostName()) : addPlain();
    return added && listen(incoming, arg);
}

std::pair<int32_t, std::string> unansweredStatus(const LineConfig& config, int err) {
    if (config.transport == LineConfig::Transport::Tls && (err == EPROTO || err == EBADMSG))
        return {int32_t(UBOX_LINE_TLS_FAILED), "TLS with " + config.host + " failed: " + std::strerror(err)};
    return {0, noAnswerWords(config.host, err)};
}

void SipStack::close(uint32_t graceMs) {
    if (closing) return;
    closing = true;
    if (sessions) sipsess_close_all(sessions);
    // Without a stack no exited callback can come, so the loop is cancelled here.
    if (!sip) {
        re_cancel();
        return;
    }
    // Armed before sip_close, so that an exited call made from inside it finds the timer running
    // and cancels it.
    tmr_start(&grace, graceMs, &SipStack::graceOver, this);
    sip_close(sip, false);
}

void SipStack::exited(void* arg) {
    auto* self = static_cast<SipStack*>(arg);
    tmr_cancel(&self->grace);
    re_cancel();
}

void SipStack::graceOver(void* arg) {
    auto* self = static_cast<SipStack*>(arg);
    sip_close(self->sip, true);
    re_cancel();
}

void SipStack::free() {
    tmr_cancel(&grace);
    sessions = static_cast<struct sipsess_sock*>(mem_deref(sessions));
    strays = static_cast<struct sip_lsnr*>(mem_deref(strays));
    sip = static_cast<struct sip*>(mem_deref(sip));
    tls = static_cast<struct tls*>(mem_deref(tls));
    dns = static_cast<struct dnsc*>(mem_deref(dns));
}

} // namespace ubox
