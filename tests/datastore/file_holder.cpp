// file_holder <database> <password>: opens the database file through the data module, as the program does, and
// keeps it open until its standard input ends. Says "OPEN <pid>" or "REFUSED <text>" on one line.
#include "datastore/DbError.h"
#include "datastore/TADOMain.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) return 2;
    try {
        TADOMain::instance().openFile(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    } catch (const DbError& e) {
        std::printf("REFUSED %s\n", e.text().replace(QLatin1Char('\n'), QLatin1Char(' ')).toUtf8().constData());
        std::fflush(stdout);
        return 3;
    }
    std::printf("OPEN %lld\n", static_cast<long long>(::getpid()));
    std::fflush(stdout);
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
    }
    TADOMain::instance().close();
    return 0;
}
