#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <thread>

struct mqueue;

namespace ubox {

// A thread running the SIP stack's event loop. Every call into the stack happens on it: other threads hand it work.
class ReLoop {
public:
    ReLoop() = default;
    ~ReLoop();
    ReLoop(const ReLoop&) = delete;
    ReLoop& operator=(const ReLoop&) = delete;

    // Starts the thread and runs `setup` on it first; false (and no thread) when the loop or `setup` fails.
    // `teardown` runs on the thread once the loop has ended (after a failed `setup` too), to free what it made.
    bool start(std::function<bool()> setup, std::function<void()> teardown);
    // Runs `finish` on the loop, which must end it (re_cancel) once its work is done; then waits for the thread.
    void stop(std::function<void()> finish);
    // Queues work for the loop; false when it is not running.
    bool post(std::function<void()> job);
    // Runs the work on the loop and waits for its result, at most `timeout`; `fallback` when it did not run in time.
    template <typename T> T call(std::function<T()> job, T fallback, std::chrono::milliseconds timeout);
    bool onLoop() const { return std::this_thread::get_id() == thread.get_id(); }

private:
    static void handle(int id, void* data, void* arg);
    void run(std::function<bool()> setup, std::function<void()> teardown, std::promise<bool>& started);

    std::thread thread;
    struct mqueue* queue = nullptr;
};

template <typename T> T ReLoop::call(std::function<T()> job, T fallback, std::chrono::milliseconds timeout) {
    auto result = std::make_shared<std::promise<T>>();
    std::future<T> done = result->get_future();
    if (!post([job = std::move(job), result] { result->set_value(job()); })) return fallback;
    if (done.wait_for(timeout) != std::future_status::ready) return fallback;
    return done.get();
}

} // namespace ubox
