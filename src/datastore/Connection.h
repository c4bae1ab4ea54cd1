#pragma once
#include <QString>

#include <memory>

struct sqlite3;

// One encrypted database connection; throws DbError with the engine's text when it cannot be opened.
class Connection {
public:
    // Opens an existing file (never creates one) and proves the key by reading the schema.
    static std::unique_ptr<Connection> open(const QString& path, const QString& password);
    // Creates a new file keyed with password (the build's database maker only).
    static std::unique_ptr<Connection> create(const QString& path, const QString& password);

    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const { return m_db; }
    // Runs one or more statements without results.
    void exec(const QString& sql);

private:
    explicit Connection(sqlite3* db) : m_db(db) {}
    sqlite3* m_db;
};
