#pragma once

struct sqlite3;

// The database file itself can meet bad luck while the program runs: deleted or moved away, replaced, truncated,
// made read-only. The engine keeps working on its open handle and its cache and would answer with old rows or write
// into a file nobody will find again; so each statement first looks at the file under its name and refuses with the
// trouble named.
namespace DbHealth {

// Remembers the file as it is now, once the connection is open and proven.
void watch(sqlite3* db);
void forget(sqlite3* db);
// Throws DbFileTrouble naming the trouble; writes says the statement would change the file. Connections never watched
// (a database being made) pass. Also asked when the engine fails, so that a failure the file's trouble caused (a page
// read short) is named by its cause rather than by the engine's words.
void check(sqlite3* db, bool writes);

} // namespace DbHealth
