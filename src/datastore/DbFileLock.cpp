#include "datastore/DbFileLock.h"

#include "datastore/DbError.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// Never destroyed: the data module's connection lives in a static object that may be torn down after these would be.
std::mutex& registryMutex() {
    static auto* m = new std::mutex;
    return *m;
}

// The holds of this process by lock file: its connections to one file share one hold (a second lock of the same file
// from this process would be refused like another program's).
std::map<QString, std::weak_ptr<DbFileLock>>& registry() {
    static auto* all = new std::map<QString, std::weak_ptr<DbFileLock>>;
    return *all;
}

QString systemText(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

// The lock is tied to the one open of its file that took it (an open file description lock): unlike a process's record
// lock it does not end when some other code of the process opens and closes the same file.
bool lockedByOther(int fd) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

bool alive(qint64 pid) {
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// The process that holds the lock, as it wrote itself into the file; 0 when the file does not say (yet).
qint64 holder(int fd) {
    // The holder writes its number just after it took the lock: a look in between finds the file empty or still
    // naming the one before.
    for (int look = 0; look < 20; ++look) {
        char text[24] = {};
        const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
        bool ok = false;
        const qint64 pid = n > 0 ? QByteArray(text, int(n)).trimmed().toLongLong(&ok) : 0;
        if (ok && pid > 0 && alive(pid)) return pid;
        ::usleep(10000);
    }
    return 0;
}

} // namespace

QString DbFileLock::lockPath(const QString& databasePath) {
    return databasePath + QStringLiteral(".lock");
}

QString DbFileLock::inUseText(const QString& databasePath, qint64 pid) {
    return QStringLiteral("数据库文件正由另一个岚柏程序使用（进程 %1）。同一个数据库文件一次只能由一个程序打开，"
                          "请先关闭那个程序，再启动本程序。\n数据库文件：%2")
        .arg(pid > 0 ? QString::number(pid) : QStringLiteral("号未知"), databasePath);
}

DbFileLock::DbFileLock(QString key, int fd) : m_key(std::move(key)), m_fd(fd) {}

DbFileLock::~DbFileLock() {
    std::lock_guard guard(registryMutex());
    const auto it = registry().find(m_key);
    if (it != registry().end() && it->second.expired()) registry().erase(it);
    // The lock file itself stays: removing it could let two programs lock two different files of one name.
    ::close(m_fd);
}

std::shared_ptr<DbFileLock> DbFileLock::take(const QString& databasePath) {
    const QString canonical = QFileInfo(databasePath).canonicalFilePath();
    const QString key = lockPath(canonical.isEmpty() ? databasePath : canonical);
    std::lock_guard guard(registryMutex());
    if (std::shared_ptr<DbFileLock> held = registry()[key].lock()) return held;

    const QByteArray name = QFile::encodeName(key);
    bool made = true;
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
        made = false;
        fd = ::open(name.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) {
        const int err = errno;
        // Someone else's lock file this user may not write: it can still say whether its program runs.
        const int look = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (look >= 0) {
            const bool busy = lockedByOther(look);
            const qint64 pid = busy ? holder(look) : 0;
            ::close(look);
            if (busy) throw DbFileInUse(inUseText(databasePath, pid));
        }
        throw DbError(QStringLiteral("无法打开数据库文件的锁文件“%1”（%2）。为免两个程序同时修改同一个数据库文件，"
                                     "数据库没有打开。请让管理员给这个文件与数据库文件相同的读写权限。")
                          .arg(key, systemText(err)));
    }
    struct stat database {};
    if (made && ::stat(QFile::encodeName(databasePath).constData(), &database) == 0) {
        // Whoever may open the database may also lock it: the group first (it may be refused), then the mode.
        if (::fchown(fd, uid_t(-1), database.st_gid) != 0) {
            // not a member of the database's group: the lock file keeps this user's group
        }
        ::fchmod(fd, database.st_mode & 0666);
    }
    struct flock hold {};
    hold.l_type = F_WRLCK;
    hold.l_whence = SEEK_SET; // l_start 0, l_len 0: the whole file
    if (::fcntl(fd, F_OFD_SETLK, &hold) != 0) {
        const int err = errno;
        const qint64 pid = holder(fd);
        ::close(fd);
        if (err == EAGAIN || err == EACCES) throw DbFileInUse(inUseText(databasePath, pid));
        throw DbError(QStringLiteral("无法锁定数据库文件的锁文件“%1”（%2），数据库没有打开。").arg(key, systemText(err)));
    }
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) != pid.size()) {
        // only for people who look: the kernel's record of the lock is what counts
    }
    std::shared_ptr<DbFileLock> lock(new DbFileLock(key, fd));
    registry()[key] = lock;
    return lock;
}
