/*
 * Holds a non-blocking flock on a file in the program folder; the open descriptor is the lock, so
 * closing it is the release. The file itself stays behind and means nothing by its presence.
 */
#include "updater/UpdateLock.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

UpdateLock::~UpdateLock() {
    release();
}

UpdateLock::State UpdateLock::acquire(const QString& folder, QString* error) {
    // With flock, a second descriptor of the same process would conflict with the first.
    release();
    const QByteArray path = QFile::encodeName(folder + fileName());
    // Never through a link: the lock file is ours alone.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
        return State::Failed;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // close() may change errno, so it is saved first.
        const int why = errno;
        ::close(fd);
        if (why == EWOULDBLOCK) return State::Busy;
        if (error) *error = QString::fromLocal8Bit(std::strerror(why));
        return State::Failed;
    }
    m_fd = fd;
    return State::Held;
}

void UpdateLock::release() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}
