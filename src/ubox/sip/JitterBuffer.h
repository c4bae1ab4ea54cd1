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
    // As put, for a packet of the stream `ssrc` stamped `ts`. Another source (a voice menu handing the call to
    // another media server), or numbering or a clock far from the last packet's, starts the buffer over on the new
    // stream while what is already in hand plays on: the far end is heard again after at most the buffer's depth.
    void put(uint32_t ssrc, uint16_t seq, uint32_t ts, const int16_t* samples, size_t count);
    // Plays out what is in hand and follows the next packet's numbering, whatever it is.
    void restart();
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
    bool sourceKnown = false; // the stream followed: its source, last number and time stamp
    uint32_t ssrc = 0;
    uint16_t lastSeq = 0;
    uint32_t lastTs = 0;
};

} // namespace ubox
