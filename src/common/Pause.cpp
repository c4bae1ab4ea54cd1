/*
 * Sleeps the calling thread, or hands the requested time to an installed handler, which also
 * receives zero and negative values.
 */
#include "common/Pause.h"

#include <QThread>

namespace {
std::function<void(int)>& handler() {
    static std::function<void(int)> h;
    return h;
}
} // namespace

namespace Pause {

void wait(int milliseconds) {
    if (handler())
        handler()(milliseconds);
    else if (milliseconds > 0)
        QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void setHandler(std::function<void(int)> h) { handler() = std::move(h); }

} // namespace Pause
