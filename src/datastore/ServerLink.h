#pragma once
#include "datastore/ServerSql.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

struct pg_conn;
struct pg_result;

// How long the program waits for the office server, in seconds: nothing it asks of the server waits without end.
struct ServerLimits {
    int connectSeconds = 5;    // making a connection (every address of the host together)
    int statementSeconds = 30; // the server ends a statement that runs longer, and undoes it
    int lockSeconds = 10;      // ... and one that waits longer for rows another seat's work holds
    // A link that carries nothing is probed after idle seconds, every interval seconds, count times.
    int keepaliveIdle = 10;
    int keepaliveInterval = 5;
    int keepaliveCount = 3;
    int userTimeoutSeconds = 20; // what the server's machine does not take within this ends the connection
    // The way there and back on top of the server's own limit: a server that is stalled or out of reach says nothing.
    static constexpr int MarginSeconds = 5;
    // How long an answer is waited for before the connection is given up.
    qint64 answerMs() const { return (qint64(statementSeconds) + MarginSeconds) * 1000; }
};

// Where the office server is and who logs in; the password is the operator's own, in clear only in memory.
struct ServerAddress {
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString password;
    QString sslMode = QStringLiteral("verify-full"); // TLS with the server's certificate and name checked
    QString caFile;

    // The TLS modes a seat may use, strongest first; any other (a hand-edited "prefer" that would fall back to clear
    // text) is refused at open rather than handed to the client library.
    static const QStringList& sslModes();
    // The mode of the list that `word` names in any case; empty when it names none.
    static QString listedSslMode(const QString& word);
    ServerLimits limits;
};

// One connection to the office server. Errors throw DbError with a plain Chinese sentence first and the server's own
// text after it. A connection that broke is reopened on the next statement, once; when that fails the statement
// fails too, and nothing half-done is left behind: the server undoes what a broken transaction held.
// Every exchange with the server is bounded (ServerLimits) and waited for through ServerWait, so the window goes on
// answering; after a second the operator may cancel it (the server stops the statement; the transaction is undone).
// A server that does not answer within the bound is given up: the connection is closed, which undoes its
// transaction on the server, and the next statement opens a new one.
class ServerLink {
public:
    struct ResultFree {
        void operator()(pg_result* r) const;
    };
    using Result = std::unique_ptr<pg_result, ResultFree>;

    // Connects and checks that the tables are there (unless checkTables is false: the database maker).
    static std::unique_ptr<ServerLink> open(const ServerAddress& address, bool checkTables = true);
    ~ServerLink();
    ServerLink(const ServerLink&) = delete;
    ServerLink& operator=(const ServerLink&) = delete;

    // Runs one statement with its parameters; a select's rows stay in the result.
    Result run(const ServerSql::Statement& statement);
    // Runs one statement written for both engines (its values become parameters).
    Result run(const QString& sql) { return run(ServerSql::rewrite(sql)); }
    // Runs a statement the server parses once per connection under name: for loops that store a row per line.
    Result runPrepared(const QByteArray& name, const ServerSql::Statement& statement);
    // Runs first and then statement (prepared under name, once per connection, unless name is empty) in one exchange
    // and one transaction: statement reads the rows as they are once first has run, and a lock first takes is held
    // until the transaction ends (its caller's, or this exchange's own). The result of statement.
    Result runBehind(const ServerSql::Statement& first, const QByteArray& name, const ServerSql::Statement& statement);
    // Stores one row through an insert of one row (its text ends in "values($1,...,$n)"). Inside a transaction the row
    // goes into a copy that stays open for the rows after it, and is ended before anything else this connection runs
    // (the commit among them), so a failure still fails the transaction; false when the row must go through
    // runPrepared instead.
    bool queueRow(const ServerSql::Statement& row);
    // Ends the copy queueRow holds open. A row the server refused throws DbError with its row(): the how-manieth row
    // queueRow took in this transaction.
    void sendRows();
    // Rows queueRow took in this transaction so far.
    qint64 rowsQueued() const { return m_copy.before + m_copy.rows; }
    // Lets the server drop a statement runPrepared made; never throws.
    void forget(const QByteArray& name) noexcept;
    // Runs statements that hold no values (the schema) as they are.
    void runScript(const QString& sql);

    // New rows follow the highest Uniqid of each table, also where rows were stored under numbers of their own.
    void alignIds();

    bool inTransaction() const;
    bool transactionFailed() const;
    // True when a broken connection was reopened since the last call (the caller says the server is back).
    bool takeReconnected();
    // Counts the reopenings of the connection: what was set up on an earlier one (listening) is gone.
    int generation() const { return m_generation; }
    // Null while the connection is given up and not yet reopened.
    pg_conn* handle() const { return m_conn; }
    // An exchange with the server is under way (this connection takes one at a time).
    bool busy() const { return m_busy; }
    // Called before the connection's socket closes (given up or reopened): whoever watches the socket lets it go.
    void setBeforeClose(std::function<void()> hook) { m_beforeClose = std::move(hook); }
    // While one lives, the link's exchanges are the program's own (checks, renewals): no view, every event let through.
    class Background {
    public:
        explicit Background(ServerLink& link) : m_link(link), m_was(std::exchange(link.m_background, true)) {}
        ~Background() { m_link.m_background = m_was; }
        Background(const Background&) = delete;
        Background& operator=(const Background&) = delete;

    private:
        ServerLink& m_link;
        bool m_was;
    };
    const ServerAddress& address() const { return m_address; }

    // The plain sentence for a failure text of the client library or server.
    static QString explain(const QString& serverText, const ServerAddress& address);

private:
    class Busy;
    ServerLink(pg_conn* conn, const ServerAddress& address) : m_conn(conn), m_address(address) {}
    void ensureOpen();
    // Hands a statement to the client library by send(), then waits for and reads every result: the first that
    // failed, else the last (a copy's start is returned as it comes). what names the statement for the messages.
    Result exchange(const QByteArray& what, const std::function<int(pg_conn*)>& send);
    // The wait for one answer, within the answer's bound.
    class ServerWait answerWait() const;
    Result results(class ServerWait& wait, const QByteArray& what);
    void flush(class ServerWait& wait, const QByteArray& what);
    // Waits for the socket; a cancel is passed on to the server, a late answer gives the connection up and throws.
    void await(class ServerWait& wait, bool write, const QByteArray& what);
    // Hands copy data to the client library, waiting while its buffer is full.
    void putCopy(class ServerWait& wait, const QByteArray& data);
    // Closes the connection: the server undoes whatever its transaction held.
    void drop() noexcept;
    QString lateText(const QByteArray& what) const;
    // Throws DbError while an exchange is under way (a handler reached the link from inside its wait).
    void refuseWhileBusy() const;
    [[noreturn]] void fail(const QString& serverText) const;
    void check(const Result& r, const QByteArray& text);
    // Ends an open copy so that it stores nothing (the transaction is being undone); never throws.
    void abandonRows() noexcept;

    pg_conn* m_conn;
    ServerAddress m_address;
    bool m_busy = false;
    bool m_busyBackground = false; // the exchange under way is one of the program's own
    bool m_background = false;
    bool m_cancelled = false; // the operator cancelled the exchange under way
    std::function<void()> m_beforeClose;
    bool m_reconnected = false;
    int m_generation = 0;
    bool m_transaction = false; // a begin ran and no commit or rollback yet
    QSet<QByteArray> m_prepared; // names prepared on this connection (a reopened one has none)
    // The copy queueRow keeps open: the insert's text it stands for, the rows not yet handed to the client library,
    // and how many rows of this transaction went before it and into it.
    struct Copy {
        bool open = false;
        QByteArray head;
        QByteArray pending;
        qint64 before = 0;
        qint64 rows = 0;
        QByteArray shapeOf; // the last text queueRow was given, and what it found it to be
        std::pair<qsizetype, int> shape;
        QByteArray statement;
        int unsent = 0; // pieces handed to the client library that the socket has not taken all of yet
    } m_copy;
};
