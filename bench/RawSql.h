#pragma once
#include "datastore/DbError.h"

#include <QByteArray>

#include <sqlite3.h>

#include <memory>

// The engine's C API as the benchmarks' generator and floors use it, without the program's query layer.
namespace RawSql {

struct StmtDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

inline void check(sqlite3* db, int rc) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
}

inline Stmt prepare(sqlite3* db, const QByteArray& sql) {
    sqlite3_stmt* raw = nullptr;
    check(db, sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &raw, nullptr));
    return Stmt(raw);
}

} // namespace RawSql
