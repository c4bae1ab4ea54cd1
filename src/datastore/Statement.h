#pragma once
#include <QByteArrayView>
#include <QString>

#include <sqlite3.h>

#include <memory>

// What the query classes share about one prepared statement.
namespace Statement {

struct Finalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Handle = std::unique_ptr<sqlite3_stmt, Finalizer>;

// The engine's text of db's last failure; a file another program holds past the wait is said in the program's words.
QString engineText(sqlite3* db);
// Throws DbError with the engine's text.
[[noreturn]] void fail(sqlite3* db);

// Prepares exactly one statement: an empty text or anything after the first statement is refused, not silently
// dropped.
Handle prepare(sqlite3* db, const QString& text);

// A cell's text read as an integer the way the list has always read it: as a whole number, else as a decimal cut
// to its whole part, else 0.
qint64 integerOfText(QByteArrayView text);

} // namespace Statement
