#include "FarLevels.h"

#include <algorithm>

namespace ubox {

void FarLevels::add(const int16_t* samples, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        sum += samples[i] < 0 ? -int32_t{samples[i]} : int32_t{samples[i]};
        if (++inFrame < kFrame) continue;
        levels.push_back(static_cast<uint16_t>(sum / static_cast<int64_t>(kFrame)));
        sum = 0;
        inFrame = 0;
        if (levels.size() > kKept) {
            levels.pop_front();
            ++firstFrame;
        }
    }
}

int32_t FarLevels::read(int64_t since, uint16_t* out, int32_t max, int64_t& first) const {
    first = std::max(since, firstFrame);
    const int64_t end = firstFrame + static_cast<int64_t>(levels.size());
    int32_t n = 0;
    for (int64_t f = first; f < end && n < max; ++f)
        out[n++] = levels[static_cast<size_t>(f - firstFrame)];
    return n;
}

} // namespace ubox
