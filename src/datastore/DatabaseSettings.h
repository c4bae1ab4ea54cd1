#pragma once
#include "datastore/ServerLink.h"

#include <QString>

// Where the program keeps its data, as set in 工具 → 数据库设置 (Trelwick.ini, group Database): the local file (the
// default) or the office server. The server password is kept sealed under the database key, never in clear.
struct DatabaseSettings {
    bool server = false;
    QString host;
    int port = 5432;
    QString database = QStringLiteral("trelwick");
    QString user;
    QString sealedPassword;
    QString sslMode = QStringLiteral("verify-full");
    QString caFile;
    int leaseSeconds = 60; // how long another seat waits before it takes over the passengers of a seat that vanished
    ServerLimits limits;   // how long the server is waited for (Database/ConnectTimeout and the like, in seconds)

    static DatabaseSettings load();
    void save() const;

    void setPassword(const QString& password);
    // The password in clear; empty when none is set or the seal does not open (another database key).
    QString password() const;
    ServerAddress address() const;
};
