#pragma once
#include <QString>

#include <functional>

class Connection;

// Copies a local database to the office server: groups, passengers and area codes, each row under its own Uniqid so
// that passengers stay in their groups. All of it is one transaction on the server, the counts compared before it
// is committed: stopped half-way (an error, the connection lost), the server keeps nothing of it. The server's
// tables must be empty; the local file is only read.
namespace Migration {

struct Counts {
    qint64 groups = 0;
    qint64 passengers = 0;
    qint64 areaCodes = 0;
};

// progress(done, total) after each batch of rows. Throws DbError; returns what the server now holds.
Counts toServer(Connection& file, Connection& server, const std::function<void(qint64, qint64)>& progress = {});

} // namespace Migration
