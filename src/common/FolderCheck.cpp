#include "common/FolderCheck.h"

#include "common/FileWriter.h"
#include "common/InstallLayout.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace FolderCheck {

QString writeProblem(const QString& folder, qint64 room) {
    if (folder.isEmpty()) return QStringLiteral("没有录音文件夹");
    // Made private to the user, as every recording folder is (the umask would leave it readable by all).
    if (!InstallLayout::makePrivateFolder(folder)) {
        // Why it could not be made: the same step again, for its error number.
        const int made = ::mkdir(QFile::encodeName(folder).constData(), 0700);
        return FileWriter::reason(made == 0 ? EIO : errno);
    }
    QByteArray probe = QFile::encodeName(QDir(folder).filePath(QStringLiteral(".~probe.XXXXXX")));
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) return FileWriter::reason(errno);
    ::close(fd);
    ::unlink(probe.constData());
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) == 0) {
        const qint64 free = qint64(fs.f_bavail) * qint64(fs.f_frsize);
        if (free < room) return FileWriter::reason(ENOSPC) + QStringLiteral("（只剩 %1 KB）").arg(free / 1024);
    }
    return {};
}

} // namespace FolderCheck
