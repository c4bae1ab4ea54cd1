#include "updater/Replacement.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool fail(const QString& tempPath, const QString& text, QString* error) {
    QFile::remove(tempPath);
    if (error) *error = text;
    return false;
}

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

namespace Replacement {

bool replace(const QString& target, const QString& tempPath, const QByteArray& bytes, QString* error) {
    const QFileDevice::Permissions permissions = QFile::permissions(target) | QFileDevice::ExeOwner;
    QFile::remove(tempPath);
    {
        QFile out(tempPath);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return fail(tempPath, out.errorString(), error);
        if (out.write(bytes) != bytes.size() || !out.flush()) return fail(tempPath, out.errorString(), error);
        if (::fsync(out.handle()) != 0) return fail(tempPath, systemText(), error);
        if (!out.setPermissions(permissions)) return fail(tempPath, out.errorString(), error);
        out.close();
        if (out.error() != QFileDevice::NoError) return fail(tempPath, out.errorString(), error);
    }
    if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(target).constData()) != 0)
        return fail(tempPath, systemText(), error);
    syncFolder(QFileInfo(target).absolutePath());
    return true;
}

} // namespace Replacement
