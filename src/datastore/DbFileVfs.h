#pragma once
#include <sqlite3.h>

// The program's database file is opened through this thin layer over the system's file layer. It keeps the size the
// engine itself has given the main database file (its own writes and truncations since it opened the file), so that
// a file cut shorter by anybody else is told from the engine's own growth and shrinking at any moment, also inside a
// transaction, by comparing one stat() against it.
namespace DbFileVfs {

// The name to open a database with; registered on first use.
const char* name();
// Where the size the engine has made the main file of db is kept while db is open; nullptr when db's main file was
// not opened through this layer.
const sqlite3_int64* madeSize(sqlite3* db);

} // namespace DbFileVfs
