#pragma once
#include "datastore/ServerLink.h"

#include <QString>

// Where the program keeps its data, as set in 工具 → 数据库设置 (Trelwick.ini, group Database): the local file (the
// default) or the office server. The server password is kept sealed under the database key, never in clear.
struct DatabaseSettings {
    bool server = false;
    // The saved Database/Engine when it is neither "file" nor "server" (in any case): nothing is opened on it.
    QString unlistedEngine;
    QString host;
    int port = 5432;
    QString database = QStringLiteral("trelwick");
    QString user;
    QString sealedPassword;
    QString sslMode = QStringLiteral("verify-full");
    QString caFile;
    int leaseSeconds = 60; // how long another seat waits before it takes over the passengers of a seat that vanished

    static DatabaseSettings load();
    void save() const;

    void setPassword(const QString& password);
    // The password in clear; empty when none is set or the seal does not open (another database key).
    QString password() const;
    ServerAddress address() const;
    // Refuses (DbError, naming the setting) an engine that is on no list: the program never guesses where its data is.
    void checkEngine() const;
};
