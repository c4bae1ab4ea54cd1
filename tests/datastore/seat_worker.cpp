// One seat in a process of its own, so that a test can kill it outright: claims the given passengers, says so, then
// keeps its claims alive until it is killed (or a minute has passed).
#include "datastore/Connection.h"
#include "datastore/DbError.h"
#include "datastore/SeatClaims.h"
#include "datastore/ServerLink.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6) {
        std::fputs("usage: seat_worker <socket folder> <port> <database> <lease seconds> <id>...\n", stderr);
        return 2;
    }
    ServerAddress a;
    a.host = args[1];
    a.port = args[2].toInt();
    a.database = args[3];
    a.user = QStringLiteral("postgres");
    a.sslMode = QStringLiteral("disable");
    const int lease = args[4].toInt();
    QList<qint64> ids;
    for (const QString& id : args.mid(5))
        ids.append(id.toLongLong());
    try {
        auto db = Connection::openServer(a);
        SeatClaims seat(*db, QStringLiteral("worker@seat"), lease);
        const auto outcome = seat.claim(ids);
        std::printf("claimed %d\n", int(outcome.claimed.size()));
        std::fflush(stdout);
        for (int i = 0; i < 600; ++i) {
            QThread::msleep(100);
            seat.renew();
        }
    } catch (const DbError& e) {
        std::fprintf(stderr, "seat_worker: %s\n", e.what());
        return 1;
    }
    return 0;
}
