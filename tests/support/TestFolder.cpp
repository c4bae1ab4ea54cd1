/*
 * Points the program's global state at a throwaway folder for one test. The constructor redirects
 * AppInfo, saves the password, creates the database file, silences prompts and pauses, and then
 * opens the data module on that file or on a server database. exec() works on whatever connection
 * the data module holds, so a folder built with openDatabase false needs one opened first. The
 * destructor closes that shared connection whoever opened it, so two of these objects must not
 * overlap.
 */
#include "support/TestFolder.h"

#include "common/AppInfo.h"
#include "common/Pause.h"
#include "common/Prompt.h"
#include "common/Settings.h"
#include "datastore/DatabaseSettings.h"
#include "datastore/Query.h"
#include "datastore/ServerLink.h"
#include "datastore/Schema.h"
#include "datastore/TADOMain.h"
#include "support/PgServer.h"

#include <QDir>

TestFolder::TestFolder(bool openDatabase) : m_password(QStringLiteral("test-password")) {
    // Comes before the rest because path(), and through it databasePath(), reads the folder back
    // from AppInfo.
    AppInfo::setProgramFolder(m_dir.path());
    Settings().setValue(QStringLiteral("Database/Password"), m_password);
    QDir().mkpath(path() + QStringLiteral("VoiceData"));
    Connection::create(databasePath(), m_password)->exec(Schema::sql());
    Prompt::Test::enable();
    Pause::setHandler([](int) {});
    if (onServer()) {
        // The same suite against the office server: a database of its own for each test, named in the settings as
        // an operator would set it.
        PgServer& server = PgServer::shared();
        const ServerAddress address = server.admin(server.createDatabase());
        // Saved even when openDatabase is false, so that a test can open the connection from the
        // settings itself.
        useServer(address);
        if (openDatabase)
            TADOMain::instance().openServer(address);
        return;
    }
    if (openDatabase)
        TADOMain::instance().openFile(databasePath(), m_password);
}

void TestFolder::useServer(const ServerAddress& address) {
    DatabaseSettings settings;
    settings.server = true;
    settings.host = address.host;
    settings.port = address.port;
    settings.database = address.database;
    settings.user = address.user;
    settings.sslMode = address.sslMode;
    settings.save();
}

bool TestFolder::onServer() { return qEnvironmentVariableIsSet("TRELWICK_TEST_SERVER"); }

TestFolder::~TestFolder() {
    // Runs before m_dir is destroyed, so the database is closed by the time its folder is removed.
    TADOMain::instance().close();
    Pause::setHandler({});
}

QString TestFolder::path() const { return AppInfo::programFolder(); }
QString TestFolder::databasePath() const { return path() + QStringLiteral("VoiceData/VoiceData.db"); }

void TestFolder::exec(const QString& sql) {
    Connection& db = TADOMain::instance().connection();
    db.exec(sql);
    // Fixtures store rows under numbers of their own, which the file engine's later rows follow by themselves.
    if (ServerLink* server = db.server())
        server->alignIds();
}

// Only column 0 is read, so the wanted value must come first in the select list, as in "select
// count(*)".
qint64 TestFolder::scalar(const QString& sql) {
    Query q;
    q.add(sql);
    q.open();
    return q.fieldAsInteger(0);
}

QString TestFolder::text(const QString& sql) {
    Query q;
    q.add(sql);
    q.open();
    return q.fieldAsString(0);
}
