#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

namespace ubox {

// A small jitter buffer for received audio: packets are put back in order by sequence number and played out with
// about 40 ms in hand; late packets are dropped, a gap becomes silence, and more than 200 ms in hand is cut back.
class JitterBuffer {
public:
    void put(uint16_t seq, const int16_t* samples, size_t count);
    // Fills the block; false (and silence) while nothing is in hand.
    bool take(int16_t* out, size_t count);
    void clear();

private:
    void release(bool force);

    std::map<int64_t, std::vector<int16_t>> waiting; // by unwrapped sequence number
    std::deque<int16_t> ready;
    bool started = false;
    int64_t next = 0; // unwrapped sequence number expected next
    bool playing = false;
};

} // namespace ubox
