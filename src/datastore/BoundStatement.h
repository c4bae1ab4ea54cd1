#pragma once
#include <QString>

#include "datastore/ServerSql.h"
#include "datastore/Statement.h"

class Connection;

// One statement prepared once and run many times with new values, for loops that store a row per line: the engine
// parses it once instead of once a line. Values are bound, never written into the text. Errors throw DbError with
// the engine's text.
class BoundStatement {
public:
    explicit BoundStatement(const QString& text); // on the data module's connection
    BoundStatement(Connection& connection, const QString& text);

    // Parameters count from 1, as the engine counts them.
    void bindText(int parameter, const QString& value);
    void bindInteger(int parameter, qint64 value);
    void bindNull(int parameter);
    // Runs the statement with the values bound so far (it must return no rows), then makes it ready for the next.
    // Inside a transaction on the office server the row may be held back and stored with the rows after it.
    void exec();
    // Stores the rows exec() held back. A row the engine refuses throws DbError whose row() counts this statement's
    // exec() calls from 1.
    void finish();

    ~BoundStatement();

private:
    void prepareOnServer(const QString& text);
    void bindOnServer(int parameter, const QByteArray& value, unsigned type, bool null);
    void execOnServer();

    sqlite3* m_db;
    Statement::Handle m_stmt;
    // On the office server: the statement with its values, prepared under a name of its own.
    class ServerLink* m_server = nullptr;
    ServerSql::Statement m_serverStatement;
    QByteArray m_name;
    qint64 m_firstQueued = -1; // the connection's count of held-back rows before this statement's first
};
