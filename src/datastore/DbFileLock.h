#pragma once
#include <QString>

#include <memory>

// One program at a time works on a database file: two programs writing the same file overwrite each other's
// changes without either seeing it. The hold is a write lock on "<database>.lock" beside the file, which the kernel
// lets go the moment the holding process ends however it ends, so a lock left by a killed program is no lock at all
// and is taken over at once. The file holds the holder's process number, which the program refused is told. The lock
// file gets the database file's own permissions, so that every user who may open the database may also take and test
// its lock.
class DbFileLock {
public:
    ~DbFileLock();
    DbFileLock(const DbFileLock&) = delete;
    DbFileLock& operator=(const DbFileLock&) = delete;

    // Holds the database file at path for this process: connections of one process to one file share the hold.
    // Throws DbFileInUse naming the other program's process when another process holds it, DbError when the lock
    // file cannot be made or locked.
    static std::shared_ptr<DbFileLock> take(const QString& databasePath);

    static QString lockPath(const QString& databasePath);
    // "数据库文件正由另一个岚柏程序使用（进程 N）…": what the operator is told.
    static QString inUseText(const QString& databasePath, qint64 pid);

private:
    DbFileLock(QString key, int fd);
    QString m_key;
    int m_fd;
};
