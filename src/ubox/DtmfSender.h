#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

struct dtmf_tx_state_s;

namespace ubox {

// The box's key transmitter: strings of keys queue behind each other and go out as 100 ms tones with 100 ms gaps.
class DtmfSender {
public:
    struct Notice {
        enum Kind { KeyPlayed, StringDone } kind;
        char key;
    };

    DtmfSender();

    static bool isKey(char c);
    void queue(std::string keys);
    void drop();
    // Fills the block with the transmitted signal (silence when idle) and notes the keys and strings it finished.
    void generate(int16_t* out, size_t count, std::vector<Notice>& notices);
    // The key whose tone the last block held (0 in the gaps and when idle); blocks of 20 ms line up with the tones.
    char sounding() const;
    bool idle() const { return strings.empty(); }

private:
    struct Free {
        void operator()(dtmf_tx_state_s* s) const;
    };
    std::unique_ptr<dtmf_tx_state_s, Free> tx;
    std::deque<std::string> strings;
    size_t keyIndex = 0;
    bool keyActive = false;
    size_t intoKey = 0;
};

} // namespace ubox
