#pragma once
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include "datastore/ServerLink.h"
#include "datastore/Statement.h"

class Connection;

// Steps through a select one row at a time without keeping the rows: for result sets big enough that holding them
// twice (here and in their final form) would matter. Errors throw DbError with the engine's text.
class QueryCursor {
public:
    explicit QueryCursor(const QStringList& lines); // on the data module's connection
    QueryCursor(Connection& connection, const QStringList& lines);

    // Position of a column by name, ignoring case; throws when the result has no such column.
    int column(const QString& name) const;
    // Moves to the next row; false once there is none.
    bool next();
    // The current row's cell as UTF-8 (null reads as empty); valid until the next call on this cursor.
    QByteArrayView text(int column) const;
    // The cell as an integer, read as Query reads it (null reads as 0).
    qint64 integer(int column) const;

private:
    int serverColumn(const QString& name) const;
    bool serverNext();
    QByteArrayView serverText(int column) const;

    sqlite3* m_db;
    Statement::Handle m_stmt;
    // On the office server the rows arrive whole; row is the current one.
    ServerLink::Result m_result;
    int m_row = -1;
};
