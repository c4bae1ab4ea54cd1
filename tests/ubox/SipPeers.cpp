/*
 * Runs the other ends of a SIP call as child processes and makes the certificates and files they
 * need. A peer's start() picks free ports, writes its settings into the object's temporary folder
 * or passes them as arguments, launches the program and returns true only once the program answers
 * or reports that it listens. Ports, and settings such as TLS, are fixed by start(), so options go
 * in before it and ports are read after it. The destructors end the processes while the members
 * their handlers use still exist. baresip is then driven by commands and events in
 * netstring-framed JSON, the practice line by its printed lines.
 */
#include "SipPeers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTest>
#include <QTcpServer>
#include <QUdpSocket>

#include <csignal>
#include <sndfile.h>
#include <vector>

namespace {

// False both when the file cannot be opened and when fewer bytes than given were taken. An empty
// text passes, since 0 equals 0; the callers create their empty files this way.
bool writeFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// A quiet source longer than any call: baresip ends a call when its source runs out.
bool writeQuietSource(const QString& path, int seconds) {
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!f) return false;
    // One second of silence at 8000 samples a second, written once per second asked for: 600
    // seconds make 4,800,000 samples without holding them all in memory.
    std::vector<short> quiet(8000, 0);
    for (int i = 0; i < seconds; ++i)
        sf_write_short(f, quiet.data(), static_cast<sf_count_t>(quiet.size()));
    sf_close(f);
    return true;
}

} // namespace

// The system picks a free UDP port, and a TCP listen on the same number proves the other half.
// Both sockets close on return so that the caller's program can bind the port, which also means
// nothing reserves it. 0 means that 50 attempts found none.
quint16 freePort() {
    for (int attempt = 0; attempt < 50; ++attempt) {
        QUdpSocket udp;
        if (!udp.bind(QHostAddress::LocalHost, 0)) continue;
        QTcpServer tcp;
        if (tcp.listen(QHostAddress::LocalHost, udp.localPort())) return udp.localPort();
    }
    return 0;
}

// Returns at once for a process that is not running, so a destructor may call it after an earlier
// stop(). The wait after kill() lets QProcess see the end before it is destroyed itself.
void endProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

Baresip::Baresip(Options o) : options(std::move(o)) {}

Baresip::~Baresip() {
    // A stopped process does not act on SIGTERM until it is continued, so without the thaw a
    // frozen baresip would use up the whole wait and need SIGKILL. Socket and process are ended
    // here, not by their own destructors, because `events` and `output`, which their handlers
    // fill, are declared later and so destroyed earlier.
    thaw();
    control.abort();
    endProcess(process);
}

bool Baresip::start() {
    if (!dir.isValid()) return false;
    // With TLS the next port up must be free as well.
    for (int attempt = 0; attempt < 20; ++attempt) {
        sip = freePort();
        // Without a certificate the first answer stands, even a 0, which the check after the loop
        // turns into a failure.
        if (options.certificate.isEmpty() || !sip) break;
        QTcpServer next;
        // Port 65535 has no port above it. A pair that does not fit sets `sip` back to 0, so
        // running out of attempts also ends as a failure.
        if (sip < 65535 && next.listen(QHostAddress::LocalHost, sip + 1)) break;
        sip = 0;
    }
    ctrl = freePort();
    // The SIP port was released again, so the second search may return the same number, or the one
    // kept for TLS: with `sip` at 40000, neither 40000 nor 40001 will do for control.
    if (!sip || !ctrl || ctrl == sip || ctrl == sip + 1) return false;
    const QString source = dir.filePath("quiet.wav");
    if (!writeQuietSource(source, 600)) return false;
    QByteArray config;
    config += "poll_method epoll\n";
    config += "sip_listen 127.0.0.1:" + QByteArray::number(sip) + "\n";
    config += "net_interface 127.0.0.1\n";
    config += "rtp_ports 30000-39999\n";
    config += "module_path /usr/lib/baresip/modules\n";
    config += "module g711.so\nmodule aufile.so\nmodule sndfile.so\n";
    config += "module_app account.so\nmodule_app menu.so\nmodule_app ctrl_tcp.so\n";
    config += "ctrl_tcp_listen 127.0.0.1:" + QByteArray::number(ctrl) + "\n";
    // Recordings of a call go to this folder, where receivedAudio() looks for them.
    config += "snd_path " + dir.path().toLocal8Bit() + "\n";
    config += "audio_source aufile," + source.toLocal8Bit() + "\n";
    // None of the modules loaded above provides a player of this name, so the far end needs no
    // sound device.
    config += "audio_player nosuchplayer,none\n";
    config += "audio_alert nosuchplayer,none\n";
    config += "audio_path " + dir.path().toLocal8Bit() + "\n";
    config += "sip_trans_def udp\n";
    if (!options.certificate.isEmpty()) config += "sip_certificate " + options.certificate.toLocal8Bit() + "\n";
    if (!options.mediaEncryption.isEmpty()) config += "module srtp.so\n";
    QByteArray account = options.account.toUtf8();
    // Parameters are appended with semicolons, so an account passed in must end where more of them
    // can follow. The default one does not register (regint=0) and, with automatic answer, ends in
    // ";regint=0;answermode=auto".
    if (account.isEmpty())
        account = "<sip:100@127.0.0.1:" + QByteArray::number(sip) + ">;regint=0";
    account += options.autoAnswer ? ";answermode=auto" : ";answermode=manual";
    if (!options.registrarPassword.isEmpty()) account += ";auth_pass=" + options.registrarPassword.toUtf8();
    if (!options.mediaEncryption.isEmpty()) account += ";mediaenc=" + options.mediaEncryption.toUtf8();
    if (!writeFile(dir.filePath("config"), config) || !writeFile(dir.filePath("accounts"), account + "\n") ||
        !writeFile(dir.filePath("contacts"), ""))
        return false;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Connected before the process starts so that its first output is kept too; log() returns what
    // has been gathered so far.
    QObject::connect(&process, &QProcess::readyRead, [this] { output += process.readAll(); });
    process.start("baresip", {"-f", dir.path()});
    if (!process.waitForStarted(5000)) return false;
    const QDeadlineTimer deadline(10000);
    // The control port opens some time after the process starts, so connecting is retried for up
    // to 10 seconds. abort() returns the socket to its unconnected state for the next try, and a
    // baresip that has ended stops the waiting early.
    while (!deadline.hasExpired()) {
        control.connectToHost(QHostAddress::LocalHost, ctrl);
        if (control.waitForConnected(500)) {
            // Connected only after success, so that failed tries do not add further handlers that
            // would each read the same data.
            QObject::connect(&control, &QTcpSocket::readyRead, [this] { readEvents(); });
            return true;
        }
        control.abort();
        QTest::qWait(100);
        if (process.state() == QProcess::NotRunning) return false;
    }
    return false;
}

// TCP may deliver half a message or several at once, so `pending` keeps the unfinished rest
// between calls and the loop takes out every complete message.
void Baresip::readEvents() {
    pending += control.readAll();
    // Netstrings: "<length>:<data>,"
    for (;;) {
        const int colon = pending.indexOf(':');
        if (colon <= 0) return;
        bool ok = false;
        const int length = pending.left(colon).toInt(&ok);
        // With no readable length there is no telling where the next message starts, so everything
        // buffered is dropped.
        if (!ok) {
            pending.clear();
            return;
        }
        // For "5:hello," the colon is at 1 and the length is 5, so 1 + 1 + 5 + 1 = 8 bytes must be
        // there, the closing comma included. The body is the 5 bytes from index 2, and all 8 are
        // removed.
        if (pending.size() < colon + 1 + length + 1) return;
        const QByteArray body = pending.mid(colon + 1, length);
        pending.remove(0, colon + 1 + length + 1);
        const QJsonObject o = QJsonDocument::fromJson(body).object();
        // Objects not marked as events, such as replies to commands, are dropped, and so is
        // unreadable JSON, which parses to an empty object.
        if (o.value("event").toBool()) events.append(o);
    }
}

// Events stored before the call count as well, and the one found is removed, so waiting twice for
// a type needs two events. `seen` saves looking again at events already passed over; new ones are
// appended behind it.
QString Baresip::waitEvent(const QString& type, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    qsizetype seen = 0;
    for (;;) {
        for (; seen < events.size(); ++seen)
            if (events[seen].value("type").toString() == type) {
                const QString param = events[seen].value("param").toString();
                events.removeAt(seen);
                // An event without a parameter gives an empty string that is not null, so the
                // caller can tell it from a time-out.
                return param.isNull() ? QString("") : param;
            }
        if (deadline.hasExpired()) return QString();
        // qWait runs the event loop, which is what lets readEvents() add new events; a plain sleep
        // would never see one.
        QTest::qWait(20);
    }
}

// Lists the parameters without removing the events, so those already taken by waitEvent() are
// missing. The short wait first lets in data that has already reached the socket.
QStringList Baresip::eventsOf(const QString& type) {
    QTest::qWait(1);
    QStringList out;
    for (const QJsonObject& o : events)
        if (o.value("type").toString() == type) out << o.value("param").toString();
    return out;
}

// True means that bytes went out to the socket, not that baresip carried the command out; its
// effect has to be read from the events. The length sent is the size of the UTF-8 text in bytes,
// as netstrings require.
bool Baresip::command(const QString& name, const QString& params) {
    QJsonObject o{{"command", name}, {"params", params}, {"token", "t"}};
    const QByteArray body = QJsonDocument(o).toJson(QJsonDocument::Compact);
    control.write(QByteArray::number(body.size()) + ":" + body + ",");
    return control.waitForBytesWritten(2000);
}

void Baresip::freeze() {
    // The process id is 0 when nothing runs, and kill() with 0 would stop the whole process group,
    // the test included.
    if (process.processId() > 0) ::kill(static_cast<pid_t>(process.processId()), SIGSTOP);
}

void Baresip::thaw() {
    if (process.processId() > 0) ::kill(static_cast<pid_t>(process.processId()), SIGCONT);
}

QString Baresip::receivedAudio() const {
    // Sorted by time with the newest first, so after several calls this is the file written last.
    const QStringList files = QDir(dir.path()).entryList({"dump-*-dec.wav"}, QDir::Files, QDir::Time);
    return files.isEmpty() ? QString() : dir.filePath(files.first());
}

Kamailio::Kamailio(QList<QPair<QString, QString>> s) : subscribers(std::move(s)) {}

Kamailio::~Kamailio() {
    endProcess(process);
}

void Kamailio::useTls(const QString& c, const QString& k) {
    certificate = c;
    key = k;
}

// Picks a port afresh each time, so after a stop() and a second start() port() has to be read
// again.
bool Kamailio::start() {
    if (!dir.isValid()) return false;
    for (int attempt = 0; attempt < 20; ++attempt) {
        sip = freePort();
        if (certificate.isEmpty() || !sip) break;
        QTcpServer next;
        if (sip < 65535 && next.listen(QHostAddress::LocalHost, sip + 1)) break;
        sip = 0;
    }
    if (!sip) return false;
    QByteArray tls;
    if (!certificate.isEmpty()) {
        const QByteArray tlsConfig = "[server:default]\nmethod = TLSv1.2+\nverify_certificate = no\n"
                                     "require_certificate = no\nprivate_key = " + key.toLocal8Bit() +
                                     "\ncertificate = " + certificate.toLocal8Bit() +
                                     "\n[client:default]\nverify_certificate = no\nrequire_certificate = no\n";
        if (!writeFile(dir.filePath("tls.cfg"), tlsConfig)) return false;
        // This block comes before the mpath line in the configuration, so the module is named by
        // its full path.
        tls = "enable_tls=yes\nlisten=tls:127.0.0.1:" + QByteArray::number(sip + 1) + "\n"
              "loadmodule \"/usr/lib/x86_64-linux-gnu/kamailio/modules/tls.so\"\n"
              "modparam(\"tls\", \"config\", \"" + dir.filePath("tls.cfg").toLocal8Bit() + "\")\n";
    }
    const QString db = dir.filePath("db");
    QDir().mkpath(db);
    QByteArray subscriberTable = "id(int,auto) username(string) domain(string) password(string) ha1(string,null) "
                                 "ha1b(string,null)\n";
    int id = 1;
    // The second subscriber "bob" becomes "2:bob:", then domain and password, then "::", which
    // leaves both hash columns empty. A colon separates columns, so names and passwords must not
    // contain one.
    for (const auto& [user, password] : subscribers)
        subscriberTable += QByteArray::number(id++) + ":" + user.toUtf8() + ":127.0.0.1:" + password.toUtf8() + "::\n";
    // auth_db checks the version of its table at start and refuses one it does not expect.
    const QByteArray versionTable = "id(int,auto) table_name(string) table_version(int)\n"
                                    "1:subscriber:7\n2:location:9\n";
    const QByteArray port = QByteArray::number(sip);
    // 0 keeps Kamailio's own limits. Otherwise the minimum drops to 1 second, so that a small
    // maximum does not fall below it.
    const QByteArray expiry = maxExpires ? "modparam(\"registrar\", \"min_expires\", 1)\nmodparam(\"registrar\", "
                                           "\"max_expires\", " + QByteArray::number(maxExpires) + ")\n"
                                         : QByteArray();
    // The order of the route matters. Requests inside a dialog (with a To tag) follow their Route
    // headers before any lookup; record_route() on the INVITE is what brings them back through
    // here. REGISTER must pass the password check before save() stores the contact, and everything
    // else goes to a registered contact or gets a 404. Passwords are stored plain, hence
    // calculate_ha1, and db_mode 0 keeps registrations in memory, so they end with the process.
    const QByteArray config = "#!KAMAILIO\n"
                              "debug=2\nlog_stderror=yes\nchildren=1\ntcp_children=1\n"
                              "listen=udp:127.0.0.1:" + port + "\nlisten=tcp:127.0.0.1:" + port + "\n"
                              "alias=\"127.0.0.1:" + port + "\"\n" + tls +
                              "mpath=\"/usr/lib/x86_64-linux-gnu/kamailio/modules/\"\n"
                              "loadmodule \"tm.so\"\nloadmodule \"sl.so\"\nloadmodule \"rr.so\"\n"
                              "loadmodule \"pv.so\"\nloadmodule \"maxfwd.so\"\nloadmodule \"siputils.so\"\n"
                              "loadmodule \"textops.so\"\nloadmodule \"db_text.so\"\nloadmodule \"usrloc.so\"\n"
                              "loadmodule \"registrar.so\"\nloadmodule \"auth.so\"\nloadmodule \"auth_db.so\"\n"
                              "modparam(\"usrloc\", \"db_mode\", 0)\n" + expiry +
                              "modparam(\"auth_db\", \"db_url\", \"text://" + db.toUtf8() + "\")\n"
                              "modparam(\"auth_db\", \"calculate_ha1\", yes)\n"
                              "modparam(\"auth_db\", \"password_column\", \"password\")\n"
                              "modparam(\"auth_db\", \"use_domain\", 0)\n"
                              "request_route {\n"
                              "  if (!mf_process_maxfwd_header(\"10\")) { sl_send_reply(\"483\", \"Too Many Hops\"); exit; }\n"
                              "  if (is_method(\"CANCEL\")) { if (t_check_trans()) t_relay(); exit; }\n"
                              "  if (has_totag()) {\n"
                              "    if (loose_route()) { t_relay(); exit; }\n"
                              "    if (is_method(\"ACK\")) { if (t_check_trans()) t_relay(); exit; }\n"
                              "    sl_send_reply(\"404\", \"Not Here\"); exit;\n"
                              "  }\n"
                              "  if (is_method(\"REGISTER\")) {\n"
                              "    if (!auth_check(\"$fd\", \"subscriber\", \"1\")) { auth_challenge(\"$fd\", \"0\"); exit; }\n"
                              "    if (!save(\"location\")) sl_reply_error();\n"
                              "    exit;\n"
                              "  }\n"
                              "  if (is_method(\"INVITE\")) record_route();\n"
                              "  if (!lookup(\"location\")) { sl_send_reply(\"404\", \"Not Found\"); exit; }\n"
                              "  t_relay();\n"
                              "}\n";
    if (!writeFile(db + "/subscriber", subscriberTable) || !writeFile(db + "/version", versionTable) ||
        !writeFile(db + "/location", "") || !writeFile(dir.filePath("kamailio.cfg"), config))
        return false;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(dir.path());
    // In the foreground (-DD: its workers are its children and end with it), run-time files in the test folder.
    process.start("kamailio", {"-f", dir.filePath("kamailio.cfg"), "-DD", "-E", "-Y", dir.path(), "-P",
                               dir.filePath("kamailio.pid"), "-m", "32", "-M", "8"});
    if (!process.waitForStarted(5000)) return false;
    // Ready once it takes TCP connections.
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired() && process.state() == QProcess::Running) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, sip);
        if (probe.waitForConnected(300)) return true;
        QTest::qWait(100);
    }
    // Reading the output here takes it, so a later log() no longer contains it.
    qWarning("kamailio did not start: %s", process.readAll().constData());
    return false;
}

// Returns only what was printed since the last call, unlike Baresip::log(), which keeps
// everything.
QByteArray Kamailio::log() {
    return process.readAll();
}

PracticeLineProcess::PracticeLineProcess(const QString& o) : orderNumber(o) {}

PracticeLineProcess::~PracticeLineProcess() {
    endProcess(process);
}

bool PracticeLineProcess::start() {
    sip = freePort();
    if (!sip || !dir.isValid()) return false;
    // waitLine() searches standard output alone, so error messages must not mix into it.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QString(TRELWICK_APP_DIR) + "/practice-line",
                  {"--listen", "127.0.0.1:" + QString::number(sip), "--order-number", orderNumber, "--capture",
                   capture()});
    return process.waitForStarted(5000) && !waitLine("listening on", 10000).isNull();
}

// Searches the whole output from the beginning each time and removes nothing, so a line printed
// before the call is found, and found again by the next call with the same prefix. The end of the
// process is checked after reading, so its last lines still count.
QString PracticeLineProcess::waitLine(const QString& prefix, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        out += process.readAllStandardOutput();
        const QList<QByteArray> lines = out.split('\n');
        for (const QByteArray& line : lines)
            if (line.startsWith(prefix.toUtf8())) return QString::fromUtf8(line.mid(prefix.size())).trimmed();
        if (deadline.hasExpired() || process.state() == QProcess::NotRunning) return QString();
        process.waitForReadyRead(100);
    }
}

// Runs inside the folder, so the file names in the arguments are relative to it. A program that
// cannot be started fails like one that takes over 30 seconds.
bool TestCa::openssl(const QStringList& arguments) {
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("openssl", arguments);
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    if (p.exitCode() != 0) qWarning("openssl %s: %s", qPrintable(arguments.join(' ')), p.readAll().constData());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool TestCa::make() {
    if (!dir.isValid()) return false;
    // -nodes leaves the keys without a passphrase, so neither openssl nor a server loading them
    // stops to ask for one.
    const QStringList key{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    // Each step needs files from earlier ones: the authority's certificate and key come before any
    // signing, and a request and its extension file before the certificate made from them. The
    // chain stops at the first failure.
    if (!openssl(QStringList{"req", "-x509"} + key +
                 QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-subj", "/CN=Trelwick test CA", "-days", "2"}) ||
        !openssl(QStringList{"req", "-x509"} + key +
                 QStringList{"-keyout", "other-ca.key", "-out", "other-ca.pem", "-subj", "/CN=Some other CA", "-days",
                             "2"}) ||
        !openssl(QStringList{"req", "-new"} + key +
                 QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"}) ||
        !writeFile(dir.filePath("server.ext"), "basicConstraints=CA:FALSE\nsubjectAltName=IP:127.0.0.1\n"
                                               "extendedKeyUsage=serverAuth\n") ||
        !openssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
                  "server.crt", "-days", "2", "-extfile", "server.ext"}) ||
        !openssl(QStringList{"req", "-new"} + key +
                 QStringList{"-keyout", "other-name.key", "-out", "other-name.csr", "-subj", "/CN=other.example"}) ||
        !writeFile(dir.filePath("other-name.ext"), "basicConstraints=CA:FALSE\nsubjectAltName=DNS:other.example\n"
                                                   "extendedKeyUsage=serverAuth\n") ||
        !openssl({"x509", "-req", "-in", "other-name.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                  "-out", "other-name.crt", "-days", "2", "-extfile", "other-name.ext"}))
        return false;
    // Certificate first, then key. `pem` is already a full path, while the other two names are
    // looked up in the folder.
    const auto joined = [&](const QString& certFile, const QString& keyFile, const QString& pem) {
        QFile cert(dir.filePath(certFile));
        QFile privateKey(dir.filePath(keyFile));
        if (!cert.open(QIODevice::ReadOnly) || !privateKey.open(QIODevice::ReadOnly)) return false;
        return writeFile(pem, cert.readAll() + privateKey.readAll());
    };
    return joined("server.crt", "server.key", serverPem()) &&
           joined("other-name.crt", "other-name.key", otherNamePem());
}

// A null string means that the decoder did not start or finish; a file without tones gives an
// empty result as well.
QString decodeKeys(const QString& wavPath) {
    QProcess decoder;
    decoder.start("multimon-ng", {"-q", "-a", "DTMF", "-t", "wav", wavPath});
    if (!decoder.waitForFinished(30000)) {
        decoder.kill();
        decoder.waitForFinished();
        return QString();
    }
    QString keys;
    for (const QByteArray& line : decoder.readAllStandardOutput().split('\n'))
        if (line.startsWith("DTMF: ") && line.size() >= 7) keys += QChar(line[6]);
    return keys;
}
