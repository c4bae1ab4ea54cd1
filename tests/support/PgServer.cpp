/*
 * Runs a throwaway PostgreSQL cluster as a child process for tests. The constructor prepares a
 * temporary folder, has initdb fill it, picks a port and calls start(), which returns only once
 * the server accepts connections. The port and the data folder outlive a stop(), so a later
 * start() brings back the same databases at the same address. pause() and resume() signal the
 * process held in m_server together with its children found in /proc. Databases and logins are
 * made through run(), which connects with the superuser address that admin() builds.
 */
#include "support/PgServer.h"

#include "datastore/Connection.h"
#include "datastore/Schema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QThread>

#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <stdexcept>

namespace {

// Folder names are compared as text in descending order, so 16 is tried before 15, and the first
// one holding an executable postgres wins. The result ends with a slash, so callers append a
// program name directly.
QString binFolder() {
    const QStringList found = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot,
                                                                                   QDir::Name | QDir::Reversed);
    for (const QString& version : found) {
        const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin/").arg(version);
        if (QFileInfo(bin + QStringLiteral("postgres")).isExecutable())
            return bin;
    }
    throw std::runtime_error("the PostgreSQL server programs are missing (tools/install-deps installs postgresql)");
}

bool root() { return geteuid() == 0; }

// The program and arguments that run a server program as the account that may run it.
QStringList asServerAccount(const QString& program, const QStringList& args) {
    if (!root())
        return QStringList{program} + args;
    // setpriv switches the account and then replaces itself with the program, so the process ID
    // that QProcess knows is the server's own, which the signals below rely on. With pdeathsig the
    // kernel sends SIGINT when the parent dies, and postgres takes that as a fast shutdown.
    return QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=postgres"), QStringLiteral("--regid=postgres"),
                       QStringLiteral("--init-groups"), QStringLiteral("--pdeathsig"), QStringLiteral("INT"),
                       QStringLiteral("--")} +
           QStringList{program} + args;
}

// Throws unless the command exits with code 0 within two minutes; the merged channels put its
// error output into the message. A program that cannot be started ends in the same exception.
void runToEnd(const QStringList& command) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(command.first(), command.mid(1));
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error((command.join(QLatin1Char(' ')) + QStringLiteral(" failed: ") +
                                  QString::fromLocal8Bit(p.readAll()))
                                     .toStdString());
}

// Port 0 lets the system choose. The probe stops listening when it goes out of scope, which leaves
// the port for postgres to bind.
int freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("no free port on 127.0.0.1");
    return probe.serverPort();
}

} // namespace

PgServer& PgServer::shared() {
    static PgServer server;
    return server;
}

PgServer::PgServer() {
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary folder for the server");
    // Under root, initdb and postgres run as the postgres account and must create their files in
    // this folder, which belongs to root at first.
    if (root()) {
        const passwd* account = getpwnam("postgres");
        if (!account)
            throw std::runtime_error("the postgres account is missing (tools/install-deps installs postgresql)");
        if (chown(QFile::encodeName(m_dir.path()).constData(), account->pw_uid, account->pw_gid) != 0)
            throw std::runtime_error("cannot hand the server folder to the postgres account");
    }
    QFile pw(m_dir.path() + QStringLiteral("/pw"));
    if (!pw.open(QIODevice::WriteOnly) || pw.write("admin-secret\n") < 0)
        throw std::runtime_error("cannot write the superuser's password file");
    // Closing writes out what QFile still buffers, so that initdb finds the password in the file.
    pw.close();
    if (root())
        runToEnd({QStringLiteral("chown"), QStringLiteral("postgres"), pw.fileName()});
    // Trust on the local socket lets admin() connect without a password, while scram on TCP makes
    // the server check the one given to makeLogin().
    runToEnd(asServerAccount(binFolder() + QStringLiteral("initdb"),
                             {QStringLiteral("-D"), m_dir.path() + QStringLiteral("/data"), QStringLiteral("-U"),
                              QStringLiteral("postgres"), QStringLiteral("--pwfile=") + pw.fileName(),
                              QStringLiteral("--auth-local=trust"), QStringLiteral("--auth-host=scram-sha-256"),
                              QStringLiteral("--encoding=UTF8"), QStringLiteral("--locale=C.UTF-8"),
                              QStringLiteral("--no-sync")}));
    m_port = freePort();
    start();
}

// This body runs before the members are destroyed, so the server is stopped before m_dir removes
// the folder it works in.
PgServer::~PgServer() { stop(); }

bool PgServer::running() const { return m_server && m_server->state() == QProcess::Running; }

void PgServer::start() {
    if (running())
        return;
    const QStringList command = asServerAccount(
        binFolder() + QStringLiteral("postgres"),
        {QStringLiteral("-D"), m_dir.path() + QStringLiteral("/data"), QStringLiteral("-k"), m_dir.path(),
         QStringLiteral("-p"), QString::number(m_port), QStringLiteral("-c"), QStringLiteral("listen_addresses=127.0.0.1"),
         QStringLiteral("-c"), QStringLiteral("fsync=off"), QStringLiteral("-c"), QStringLiteral("max_connections=60")});
    m_server = std::make_unique<QProcess>();
    // The server's log stays out of the test's output; a server that does not come up is told with its log's end.
    m_server->setProcessChannelMode(QProcess::MergedChannels);
    m_server->setStandardOutputFile(m_dir.path() + QStringLiteral("/server.log"), QIODevice::Append);
    m_server->start(command.first(), command.mid(1));
    if (!m_server->waitForStarted(10000))
        throw std::runtime_error("the server program did not start");
    const QByteArray info = "host=" + QFile::encodeName(m_dir.path()) + " port=" + QByteArray::number(m_port) +
                            " dbname=postgres user=postgres connect_timeout=2";
    QElapsedTimer waited;
    waited.start();
    // PQping needs no valid login and reports OK only when the server accepts connections, so a
    // server still starting up keeps the loop going.
    while (PQping(info.constData()) != PQPING_OK) {
        if (waited.elapsed() > 60000 || m_server->state() != QProcess::Running) {
            QFile log(m_dir.path() + QStringLiteral("/server.log"));
            log.open(QIODevice::ReadOnly);
            throw std::runtime_error("the server did not come up within a minute: " + log.readAll().right(2000).toStdString());
        }
        QThread::msleep(50);
    }
}

// SIGINT ends open sessions, where SIGTERM would wait for the clients to leave. Killing is the
// fallback after 30 seconds.
void PgServer::stop() {
    if (!running())
        return;
    resume(); // a stalled server takes no signal but this one
    ::kill(pid_t(m_server->processId()), SIGINT);
    if (!m_server->waitForFinished(30000)) {
        m_server->kill();
        m_server->waitForFinished(5000);
    }
    m_server.reset();
}

namespace {

// The server's processes: the postmaster and the sessions and helpers it started.
QList<pid_t> serverProcesses(pid_t postmaster) {
    // The postmaster leads the list; pause() depends on that order.
    QList<pid_t> out{postmaster};
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number || pid == postmaster)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // A process may end between the listing and this open; it is simply left out.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (name) state ppid ...: the name may hold blanks, so the fields are read after its closing parenthesis.
        const QByteArray line = stat.readAll();
        // For "812 (postgres) S 700 ..." the text after ") " splits into "S" and "700", so
        // fields[1] is the parent's process ID.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toInt() == postmaster)
            out.append(pid);
    }
    return out;
}

} // namespace

void PgServer::pause() {
    if (!running())
        throw std::runtime_error("the server is not running");
    const pid_t postmaster = pid_t(m_server->processId());
    // The postmaster first: it starts nothing new while its sessions are being stopped.
    for (pid_t pid : serverProcesses(postmaster))
        ::kill(pid, SIGSTOP);
}

// Returns quietly when no server runs, unlike pause(), so cleanup code can call it at any time.
// SIGCONT does not disturb a process that is not stopped.
void PgServer::resume() {
    if (!running())
        return;
    for (pid_t pid : serverProcesses(pid_t(m_server->processId())))
        ::kill(pid, SIGCONT);
}

ServerAddress PgServer::admin(const QString& database) const {
    ServerAddress a;
    // A host that is a folder path makes libpq use the Unix socket there; the port is still needed
    // because it is part of the socket's file name.
    a.host = m_dir.path();
    a.port = m_port;
    a.database = database;
    a.user = QStringLiteral("postgres");
    a.sslMode = QStringLiteral("disable");
    return a;
}

void PgServer::run(const QString& database, const QString& sql) {
    Connection::openServer(admin(database), false)->server()->runScript(sql);
}

QString PgServer::createDatabase(bool tables) {
    // The process ID and a rising counter keep names apart, as in test_4711_1 and test_4711_2.
    // template0 normally accepts no connections, so no session on the template can block the copy.
    const QString name = QStringLiteral("test_%1_%2").arg(getpid()).arg(++m_databases);
    run(QStringLiteral("postgres"), QStringLiteral("create database %1 template template0").arg(name));
    if (tables)
        run(name, Schema::serverSql());
    return name;
}

ServerAddress PgServer::makeLogin(const QString& database, const QString& login, const QString& password) {
    // The grant covers only tables that exist now, so they must be made first. The login goes in
    // unquoted and must be a plain lower-case name not yet used on this server, since roles are
    // shared by its databases. Quotes in the password are doubled: a'b becomes a''b.
    run(database, QStringLiteral("create role %1 login password '%2';\n"
                                 "grant select, insert, update, delete on all tables in schema public to %1;")
                      .arg(login, QString(password).replace(QLatin1Char('\''), QStringLiteral("''"))));
    ServerAddress a;
    a.host = QStringLiteral("127.0.0.1");
    a.port = m_port;
    a.database = database;
    a.user = login;
    a.password = password;
    a.sslMode = QStringLiteral("disable");
    return a;
}
