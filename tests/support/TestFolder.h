#pragma once
#include "datastore/Connection.h"

#include <QString>
#include <QTemporaryDir>

// A fresh program folder for one test: Trelwick.ini with a password, VoiceData/VoiceData.db made from the schema and
// opened as the data module's connection, the prompt service in test mode.
// With TRELWICK_TEST_SERVER set the connection is a fresh database on the test program's own server (PgServer).
class TestFolder {
public:
    explicit TestFolder(bool openDatabase = true);
    ~TestFolder();

    // TRELWICK_TEST_SERVER set: the data module holds a fresh database on a test server instead of the file.
    static bool onServer();
    // Names the server database in the settings, as an operator would in the database settings window.
    static void useServer(const ServerAddress& address);

    QString path() const; // ends in "/"
    QString password() const { return m_password; }
    QString databasePath() const;
    // Runs statements directly (fixtures).
    void exec(const QString& sql);
    // Reads one integer / text value of a query (assertions).
    qint64 scalar(const QString& sql);
    QString text(const QString& sql);

private:
    QTemporaryDir m_dir;
    QString m_password;
};

// Fails the current test when the prompt script was not used up; call in cleanup().
#define VERIFY_PROMPTS_USED()                                                                                        \
    do {                                                                                                               \
        const QStringList problems_ = Prompt::Test::problems();                                                        \
        QVERIFY2(problems_.isEmpty(), qPrintable(problems_.join(QStringLiteral("; "))));                              \
    } while (0)

// A check of the local file engine's own texts, functions or triggers, which the office server has not: the same test
// program run against the server (TRELWICK_TEST_SERVER) passes over it.
#define FILE_ENGINE_ONLY()                                                                                             \
    do {                                                                                                               \
        if (TestFolder::onServer())                                                                                    \
            QSKIP("checks the local file engine's own texts, functions or triggers");                                  \
    } while (0)
