#pragma once
#include "BenchData.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

struct pg_conn;
struct ServerAddress;

// The floors of the office server's figures: the same work sent to the same server with the client library alone,
// values as parameters, nothing of the program's query layer in between. Each returns the seconds it took; failures
// throw std::runtime_error with the server's text.
namespace ServerFloors {

struct ConnFinish {
    void operator()(pg_conn* c) const;
};
using Conn = std::unique_ptr<pg_conn, ConnFinish>;

// A connection of its own to address (the same way the program reaches the server: socket or TCP).
Conn connect(const ServerAddress& address);

// Runs one statement without parameters or rows of interest (fixtures).
void run(pg_conn* c, const QByteArray& sql);

// Stores count passengers in the group with one copy, as BenchData::fillGroup does for the file: half of them with
// order numbers, half of those with a recording file in recordFolder, status cycling through 0, 1, 2.
void fillGroup(pg_conn* c, qint64 groupId, int count, const QString& recordFolder);

// Runs the statement the program sends for sql (its values as parameters), reads every cell and tests once per row
// with an order number whether folder + order number + ".wav" exists.
double listLoad(pg_conn* c, const QString& sql, const QString& recordFolder, int* rows, int* present);

// Copies the rows into the group with one copy.
double import(pg_conn* c, const std::vector<BenchData::Passenger>& rows, qint64 groupId);

// Books ids under order with one update.
double book(pg_conn* c, const QString& order, const QList<qint64>& ids);

// A seat's claim as one prepared statement on its own connection: the rows of ids nobody holds (or whose holder's
// lease lapsed), returned as claimed.
class Claimer {
public:
    Claimer(const ServerAddress& address, const QString& seat, int leaseSeconds);
    QList<qint64> claim(const QList<qint64>& ids);

private:
    Conn m_conn;
    QByteArray m_seat, m_key, m_lease;
};

} // namespace ServerFloors
