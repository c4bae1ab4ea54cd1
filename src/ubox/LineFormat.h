#pragma once

#include <cstdint>

namespace ubox {

// The line is 8 kHz, 16-bit, mono; everything that touches audio works in these samples.
constexpr int kLineRate = 8000;

inline int64_t msToSamples(int64_t ms) {
    return ms * kLineRate / 1000;
}

inline int16_t saturate(int32_t v) {
    return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

} // namespace ubox
