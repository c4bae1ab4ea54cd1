#pragma once
#include "datastore/ServerLink.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A real office server for tests: a fresh cluster made with initdb in a temporary folder, listening on a socket in
// that folder and on 127.0.0.1 at a free port only. The server refuses to run as root, so under root it runs as the
// postgres account (the folder is handed to it); it ends with the test program, even one that is killed. Failures
// throw std::runtime_error: a missing server program fails the test, it never skips it.
class PgServer {
public:
    PgServer();
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    // One server for the whole test program, started on first use.
    static PgServer& shared();

    void start();
    // Fast shutdown: sessions are ended, the data stays for the next start.
    void stop();
    bool running() const;
    // Stalls the whole server (the postmaster and every session) with SIGSTOP, as a machine that hangs does: its
    // sockets stay open and the kernel still takes what is sent, but nothing answers. resume() sends SIGCONT.
    void pause();
    void resume();

    int port() const { return m_port; }
    QString socketFolder() const { return m_dir.path(); }
    // The superuser over the local socket (trust), on database.
    ServerAddress admin(const QString& database = QStringLiteral("postgres")) const;
    // A new empty database of its own; with tables, the program's tables made in it.
    QString createDatabase(bool tables = true);
    // A login with a password that reaches database over TCP on 127.0.0.1 (password checked by the server).
    ServerAddress makeLogin(const QString& database, const QString& login, const QString& password);
    // Runs statements as the superuser on database.
    void run(const QString& database, const QString& sql);

private:
    QTemporaryDir m_dir;
    int m_port = 0;
    std::unique_ptr<QProcess> m_server;
    int m_databases = 0;
};
