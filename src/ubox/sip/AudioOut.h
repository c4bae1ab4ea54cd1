#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace ubox {

// The line as the operator hears it through the handset: the default sound output, fed on a thread of its own so a
// slow or missing sound server never holds up the call. Where no sound server runs, audio is dropped silently.
class AudioOut {
public:
    AudioOut();
    ~AudioOut();
    AudioOut(const AudioOut&) = delete;
    AudioOut& operator=(const AudioOut&) = delete;

    void push(const int16_t* samples, size_t count);

private:
    void run();

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<int16_t> waiting;
    bool stopping = false;
    bool unavailable = false;
    std::thread thread;
};

} // namespace ubox
