#pragma once

#include <string>
#include <vector>

struct sip;
struct sip_msg;

namespace ubox {

// The answers of a forked INVITE beyond the one the call took: each is a dialog the far side holds open until we ACK
// its 2xx and end it with a BYE. Lives on the SIP loop thread, for one call at a time.
class ForkedAnswers {
public:
    // A new call: its Call-ID, before any answer.
    void follow(std::string callId);
    // The dialog the call took, by the To-tag of its 2xx.
    void accepted(std::string toTag);
    // A response no transaction waited for. True when it is a 2xx of this call's INVITE from another dialog: it is
    // ACKed (again, when it is a retransmission) and the dialog gets one BYE.
    bool take(struct sip* stack, const struct sip_msg* msg);

private:
    std::string callId;
    std::string acceptedTag;
    bool answered = false;
    std::vector<std::string> ended; // To-tags of the dialogs already sent a BYE
};

} // namespace ubox
