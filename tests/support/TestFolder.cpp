#include "support/TestFolder.h"

#include "common/AppInfo.h"
#include "common/Pause.h"
#include "common/Prompt.h"
#include "common/Settings.h"
#include "datastore/Query.h"
#include "datastore/Schema.h"
#include "datastore/TADOMain.h"

#include <QDir>

TestFolder::TestFolder(bool openDatabase) : m_password(QStringLiteral("test-password")) {
    AppInfo::setProgramFolder(m_dir.path());
    Settings().setValue(QStringLiteral("Database/Password"), m_password);
    QDir().mkpath(path() + QStringLiteral("VoiceData"));
    Connection::create(databasePath(), m_password)->exec(Schema::sql());
    Prompt::Test::enable();
    Pause::setHandler([](int) {});
    if (openDatabase)
        TADOMain::instance().openFile(databasePath(), m_password);
}

TestFolder::~TestFolder() {
    TADOMain::instance().close();
    Pause::setHandler({});
}

QString TestFolder::path() const { return AppInfo::programFolder(); }
QString TestFolder::databasePath() const { return path() + QStringLiteral("VoiceData/VoiceData.db"); }

void TestFolder::exec(const QString& sql) { TADOMain::instance().connection().exec(sql); }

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
