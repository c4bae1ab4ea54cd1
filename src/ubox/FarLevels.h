#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace ubox {

// The far end's loudness in 20 ms frames of line time, the newest few minutes of it, for callers that listen for the
// end of a prompt. Frames count from the start of the line.
class FarLevels {
public:
    static constexpr size_t kFrame = 160;
    static constexpr size_t kKept = 15000; // five minutes

    void add(const int16_t* samples, size_t count);
    // Copies the levels from frame `since` on into `out` (at most max); returns how many, `first` the frame of the
    // first one copied (later than since when those are no longer kept).
    int32_t read(int64_t since, uint16_t* out, int32_t max, int64_t& first) const;

private:
    std::deque<uint16_t> levels;
    int64_t firstFrame = 0; // frame number of levels.front()
    int64_t sum = 0;
    size_t inFrame = 0;
};

} // namespace ubox
