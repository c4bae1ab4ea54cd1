/*
 * Mounts a small tmpfs and uses up its space with a hidden filler file, so that later writes in
 * the folder run out of room. Both mounting and filling leave their failure text in m_error, which
 * ok() takes into account.
 */
#include "support/TinyDisk.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

const char* const Filler = ".filler";

} // namespace

TinyDisk::TinyDisk(const QString& folder, int sizeKb, int freeKb) : m_folder(QDir(folder).absolutePath()) {
    QDir().mkpath(m_folder);
    const QByteArray options = "size=" + QByteArray::number(sizeKb) + "k,mode=0755";
    if (::mount("tinydisk", QFile::encodeName(m_folder).constData(), "tmpfs", 0, options.constData()) != 0) {
        m_error = QStringLiteral("cannot mount a tmpfs on %1 (the tests need root): %2")
                      .arg(m_folder, QString::fromLocal8Bit(std::strerror(errno)));
        // Returning here keeps the filler off the real disk underneath; m_mounted stays false, so
        // the destructor unmounts nothing.
        return;
    }
    m_mounted = true;
    fillLeaving(qint64(freeKb) * 1024);
}

TinyDisk::~TinyDisk() {
    // MNT_DETACH lets the unmount succeed while a file in the folder is still open; a plain one
    // would fail as busy.
    if (m_mounted) ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

void TinyDisk::fillLeaving(qint64 bytes) {
    const QByteArray path = QFile::encodeName(m_folder + QLatin1Char('/') + QLatin1String(Filler));
    // O_APPEND makes a later fill() grow the filler; writing from its start would only overwrite
    // blocks already taken.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_error = QStringLiteral("cannot make the filler: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    const QByteArray block(4096, 'f');
    // Bounded: the disk holds at most a few hundred blocks.
    for (int i = 0; i < 100000; ++i) {
        struct statvfs fs {};
        ::fstatvfs(fd, &fs);
        // Free space is read again before each block: with freeKb 8 the loop ends once 8192 bytes
        // or fewer remain.
        if (qint64(fs.f_bavail) * qint64(fs.f_frsize) <= bytes) break;
        if (::write(fd, block.constData(), size_t(block.size())) <= 0) break;
    }
    ::close(fd);
}

void TinyDisk::fill() {
    fillLeaving(0);
}

QStringList TinyDisk::files() const {
    // Hidden files are listed so that leftover dot files show up too, which is why the filler has
    // to be taken out by name.
    QStringList names = QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    names.removeAll(QLatin1String(Filler));
    return names;
}
