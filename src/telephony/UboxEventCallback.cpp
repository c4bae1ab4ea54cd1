#include "telephony/UboxEventCallback.h"

#include "telephony/UboxConnection.h"

#include <QMetaObject>

#include <atomic>

namespace {

std::atomic<UboxConnection*> receiver{nullptr};

// The strings of event 21 live only while the callback runs.
QString copyText(intptr_t p) {
    return p == 0 ? QString() : QString::fromLocal8Bit(reinterpret_cast<const char*>(p));
}

} // namespace

void UBOX_API UboxEventCallback(int32_t handle, int32_t event, intptr_t p1, intptr_t p2, intptr_t, intptr_t) {
    try {
        UboxConnection* target = receiver.load(std::memory_order_acquire);
        if (!target) return;
        UboxEvent e;
        e.handle = handle;
        e.code = static_cast<uint32_t>(event);
        if (e.code == 21) {
            e.first = copyText(p1);
            e.second = copyText(p2);
        } else if (e.code == 100 || e.code == 101) {
            // The practice line's order number and prompts, in UTF-8.
            e.first = p1 == 0 ? QString() : QString::fromUtf8(reinterpret_cast<const char*>(p1));
        } else if (e.code == 22) {
            e.key = static_cast<char>(p1 & 0xFF);
        }
        // Posted events to one receiver are delivered in the order they were posted; if the connection is gone by
        // then, Qt drops the call with it.
        QMetaObject::invokeMethod(
            target, [target, e] { target->handleEvent(e); }, Qt::QueuedConnection);
    } catch (...) {
        // Nothing may unwind into the library; the event's line is lost.
    }
}

namespace UboxEvents {

void setReceiver(UboxConnection* connection) {
    receiver.store(connection, std::memory_order_release);
}

void releaseReceiver(UboxConnection* connection) {
    UboxConnection* expected = connection;
    receiver.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}

} // namespace UboxEvents
