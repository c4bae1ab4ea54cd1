#include "telephony/ShareFiling.h"

#include "common/FileWriter.h"
#include "common/RecordingPaths.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace ShareFiling {
namespace {

QString shown(const QString& folder) {
    return QDir::toNativeSeparators(QDir::cleanPath(folder));
}

// The share's own folder is never made here: a share that is not mounted must not quietly become a local folder
// of that name, whose recordings no other seat would see.
QString unreachable() {
    struct stat st {};
    const QByteArray base = QFile::encodeName(RecordingPaths::sharedBase());
    if (::stat(base.constData(), &st) != 0)
        return errno == ENOENT ? QStringLiteral("文件夹不存在或共享没有连接") : FileWriter::reason(errno);
    if (!S_ISDIR(st.st_mode)) return FileWriter::reason(ENOTDIR);
    return {};
}

} // namespace

bool file(const QString& temp, const QString& sharedFolder, const QString& order, QString* filedAs, QString* why) {
    if (*why = unreachable(); !why->isEmpty()) return false;
    // Every seat files into a group's folder, whoever made it: it is writable by the share's group whatever this
    // seat's umask (a set-group-ID bit inherited from the share stays).
    const QByteArray folder = QFile::encodeName(sharedFolder);
    if (::mkdir(folder.constData(), 0770) == 0) {
        struct stat st {};
        if (::stat(folder.constData(), &st) == 0) ::chmod(folder.constData(), (st.st_mode & 07777) | 0770);
    } else if (errno != EEXIST) {
        *why = FileWriter::reason(errno);
        return false;
    }
    // Another seat may take the same free name at the same moment; its file is never replaced, the next name is
    // tried. Bounded: a name that keeps being taken is a fault to report, not to wait out.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString target = RecordingPaths::unusedRecording(sharedFolder, order);
        if (target.isEmpty()) {
            *why = RecordingPaths::unsafeOrderMessage(order);
            return false;
        }
        if (FileWriter::copyIntoPlace(temp, target, why, 0660)) {
            QFile::remove(temp);
            *filedAs = target;
            return true;
        }
        if (*why != FileWriter::reason(EEXIST)) return false;
    }
    return false;
}

QString keptLocallyMessage(const QString& sharedFolder, const QString& why, const QString& keptAs) {
    return QStringLiteral("共享录音文件夹\"%1\"无法使用（%2），录音已保存在本机\"%3\"。")
        .arg(shown(sharedFolder), why, QDir::toNativeSeparators(keptAs));
}

} // namespace ShareFiling
