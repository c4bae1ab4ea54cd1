#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

class Connection;

// A query component bound to the one connection: statement text as lines, run or open, step through rows,
// read fields by name (case-insensitive) or position as text or integer (null reads as "" or 0).
// Errors throw DbError with the engine's text.
class Query {
public:
    Query();                               // on the data module's connection
    explicit Query(Connection& connection); // on a given connection

    void clear();
    void add(const QString& line);
    void setLines(const QStringList& lines);
    QString text() const { return m_lines.join(QLatin1Char('\n')); }
    // The statement runs again and again with other values (a seat's claims of a few passengers): the office server
    // parses and plans it once per connection. The local file parses it each time, as every statement.
    void setReused(bool reused) { m_reused = reused; }
    // The office server runs gate first, in the same transaction and the same exchange: a lock it takes is held
    // before the statement reads its rows, which it reads as they are once the lock is held. The local file, which
    // lets one writer at a time in, runs the statement alone.
    void setGate(const QString& gate) { m_gate = gate; }

    // Runs the statement; it must return no rows.
    void execSQL();
    // Runs a select and keeps its rows; the first row is current.
    void open();
    void close();
    bool active() const { return m_active; }

    bool eof() const;
    void next();
    // Number of the current row, from 1; 0 when there is none.
    int recNo() const;
    int recordCount() const;

    QString fieldAsString(const QString& name) const;
    qint64 fieldAsInteger(const QString& name) const;
    QString fieldAsString(int position) const;
    qint64 fieldAsInteger(int position) const;
    bool fieldIsNull(const QString& name) const;

private:
    int columnIndex(const QString& name) const;
    void checkPosition(int position) const;
    void execOnServer();
    void openOnServer();

    Connection* m_conn;
    QStringList m_lines;
    bool m_active = false;
    bool m_reused = false;
    QString m_gate;
    int m_columns = 0;
    QHash<QString, int> m_names; // column name, lower-cased and as the engine spells it -> position
    // Rows are kept as one byte arena: for each cell its start offset, and -1 for null; the arena ends each cell.
    QByteArray m_arena;
    std::vector<qint64> m_cells;
    int m_rowCount = 0;
    int m_row = 0;
};
