/*
 * Moves a local database's rows to an empty office server, table by table, inside one server
 * transaction. toServer() checks the direction and the emptiness, counts the source, and lets
 * copy() stream each entry of Tables from a cursor into one insert statement. It then counts the
 * server again and commits only if the numbers agree; an error on the way rolls back and is thrown
 * on. A running total of rows, shared by the tables, feeds the progress calls.
 */
#include "datastore/Migration.h"

#include "datastore/BoundStatement.h"
#include "datastore/Connection.h"
#include "datastore/DbError.h"
#include "datastore/Query.h"
#include "datastore/QueryCursor.h"
#include "datastore/ServerLink.h"

namespace {

struct Table {
    const char* name;
    QStringList integers; // columns copied as integers; the first is the row's key
    QStringList texts;
    // Appended right after the table name, so a filter starts with a space.
    const char* rows = ""; // which rows are copied, when not all
};

// toServer() takes the _Keyed filter as Tables[3], so that entry must stay fourth. A table added
// here must also join the counts there, or progress runs past the total and the copy goes
// unchecked.
const Table Tables[] = {
    {"_Group", {QStringLiteral("Uniqid"), QStringLiteral("nDate"), QStringLiteral("nFromStation"),
                QStringLiteral("nToStation")},
     {QStringLiteral("GroupName"), QStringLiteral("TrainNumber")}},
    {"_Customer", {QStringLiteral("Uniqid"), QStringLiteral("uGroup"), QStringLiteral("Status")},
     {QStringLiteral("Seq"), QStringLiteral("CustomerName"), QStringLiteral("CardID"), QStringLiteral("OrderID"),
      QStringLiteral("Remark")}},
    {"_AreaNumber", {QStringLiteral("Uniqid")}, {QStringLiteral("CodeID"), QStringLiteral("Tagname")}},
    // Passengers keyed on a call never confirmed stay so on the server: no seat keys them again unasked.
    {"_Keyed", {QStringLiteral("uCustomer"), QStringLiteral("uGroup")},
     {QStringLiteral("Seat"), QStringLiteral("SeatKey"), QStringLiteral("CallKey"), QStringLiteral("KeyedAt"),
      QStringLiteral("Recording")},
     // A passenger deleted since it was keyed leaves nothing to keep.
     " where uCustomer in (select Uniqid from _Customer)"},
};

qint64 count(Connection& db, const char* table, const char* rows = "") {
    Query q(db);
    q.add(QStringLiteral("select count(*) from ") + QLatin1String(table) + QLatin1String(rows));
    q.open();
    return q.fieldAsInteger(0);
}

// Copies one table's rows; nulls stay null (a null integer is sent as null, not as 0).
void copy(Connection& file, Connection& server, const Table& t, qint64& done, qint64 total,
          const std::function<void(qint64, qint64)>& progress) {
    const QStringList columns = t.integers + t.texts;
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks.append(QStringLiteral("?"));
    BoundStatement insert(server, QStringLiteral("insert into %1(%2) values(%3)")
                                      .arg(QLatin1String(t.name), columns.join(QLatin1Char(',')),
                                           marks.join(QLatin1Char(','))));
    // The cursor reads a null as 0 or empty text, so each column is selected twice: its null flag
    // at 2*i, its value at 2*i+1. For _AreaNumber, CodeID (i = 1) has its flag at 2 and its value
    // at 3, and binds to parameter 2.
    QStringList select;
    for (const QString& c : columns)
        select.append(QStringLiteral("%1 is null as null_%1, %1").arg(c));
    QueryCursor rows(file, {QStringLiteral("select ") + select.join(QLatin1Char(',')) + QStringLiteral(" from ") +
                            QLatin1String(t.name) + QLatin1String(t.rows) + QStringLiteral(" order by ") +
                            t.integers.first()});
    while (rows.next()) {
        for (int i = 0; i < columns.size(); ++i) {
            const bool isNull = rows.integer(2 * i) != 0;
            if (isNull)
                insert.bindNull(i + 1);
            else if (i < t.integers.size())
                insert.bindInteger(i + 1, rows.integer(2 * i + 1));
            else
                insert.bindText(i + 1, QString::fromUtf8(rows.text(2 * i + 1)));
        }
        insert.exec();
        // done is counted over all tables, with or without a progress function: after 600 groups
        // the first call comes at the 400th passenger.
        if (++done % 1000 == 0 && progress)
            progress(done, total);
    }
}

} // namespace

namespace Migration {

Counts toServer(Connection& file, Connection& server, const std::function<void(qint64, qint64)>& progress) {
    if (!server.server() || file.server())
        throw DbError(QStringLiteral("只能从本机数据库文件迁移到办公室数据库服务器。"));
    Counts source{count(file, "_Group"), count(file, "_Customer"), count(file, "_AreaNumber")};
    if (count(server, "_Group") + count(server, "_Customer") + count(server, "_AreaNumber") != 0)
        throw DbError(QStringLiteral("办公室数据库中已经有数据，迁移只能在空的数据库上进行。"));
    // Counted with the filter copy() uses: an entry whose passenger was deleted is not expected on
    // the server.
    const qint64 keyed = count(file, "_Keyed", Tables[3].rows);
    const qint64 total = source.groups + source.passengers + source.areaCodes + keyed;
    qint64 done = 0;
    server.exec(QStringLiteral("begin transaction"));
    try {
        for (const Table& t : Tables)
            copy(file, server, t, done, total, progress);
        // New rows made on the server later follow the copied ones.
        server.server()->alignIds();
        // Read in the still open transaction, which sees its own uncommitted rows, so a mismatch
        // can still be undone.
        const Counts copied{count(server, "_Group"), count(server, "_Customer"), count(server, "_AreaNumber")};
        if (copied.groups != source.groups || copied.passengers != source.passengers ||
            copied.areaCodes != source.areaCodes || count(server, "_Keyed") != keyed)
            throw DbError(QStringLiteral("迁移后的数量与本机数据库不一致，已撤销迁移。"));
        server.exec(QStringLiteral("commit transaction"));
        if (progress)
            progress(total, total);
        return copied;
    } catch (...) {
        try {
            server.exec(QStringLiteral("rollback transaction"));
        } catch (const DbError&) {
            // The server undoes a transaction whose connection is gone by itself.
        }
        // Still the error that stopped the migration: a DbError from the rollback was swallowed
        // and does not replace it.
        throw;
    }
}

} // namespace Migration
