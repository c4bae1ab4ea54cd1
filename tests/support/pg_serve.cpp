// The test server (PgServer) for scripts: starts it with one empty database, writes "<port> <socket folder>
// <database>" as one line to the file named by its argument, then obeys lines on its standard input ("restart",
// "stop", "start"; "pause" and "resume" stall the whole server with SIGSTOP and let it go on) until it ends; at the end of its input it stops the server and removes the server's folder.
#include "support/PgServer.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: pg-serve <file for \"port socket-folder database\">\n", stderr);
        return 2;
    }
    try {
        PgServer server;
        const QString database = server.createDatabase(false);
        QFile info(QString::fromLocal8Bit(argv[1]));
        const QByteArray line = QByteArray::number(server.port()) + ' ' + QFile::encodeName(server.socketFolder()) +
                                ' ' + database.toUtf8() + '\n';
        // Written whole under another name and renamed: a script waiting for the file never reads half a line.
        QFile part(info.fileName() + QStringLiteral(".part"));
        if (!part.open(QIODevice::WriteOnly) || part.write(line) != line.size())
            throw std::runtime_error("cannot write the server's address");
        part.close();
        if (!part.rename(info.fileName()))
            throw std::runtime_error("cannot write the server's address");
        for (std::string command; std::getline(std::cin, command);) {
            if (command == "stop" || command == "restart")
                server.stop();
            if (command == "start" || command == "restart")
                server.start();
            if (command == "pause")
                server.pause();
            if (command == "resume")
                server.resume();
            std::printf("%s done\n", command.c_str());
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pg-serve: %s\n", e.what());
        return 1;
    }
    return 0;
}
