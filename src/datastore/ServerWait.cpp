#include "datastore/ServerWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <poll.h>

namespace {

ServerWait::ViewMaker& viewMaker() {
    static ServerWait::ViewMaker maker;
    return maker;
}

int showAfter = 1000;
// Most answers come within this: they are waited for on the socket alone, without a turn of the event loop.
constexpr qint64 FirstPollMs = 30;
// How often a wait looks at the clock and the view's 取消.
constexpr qint64 TickMs = 100;

// A socket in error counts as ready: the client library reads the error and reports it.
bool ready(int socket, bool write, qint64 ms) {
    pollfd p{socket, short(write ? POLLOUT : POLLIN), 0};
    int rc;
    do
        rc = ::poll(&p, 1, int(qMax<qint64>(0, ms)));
    while (rc < 0 && errno == EINTR);
    return rc != 0;
}

} // namespace

void ServerWait::setViewMaker(ViewMaker maker) { viewMaker() = std::move(maker); }

void ServerWait::setShowAfter(int milliseconds) { showAfter = milliseconds; }

ServerWait::ServerWait(const QString& label, qint64 deadlineMs, bool background)
    : m_label(label), m_deadline(deadlineMs), m_background(background) {
    m_clock.start();
}

ServerWait::~ServerWait() = default;

bool ServerWait::onGuiThread() const {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void ServerWait::extend(qint64 graceMs) {
    m_deadline = m_clock.elapsed() + graceMs;
    m_view.reset();
    m_viewDone = true;
}

ServerWait::Outcome ServerWait::wait(int socket, bool write) {
    if (socket < 0)
        return Outcome::Ready; // no socket: the client library says why
    const bool gui = onGuiThread();
    for (;;) {
        if (m_view && m_view->cancelled()) {
            m_view.reset();
            m_viewDone = true;
            return Outcome::Cancelled;
        }
        const qint64 now = m_clock.elapsed(), left = m_deadline - now;
        if (left <= 0)
            return Outcome::Late;
        if (!gui || now < FirstPollMs) {
            if (ready(socket, write, qMin(left, gui ? FirstPollMs - now : TickMs)))
                return Outcome::Ready;
            continue;
        }
        if (!m_view && !m_viewDone && !m_background && viewMaker() && now >= showAfter)
            m_view = viewMaker()(m_label);
        // Until the view shows, the operator's clicks and keys wait in the queue: nothing the operator does starts
        // another statement on this connection meanwhile. Paints, timers and the window manager's pings go on.
        const auto flags = m_view || m_background ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
        QEventLoop loop;
        QSocketNotifier notifier(qintptr(socket), write ? QSocketNotifier::Write : QSocketNotifier::Read);
        bool fired = false;
        QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
            fired = true;
            loop.quit();
        });
        QTimer tick;
        tick.setSingleShot(true);
        QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
        tick.start(int(qMin(left, TickMs)));
        // The program is ending (its event loops are told to quit): nothing is waited for any more.
        const bool ending = loop.exec(flags) != 0;
        if (fired || ready(socket, write, 0))
            return Outcome::Ready;
        if (ending)
            return Outcome::Late;
    }
}
