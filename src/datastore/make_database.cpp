// Lays out the data of a portable program folder (the build's build/app/) the way an installed program does on its
// first start; --demo adds a small demonstration data set to a database without groups.
#include "common/AppInfo.h"
#include "common/Settings.h"
#include "datastore/Connection.h"
#include "datastore/DataSetup.h"
#include "datastore/DatabaseSettings.h"
#include "datastore/Schema.h"
#include "datastore/ServerLink.h"
#include "datastore/DbError.h"
#include "datastore/Query.h"
#include "datastore/TADOMain.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// Leaves a database with even one group untouched, so a second run with --demo adds nothing. The
// query is bound to db because this tool never opens the data module's own connection. The same
// code serves the local file and the office server.
void addDemo(Connection& db) {
    Query q(db);
    q.setLines({QStringLiteral("select count(*) from _Group")});
    q.open();
    if (q.fieldAsInteger(0) > 0)
        return;
    // The passengers carry their group numbers, 2 and 1, as literals rather than looking them up,
    // so the two group inserts stand first and their order matters.
    db.exec(QStringLiteral(
        "insert into _Group(GroupName,TrainNumber,nDate,nFromStation,nToStation) select '春运返乡团','1461',125,3,7;"
        "insert into _Group(GroupName,TrainNumber,nDate,nFromStation,nToStation) select '北京考察组','T109',305,1,12;"
        "insert into _Customer(Seq,CustomerName,CardID,uGroup) select '1','张伟','110101199003071233',2;"
        "insert into _Customer(Seq,CustomerName,CardID,uGroup) select '2','王芳','11010119851112048X',2;"
        "insert into _Customer(Seq,CustomerName,CardID,uGroup,Status) select '3','李娜','32010219780615002X',2,1;"
        "insert into _Customer(Seq,CustomerName,CardID,uGroup,Status,OrderID) "
        "select '4','刘洋','440301199201014413',2,2,'E123456789';"
        "insert into _Customer(Seq,CustomerName,CardID,uGroup) select '1','陈静','510104198807082340',1;"));
}

} // namespace

// Makes the tables on the office server's database named in the folder's settings; a database that already holds
// them is left as it is.
void makeServerTables(bool demo) {
    const ServerAddress address = DatabaseSettings::load().address();
    auto db = Connection::openServer(address, false);
    Query q(*db);
    // The names are in lower case because PostgreSQL folds unquoted names: _Group is stored as
    // _group. Limiting the count to current_schema() keeps tables of the same names in other
    // schemas out of it.
    q.setLines({QStringLiteral("select count(*) from pg_catalog.pg_tables where tablename in "
                               "('_group','_customer','_areanumber','_claim') and schemaname=current_schema()")});
    q.open();
    const qint64 tables = q.fieldAsInteger(0);
    // 0 tables means the whole schema is made, 4 means only the later table is added, and 1 to 3
    // is refused before anything is written. PostgreSQL undoes table creation with its
    // transaction, so a script that fails halfway leaves the count as it was and the tool can be
    // run again. The branch for 4 also runs on databases already brought up to date, so its script
    // has to accept a table that exists.
    if (tables == 0)
        db->server()->runScript(QStringLiteral("begin;\n") + Schema::serverSql() + QStringLiteral("\ncommit;"));
    else if (tables == 4)
        // A database made before passengers keyed on an unconfirmed call were kept gains their table.
        db->server()->runScript(QStringLiteral("begin;\n") + Schema::serverKeyedSql() + QStringLiteral("\ncommit;"));
    else
        throw DbError(QStringLiteral("服务器上的数据库 %1 只有一部分表，请换一个空的数据库。").arg(address.database));
    // Comes after the commit, so a failure here leaves the finished tables in place.
    if (demo)
        addDemo(*db);
}

const char* const Usage = "usage: make-database [--demo] [--server] <program folder>\n"
                          "Lays out a portable program folder: Trelwick.ini with a fresh random database key and\n"
                          "VoiceData/VoiceData.db keyed with it. An existing database is never touched.\n"
                          "  --server make the tables on the empty office server database named in the folder's\n"
                          "           (or add the tables a database made by an older version lacks)\n"
                          "           Database settings (the password from there, or from PGPASSWORD)\n"
                          "  --demo   add a small demonstration data set to a database without groups\n"
                          "  --help   show this text\n";

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString folder;
    bool demo = false;
    bool server = false;
    // Options and the folder may come in either order: "--demo build/app" and "build/app --demo"
    // mean the same. Nothing is written until the whole command line has been accepted; bad usage
    // ends with 2, a database failure with 1.
    for (const QString& arg : app.arguments().mid(1)) {
        if (arg == QStringLiteral("--help") || arg == QStringLiteral("-h")) {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (arg == QStringLiteral("--demo")) {
            demo = true;
        } else if (arg == QStringLiteral("--server")) {
            server = true;
        } else if (arg.startsWith(QLatin1Char('-'))) {
            std::fprintf(stderr, "make-database: unknown option %s\n%s", qPrintable(arg), Usage);
            return 2;
        } else if (!folder.isEmpty()) {
            std::fprintf(stderr, "make-database: one program folder only\n%s", Usage);
            return 2;
        } else {
            folder = arg;
        }
    }
    if (folder.isEmpty()) {
        std::fputs(Usage, stderr);
        return 2;
    }
    // Must come before ensure() and databasePath(), so that both work on the folder named on the
    // command line.
    AppInfo::setProgramFolder(folder);
    try {
        // Runs with --server too, and before the password is read below, since a new folder gets
        // its key here.
        DataSetup::ensure();
        // With both options the demonstration data goes to the server alone. In the local case the
        // temporary connection lives until addDemo returns, so the reference passed to it stays
        // valid.
        if (server)
            makeServerTables(demo);
        else if (demo)
            addDemo(*Connection::open(TADOMain::databasePath(),
                                      Settings().value(QStringLiteral("Database/Password"))));
    } catch (const DbError& e) {
        std::fprintf(stderr, "make-database: %s\n", e.what());
        return 1;
    }
    return 0;
}
