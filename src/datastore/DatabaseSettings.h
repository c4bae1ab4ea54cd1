#pragma once
#include "common/PasswordStore.h"
#include "datastore/ServerLink.h"

#include <QList>
#include <QString>

#include <array>
#include <utility>

// Where the program keeps its data, as set in 工具 → 数据库设置 (Trelwick.ini, group Database): the local file (the
// default) or the office server. The server password is kept apart (PasswordStore: the desktop's keyring, else sealed
// under the database key as Database/ServerPassword), never in clear.
struct DatabaseSettings {
    bool server = false;
    // The saved Database/Engine when it is neither "file" nor "server" (in any case): nothing is opened on it.
    QString unlistedEngine;
    QString host;
    int port = 5432;
    QString database = QStringLiteral("trelwick");
    QString user;
    QString sslMode = QStringLiteral("verify-full");
    QString caFile;
    int leaseSeconds = 60; // how long another seat waits before it takes over the passengers of a seat that vanished
    ServerLimits limits;   // how long the server is waited for (Database/ConnectTimeout and the like, in seconds)
    // The settings of limits: the key under Database/, the field it sets and the whole numbers it may hold.
    struct Limit {
        const char* key;
        int ServerLimits::*value;
        int low, high;
    };
    static const std::array<Limit, 7>& limitSettings();
    // The keys of limits whose stored text is no whole number in its range, with that text: such a limit keeps its
    // default (not a number) or the nearest end of its range.
    QList<std::pair<QString, QString>> misreadLimits;

    static DatabaseSettings load();
    // Every setting but the password (PasswordStore::write with passwordSlot()).
    void save() const;

    static const PasswordStore::Slot& passwordSlot();
    // The password in clear; empty when none is kept or it cannot be had now. GUI thread.
    static QString password();
    // The server with the stored password (GUI thread), or with the one given (any thread).
    ServerAddress address() const;
    // Refuses (DbError, naming the setting) an engine that is on no list: the program never guesses where its data is.
    void checkEngine() const;
    ServerAddress address(const QString& password) const;
};
