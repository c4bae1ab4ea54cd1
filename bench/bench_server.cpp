// The operator's commands with the data on the office server, each against the same work sent to the same server with
// the client library alone (ServerFloors): list load, keyword search, order confirmation, import, and claims of five
// passengers while eight seats claim at once (latency and throughput). The server is a private one started for the
// run, as the tests start theirs. Every figure is taken at a tenth of the passengers and at the full number.
// Prints "BENCH server-<name> ours=<x> floor=<x> ratio=<r>" per figure and a "GROWTH" line per figure; exits 1 when a
// ratio at the full number misses its goal, 2 when a figure went wrong (a passenger claimed by two seats among them).
#include "BenchData.h"
#include "BenchParts.h"
#include "Floors.h"
#include "ServerFloors.h"

#include "common/DebugMemo.h"
#include "common/Prompt.h"
#include "common/RecordingPaths.h"
#include "datastore/Connection.h"
#include "datastore/DatabaseSettings.h"
#include "datastore/SeatClaims.h"
#include "passengers/PassengerImport.h"
#include "passengers/PassengerPanel.h"
#include "passengers/PassengerQuery.h"
#include "passengers/ProcessPanel.h"
#include "support/PgServer.h"
#include "support/TestFolder.h"
#include "telephony/CallRecording.h"
#include "telephony/OrderConfirmation.h"
#include "telephony/PassengerList.h"
#include "telephony/TelephonyPanel.h"
#include "telephony/UboxConnection.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHash>

#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <latch>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using BenchParts::Best;
using BenchParts::print;

[[noreturn]] void fail(const QString& what) {
    std::fprintf(stderr, "bench-server: %s\n", qPrintable(what));
    std::exit(2);
}

// BENCH_ONLY=server runs every figure of the server; a figure's own name runs that one.
bool want(const char* name) { return BenchParts::want("server") || BenchParts::want(name); }

const char* const figureNames[] = {"server-list-load", "server-search",        "server-confirm",
                                   "server-import",    "server-claim-latency", "server-claim-throughput"};
constexpr double goalRatio = 1.3;

using Figures = std::map<std::string, Best>;

constexpr int Seats = 8;
constexpr int ClaimSize = 5;

// One seat of the parallel claims: the program's SeatClaims on a connection of its own, or the floor's claimer.
class Seat {
public:
    virtual ~Seat() = default;
    virtual QList<qint64> claim(const QList<qint64>& ids) = 0;
};

class OurSeat : public Seat {
public:
    OurSeat(const ServerAddress& address, const QString& name)
        : m_connection(Connection::openServer(address)), m_claims(*m_connection, name, 600) {}
    QList<qint64> claim(const QList<qint64>& ids) override { return m_claims.claim(ids).claimed; }

private:
    std::unique_ptr<Connection> m_connection;
    SeatClaims m_claims;
};

class FloorSeat : public Seat {
public:
    FloorSeat(const ServerAddress& address, const QString& name) : m_claimer(address, name, 600) {}
    QList<qint64> claim(const QList<qint64>& ids) override { return m_claimer.claim(ids); }

private:
    ServerFloors::Claimer m_claimer;
};

struct SeatRun {
    double median = 0;     // seconds one claim of five took, half of the claims quicker
    double perSecond = 0;  // claims of all seats together per second
};

// Eight seats claim the group's rows five at a time; each run of five is asked for by two seats (often at the same
// moment), so half of the claims meet rows another seat holds. Fails the bench when a row went to two seats, here
// or in the claims the server keeps.
template <class SeatType>
SeatRun runSeats(pg_conn* raw, const ServerAddress& address, qint64 groupId, const QList<qint64>& ids, int chunks) {
    ServerFloors::run(raw, "delete from _Claim where uGroup=" + QByteArray::number(groupId));
    std::vector<std::unique_ptr<Seat>> seats;
    for (int s = 0; s < Seats; ++s)
        seats.push_back(std::make_unique<SeatType>(address, QStringLiteral("bench%1@seat").arg(s)));
    chunks = std::min<int>(chunks, int(ids.size() / ClaimSize));
    QHash<qint64, int> position;
    for (int i = 0; i < chunks * ClaimSize; ++i)
        position.insert(ids[i], i);
    std::vector<std::atomic<int>> owner(size_t(chunks) * ClaimSize);
    for (auto& o : owner)
        o = -1;
    std::atomic<int> next{0}, doubles{0}, claimedRows{0};
    std::vector<std::vector<double>> latencies(Seats);
    std::vector<QString> errors(Seats);
    std::latch start(Seats + 1);
    QElapsedTimer wall;
    std::vector<std::thread> threads;
    for (int s = 0; s < Seats; ++s)
        threads.emplace_back([&, s] {
            start.arrive_and_wait();
            QElapsedTimer t;
            try {
                // Bounded twice over: by the runs of five handed out, and by a minute.
                for (int n = next++; n / 2 < chunks && wall.elapsed() < 60000; n = next++) {
                    const int chunk = n / 2;
                    t.start();
                    const QList<qint64> got = seats[size_t(s)]->claim(ids.mid(chunk * ClaimSize, ClaimSize));
                    latencies[size_t(s)].push_back(Floors::seconds(t));
                    for (qint64 id : got) {
                        const int at = position.value(id, -1);
                        if (at / ClaimSize != chunk)
                            throw std::runtime_error("a claim returned a passenger it was not asked for");
                        int expected = -1;
                        if (owner[size_t(at)].compare_exchange_strong(expected, s))
                            ++claimedRows;
                        else if (expected != s)
                            ++doubles;
                    }
                }
            } catch (const std::exception& e) {
                errors[size_t(s)] = QString::fromLocal8Bit(e.what());
            }
        });
    wall.start();
    start.arrive_and_wait();
    for (std::thread& t : threads)
        t.join();
    const double seconds = Floors::seconds(wall);
    for (const QString& e : errors)
        if (!e.isEmpty())
            fail(QStringLiteral("a seat's claim failed: %1").arg(e));
    if (doubles > 0)
        fail(QStringLiteral("%1 passengers were claimed by two seats").arg(doubles.load()));
    if (claimedRows != chunks * ClaimSize)
        fail(QStringLiteral("the seats claimed %1 passengers of %2").arg(claimedRows.load()).arg(chunks * ClaimSize));
    // What the server keeps must say the same: each claimed passenger held by the seat that was told so.
    ServerFloors::Conn check = ServerFloors::connect(address);
    int held = 0;
    {
        const QByteArray sql = "select uCustomer, Seat from _Claim where uGroup=" + QByteArray::number(groupId);
        std::unique_ptr<PGresult, void (*)(PGresult*)> r(PQexec(check.get(), sql.constData()), PQclear);
        for (int row = 0; row < PQntuples(r.get()); ++row) {
            const int at = position.value(QByteArray(PQgetvalue(r.get(), row, 0)).toLongLong(), -1);
            const QString seat = QString::fromUtf8(PQgetvalue(r.get(), row, 1));
            if (at < 0 ||
                seat != QStringLiteral("bench%1@seat").arg(owner[size_t(at)].load()))
                fail(QStringLiteral("the server holds passenger %1 for %2, not for the seat told so")
                         .arg(QString::fromUtf8(PQgetvalue(r.get(), row, 0)), seat));
            ++held;
        }
    }
    if (held != claimedRows)
        fail(QStringLiteral("the server holds %1 claims, the seats were told %2").arg(held).arg(claimedRows.load()));
    std::vector<double> all;
    for (const auto& l : latencies)
        all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    return {all[all.size() / 2], double(all.size()) / seconds};
}

Figures measure(int count, int repeats) {
    Figures f;
    TestFolder folder;
    const ServerAddress address = DatabaseSettings::load().address();
    ServerFloors::Conn raw = ServerFloors::connect(address);
    BenchParts::Group group;
    const qint64 listGroup = BenchParts::newGroup(folder, QStringLiteral("一团"));
    group.id = QString::number(listGroup);
    group.groupName = QStringLiteral("一团");
    group.folder = RecordingPaths::groupFolder(group.groupName);
    QDir().mkpath(group.folder);
    ServerFloors::fillGroup(raw.get(), listGroup, count, group.folder);
    ServerFloors::run(raw.get(), "vacuum analyze");
    const QString importPath = folder.path() + QStringLiteral("passengers.csv");
    BenchData::writeImportFile(importPath, count);
    const std::vector<BenchData::Passenger> importRows = BenchData::importRows(count);

    BenchParts::Screen screen(group);
    PassengerPanel* panel = screen.panel;
    screen.show();
    PassengerModel& model = panel->model();

    // list load and search: the whole reload of the list against the one select it sends, stepped by the client
    // library alone, with the same test for the recordings.
    const auto reload = [&](const char* name, const QString& keyword) {
        const QString sql = PassengerQuery::lines(listGroup, QStringLiteral("-1"), keyword).join(QLatin1Char('\n'));
        for (int r = 0; r < (want(name) ? repeats : 0); ++r) {
            int rows = 0, present = 0;
            const double floor = ServerFloors::listLoad(raw.get(), sql, group.folder, &rows, &present);
            QElapsedTimer t;
            t.start();
            panel->RefreshData(keyword);
            f[name].take(Floors::seconds(t), floor);
            QApplication::processEvents(); // the list paints as it would in the running program
            if (model.count() != rows || rows == 0 || (keyword.isEmpty() && rows != count))
                fail(QStringLiteral("%1 shows %2 rows, the floor found %3").arg(name).arg(model.count()).arg(rows));
        }
    };
    reload("server-list-load", QString());
    reload("server-search", QStringLiteral("李"));
    panel->RefreshData(QString());
    QApplication::processEvents();
    QList<qint64> allIds;
    for (int i = 0; i < model.count(); ++i)
        allIds.append(model.uniqid(i));

    const QByteArray unbook = "update _Customer set Status=0,OrderID='' where uGroup=" + QByteArray::number(listGroup);
    const QByteArray unclaim = "delete from _Claim where uGroup=" + QByteArray::number(listGroup);
    // confirm: every row of the batch claimed by this seat (as a batch does before it dials), ticked and selected,
    // against one update that books them.
    for (int r = 0; r < (want("server-confirm") ? repeats : 0); ++r) {
        ServerFloors::run(raw.get(), unbook);
        const double floor = ServerFloors::book(raw.get(), QStringLiteral("E78"), allIds);
        ServerFloors::run(raw.get(), unbook);
        panel->RefreshData(QString());
        SeatClaims::program().claim(allIds);
        model.setAllTicked(true);
        panel->RzListView->selectAll();
        screen.telephony->InputOrderID->setText(QStringLiteral("E77"));
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        const bool asked = BenchParts::confirmClick(screen.confirmation);
        f["server-confirm"].take(Floors::seconds(t), floor);
        if (!asked || !model.tickedRows().empty() ||
            model.subItem(count - 1, PassengerRow::OrderID) != QStringLiteral("E77") ||
            folder.scalar(QStringLiteral("select count(*) from _Customer where uGroup=%1 and OrderID='E77' and Status=2")
                              .arg(listGroup)) != count ||
            folder.scalar(QStringLiteral("select count(*) from _Claim where uGroup=%1").arg(listGroup)) != 0)
            fail(QStringLiteral("the confirmation did not book every ticked row and end its claims"));
        QApplication::processEvents();
    }

    // claims: eight seats at once, five passengers a claim, nobody's passenger booked yet.
    ServerFloors::run(raw.get(), unbook);
    ServerFloors::run(raw.get(), unclaim);
    ServerFloors::run(raw.get(), "vacuum analyze");
    const int chunks = std::min(count / ClaimSize, 120 * Seats / 2);
    for (int r = 0; r < (want("server-claim-latency") || want("server-claim-throughput") ? repeats : 0); ++r) {
        const SeatRun floor = runSeats<FloorSeat>(raw.get(), address, listGroup, allIds, chunks);
        const SeatRun ours = runSeats<OurSeat>(raw.get(), address, listGroup, allIds, chunks);
        f["server-claim-latency"].take(ours.median, floor.median);
        // Throughput as the seconds a claim costs the office: the lower the better, as every other figure.
        f["server-claim-throughput"].take(1.0 / ours.perSecond, 1.0 / floor.perSecond);
    }
    ServerFloors::run(raw.get(), unclaim);

    // import: the whole command (reading, decoding, the inserts, the reload) against one copy of the same rows.
    for (int r = 0; r < (want("server-import") ? std::max(1, repeats / 3) : 0); ++r) {
        const qint64 floorGroup = BenchParts::newGroup(folder, QStringLiteral("底线%1").arg(r));
        const double floor = ServerFloors::import(raw.get(), importRows, floorGroup);
        ServerFloors::run(raw.get(), "delete from _Customer where uGroup=" + QByteArray::number(floorGroup));
        // Both sides start from a table just vacuumed: the program's import would otherwise be timed among the rows
        // the floor has just deleted, which the floor itself never meets.
        ServerFloors::run(raw.get(), "vacuum analyze _Customer");

        const qint64 oursGroup = BenchParts::newGroup(folder, QStringLiteral("导入%1").arg(r));
        group.id = QString::number(oursGroup);
        QString wrong;
        f["server-import"].take(BenchParts::importCommand(*panel, importPath, count, &wrong), floor);
        if (!wrong.isEmpty())
            fail(wrong);
        ServerFloors::run(raw.get(), "delete from _Customer where uGroup=" + QByteArray::number(oursGroup));
        ServerFloors::run(raw.get(), "vacuum analyze _Customer");
    }
    group.id = QString::number(listGroup);
    return f;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The data module on a fresh database of a private server, as the tests' server variants have it.
    qputenv("TRELWICK_TEST_SERVER", "1");
    QApplication app(argc, argv);
    const auto [count, repeats] = BenchParts::sizes(app.arguments());
    try {
        const int small = std::max(1, count / 10);
        const Figures tenth = measure(small, repeats);
        for (const auto& [name, best] : tenth)
            print(name + "@" + std::to_string(small), best);
        const Figures full = measure(count, repeats);
        bool ok = true;
        for (const char* name : figureNames) {
            if (!full.count(name))
                continue;
            const Best& b = full.at(name);
            print(name, b);
            if (b.ours / b.floor > goalRatio) {
                std::fprintf(stderr, "%s: ratio %.2f is above its goal %.2f\n", name, b.ours / b.floor, goalRatio);
                ok = false;
            }
        }
        for (const char* name : figureNames) {
            if (!full.count(name))
                continue;
            const Best& a = tenth.at(name);
            const Best& b = full.at(name);
            std::printf("GROWTH %s %d->%d ours=x%.1f floor=x%.1f\n", name, small, count, b.ours / a.ours,
                        b.floor / a.floor);
        }
        std::fflush(stdout);
        return ok ? 0 : 1;
    } catch (const std::exception& e) {
        fail(QString::fromLocal8Bit(e.what()));
    }
}
