#pragma once
#include <QString>

// Keeps two Update runs on one program folder from working at once: the first holds an exclusive lock on
// "Update.lock" there until it ends (the system drops it when the process dies, so a crash leaves nothing stale);
// a second finds it held and leaves every file alone.
class UpdateLock {
public:
    enum class State { Held, Busy, Failed };

    UpdateLock() = default;
    ~UpdateLock();
    UpdateLock(const UpdateLock&) = delete;
    UpdateLock& operator=(const UpdateLock&) = delete;

    // folder ends in "/". On Failed, error holds the system's text.
    State acquire(const QString& folder, QString* error = nullptr);
    void release();

    static QString fileName() { return QStringLiteral("Update.lock"); }

private:
    int m_fd = -1;
};
