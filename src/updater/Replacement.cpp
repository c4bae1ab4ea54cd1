/*
 * Writes a new file beside an existing one and swaps it in by a rename. The calls go in the order
 * open(), write() as often as needed, written() to inspect the bytes, then commit(). The
 * descriptor, the byte count and the mapping are shared by these steps, and the destructor clears
 * up whatever stage was reached.
 */
#include "updater/Replacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads errno, so call it directly after the failing system call.
QString systemText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The rename is only durable once the folder's entry is on disk too.
void syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

Replacement::Replacement(const QString& target) : m_target(target) {}

Replacement::~Replacement() {
    unmap();
    if (m_fd >= 0) ::close(m_fd);
    // A commit() that failed halfway ends here too, because m_committed is set only after the
    // rename.
    if (!m_committed && !m_tempPath.isEmpty()) ::unlink(QFile::encodeName(m_tempPath).constData());
}

bool Replacement::fail(const QString& text, QString* error) {
    if (error) *error = text;
    return false;
}

void Replacement::unmap() {
    if (m_map) ::munmap(m_map, size_t(m_mapSize));
    m_map = nullptr;
    m_mapSize = 0;
}

// A link whose target does not exist gives an empty path, which both callers check for.
QString Replacement::destinationOf(const QString& target) {
    const QFileInfo info(target);
    // Replacing the link itself would leave the file it names old while the update reports success.
    return info.isSymLink() ? info.canonicalFilePath() : info.absoluteFilePath();
}

void Replacement::removeLeftovers(const QString& target) {
    const QFileInfo destination(destinationOf(target));
    if (destination.fileName().isEmpty()) return;
    const QString prefix = destination.fileName() + QStringLiteral(".tmp~");
    QDir folder = destination.dir();
    // The six question marks match the six X of the template in open(); change them together.
    // Hidden covers program names that begin with a dot.
    const QStringList names = folder.entryList({prefix + QStringLiteral("??????")}, QDir::Files | QDir::Hidden);
    for (const QString& name : names)
        folder.remove(name);
}

bool Replacement::open(QString* error) {
    m_destination = destinationOf(m_target);
    if (m_destination.isEmpty()) return fail(QStringLiteral("%1: the link names no file").arg(m_target), error);
    struct stat st {};
    if (::stat(QFile::encodeName(m_destination).constData(), &st) != 0) return fail(systemText(), error);
    if (!S_ISREG(st.st_mode)) return fail(QStringLiteral("%1 is not a regular file").arg(m_destination), error);

    QByteArray name = QFile::encodeName(m_destination + QStringLiteral(".tmp~XXXXXX"));
    // mkostemp replaces the X characters inside name itself, so the real path is read back from it
    // afterwards.
    m_fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (m_fd < 0) return fail(systemText(), error);
    m_tempPath = QFile::decodeName(name);
    return true;
}

bool Replacement::write(const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size_t(size));
        // A signal may interrupt the call before anything is written; that is no failure. A short
        // write is continued: if 4 of 10 bytes go out, the next turn sends the other 6.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= n;
        m_size += n;
    }
    return true;
}

QByteArrayView Replacement::written() {
    if (m_fd < 0 || m_size == 0) return {};
    // The mapping is reused while the size is unchanged. After further writes a new one is made,
    // which ends views returned earlier.
    if (m_map && m_mapSize == m_size) return {static_cast<const char*>(m_map), m_size};
    unmap();
    void* p = ::mmap(nullptr, size_t(m_size), PROT_READ, MAP_SHARED, m_fd, 0);
    if (p == MAP_FAILED) return {};
    m_map = p;
    m_mapSize = m_size;
    return {static_cast<const char*>(m_map), m_size};
}

bool Replacement::commit(qint64 size, QString* error) {
    // Must come before the truncation: touching mapped pages beyond the new end of a file raises
    // SIGBUS.
    unmap();
    if (m_fd < 0) return fail(QStringLiteral("nothing to put in place"), error);
    if (size < 0 || size > m_size) return fail(QStringLiteral("only %1 bytes were written").arg(m_size), error);
    if (::ftruncate(m_fd, size) != 0) return fail(systemText(), error);
    // The permissions of the file replaced, never set-id bits from it, and always the owner's run bit: set before
    // the rename, so the program never stands without it.
    struct stat st {};
    if (::stat(QFile::encodeName(m_destination).constData(), &st) != 0) return fail(systemText(), error);
    // For example, 04755 becomes 0755 and 0644 becomes 0744.
    if (::fchmod(m_fd, (st.st_mode & 0777) | S_IXUSR) != 0) return fail(systemText(), error);
    // The contents must reach the disk before the rename, or a crash could leave the program's
    // name on an incomplete file.
    if (::fsync(m_fd) != 0) return fail(systemText(), error);
    const int fd = m_fd;
    // Cleared before closing, so that the destructor does not close the same number again when
    // close() reports an error.
    m_fd = -1;
    if (::close(fd) != 0) return fail(systemText(), error);
    if (std::rename(QFile::encodeName(m_tempPath).constData(), QFile::encodeName(m_destination).constData()) != 0)
        return fail(systemText(), error);
    m_committed = true;
    syncFolder(QFileInfo(m_destination).absolutePath());
    return true;
}
