/*
 * Opens, holds and closes the program's one database connection, and tells the operator why an
 * opening failed. An opening takes the local file or the office server from the saved settings and
 * hands a DbError back as text, which keeps it free of dialogs; the report then turns that text
 * into a prompt. Other code reaches the database through connection(), which throws until an
 * opening has succeeded.
 */
#include "datastore/TADOMain.h"

#include "common/AppInfo.h"
#include "common/Prompt.h"
#include "common/Settings.h"
#include "datastore/DataSetup.h"
#include "datastore/DatabaseSettings.h"
#include "datastore/DbError.h"

TADOMain& TADOMain::instance() {
    static TADOMain module;
    return module;
}

QString TADOMain::databasePath() {
    return AppInfo::dataFolder() + QStringLiteral("VoiceData/VoiceData.db");
}

// The new connection is made before the old one is let go: if opening throws, m_conn keeps what it
// held.
void TADOMain::openFile(const QString& path, const QString& password) { m_conn = Connection::open(path, password); }

void TADOMain::openServer(const ServerAddress& address) { m_conn = Connection::openServer(address); }

void TADOMain::close() { m_conn.reset(); }

// The reference is good only until close() or the next successful opening, which destroy the
// connection behind it.
Connection& TADOMain::connection() {
    if (!m_conn)
        throw DbError(QStringLiteral("数据库未打开"));
    return *m_conn;
}

bool TADOMain::DataModuleCreate(const std::function<bool(const QString&)>& registerDll) {
    const std::optional<QString> error = openFromSettings();
    if (!error)
        return true;
    // No openSettings is passed, so the report cannot ask for another try and its result is false
    // in every case.
    ReportOpenFailure(*error, registerDll);
    return false;
}

std::optional<QString> TADOMain::openFromSettings(const std::optional<QString>& serverPassword) {
    try {
        // An installed program makes each user's data on that user's first start; a portable folder brings its own.
        if (AppInfo::isPackaged())
            DataSetup::ensure();
        // Read after ensure(), since a first start has no settings or key of its own until the
        // data is laid out.
        const DatabaseSettings settings = DatabaseSettings::load();
        settings.checkEngine();
        if (settings.server)
            openServer(serverPassword ? settings.address(*serverPassword) : settings.address());
        else
            openFile(databasePath(), Settings().value(QStringLiteral("Database/Password")));
        return std::nullopt;
    } catch (const DbError& e) {
        // Only DbError becomes text; another kind of exception goes on to the caller.
        return e.text();
    }
}

bool TADOMain::ReportOpenFailure(const QString& text, const std::function<bool(const QString&)>& registerDll,
                                 const std::function<bool()>& openSettings) {
    if (DatabaseSettings::load().server) {
        const QString question = QStringLiteral("无法打开办公室数据库：") + QLatin1Char('\n') + text +
                                 QStringLiteral("\n\n是否打开数据库设置？");
        // Declining shows nothing more, because the question already carried the engine's text. A
        // caller without openSettings gets the plain error instead.
        if (openSettings && Prompt::question(nullptr, question))
            return openSettings();
        if (!openSettings)
            Prompt::error(nullptr, text, QStringLiteral("错误"));
        return false;
    }
    if (text.contains(QStringLiteral("OLE DB")) || text.contains(QStringLiteral("provider"))) {
        if (Prompt::message(nullptr, QStringLiteral("提示"),
                            QStringLiteral("无法正常加载数据,可能SQL CE 驱动未安装，现在是否要处理?") + QLatin1Char('\n') +
                                text,
                            Prompt::Icon::Warning, Prompt::Yes | Prompt::No) == Prompt::Yes) {
            // An empty registerDll counts as a registration that failed.
            const bool registered =
                registerDll && registerDll(AppInfo::programFolder() + QStringLiteral("sqlceoledb30.dll"));
            // The success message only follows a registration that worked.
            if (registered)
                Prompt::information(nullptr, QStringLiteral("成功安装 SQL CE 驱动,请重新运行") + AppInfo::ProductTitle +
                                                 QStringLiteral("."));
            else
                Prompt::error(nullptr, QStringLiteral("安装 SQL CE 驱动失败，请确认驱动文件完整后重试。"));
        }
    } else {
        Prompt::error(nullptr, text, QStringLiteral("错误"));
    }
    // False even after a successful registration: the operator is asked to start the program
    // again, not to retry the opening in this run.
    return false;
}
