/*
 * Checks 2xx responses against the followed call by Call-ID and To-tag, and answers those from
 * other dialogs with requests built from the response itself. follow comes first and accepted
 * second; until accepted has run, take claims nothing, since the call's own tag is not yet known.
 * The list of ended tags is what limits the BYE to one per dialog while the ACK is repeated.
 */
#include "ForkedAnswers.h"

#include "Re.h"

#include <algorithm>

namespace ubox {

namespace {

// An unset pl holds a null pointer, which becomes an empty string here.
std::string text(const struct pl& pl) {
    return std::string(pl.p ? pl.p : "", pl.l);
}

bool recordRoute(const struct sip_hdr* hdr, const struct sip_msg*, void* arg) {
    static_cast<std::vector<std::string>*>(arg)->push_back(text(hdr->val));
    // False tells sip_msg_hdr_apply to go on to the next header; true would end the walk after one
    // route.
    return false;
}

// Sends one request in the dialog of the 2xx: to its Contact, through the route set its Record-Route headers make
// (in reverse, as the caller's side reads them).
void request(struct sip* stack, const struct sip_msg* msg, const char* method, uint32_t cseq, bool stateful,
             const char* extra) {
    const struct sip_hdr* contact = sip_msg_hdr(msg, SIP_HDR_CONTACT);
    struct sip_addr target;
    if (!contact || sip_addr_decode(&target, &contact->val) != 0) return;
    std::vector<std::string> routes;
    sip_msg_hdr_apply(msg, true, SIP_HDR_RECORD_ROUTE, &recordRoute, &routes);
    std::reverse(routes.begin(), routes.end());
    std::string routeLines;
    for (const std::string& r : routes)
        routeLines += "Route: " + r + "\r\n";
    // With a readable first route the request is sent there; otherwise nextHop stays null and the
    // target URI decides. The decoded address points into the text held by routes, so routes must
    // not change before the request is made.
    struct sip_addr first;
    struct pl firstPl;
    const struct uri* nextHop = nullptr;
    if (!routes.empty()) {
        pl_set_str(&firstPl, routes.front().c_str());
        if (sip_addr_decode(&first, &firstPl) == 0) nextHop = &first.uri;
    }
    const std::string uri = text(target.auri);
    sip_requestf(nullptr, stack, stateful, method, uri.c_str(), nextHop, nullptr, nullptr, nullptr, nullptr,
                 "%s"
                 "From: %r\r\n"
                 "To: %r\r\n"
                 "Call-ID: %r\r\n"
                 "CSeq: %u %s\r\n"
                 "%s"
                 "Content-Length: 0\r\n"
                 "\r\n",
                 routeLines.c_str(), &msg->from.val, &msg->to.val, &msg->callid, cseq, method, extra);
}

} // namespace

// Clears the previous call's tags too, so that nothing is claimed for the new call before its own
// answer is accepted.
void ForkedAnswers::follow(std::string id) {
    callId = std::move(id);
    acceptedTag.clear();
    answered = false;
    ended.clear();
}

void ForkedAnswers::accepted(std::string toTag) {
    acceptedTag = std::move(toTag);
    answered = true;
}

bool ForkedAnswers::take(struct sip* stack, const struct sip_msg* msg) {
    if (!answered || msg->req || msg->scode < 200 || msg->scode > 299 || pl_strcmp(&msg->cseq.met, "INVITE") != 0)
        return false;
    if (callId.empty() || pl_strcmp(&msg->callid, callId.c_str()) != 0) return false;
    const std::string tag = text(msg->to.tag);
    if (tag == acceptedTag) return false; // the call's own answer again: its session ACKs it again
    // The ACK repeats the INVITE's CSeq number and is sent without a transaction, as no response
    // ever comes to it. The BYE is a new request in the dialog and takes the next number: INVITE 7
    // gives ACK 7 and BYE 8.
    request(stack, msg, "ACK", msg->cseq.num, false, "");
    if (std::find(ended.begin(), ended.end(), tag) == ended.end()) {
        ended.push_back(tag);
        request(stack, msg, "BYE", msg->cseq.num + 1, true,
                "Reason: SIP;cause=200;text=\"Call completed elsewhere\"\r\n");
    }
    return true;
}

} // namespace ubox
