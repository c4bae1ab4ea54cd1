/*
 * Prepares single SQLite statements under an owning handle, turns the engine's failures into
 * DbError, and reads cell text as integers.
 */
#include "datastore/Statement.h"

#include "datastore/DbError.h"
#include "datastore/DbHealth.h"

#include <QByteArray>

namespace Statement {

QString engineText(sqlite3* db) {
    // The low byte is the primary code, so extended forms of busy and locked match as well.
    const int code = sqlite3_errcode(db) & 0xff;
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        return QStringLiteral("数据库文件正被另一个程序使用，本次操作没有完成，请稍后再试。");
    return QString::fromUtf8(sqlite3_errmsg(db));
}

void fail(sqlite3* db) {
    // Taken before the health check, which gets the same connection and could replace its last
    // error.
    const QString text = engineText(db);
    DbHealth::check(db, false);
    throw DbError(text);
}

Handle prepare(sqlite3* db, const QString& text) {
    const QByteArray sql = text.toUtf8();
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &raw, &tail) != SQLITE_OK)
        fail(db);
    // Owned from here on, so the throws below still finalize it. Text of blanks or comments alone
    // prepares to null.
    Handle stmt(raw);
    if (!stmt) throw DbError(QStringLiteral("语句为空"));
    DbHealth::check(db, !sqlite3_stmt_readonly(stmt.get()));
    // "select 1; ;" passes, while "select 1; -- x" is refused: a trailing comment counts as more
    // text.
    for (; tail && *tail; ++tail) {
        if (*tail != ' ' && *tail != '\n' && *tail != '\r' && *tail != '\t' && *tail != ';')
            throw DbError(QStringLiteral("每次只能执行一条语句"));
    }
    return stmt;
}

qint64 integerOfText(QByteArrayView text) {
    const QByteArray bytes = QByteArray::fromRawData(text.data(), text.size());
    bool ok = false;
    // "12" gives 12 directly; "12.7" fails as a whole number and is cut to 12; "abc" gives 0.
    const qint64 n = bytes.toLongLong(&ok);
    return ok ? n : qint64(bytes.toDouble());
}

} // namespace Statement
