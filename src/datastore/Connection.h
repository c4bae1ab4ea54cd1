#pragma once
#include <QString>

#include <memory>

struct sqlite3;
class DbFileLock;
class ServerLink;
struct ServerAddress;

// One database connection: the encrypted local file, or the office server (then handle() is null and server() is
// the link). Throws DbError with the engine's text when it cannot be opened.
class Connection {
public:
    // Opens an existing file (never creates one) and proves the key by reading the schema. The file is held for this
    // process while the connection is open: another program holding it is refused (DbFileInUse).
    static std::unique_ptr<Connection> open(const QString& path, const QString& password);
    // Creates a new file keyed with password (the build's database maker only).
    static std::unique_ptr<Connection> create(const QString& path, const QString& password);

    // Connects to the office server; checkTables false lets the database maker reach a database without tables.
    static std::unique_ptr<Connection> openServer(const ServerAddress& address, bool checkTables = true);

    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const { return m_db; }
    ServerLink* server() const { return m_server.get(); }
    // Runs one or more statements without results.
    void exec(const QString& sql);

    // A transaction is open, and (intact) no failure has undone it in the engine yet.
    bool inTransaction() const;
    bool transactionIntact() const;

private:
    explicit Connection(sqlite3* db);
    explicit Connection(std::unique_ptr<ServerLink> server);
    std::shared_ptr<DbFileLock> m_lock; // outlives m_db: released only after the file is closed
    sqlite3* m_db = nullptr;
    std::unique_ptr<ServerLink> m_server;
};
