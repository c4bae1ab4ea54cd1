#include "JitterBuffer.h"

#include <algorithm>

namespace ubox {

namespace {
constexpr size_t kPrime = 320;   // 40 ms
constexpr size_t kMost = 1600;   // 200 ms
constexpr size_t kReorder = 3;   // packets held while one is missing
constexpr int kFarPackets = 150; // 3 s of 20 ms packets: further off is another stream, not loss or reordering
constexpr int64_t kFarSamples = 3 * 8000;
} // namespace

void JitterBuffer::put(uint16_t seq, const int16_t* samples, size_t count) {
    if (count == 0 || count > 8000) return;
    if (!started) {
        started = true;
        next = seq;
    }
    // Sequence numbers wrap at 16 bits: place this one nearest to the one expected.
    const int64_t at = next + static_cast<int16_t>(seq - static_cast<uint16_t>(next));
    if (at < next) return; // too late, or a copy
    if (at - next > 500) {
        // The sender started over: play what is here and follow the new numbering.
        release(true);
        waiting.clear();
        next = at;
    }
    waiting.emplace(at, std::vector<int16_t>(samples, samples + count));
    release(false);
}

void JitterBuffer::put(uint32_t source, uint16_t seq, uint32_t ts, const int16_t* samples, size_t count) {
    if (count == 0 || count > 8000) return;
    const int seqStep = static_cast<int16_t>(seq - lastSeq);
    const int64_t tsStep = static_cast<int32_t>(ts - lastTs);
    if (sourceKnown && (source != ssrc || seqStep > kFarPackets || seqStep < -kFarPackets || tsStep > kFarSamples ||
                        tsStep < -kFarSamples))
        restart();
    sourceKnown = true;
    ssrc = source;
    lastSeq = seq;
    lastTs = ts;
    put(seq, samples, count);
}

void JitterBuffer::restart() {
    while (!waiting.empty())
        release(true);
    started = false;
}

void JitterBuffer::release(bool force) {
    while (!waiting.empty()) {
        auto first = waiting.begin();
        if (first->first != next && !force && waiting.size() <= kReorder) break;
        ready.insert(ready.end(), first->second.begin(), first->second.end());
        next = first->first + 1;
        waiting.erase(first);
        force = false;
    }
    if (ready.size() > kMost) ready.erase(ready.begin(), ready.end() - static_cast<std::ptrdiff_t>(kPrime));
}

bool JitterBuffer::take(int16_t* out, size_t count) {
    // A packet that never came is given up on when the buffer would otherwise run dry.
    if (ready.size() < count && !waiting.empty()) release(true);
    if (!playing) playing = ready.size() >= kPrime;
    if (!playing || ready.empty()) {
        playing = false;
        std::fill(out, out + count, int16_t{0});
        return false;
    }
    const size_t n = std::min(count, ready.size());
    std::copy(ready.begin(), ready.begin() + static_cast<std::ptrdiff_t>(n), out);
    ready.erase(ready.begin(), ready.begin() + static_cast<std::ptrdiff_t>(n));
    std::fill(out + n, out + count, int16_t{0});
    return true;
}

void JitterBuffer::clear() {
    *this = JitterBuffer();
}

} // namespace ubox
