#include "datastore/ServerWatch.h"

#include "datastore/Connection.h"
#include "datastore/DbError.h"
#include "datastore/SeatClaims.h"
#include "datastore/ServerLink.h"
#include "datastore/TADOMain.h"

#include <libpq-fe.h>

#include <QPointer>

namespace {
constexpr int GatherMs = 150;  // a list follows another seat well within a second
constexpr int CheckMs = 2000; // how often a lost connection is tried again
constexpr int QueuedMs = 250;  // how often announcements the program's own statements read off the socket are taken
} // namespace

ServerWatch::ServerWatch(QObject* parent)
    : ServerWatch(TADOMain::instance().isOpen() ? &TADOMain::instance().connection() : nullptr, parent) {}

ServerWatch::ServerWatch(Connection& connection, QObject* parent) : ServerWatch(&connection, parent) {}

ServerWatch::ServerWatch(Connection* connection, QObject* parent) : QObject(parent), m_connection(connection) {
    m_gather.setSingleShot(true);
    m_gather.setInterval(GatherMs);
    connect(&m_gather, &QTimer::timeout, this, &ServerWatch::emitGathered);
    m_check.setInterval(CheckMs);
    connect(&m_check, &QTimer::timeout, this, &ServerWatch::checkConnection);
    if (!m_connection || !m_connection->server())
        return;
    m_check.start();
    // An announcement that arrives while the program runs a statement of its own is read off the socket with the
    // statement's answer and waits in the client library's queue: the socket never signals it, so it would wait
    // until some later announcement. Taking the queue now and then costs no round trip.
    m_queued.setInterval(QueuedMs);
    connect(&m_queued, &QTimer::timeout, this, [this] {
        if (m_notifier)
            readAnnouncements();
    });
    m_queued.start();
    // This seat's claims live as long as it renews them: well within the lease.
    m_renew.setInterval(qMax(1000, SeatClaims::program().leaseSeconds() * 1000 / 3));
    connect(&m_renew, &QTimer::timeout, this, [this] {
        ServerLink* link = m_connection->server();
        if (link->busy())
            return; // the next renewal is well within the lease
        try {
            const ServerLink::Background quiet(*link);
            SeatClaims::program().renew();
        } catch (const DbError&) {
            // Out of reach: the connection check says so; the claims lapse if it lasts.
        }
    });
    m_renew.start();
    // A connection given up (the server did not answer in time) or reopened closes its socket: the watch lets it go
    // at once, and the check that follows tells whoever works that the connection was lost.
    m_connection->server()->setBeforeClose([watch = QPointer<ServerWatch>(this)] {
        if (!watch)
            return;
        watch->m_notifier.reset();
        QTimer::singleShot(0, watch, &ServerWatch::checkConnection);
    });
    try {
        listen();
    } catch (const DbError&) {
        // Not listening yet: the next check of the connection sets it up.
    }
}

ServerWatch::~ServerWatch() = default;

void ServerWatch::listen() {
    ServerLink* link = m_connection->server();
    const ServerLink::Background quiet(*link);
    link->runScript(QStringLiteral("listen trelwick_group; listen trelwick_groups"));
    m_generation = link->generation();
    m_notifier = std::make_unique<QSocketNotifier>(PQsocket(link->handle()), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &ServerWatch::readAnnouncements);
}

void ServerWatch::readAnnouncements() {
    // A statement under way reads the socket itself; what it reads waits in the queue for the next look.
    if (m_connection->server()->busy())
        return;
    pg_conn* conn = m_connection->server()->handle();
    if (!PQconsumeInput(conn) || PQstatus(conn) != CONNECTION_OK) {
        // The socket closed under us: stop watching it until the connection is back.
        m_notifier.reset();
        checkConnection();
        return;
    }
    const int self = PQbackendPID(conn);
    while (PGnotify* n = PQnotifies(conn)) {
        if (n->be_pid != self) {
            if (qstrcmp(n->relname, "trelwick_groups") == 0)
                m_groupsChanged = true;
            else
                m_groups.insert(QByteArray(n->extra).toLongLong());
        }
        PQfreemem(n);
    }
    if ((m_groupsChanged || !m_groups.isEmpty()) && !m_gather.isActive())
        m_gather.start();
}

void ServerWatch::emitGathered() {
    const QSet<qint64> groups = std::exchange(m_groups, {});
    if (std::exchange(m_groupsChanged, false))
        emit groupsChanged();
    for (qint64 g : groups)
        emit groupChanged(g);
}

void ServerWatch::checkConnection() {
    ServerLink* link = m_connection ? m_connection->server() : nullptr;
    if (!link || link->busy())
        return;
    pg_conn* conn = link->handle();
    if (!m_lost && PQstatus(conn) == CONNECTION_OK && m_notifier && link->generation() == m_generation)
        return;
    try {
        // A statement reopens a broken connection; it fails while the server is still out of reach. The window goes
        // on meanwhile and shows nothing of it: the program's own check, not the operator's work.
        const ServerLink::Background quiet(*link);
        link->runScript(QStringLiteral("select 1"));
    } catch (const DbError& e) {
        if (!m_lost) {
            m_lost = true;
            m_notifier.reset();
            emit connectionLost(e.text());
        }
        return;
    }
    if (!m_lost) {
        // Broken and reopened at once (the server ended this seat's session): still a loss to whoever was at work,
        // since what the old connection was doing was undone with it.
        emit connectionLost(ServerLink::explain(QStringLiteral("server closed the connection"), link->address()));
    }
    // The announcements missed meanwhile are lost with the old connection: whoever follows reads everything again.
    try {
        listen();
    } catch (const DbError& e) {
        // Gone again at once: the next check tries anew.
        if (!m_lost) {
            m_lost = true;
            emit connectionLost(e.text());
        }
        return;
    }
    m_groups.clear();
    m_groupsChanged = false;
    m_lost = false;
    emit connectionBack();
}
