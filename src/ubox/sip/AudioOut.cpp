/*
 * Passes audio from whoever calls push to a playback thread, through a queue and two flags guarded
 * by one mutex. push appends samples and wakes the thread; run takes everything queued as one
 * block and writes it with the mutex released, so a write that blocks does not hold up push. Once
 * the output fails to open or a write fails, the unavailable flag makes push discard what it is
 * given.
 */
#include "AudioOut.h"

#include "LineFormat.h"

#include <pulse/error.h>
#include <pulse/simple.h>
#include <vector>

namespace ubox {

namespace {
constexpr size_t kMostWaiting = kLineRate / 2; // beyond half a second behind, the oldest audio goes
}

// The thread starts during construction and uses the mutex, queue and flags at once, so it has to
// stay the last member declared.
AudioOut::AudioOut() : thread(&AudioOut::run, this) {}

AudioOut::~AudioOut() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    thread.join();
}

void AudioOut::push(const int16_t* samples, size_t count) {
    {
        std::lock_guard lock(mutex);
        if (unavailable) return;
        waiting.insert(waiting.end(), samples, samples + count);
        if (waiting.size() > kMostWaiting)
            waiting.erase(waiting.begin(), waiting.end() - static_cast<std::ptrdiff_t>(kMostWaiting));
    }
    wake.notify_all();
}

void AudioOut::run() {
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_S16LE;
    spec.rate = kLineRate;
    spec.channels = 1;
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    // tlength counts bytes: a tenth of a second of samples at two bytes each.
    attr.tlength = static_cast<uint32_t>(kLineRate / 10 * 2); // 100 ms
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    int error = 0;
    pa_simple* out = pa_simple_new(nullptr, "Trelwick", PA_STREAM_PLAYBACK, nullptr, "telephone line", &spec, nullptr,
                                   &attr, &error);
    std::unique_lock lock(mutex);
    if (!out) {
        unavailable = true;
        waiting.clear();
        return;
    }
    std::vector<int16_t> block;
    while (!stopping) {
        wake.wait(lock, [&] { return stopping || !waiting.empty(); });
        block.assign(waiting.begin(), waiting.end());
        waiting.clear();
        lock.unlock();
        if (!block.empty() && pa_simple_write(out, block.data(), block.size() * sizeof(int16_t), &error) < 0) {
            lock.lock();
            unavailable = true;
            break;
        }
        lock.lock();
    }
    // Both ways out of the loop arrive here holding the lock.
    lock.unlock();
    pa_simple_free(out);
}

} // namespace ubox
