#pragma once
#include "datastore/Connection.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

struct ServerAddress;

// The data module: owns the program's one database connection for the whole run.
class TADOMain {
public:
    static TADOMain& instance();

    // Opens program folder + "VoiceData/VoiceData.db" with the password setting "Database/Password" of Trelwick.ini.
    // On failure tells the operator (offering the provider registration when the engine's text says the provider is
    // missing) and returns false: the program must end. registerDll registers a provider library by path.
    bool DataModuleCreate(const std::function<bool(const QString&)>& registerDll = {});

    // The opening alone, without telling anyone: the engine's text when it fails, nothing once open. It may run on
    // another thread as long as nothing else uses the data module meanwhile, given the office server's password
    // (serverPassword, read on the GUI thread beforehand): without it the password is read from where it is kept.
    std::optional<QString> openFromSettings(const std::optional<QString>& serverPassword = std::nullopt);

    // Tells the operator why the database could not be opened (engine text E). When the data is on the office server
    // it offers the database settings (openSettings shows them, true when saved): true means try again.
    static bool ReportOpenFailure(const QString& text, const std::function<bool(const QString&)>& registerDll,
                                  const std::function<bool()>& openSettings = {});

    // Opens the given file directly; throws DbError (tests and tools).
    void openFile(const QString& path, const QString& password);
    // Opens the office server directly; throws DbError (tests and tools).
    void openServer(const ServerAddress& address);
    void close();

    bool isOpen() const { return m_conn != nullptr; }
    // Throws DbError when no connection is open.
    Connection& connection();

    static QString databasePath();

private:
    TADOMain() = default;
    std::unique_ptr<Connection> m_conn;
};
