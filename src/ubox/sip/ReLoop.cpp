/*
 * Runs the SIP stack's event loop on a thread of its own and hands it work from other threads.
 * start blocks until run has reported how setup went. After that, post boxes each function and
 * pushes it on the queue, and handle runs and frees it on the loop; stop posts a last one and
 * joins the thread.
 */
#include "ReLoop.h"

#include "Re.h"

#include <mutex>

namespace ubox {

namespace {
std::once_flag libraryStarted;
int libraryResult = 0;
} // namespace

ReLoop::~ReLoop() {
    stop([] { re_cancel(); });
}

bool ReLoop::start(std::function<bool()> setup, std::function<void()> teardown) {
    std::call_once(libraryStarted, [] { libraryResult = libre_init(); });
    if (libraryResult != 0 || thread.joinable()) return false;
    std::promise<bool> started;
    std::future<bool> ok = started.get_future();
    thread = std::thread(&ReLoop::run, this, std::move(setup), std::move(teardown), std::ref(started));
    if (ok.get()) return true;
    thread.join();
    return false;
}

void ReLoop::run(std::function<bool()> setup, std::function<void()> teardown, std::promise<bool>& started) {
    // A loop of this thread's own, so several lines (and a test registration) can run side by side.
    if (re_thread_init() != 0) {
        started.set_value(false);
        return;
    }
    if (mqueue_alloc(&queue, &ReLoop::handle, this) != 0 || !setup()) {
        // Everything is freed before the report, so a start that returns false leaves nothing
        // behind.
        teardown();
        queue = static_cast<struct mqueue*>(mem_deref(queue));
        re_thread_close();
        started.set_value(false);
        return;
    }
    started.set_value(true);
    re_main(nullptr);
    teardown();
    queue = static_cast<struct mqueue*>(mem_deref(queue));
    re_thread_close();
}

void ReLoop::handle(int, void* data, void*) {
    auto* job = static_cast<std::function<void()>*>(data);
    (*job)();
    delete job;
}

bool ReLoop::post(std::function<void()> job) {
    if (!thread.joinable() || !queue) return false;
    auto* boxed = new std::function<void()>(std::move(job));
    // Once pushed, the box belongs to handle; only a failed push leaves it to be freed here.
    if (mqueue_push(queue, 0, boxed) != 0) {
        delete boxed;
        return false;
    }
    return true;
}

void ReLoop::stop(std::function<void()> finish) {
    if (!thread.joinable()) return;
    // A thread cannot join itself, so on the loop only finish runs and the thread stays joinable.
    if (onLoop()) {
        finish();
        return;
    }
    if (!post(std::move(finish))) post([] { re_cancel(); });
    thread.join();
}

} // namespace ubox
