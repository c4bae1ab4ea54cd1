#include "common/FileWriter.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileWriter {
namespace {

// Closes a descriptor when it leaves scope, unless released.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    // close() reports the last write errors of some file systems (NFS, full quota): it is checked like a write.
    int close() {
        const int r = ::close(m_fd);
        m_fd = -1;
        return r;
    }

private:
    int m_fd;
};

bool fail(QString* error, const QString& what, int err) {
    if (error) *error = what + QStringLiteral("：") + reason(err);
    return false;
}

// The folder entry of a renamed file is only on disk once its folder is synced.
void syncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool writeAll(int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

} // namespace

QString reason(int err) {
    switch (err) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("磁盘空间不足");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有写入权限");
    case EROFS:
        return QStringLiteral("磁盘是只读的");
    case ENOENT:
        return QStringLiteral("文件夹不存在");
    case ENOTDIR:
        return QStringLiteral("路径中有一项不是文件夹");
    case EISDIR:
        return QStringLiteral("这是一个文件夹，不是文件");
    case ENAMETOOLONG:
        return QStringLiteral("文件名太长");
    case EIO:
        return QStringLiteral("磁盘读写出错");
    case EFBIG:
        return QStringLiteral("文件太大");
    case EEXIST:
        return QStringLiteral("文件已存在");
    case EXDEV:
        return QStringLiteral("不在同一个磁盘上");
    default:
        return QStringLiteral("系统错误 %1(%2)").arg(err).arg(QString::fromLocal8Bit(std::strerror(err)));
    }
}

Whole::Whole(const QString& path, unsigned newMode) : m_path(path) {
    const QByteArray target = QFile::encodeName(path);
    struct stat old {};
    const bool replacing = ::stat(target.constData(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode)) {
        m_err = S_ISDIR(old.st_mode) ? EISDIR : EPERM;
        return;
    }
    m_temp = QFile::encodeName(QFileInfo(path).absolutePath()) + "/.~" + QFileInfo(path).fileName().toUtf8().left(200) +
             ".XXXXXX";
    m_fd = ::mkostemp(m_temp.data(), O_CLOEXEC);
    if (m_fd < 0) {
        m_err = errno;
        m_temp.clear();
        return;
    }
    // mkostemp makes the file 0600: it gets the mode the target would have had.
    const mode_t umaskNow = ::umask(0);
    ::umask(umaskNow);
    const mode_t mode = replacing ? (old.st_mode & 07777) : (mode_t(newMode) & ~umaskNow);
    if (::fchmod(m_fd, mode) != 0) m_err = errno;
}

Whole::~Whole() {
    if (m_fd >= 0) ::close(m_fd);
    if (!m_temp.isEmpty()) ::unlink(m_temp.constData());
}

bool Whole::append(const QByteArray& bytes) {
    if (m_err == 0 && !writeAll(m_fd, bytes)) m_err = errno;
    return m_err == 0;
}

bool Whole::commit(QString* error) {
    const QString what = QStringLiteral("无法写入文件 %1").arg(m_path);
    if (m_err == 0 && ::fsync(m_fd) != 0) m_err = errno;
    // close() reports the last write errors of some file systems (NFS, full quota): it is checked like a write.
    if (m_fd >= 0 && ::close(m_fd) != 0 && m_err == 0) m_err = errno;
    m_fd = -1;
    if (m_err == 0 && ::rename(m_temp.constData(), QFile::encodeName(m_path).constData()) != 0) m_err = errno;
    if (m_err != 0) return fail(error, what, m_err); // the destructor removes the temporary file
    m_temp.clear();
    syncFolder(QFile::encodeName(QFileInfo(m_path).absolutePath()));
    return true;
}

bool write(const QString& path, const QByteArray& bytes, QString* error, unsigned newMode) {
    Whole file(path, newMode);
    file.append(bytes);
    return file.commit(error);
}

namespace {

// Gives the finished file source the name target, never replacing a file of that name; 0 or the error number.
int placeWithoutReplacing(const QByteArray& source, const QByteArray& target) {
    // link() refuses an existing name, where rename() would replace it: a recording is never overwritten.
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return 0;
    }
    // Some file systems (FAT disks, some network shares) have no links: there the free name is checked first.
    const int err = errno;
    struct stat st {};
    if (err != EPERM && err != EOPNOTSUPP) return err;
    if (::lstat(target.constData(), &st) == 0) return EEXIST;
    if (::rename(source.constData(), target.constData()) != 0) return errno;
    return 0;
}

} // namespace

bool moveIntoPlace(const QString& from, const QString& to, QString* error) {
    const auto refuse = [error](int err) {
        if (error) *error = reason(err);
        return false;
    };
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    {
        Fd fd(::open(source.constData(), O_RDONLY | O_CLOEXEC));
        if (fd.get() < 0 || ::fsync(fd.get()) != 0) return refuse(errno);
    }
    if (const int err = placeWithoutReplacing(source, target); err != 0) return refuse(err);
    syncFolder(QFile::encodeName(QFileInfo(to).absolutePath()));
    return true;
}

bool copyIntoPlace(const QString& from, const QString& to, QString* error, unsigned newMode) {
    const auto refuse = [error](int err) {
        if (error) *error = reason(err);
        return false;
    };
    const QByteArray target = QFile::encodeName(to);
    const QByteArray folder = QFile::encodeName(QFileInfo(to).absolutePath());
    Fd in(::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return refuse(errno);
    QByteArray temp = folder + "/.~" + QFileInfo(to).fileName().toUtf8().left(200) + ".XXXXXX";
    int err = 0;
    {
        Fd out(::mkostemp(temp.data(), O_CLOEXEC));
        if (out.get() < 0) return refuse(errno);
        const mode_t umaskNow = ::umask(0);
        ::umask(umaskNow);
        if (::fchmod(out.get(), mode_t(newMode) & ~umaskNow) != 0) err = errno;
        // Block by block: a recording of a long call is many megabytes, never held whole in memory.
        QByteArray block(1 << 16, Qt::Uninitialized);
        while (err == 0) {
            const ssize_t n = ::read(in.get(), block.data(), size_t(block.size()));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) err = errno;
            if (n <= 0) break;
            if (!writeAll(out.get(), QByteArray::fromRawData(block.constData(), n))) err = errno;
        }
        if (err == 0 && ::fsync(out.get()) != 0) err = errno;
        if (out.close() != 0 && err == 0) err = errno;
    }
    if (err == 0) err = placeWithoutReplacing(temp, target);
    if (err != 0) {
        ::unlink(temp.constData());
        return refuse(err);
    }
    syncFolder(folder);
    return true;
}

} // namespace FileWriter
